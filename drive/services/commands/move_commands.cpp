// Homing, basis movements and halts.
#include "drive/services/commands/move_commands.h"

#include "drive/services/commands/axis_commands.h"
#include "drive/services/commands/group_commands.h"
#include "drive/services/commands/parameter_groups.h"
#include "drive/services/commands/parameter_request.h"

namespace krx {
namespace {

using enum DrvParId;

/// What stops a set-up.
constexpr auto kSetupStop = static_cast<uint16_t>(NcAction::Stop);

// A virtual axis gets the position alone; mode and options go only to a real one.
ParameterRequest homing_request(const NcObj& object) {
    const NcAxisHoming& homing = object.axis().homing;
    if (object.is_virtual_axis()) return write_of(VirtualHomingStart, homing.position);
    return write_of(HomingStart, homing.position, homing.mode, bits_of_flags(homing.options));
}

ParameterRequest movement_request(const NcObj& object) {
    const NcAxisBasisMove& move = object.axis().basis_move;
    const uint16_t subject = object.command.parameter;
    // Neither bit gives 0, the first alone gives 1, both give 2. The second bit without the first
    // counts as 0.
    const uint8_t option = (subject & kSubjectWithOption) == 0 ? 0 : (subject & kSubjectSecondOption) == 0 ? 1 : 2;
    // The option byte is sent for a real axis only.
    const auto start = [&](DrvParId of_axis, DrvParId of_virtual_axis, auto value) {
        return object.is_virtual_axis() ? write_of(of_virtual_axis, value) : write_of(of_axis, value, option);
    };

    // The option bits must be masked off first, or a subject with an option would match no case
    // and start the movement of the default branch.
    switch (static_cast<NcSubject>(subject & ~(kSubjectWithOption | kSubjectSecondOption))) {
        case NcSubject::DiscreteMove1: return start(MoveStart1, VirtualMoveStart1, move.target);
        case NcSubject::DiscreteMove2: return start(MoveStart2, VirtualMoveStart2, move.target);
        case NcSubject::ContinuousMove2: return start(MoveStart3, VirtualMoveStart3, move.speed2);
        default: return start(MoveStart4, VirtualMoveStart4, move.speed1);
    }
}

// The codes that make no use of the halt data are dealt with first. After them, mode 0 sends the
// axis's own stop command. On a virtual axis, a halt without data is sent with its value all the
// same, because the request without a value is for real axes.
ParameterRequest stop_request(const NcObj& object) {
    if (object.hprio.code == NcHprioCode::HaltBasisMovement) return write_of(BasisMoveHalt);
    if (object.hprio.code == NcHprioCode::StopSetup) return write_of(SetupCommand, kSetupStop);

    const HaltRequest& halt = object.work.halt;
    const bool is_virtual = object.is_virtual_axis();
    if (halt.mode == 0) return write_of(is_virtual ? VirtualHalt : Halt, object.axis().stop.command);
    if ((halt.mode & HaltRequest::kWithoutData) != 0 && !is_virtual) return write_of(HaltWithoutValue);
    return write_of(is_virtual ? VirtualHaltWithValue : HaltWithValue, halt.value);
}

bool is_homing(const NcObj& object) {
    return object.command.code == NcCmdCode::Homing;
}

// Each phase runs a sequence with steps of its own, so the step has to go back to the start with
// each change of phase.
void enter_phase(NcObj& object, MovePhase phase) {
    object.command.restart();
    object.command.option = static_cast<uint8_t>(phase);
}

/// A start that failed leaves the homing commanded: the drive still shows the end of the homing before, which must
/// not become this one's done.
void note_homing(NcObj& object, bool started) {
    if (!started) return;
    // A real axis has only begun its homing when the start is answered. A virtual one has nothing
    // to travel, so the answer to the start is already its end.
    if (!object.is_virtual_axis()) {
        object.work.homing = HomingState::AwaitingEnd;
    } else {
        object.axis().move.kind = NcMoveKind::Standstill;
        object.axis().homing.done = 1;
    }
}

Progress end_move(NcChannel& channel, NcObj& object, bool started) {
    if (is_homing(object)) note_homing(object, started);
    end_move_start(channel, object, started);
    return Progress::Finished;
}

Progress start_move(NcMod& drive, NcObj& object) {
    NcChannel& channel = drive.channel_of(object);
    // Once the request is out, its answer has to be awaited, even if a halt has cleared the start
    // bit meanwhile.
    const bool sent = object.command.step<uint8_t>() != 0;
    // The halt that took the start away has done all else; a homing stays commanded, as one that failed.
    if (!sent && !channel.motion.move_start.has(object)) return Progress::Finished;

    const ParameterRequest request = is_homing(object) ? homing_request(object) : movement_request(object);
    const Outcome outcome = transfer_parameter(drive, object, object.command, request);
    return outcome == Outcome::Waiting ? Progress::Running : end_move(channel, object, outcome == Outcome::Answered);
}

}  // namespace

// The phases run as Prepare, WriteOption, InitGroup, Start, which is not the order of their
// values. The option is read anew before each test, so a phase that ends hands over to the next
// within the same call. A command that begins with Start skips all preparation.
Progress cmd_move(NcMod& drive, NcObj& object) {
    NcChannel& channel = drive.channel_of(object);
    const auto phase = [&] { return MovePhase{object.command.option}; };

    if (phase() == MovePhase::Prepare) {
        // The bit is gone if a halt came before the first request. `hprio_cmd_move_stop` has then
        // already set the end of the movement, so nothing is left to undo.
        if (!channel.motion.move_start.has(object)) return Progress::Finished;
        const bool with_option = !is_homing(object) && (object.command.parameter & kSubjectWithOption) != 0;
        enter_phase(object, with_option ? MovePhase::WriteOption : MovePhase::InitGroup);
    }
    if (phase() == MovePhase::WriteOption) {
        if (cmd_write(drive, object, NcCmdCode::WriteMoveOption) == Progress::Running) return Progress::Running;
        // Finished says only that the write has ended; this flag tells whether it succeeded.
        if (object.axis().basis_move.option.initialised == 0) return end_move(channel, object, false);
        enter_phase(object, MovePhase::InitGroup);
    }
    if (phase() == MovePhase::InitGroup) {
        const NcCmdCode group = is_homing(object) ? NcCmdCode::InitHoming : NcCmdCode::InitBasisMovements;
        // Stops at the first error, so that no movement starts with a group that was written only
        // in part.
        if (cmd_init(drive, object, group, OnError::Stop) == Progress::Running) return Progress::Running;
        if (!channel.list.ok) return end_move(channel, object, false);
        enter_phase(object, MovePhase::Start);
        // A halt that came with the last answer must not be followed by the start.
        if (channel.motion.stop.has(object)) return end_move(channel, object, false);
    }
    return start_move(drive, object);
}

// Keeps its progress in `object.hprio`, apart from `object.command`, so the command that it
// overtakes can go on from its own step.
Progress hprio_cmd_move_stop(NcMod& drive, NcObj& object) {
    const Outcome outcome = transfer_parameter(drive, object, object.hprio, stop_request(object));
    if (outcome == Outcome::Waiting) return Progress::Running;
    // The drive did not take the stop, so the object gets back the identification of the movement
    // saved before it.
    if (outcome != Outcome::Answered) object.axis().move = object.work.saved_move;
    // A drive without frames may still be moving once it is back, and then gets the stop first of all.
    if (outcome == Outcome::Unanswered && drive.phase.coarse == NetPhase::Stopped) {
        object.work.dropped_stop = object.hprio.code;
    }

    // From here on the bits are settled whatever the outcome was; a stop left set after a failure
    // would hold off later starts.
    MotionBits& motion = drive.channel_of(object).motion;
    if (object.hprio.code == NcHprioCode::StopSetup) {
        motion.setup_stop.clear(object);
        return Progress::Finished;
    }
    motion.move_end.set(object);
    motion.stop.clear(object);
    // Drops a start that is still waiting; `start_move` finds the bit gone and finishes without
    // sending.
    motion.move_start.clear(object);
    // Only this code uses the halt data. For a basis movement's halt `stop_request` returns before
    // reading them, so a halt requested in the meantime is kept.
    if (object.hprio.code == NcHprioCode::Halt) {
        object.work.halt.mode = 0;
        object.work.halt.requested = false;
    }
    return Progress::Finished;
}

// With a stop pending, only the start bit is cleared. Restoring the identification and setting the
// movement's end are then left to `hprio_cmd_move_stop`.
void end_move_start(NcChannel& channel, NcObj& object, bool started) {
    if (!channel.motion.stop.has(object)) {
        if (!started) {
            // The drive stands where the movement before took it, and must not show this one in position.
            if (object.axis().move.kind == NcMoveKind::BasisMove) object.work.move_forgotten = true;
            // Has to come after the test of the kind above, which is about the start that failed
            // and not about the movement before it.
            object.axis().move = object.work.saved_move;
        }
        channel.motion.move_end.set(object);
    }
    channel.motion.move_start.clear(object);
}

}  // namespace krx
