/*
 * Checks what a requester has filled in for a transfer, turns it into names or data, and reports
 * success back. The checks leave their error in the status passed in and give false or an empty
 * optional, so a caller can simply return. The `report_done` forms are for the end of a job, as
 * they raise the flag that its requester polls.
 */
#include "drive/services/transfers/transfer_job.h"

#include "drive/services/transfers/transfer_status.h"

namespace krx {

FileName name_of(const NcDataBlockRecord& record) {
    return {.device = text_in(record.device), .name = text_in(record.name)};
}

bool names_data_object(const NcDataBlockRecord& record, NcErrorNumber no_name, err_rec& status) {
    if (text_in(record.name).empty()) return set_error(status, no_name);
    // Types are compared by value: anything above `File` is refused.
    return record.type <= NcDataObjectType::File || set_error(status, NcErrorNumber::DataObjectTypeInvalid);
}

std::optional<DataObject> data_of(const nc_list& manager, const NcDataBlockRequest& request, NcDatModType type,
                                  err_rec& status) {
    const std::string_view name = text_in(request.module_name);
    if (name.empty()) return data_in_memory(request, status);
    // Name and address exclude each other. With neither, `data_in_memory` reports the zero
    // address.
    if (request.data != nullptr) return fail(status, NcErrorNumber::BlockNameAndAddressGiven);
    return nc_get_datobj_data(manager, NcDataObjectType::DataModule, {.name = name}, type, status);
}

std::optional<DataObject> data_in_memory(const NcDataBlockRequest& request, err_rec& status) {
    if (request.data == nullptr) return fail(status, NcErrorNumber::BlockDataAddressZero);
    if (request.length == 0) return fail(status, NcErrorNumber::BlockDataLengthZero);
    return DataObject{.data = {static_cast<const uint8_t*>(request.data), request.length}};
}

void report_done(NcDataBlockRecord& record, uint32_t length, ModuleIdent module, const void* data) {
    record.length = length;
    record.module_ident = module;
    // With ident 0 the pointer is cleared, so no address from an earlier transfer remains.
    record.module_data = module != 0 ? data : nullptr;
    raise_flag(record.done);
}

void report_done(NcDataBlockRequest& request, uint32_t length) {
    request.transferred = length;
    raise_flag(request.done);
}

}  // namespace krx
