// Enters init-parameter modules into the application structures of NC objects.
#include "drive/core/config/init_parameters.h"

#include <algorithm>

#include "drive/core/config/nc_objects.h"
#include "drive/core/model/error_records.h"
#include "drive/core/support/heap.h"
#include "drive/core/support/status.h"

namespace krx {
namespace {

using enum NcErrorNumber;

err_rec check_module(const nc_list& manager, const NcObj& object, Bytes section) {
    InitParReader reader(section);
    const InitParHeader& header = reader.header();
    if (header.software_id != kOwnSoftwareId) return {.number = InitParSoftwareMismatch, .info = header.software_id};
    if (header.object_type != static_cast<uint8_t>(object.type)) {
        return {.number = InitParObjectTypeMismatch, .info = header.object_type};
    }
    const auto version = load_be<uint16_t>(header.manager_version.data());
    if (!versions_compatible(version, manager.version)) return {.number = InitParVersionMismatch, .info = version};

    // Not the size that the structure states: a chunk or the application could have changed that.
    const size_t limit = stated_size(object.type);
    auto chunk = reader.next();
    while (chunk && chunk->offset + chunk->data.size() <= limit) chunk = reader.next();
    if (chunk || !reader.complete()) return {.number = InitParRecordOutOfRange, .info = reader.position()};
    return {};
}

void enter_module(nc_list& manager, NcObj& object, const ncmod_properties& module, Bytes section) {
    err_rec status;
    if (!enter_initpar_dat(manager, object, status, section, module.name.view())) return write_err_rec(object, status);
    if (!object.has_axis_struct()) return;
    NcInitParRequest& entered = object.axis().global.init_par;
    entered.module_ident = module.index;
    text_string_copy(entered.module_name, module.name.view());
    if (object.is_virtual_axis()) object.drive->channel_of(object).virtual_axis = true;
}

NcObj* addressed_object(const nc_list& manager, const InitParHeader& header) {
    const NcMod* const drive = find_drive(manager, header.kind, header.interface_index, header.node);
    return drive != nullptr ? find_object(*drive, static_cast<NcObjType>(header.object_type), header.channel) : nullptr;
}

/// Copies the module if it is the first that was entered for the template's type of object.
void keep_as_template(InitParTemplate& slot, const ncmod_properties& module, Bytes section) {
    if (!slot.entered || !slot.image.empty() || slot.allocation_status != 0) return;
    const auto section_offset = static_cast<uint32_t>(section.data() - module.address);
    HeapBuffer copy;
    slot.allocation_status = copy.allocate(section_offset + section.size());
    std::copy_n(module.address, copy.size(), copy.data());
    slot.image = copy.release();
    slot.section_offset = section_offset;
}

void read_module(nc_list& manager, const ncmod_properties& module) {
    const Bytes section = read_section(module, kDataSection).bytes;
    const InitParHeader header = InitParReader(section).header();
    if (header.software_id != kOwnSoftwareId) return;

    if (NcObj* const object = addressed_object(manager, header)) {
        if (object->deployment != nullptr) write_err_rec(*object, {.number = InitParModuleNotDeployed});
        enter_module(manager, *object, module, section);
    }
    for (const NcObjDepl& record : manager.deployment) {
        if (record.object != nullptr && module.name == record.init_parameter_module) {
            enter_module(manager, *record.object, module, section);
        }
    }
    keep_as_template(manager.init_par_templates.virtual_axis, module, section);
    keep_as_template(manager.init_par_templates.axis, module, section);
}

}  // namespace

InitParReader::InitParReader(Bytes section) : reader_(section) {
    const auto head = reader_.le<InitParChunkHead>();
    header_ = ByteReader(reader_.take(head.length)).le<InitParHeader>();
}

std::optional<InitParChunk> InitParReader::next() {
    position_ = reader_.position();
    // The end needs no offset word.
    const auto length = reader_.le<uint16_t>();
    if (length == 0) return std::nullopt;
    const auto offset = reader_.le<uint16_t>();
    const Bytes data = reader_.take(length);
    return reader_.ok() ? std::optional(InitParChunk{position_, offset, data}) : std::nullopt;
}

bool enter_initpar_dat(nc_list& manager, NcObj& object, err_rec& status, Bytes section, std::string_view module_name) {
    object.init_par_module = FixedText<11>(module_name);
    if (const err_rec fault = check_module(manager, object, section); fault.failed()) {
        return set_error(status, fault.number, fault.info);
    }
    auto* const structure = reinterpret_cast<uint8_t*>(&object.header());
    for (InitParReader reader(section); const auto chunk = reader.next();) {
        std::ranges::copy(chunk->data, structure + chunk->offset);
    }
    if (object.type == NcObjType::Axis) manager.init_par_templates.axis.entered = true;
    if (object.type == NcObjType::VirtualAxis) manager.init_par_templates.virtual_axis.entered = true;
    return true;
}

void read_initpar_mod(nc_list& manager) {
    ModuleCursor cursor;
    while (const auto module = search_next_nc_mod(manager.yt, NcDatModType::InitParameters, kAnySoftwareId, cursor)) {
        read_module(manager, *module);
    }
    for (const NcObjDepl& record : manager.deployment) {
        if (record.object != nullptr && !record.init_parameter_module.empty() &&
            record.object->init_par_module.empty()) {
            write_err_rec(*record.object, {.number = InitParModuleMissing});
        }
    }
}

}  // namespace krx
