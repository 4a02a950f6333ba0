#include "drive/services/actions/par_struct_actions.h"

#include "drive/tables/descriptors.h"

namespace krx {
namespace {

NcIfResult tell_task_class(const nc_list& manager, NcTaskClassRequest& request) {
    const CypHandle program = manager.yt.TcGetCurrentProgramId();
    if (program == 0) return NcIfResult::ValueMissing;
    request.task_class = static_cast<uint8_t>(manager.yt.cypGetTcNo(program));
    return NcIfResult::Ok;
}

NcIfResult install_hook(const nc_list& manager, NcHookRequest& request, err_rec* status) {
    if (request.task_class < TC_FIRST || request.task_class > TC_LAST) return NcIfResult::OutOfRange;
    if (status == nullptr) return NcIfResult::NullData;
    if (request.hook.function == nullptr || request.hook.argument == nullptr) return NcIfResult::ValueMissing;

    if (manager.hooks.of(request.task_class).has_function) {
        request.result = NcHookRequest::kInstalled;
        return NcIfResult::Ok;
    }
    request.result = NcHookRequest::kPending;
    return static_cast<NcIfResult>(manager.post({IdleCode::InstallHook, &request, status}));
}

NcIfResult describe_parameter(NcParInfoRequest& request) {
    const auto info = info_par_dat(request.par_id);
    request.info = {info.type, info.length};
    return NcIfResult::Ok;
}

}  // namespace

NcIfResult post_data_module_request(const nc_list& manager, NcDataModuleRequest* request, NcObj* object) {
    if (request == nullptr) return NcIfResult::NullData;
    request->ident = 0;
    request->done = request->error = 0;
    request->status = {};
    return static_cast<NcIfResult>(manager.post({IdleCode::CreateDataModule, request, object}));
}

NcIfResult McNcaction_pParStruct_execute(nc_list& manager, void* request, void* argument, NcSubject subject,
                                         NcAction action) {
    if (request == nullptr) return NcIfResult::NullData;
    switch (subject) {
        case NcSubject::GlobalDataModule:
            if (action != NcAction::Save) return NcIfResult::InvalidAction;
            return post_data_module_request(manager, static_cast<NcDataModuleRequest*>(request), nullptr);
        case NcSubject::TaskClass:
            if (action == NcAction::CallerTaskClass) {
                return tell_task_class(manager, *static_cast<NcTaskClassRequest*>(request));
            }
            if (action != NcAction::InstallHook) return NcIfResult::InvalidAction;
            return install_hook(manager, *static_cast<NcHookRequest*>(request), static_cast<err_rec*>(argument));
        case NcSubject::Parameter:
            if (action != NcAction::Info) return NcIfResult::InvalidAction;
            return describe_parameter(*static_cast<NcParInfoRequest*>(request));
        default: return NcIfResult::InvalidSubject;
    }
}

}  // namespace krx
