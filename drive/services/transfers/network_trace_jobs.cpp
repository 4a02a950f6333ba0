#include "drive/services/transfers/network_trace_jobs.h"

#include "drive/services/transfers/data_file.h"
#include "drive/services/transfers/trace_data_header.h"
#include "drive/services/transfers/transfer_status.h"

namespace krx {
namespace {

using Type = NcDataObjectType;

NcManagerNetTrace& trace_status(const nc_list& manager) {
    return manager.manager_object().manager_struct().net_trace;
}

bool may_save(const nc_list& manager, err_rec& status, const NcDataObject& request) {
    if (request.type > Type::DatedFile) return set_error(status, NcErrorNumber::DataObjectTypeInvalid);
    if (request.format != NcDataObjectFormat::Binary) return set_error(status, NcErrorNumber::DataObjectFormatInvalid);
    const std::string_view name = text_in(request.name);
    if (name.empty()) return set_error(status, NcErrorNumber::DataObjectNameMissing);
    return request.type != Type::DataModule || may_replace_module(manager, name, NcDatModType::NetworkTrace, status);
}

bool write_copy(nc_list& manager, err_rec& status, NcDataObject& request) {
    const TraceDataHeader header = make_trace_data_header(TraceDataFormat::NetworkTrace, manager.version);
    const std::string_view name = text_in(request.name);
    manager.trace.set_active(false);

    if (request.type != Type::DataModule) {
        const FileName file{text_in(request.device), name, ".bin", request.type == Type::DatedFile};
        return nc_file_create(manager, file, bytes_of(header), manager.trace.buffer(), status);
    }
    const ncdatmod_info info = make_ncdatmod_info(NcDatModType::NetworkTrace, kOwnSoftwareId, manager.version);
    const auto module = ncdatmod_create(manager, {name, info, bytes_of(header), manager.trace.buffer()}, status);
    if (module) request.ident = module->ident;
    return module.has_value();
}

}  // namespace

bool rzt_cmd_save_network_trace(nc_list& manager, err_rec& status, NcDataObject& request) {
    const bool saved = may_save(manager, status, request) && write_copy(manager, status, request);
    manager.trace.set_active(trace_status(manager).enabled != 0);
    if (saved) raise_flag(request.done);
    return saved;
}

void rzt_cmd_reset_network_trace(nc_list& manager) {
    NcManagerNetTrace& status = trace_status(manager);
    manager.trace.clear(manager.now());
    status.startup_kept = status.kept_by_application = 0;
    manager.trace.set_active(status.enabled != 0);
    status.reset_pending = 0;
}

}  // namespace krx
