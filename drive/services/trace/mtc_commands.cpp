// Moves ".mtc" texts between a trace object and a data module or a file.
#include "drive/services/trace/mtc_commands.h"

#include "drive/services/trace/data_object_result.h"
#include "drive/services/trace/mtc_text.h"
#include "drive/services/transfers/data_object.h"
#include "drive/services/transfers/transfer_status.h"

namespace krx {
namespace {

// Saves a trace object's configuration as text and loads it again, with the data object in the
// same structure naming the place. Saving checks the name, has the text written into a temporary
// buffer and hands it to store; loading fetches the text and parses it. Both give an ident or
// nothing, which the two commands at the end pass on to show_result.
constexpr NcDatModType kModuleType = NcDatModType::TraceConfiguration;

std::optional<FileName> checked_name(const NcDataObject& object, err_rec& status) {
    if (object.type != NcDataObjectType::DataModule && object.type != NcDataObjectType::File) {
        return fail(status, NcErrorNumber::DataObjectTypeInvalid);
    }
    const FileName name{text_in(object.device), text_in(object.name), ".mtc"};
    // Only the name is required; an empty device passes this check.
    if (name.name.empty()) return fail(status, NcErrorNumber::DataObjectNameMissing);
    return name;
}

/// Gives the module's ident, or 0 for a file.
std::optional<ModuleIdent> store(const nc_list& manager, NcDataObjectType type, const FileName& name, Bytes text,
                                 err_rec& status) {
    if (type == NcDataObjectType::File) {
        // A file has no ident, so 0 stands for success and must stay distinct from the empty
        // result of a failure.
        return nc_file_create(manager, name, text, {}, status) ? std::optional<ModuleIdent>(0) : std::nullopt;
    }
    const auto module = ncdatmod_create(
        manager, {.name = name.name, .info = make_ncdatmod_info(kModuleType, kOwnSoftwareId), .part1 = text}, status);
    return module ? std::optional(module->ident) : std::nullopt;
}

std::optional<ModuleIdent> save(const nc_list& manager, const NcTraceStruct& trace, err_rec& status) {
    // Copies, as the application may change its structure between a check and the use.
    const NcDataObject object = trace.data_object;
    const NcTraceConfig config = trace.config;

    const auto name = checked_name(object, status);
    if (!name) return std::nullopt;
    // Checked before any text is built, so a refused module name costs neither a buffer nor the
    // writing. Files skip this check.
    if (object.type == NcDataObjectType::DataModule && !may_replace_module(manager, name->name, kModuleType, status)) {
        return std::nullopt;
    }
    const auto buffer = ModuleMemory::allocate(mtc_buffer_size(config), status);
    if (!buffer) return fail(status, NcErrorNumber::ModuleNoMemory);

    const MutableBytes room = buffer->bytes();
    const size_t length = write_mutrc_cfg_to_mtc(manager, config, object.type,
                                                 {reinterpret_cast<char*>(room.data()), room.size()}, status);
    // A length of 0 means that the writer has failed and set the status. Otherwise only the part
    // it filled is stored, not the whole size from mtc_buffer_size.
    return length != 0 ? store(manager, object.type, *name, room.first(length), status) : std::nullopt;
}

std::optional<ModuleIdent> load(const nc_list& manager, NcTraceStruct& trace, err_rec& status) {
    const NcDataObject object = trace.data_object;
    const auto name = checked_name(object, status);
    if (!name) return std::nullopt;
    const auto source = nc_get_datobj_data(manager, object.type, *name, kModuleType, status);
    if (!source) return std::nullopt;
    const auto config = read_xml_mtc_mutrc(manager, as_text(source->data), status);
    if (!config) return std::nullopt;
    // Assigned only once the whole text has been parsed, so an error near its end cannot leave a
    // half-loaded configuration.
    trace.config = *config;
    return source->module;
}

}  // namespace

void rzt_cmd_mutrc_mtc_save(const nc_list& manager, NcTraceStruct& trace) {
    show_result(trace.data_object, save(manager, trace, trace.work.status));
}

void rzt_cmd_mutrc_mtc_load(const nc_list& manager, NcTraceStruct& trace) {
    show_result(trace.data_object, load(manager, trace, trace.work.status));
}

}  // namespace krx
