/*
 * Runs the commands that treat an axis's init parameters as a whole: loading or saving the
 * parameter module through the idle task, and initialising the groups one after another. Both
 * module jobs share one hand-over, whose state lives in the command's step and in
 * `work.idle_status`, so the commands are called again until that step reads Done. The command's
 * `option` tells a global initialisation where it is: at the load, or at the group with index
 * `option - kGlobalInitFirstGroup`. Each group is sent by `cmd_init`, which must begin at step 0,
 * so every change of option goes with a restart of the command.
 */
#include "drive/services/commands/global_commands.h"

#include <span>

#include "drive/core/model/error_records.h"
#include "drive/services/commands/group_commands.h"
#include "drive/services/commands/parameter_request.h"

namespace krx {
namespace {

constexpr NcCmdCode kAxisGroupOrder[] = {
    NcCmdCode::InitLimits,         NcCmdCode::InitController,        NcCmdCode::InitEncoderInterface,
    NcCmdCode::InitDigitalInputs,  NcCmdCode::InitStopConfiguration, NcCmdCode::InitHoming,
    NcCmdCode::InitBasisMovements,
};

// The lists of the other four groups are empty for a virtual axis, so there is nothing to send for
// them.
constexpr NcCmdCode kVirtualAxisGroupOrder[] = {
    NcCmdCode::InitLimits,
    NcCmdCode::InitStopConfiguration,
    NcCmdCode::InitBasisMovements,
};

enum class JobEnd : uint8_t { NotYet, Succeeded, Failed };

/// Has the idle task load or save the init-parameter module, and tells the application how that ended.
JobEnd run_module_job(NcMod& drive, NcObj& object, IdleCode job) {
    err_rec& status = object.work.idle_status;
    // The status is cleared and the step set before the post. The job gets the object's address
    // and may run at once, and setting them afterwards could overwrite its result.
    if (object.command.step<HandOver>() == HandOver::New) {
        status = {};
        object.command.set_step(HandOver::Posted);
        // A refused job will never report back, so the step goes to Done here and this same call
        // ends in the failure branch below.
        if (const RtkStatus refusal = drive.manager->post({job, &drive, &object}); refusal != RTK_OK) {
            status = {.number = NcErrorNumber::IdleCommandSendFailed, .info = static_cast<uint32_t>(refusal)};
            object.command.set_step(HandOver::Done);
        }
    }
    if (object.command.step<HandOver>() != HandOver::Done) {
        // The job leaves the parameter channel free, and a halt cannot wait for the idle task.
        static_cast<void>(give_way_to_hprio(drive.channel_of(object)));
        return JobEnd::NotYet;
    }

    NcInitParRequest& request = object.axis().global.init_par;
    if (status.failed()) {
        write_and_clear_mod_err_rec(object, status);
        request.error = 1;
        return JobEnd::Failed;
    }
    request.done = 1;
    return JobEnd::Succeeded;
}

Progress init_groups(NcMod& drive, NcObj& object) {
    using Order = std::span<const NcCmdCode>;
    const Order order = object.is_virtual_axis() ? Order(kVirtualAxisGroupOrder) : Order(kAxisGroupOrder);
    // On a virtual axis, option `kGlobalInitFirstGroup + 2` gives index 2, the basis movements; 2
    // + 1 equals the size of the order, so the command ends there.
    const size_t group = object.command.option - kGlobalInitFirstGroup;
    if (cmd_init(drive, object, order[group], OnError::GoOn) == Progress::Running) return Progress::Running;

    // `report_init` writes the report only where the PLCopen library is present, so it counts only
    // then. Without the library, a failed group does not keep the next ones from being sent.
    const bool reported_error = drive.manager->plcopen_present && object.work.init_report.error;
    if (reported_error || group + 1 == order.size()) return Progress::Finished;
    ++object.command.option;
    object.command.restart();
    return Progress::Running;
}

}  // namespace

Progress cmd_global_init(NcMod& drive, NcObj& object) {
    if (object.command.option == kGlobalInitLoadModule) {
        const JobEnd end = run_module_job(drive, object, IdleCode::LoadInitParameters);
        if (end == JobEnd::NotYet) return Progress::Running;
        // A command without the init action only loads the module and ends here.
        if (end == JobEnd::Failed || (object.command.parameter & kActionInit) == 0) return Progress::Finished;
        object.command.option = kGlobalInitFirstGroup;
        object.command.restart();
    }
    return init_groups(drive, object);
}

Progress cmd_global_save(NcMod& drive, NcObj& object) {
    const JobEnd end = run_module_job(drive, object, IdleCode::SaveInitParameters);
    return end == JobEnd::NotYet ? Progress::Running : Progress::Finished;
}

}  // namespace krx
