#include "drive/services/transfers/module_request.h"

#include "drive/services/transfers/data_module.h"
#include "drive/services/transfers/transfer_status.h"

namespace krx {

bool rzt_cmd_create_datmo(const nc_list& manager, err_rec& status, NcDataModuleRequest* request) {
    if (request == nullptr) return set_error(status, NcErrorNumber::DataObjectRequestAddressZero);
    const std::string_view name = text_in(request->name);
    if (name.empty()) return set_error(status, NcErrorNumber::DataObjectRequestNameMissing);
    if (request->data == nullptr) return set_error(status, NcErrorNumber::DataObjectDataAddressZero);
    if (request->length == 0) return set_error(status, NcErrorNumber::DataObjectDataLengthZero);

    const auto type = static_cast<NcDatModType>(request->module_type);
    if (!may_replace_module(manager, name, type, status)) return false;

    const auto owner = static_cast<uint8_t>(request->flags != 0 ? request->flags >> 8 : kOwnSoftwareId);
    const NewDataModule wanted{.name = name,
                               .info = make_ncdatmod_info(type, owner),
                               .part1 = {static_cast<const uint8_t*>(request->data), request->length},
                               .version = request->version};
    const auto module = ncdatmod_create(manager, wanted, status);
    if (!module) return false;
    request->ident = module->ident;
    raise_flag(request->done);
    return true;
}

}  // namespace krx
