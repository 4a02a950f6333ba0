// The idle task's jobs on data objects, and how each tells its requester the outcome.
#include <mutex>

#include "drive/core/model/error_records.h"
#include "drive/core/runtime/idle_handlers.h"
#include "drive/services/transfers/init_par_module.h"
#include "drive/services/transfers/module_request.h"
#include "drive/services/transfers/network_trace_jobs.h"
#include "drive/services/transfers/parameter_table.h"
#include "drive/services/transfers/transfer_status.h"

namespace krx {
namespace {

/// A job that an axis's command waits for. The command may be cancelled at any time, and the object's next command must
/// not be taken for it. So the job works on data of its own, and hands them over only to a command that still waits.
template <typename Step>
class CommandJob {
public:
    CommandJob(NcObj& object, NcCmdCode code, uint8_t option, Step waiting)
        : object_(object), code_(code), option_(option), waiting_(waiting) {}

    err_rec status;

    [[nodiscard]] bool awaited() const {
        const std::lock_guard lock(object_.drive->manager->locks.global_data);
        const auto& slot = object_.command;
        return slot.queued() && slot.code == code_ && slot.option == option_ && slot.step<Step>() == waiting_;
    }

    template <typename Deliver = void (*)()>
    void finish(
        Step next, Deliver deliver = [] {}) const {
        const std::lock_guard lock(object_.drive->manager->locks.global_data);
        if (!awaited()) return;
        deliver();
        object_.work.idle_status = status;
        object_.command.advance(waiting_, next);
    }

private:
    NcObj& object_;
    NcCmdCode code_;
    uint8_t option_;
    Step waiting_;
};

}  // namespace

void handle_load_init_parameters(NcObj& object) {
    CommandJob job(object, NcCmdCode::GlobalInit, kGlobalInitLoadModule, HandOver::Posted);
    if (!job.awaited()) return;
    static_cast<void>(rzt_cmd_load_init_par(object, job.status));
    job.finish(HandOver::Done);
}

void handle_save_init_parameters(NcObj& object) {
    CommandJob job(object, NcCmdCode::GlobalSave, 0, HandOver::Posted);
    if (!job.awaited()) return;
    NcInitParRequest& request = object.axis().global.init_par;
    const auto ident = rzt_cmd_save_init_par(object, job.status, {.name = text_in(request.module_name)});
    job.finish(HandOver::Done, [&] { request.module_ident = ident.value_or(0); });
}

void handle_setup_parameters(NcObj& axis, const NcAxisSetup& setup, ParameterList& list) {
    CommandJob job(axis, NcCmdCode::Setup, SetupWork::kCollectFirst, SetupStep::Collecting);
    if (!job.awaited()) return;
    ParameterList collected;
    static_cast<void>(rzt_cmd_setup_ini_apt_par(axis, text_in(setup.data_object.name), collected, job.status));
    job.finish(SetupStep::Collected, [&] { list = collected; });
}

void handle_save_network_trace(NcMod& drive, NcObj& object) {
    NcManagerNetTrace& request = object.manager_struct().net_trace;
    request.save_status = {};
    if (rzt_cmd_save_network_trace(*drive.manager, request.save_status, request.save)) return;
    write_err_rec_into_NcObjects_and_NetTrace(drive, request.save_status, &object);
    raise_flag(request.save.error);
}

void handle_reset_network_trace(nc_list& manager) {
    rzt_cmd_reset_network_trace(manager);
}

void handle_create_data_module(nc_list& manager, NcDataModuleRequest& request, const NcObj* object) {
    err_rec status;
    if (rzt_cmd_create_datmo(manager, status, &request)) return;
    if (object != nullptr) {
        write_ncman_err_net_trace(*object->drive, status, object->trace_extra(), object->channel);
    } else {
        write_global_ncman_err_net_trace(manager, status);
    }
    request.status = status;
    raise_flag(request.error);
}

}  // namespace krx
