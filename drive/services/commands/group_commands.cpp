// Sends a group's list. The controller group of an axis has two, and then waits until the drive has taken them over.
#include "drive/services/commands/group_commands.h"

#include <utility>

#include "drive/core/model/net_trace.h"
#include "drive/services/commands/axis_commands.h"
#include "drive/services/commands/parameter_groups.h"
#include "drive/services/commands/parameter_request.h"

namespace krx {
namespace {

// A group with a single list never gets past FirstList. The last two steps belong to the poll of
// the controller state, and the `default` branch of `cmd_init` takes both.
enum class GroupStep : uint8_t { Build, FirstList, SecondList, ReadControllerState, AwaitControllerState };

// Bits of the drive's general status.
constexpr uint32_t kControllerInitBusy = 0x100;
constexpr uint32_t kControllerInitFailed = 0x200;

// Reports a failure only. The result is Finished in either case, so a caller has to look at
// `list.ok` to learn how the group ended.
Progress end_group(NcMod& drive, NcObj& object, const ParameterList& list) {
    if (!list.ok) report_init(drive, object, false);
    return Progress::Finished;
}

// Reads the drive's general status again and again until its busy bit is gone. Only then may the
// controller group count as initialised.
Progress await_controller(NcMod& drive, NcObj& object, ParameterList& list) {
    const bool between_requests = object.command.step<GroupStep>() == GroupStep::ReadControllerState;
    // A halt may take the channel only while no status request is out; once one has been sent, its
    // answer has to be collected first.
    if (between_requests && give_way_to_hprio(drive.channel_of(object))) return Progress::Running;

    const Outcome outcome = transfer_parameter(drive, object, object.command, poll_of(DrvParId::GeneralStatus),
                                               GroupStep::ReadControllerState);
    if (outcome == Outcome::Waiting) return Progress::Running;
    if (outcome != Outcome::Answered) {
        // The list is still marked as good from its last entry, so the failed poll has to be noted
        // for whoever reads `list.ok`.
        list.ok = false;
        return end_group(drive, object, list);
    }

    const auto status = answer_of<uint32_t>(drive, object);
    // The exchange stores the new status and yields the one before. Only a change is traced, so a
    // long wait with the same answer does not fill the trace: 0x100, 0x100, 0 adds no entry for
    // the second 0x100.
    if (std::exchange(object.work.general_status, status) != status) {
        write_last_requ_resp_net_trace(drive, Access::Read, object.trace_extra(), object.channel);
    }
    if ((status & kControllerInitBusy) != 0) return Progress::Running;
    if ((status & kControllerInitFailed) == 0) {
        // The list engine cannot set this flag for a group of two lists, because `cmd_init` gives
        // it no status pointer for them.
        object.axis().controller.initialised = 1;
        mark_group_initialised(object, kControllerGroup);
    }
    return Progress::Finished;
}

}  // namespace

// Each step falls through to the next, so that the first request of a new list goes out in the
// call that ended the one before. The code must be one of the seven in the group table, as the
// result of the search is used without a test for null.
Progress cmd_init(NcMod& drive, NcObj& object, NcCmdCode group_code, OnError on_error) {
    const ParameterGroup& group = *find_parameter_group(group_code);
    const bool has_second_list = group.bit == kControllerGroup && !object.is_virtual_axis();
    ParameterList& list = drive.channel_of(object).list;
    // With the PLCopen library the first error answer ends the group, even if the caller asked to
    // go on.
    if (drive.manager->plcopen_present) on_error = OnError::Stop;

    switch (object.command.step<GroupStep>()) {
        case GroupStep::Build:
            list.reset();
            list.init_bit = group.bit;
            // The engine writes this flag when a list ends. For a group of two lists that would be
            // too early, since the second list and the drive's takeover are still to come.
            if (!has_second_list) list.status = &group.initialised(object.axis());
            group.build(object, list);
            object.command.set_step(GroupStep::FirstList);
            [[fallthrough]];
        case GroupStep::FirstList:
            if (par_init_execute(drive, object, list, on_error) == Progress::Running) return Progress::Running;
            // An error in the first list keeps the second from being sent, even with
            // `OnError::GoOn`, which only lets the rest of the current list go out.
            if (!list.ok || !has_second_list) return end_group(drive, object, list);
            list.reset();
            controller2_par_init(object, list);
            object.command.set_step(GroupStep::SecondList);
            [[fallthrough]];
        case GroupStep::SecondList:
            if (par_init_execute(drive, object, list, on_error) == Progress::Running) return Progress::Running;
            if (!list.ok) return end_group(drive, object, list);
            object.command.set_step(GroupStep::ReadControllerState);
            [[fallthrough]];
        default: return await_controller(drive, object, list);
    }
}

// The option byte holds the stage, so calls after the change go straight to the switch command.
Progress cmd_contr_init_sw_on(NcMod& drive, NcObj& object) {
    constexpr uint8_t kInitialise = 0;
    constexpr uint8_t kSwitchOn = 1;

    if (object.command.option == kInitialise) {
        if (cmd_init(drive, object, NcCmdCode::InitController, OnError::Stop) == Progress::Running) {
            return Progress::Running;
        }
        if (!drive.channel_of(object).list.ok) return Progress::Finished;
        // `cmd_init` has left its last step behind, and `cmd_write` needs to start from its own
        // first one. The parameter now carries the action to be written.
        object.command.restart();
        object.command.option = kSwitchOn;
        object.command.parameter = static_cast<uint16_t>(NcAction::SwitchOn);
    }
    return cmd_write(drive, object, NcCmdCode::SwitchController);
}

void report_init(NcMod& drive, NcObj& object, bool succeeded) {
    if (!drive.manager->plcopen_present) return;
    // Exactly one byte, whatever was there before.
    object.work.init_report = {.error = !succeeded, .done = succeeded};
}

}  // namespace krx
