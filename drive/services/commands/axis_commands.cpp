// Single writes, the drive's errors, the homing status and the start of a parameter sequence.
#include "drive/services/commands/axis_commands.h"

#include "drive/core/model/error_records.h"
#include "drive/services/commands/group_commands.h"
#include "drive/services/commands/parameter_groups.h"
#include "drive/services/commands/parameter_request.h"

namespace krx {
namespace {

using enum DrvParId;

/// What `NcAction::SetupCommand` tells a controller set-up that waits for it.
constexpr auto kSetupCommand = static_cast<uint16_t>(NcAction::SetupCommand);

/// Switches on the drive's supervision of the controller.
constexpr uint32_t kLiveSignTime = 0xFFFFFFFF;

// Builds the request anew on each call, so it stays the same through a transfer only while its
// sources do. A code without a case falls to the default and writes the set-up command, so a new
// single write needs a case of its own here.
ParameterRequest request_for(const NcObj& object, NcCmdCode code) {
    const NcAxisStruct& axis = object.axis();
    const bool is_virtual = object.is_virtual_axis();
    const uint16_t parameter = object.command.parameter;
    switch (code) {
        case NcCmdCode::SwitchSimulation: return write_of(SimulationCommand, parameter);
        case NcCmdCode::SwitchController: return write_of(ControllerCommand, parameter);
        case NcCmdCode::WriteInputs: return write_of(DigitalInputsCommand, bits_of_flags(axis.digital_inputs.commands));
        // The value comes from the latched copy in `work.factors.sent`, not from the live factors,
        // so `cmd_write` has to fill that copy first.
        case NcCmdCode::WriteFactors:
            return write_of(is_virtual ? VirtualWatchedValue : AxisWatchedValue, object.work.factors.sent);
        case NcCmdCode::WriteMoveOption:
            return write_of(MovePreparation, axis.basis_move.option.value, axis.basis_move.option.mode);
        case NcCmdCode::WriteMessageCommand:
            return write_of(is_virtual ? VirtualMessageCommand : MessageCommand, parameter);
        default: return write_of(SetupCommand, kSetupCommand);
    }
}

// Runs once the transfer has ended. A simulation switch passes both results to `report_init`; a
// move option passes only its failure and marks success with its own flag. Codes that reach the
// default leave no trace here, whatever the result.
void report_write(NcMod& drive, NcObj& object, NcCmdCode code, bool succeeded) {
    NcAxisStruct& axis = object.axis();
    switch (code) {
        case NcCmdCode::SwitchSimulation: return report_init(drive, object, succeeded);
        case NcCmdCode::WriteMoveOption:
            if (!succeeded) return report_init(drive, object, false);
            axis.basis_move.option.initialised = 1;
            return;
        case NcCmdCode::WriteMessageCommand:
            (succeeded ? axis.message.command.done : axis.message.command.error) = 1;
            return;
        default: return;
    }
}

/// A virtual axis has neither a simulation nor a controller, only the flags for them.
uint8_t* virtual_switch(const NcObj& object, NcCmdCode code) {
    // Null sends `cmd_write` on to a real transfer. That holds for a real axis, and for a virtual
    // one with any code but the two switches.
    if (!object.is_virtual_axis()) return nullptr;
    if (code == NcCmdCode::SwitchSimulation) return &object.axis().simulation.on;
    return code == NcCmdCode::SwitchController ? &object.axis().controller.on : nullptr;
}

bool at_first_step(const NcObj& object) {
    return object.command.step<uint8_t>() == 0;
}

// Leaves the sequence neither busy nor armed, whether or not there is a structure to take the
// error. The null test matters for `cmd_read`, which comes here without looking at the pointer.
void fail_sequence(NcTransferDescriptor& transfer) {
    if (transfer.sequence != nullptr) transfer.sequence->error = 1;
    transfer.sequence_busy = 0;
    transfer.sequence_armed = 0;
}

}  // namespace

Progress cmd_write(NcMod& drive, NcObj& object, NcCmdCode code) {
    // A virtual switch ends here in one call, without a request and without `report_write`. Any
    // parameter but `SwitchOn` clears the flag.
    if (uint8_t* flag = virtual_switch(object, code)) {
        *flag = NcAction{object.command.parameter} == NcAction::SwitchOn ? 1 : 0;
        return Progress::Finished;
    }
    // The factors are latched once, before the request goes out. Taken anew on a later call,
    // `sent` could hold values that the drive never got, and a comparison with the application's
    // factors would miss the difference.
    if (code == NcCmdCode::WriteFactors && at_first_step(object)) {
        object.work.factors.sent = object.axis().basis_move.factors;
    }

    const Outcome outcome = transfer_parameter(drive, object, object.command, request_for(object, code));
    if (outcome == Outcome::Waiting) return Progress::Running;
    // Only an answer counts as success; an unanswered request is reported as failed.
    report_write(drive, object, code, outcome == Outcome::Answered);
    return Progress::Finished;
}

Progress cmd_read(NcMod& drive, NcObj& object) {
    const bool is_virtual = object.is_virtual_axis();
    const uint32_t announced = is_virtual ? DriveStatus::kVirtualAxisMessage : DriveStatus::kAxisMessage;
    const DrvParId par_id = is_virtual ? VirtualAxisError : AxisError;
    DriveStatus& status = drive.channel_of(object).cyclic.input.status;
    // The announcement counts only at the start. Once a request is out, its answer is still
    // fetched even if the bit has gone from the status meanwhile.
    if (at_first_step(object) && !status.any(announced)) return Progress::Finished;

    const Outcome outcome = transfer_parameter(drive, object, object.command, read_of(par_id));
    if (outcome == Outcome::Waiting) return Progress::Running;
    // A silent drive leaves its last status word behind, which would have it asked for ever.
    if (outcome == Outcome::Unanswered) status.word &= ~announced;
    if (outcome != Outcome::Answered) return Progress::Finished;

    const auto error = answer_of<ErrorData>(drive, object);
    // The drive may answer that it has no error; nothing is entered then.
    if (error.number == NcErrorNumber::None) return Progress::Finished;
    write_err_rec(object, {par_id, error.number, error.info});
    // With no sequence busy, this error is only recorded and the transfer descriptor stays as it
    // is.
    if (error.number == NcErrorNumber::DriveSequenceWriteError && object.work.transfer.sequence_busy != 0) {
        fail_sequence(object.work.transfer);
    }
    return Progress::Finished;
}

Progress cmd_read_homing_status(NcMod& drive, NcObj& object) {
    enum class Step : uint8_t { ReadFirst, AwaitFirst, ReadSecond, AwaitSecond };
    NcAxisHoming& homing = object.axis().homing;

    // Covers both steps of the first read, so calls that belong to the second read pass over it.
    if (object.command.step<Step>() < Step::ReadSecond) {
        const Outcome first = transfer_parameter(drive, object, object.command, read_of(HomingStatus1));
        if (first != Outcome::Answered) return first == Outcome::Waiting ? Progress::Running : Progress::Finished;
        homing.status1 = answer_of<int32_t>(drive, object);
        // The second read starts in this same call, from a first step of its own.
        object.command.set_step(Step::ReadSecond);
    }

    const Outcome second = transfer_parameter(drive, object, object.command, read_of(HomingStatus2), Step::ReadSecond);
    if (second != Outcome::Answered) return second == Outcome::Waiting ? Progress::Running : Progress::Finished;
    homing.status2 = answer_of<int32_t>(drive, object);
    // Set only after both values are stored, so whoever sees `done` finds both. A read that goes
    // unanswered ends the command earlier and leaves `done` and the homing state untouched.
    homing.done = 1;
    object.work.homing = HomingState::Idle;
    return Progress::Finished;
}

Progress cmd_par_sequ_init(NcMod& drive, NcObj& object) {
    NcTransferDescriptor& transfer = object.work.transfer;
    // Has to come before the transfer, which reads the index through this pointer.
    if (transfer.sequence == nullptr) {
        write_err_rec_cmd(drive, object, NcErrorNumber::BlockStructureAddressZero, SequenceInit);
        transfer.sequence_busy = 0;
        return Progress::Finished;
    }

    const DrvParId par_id = object.is_virtual_axis() ? VirtualSequenceInit : SequenceInit;
    const Outcome outcome =
        transfer_parameter(drive, object, object.command, write_of(par_id, transfer.sequence->index));
    if (outcome == Outcome::Waiting) return Progress::Running;
    if (outcome == Outcome::Answered) {
        transfer.sequence_armed = 1;
        transfer.sequence_countdown = 1;
    } else {
        // The error record alone would leave an application that waits on the request waiting.
        fail_sequence(transfer);
    }
    return Progress::Finished;
}

// Needs no transfer and so ends in its first call. `end_dropped_command` also gets here, through
// `enter_carried_error`, so the carried error is entered even when a restart drops the command.
Progress cmd_action_error(NcMod& drive, NcObj& object) {
    write_err_rec_cmd(drive, object, NcErrorNumber{object.command.parameter}, None);
    return Progress::Finished;
}

Progress hprio_cmd_set_t_nw_ctrl(NcMod& drive, NcObj& object) {
    // Progress is kept in `object.hprio`, so the step of a normal command on the same object is
    // not disturbed.
    const Outcome outcome = transfer_parameter(drive, object, object.hprio, write_of(LiveSignTime, kLiveSignTime));
    if (outcome == Outcome::Waiting) return Progress::Running;
    if (outcome == Outcome::Answered) drive.live_sign.send_time = false;
    return Progress::Finished;
}

}  // namespace krx
