/*
 * An action goes to `answer_immediately` first, and what that leaves open is queued under the
 * manager's global data lock. Each object has two slots: `hprio` takes the three halts that
 * `halt_code` knows, `command` takes everything else. Both paths claim the slot, fill it and set
 * its queued bit last. The counters in the channel's queue then decide whether the caller may take
 * the first step itself or leaves it to a later cycle.
 */
#include "drive/services/actions/dispatcher.h"

#include <mutex>

#include "drive/core/model/list_turns.h"
#include "drive/core/runtime/command_queue.h"
#include "drive/core/runtime/command_steps.h"
#include "drive/services/actions/action_tables.h"

namespace krx {
namespace {

// Called after a failed claim. `Busy` is answered only for a usable object; for an unusable one
// the channel decides, so an enabled channel gives `ObjectNotReady` and a disabled one
// `ChannelNotEnabled`.
NcIfResult why_slot_is_taken(const ActionCall& call) {
    if (call.object.access.usable) return NcIfResult::Busy;
    return call.channel().enabled ? NcIfResult::ObjectNotReady : NcIfResult::ChannelNotEnabled;
}

/// From its first command on, a drive and the controller supervise each other.
void mark_used(NcMod& drive) {
    // This flag doubles as the mark that the drive was used before. It is set before the slot is
    // claimed, so a command that is refused later counts as well.
    if (drive.live_sign.report_into_objects) return;
    drive.live_sign.report_into_objects = true;
    drive.live_sign.send_time = true;
}

// Runs with the slot already claimed. A verdict with code `None` means that nothing is to be
// queued and that its result is the answer.
Verdict decide_command(const ActionCall& call) {
    switch (call.object.type) {
        case NcObjType::Axis:
        case NcObjType::VirtualAxis: return decide_axis_command(call);
        case NcObjType::Module: return decide_module_command(call);
        case NcObjType::Trace: return decide_trace_command(call);
        default: return answer(NcIfResult::InvalidObjectType);
    }
}

/// A command that is alone on its channel saves a cycle by taking its first step now.
void start_command(const ActionCall& call) {
    CommandQueue& commands = call.channel().queue;
    // The count is raised before any return, so a command that has to wait is counted too. With
    // one command already pending it becomes 2 and this one stays queued; only a count of 1 with
    // no halt pending goes on.
    if (++commands.pending != 1 || commands.hprio_pending != 0 || !call.from_manager_class()) return;

    if (command_execute(call.drive, call.object) == Progress::Finished) {
        call.object.command.release();
        --commands.pending;
    } else {
        // `in_step` also holds back `start_halt`, which leaves a new halt queued while the step is
        // unfinished.
        commands.running = commands.in_step = true;
        commands.current = &call.object;
    }
}

NcIfResult queue_command(const ActionCall& call) {
    auto& slot = call.object.command;
    if (!call.manager.claim(slot.busy)) return why_slot_is_taken(call);

    const Verdict verdict = decide_command(call);
    // The claim has to be given back here, or the object would refuse every later command as busy.
    if (verdict.code == NcCmdCode::None) {
        slot.busy = 0;
        return verdict.result;
    }
    slot.restart();
    slot.code = verdict.code;
    slot.parameter = verdict.parameter;
    slot.option = verdict.option;
    // Set last, and with `|=`, so that other pending bits stay as they are.
    slot.pending |= kCommandQueued;
    // Drive modules and trace objects have steps of their own, which look at their slots every cycle.
    if (call.object.has_axis_struct()) start_command(call);
    return NcIfResult::Ok;
}

// Subject and action count only as a pair: `Stop` on `Movement` is a halt, but `Halt` on
// `Movement` gives `None` and takes the way of ordinary commands.
NcHprioCode halt_code(NcSubject subject, NcAction action) {
    if (subject == NcSubject::Movement && action == NcAction::Stop) return NcHprioCode::Halt;
    if (subject == NcSubject::BasisMove && action == NcAction::Halt) return NcHprioCode::HaltBasisMovement;
    if (subject == NcSubject::Setup && action == NcAction::Stop) return NcHprioCode::StopSetup;
    return NcHprioCode::None;
}

// A real axis takes all three codes. A virtual axis takes only `Halt`: it refuses
// `HaltBasisMovement` as an invalid action and `StopSetup` as an invalid object type.
NcIfResult check_halt(NcObjType type, NcHprioCode code) {
    switch (type) {
        case NcObjType::Axis: return NcIfResult::Ok;
        case NcObjType::Module: return NcIfResult::InvalidSubject;
        case NcObjType::VirtualAxis:
            if (code == NcHprioCode::HaltBasisMovement) return NcIfResult::InvalidAction;
            return code == NcHprioCode::Halt ? NcIfResult::Ok : NcIfResult::InvalidObjectType;
        default: return NcIfResult::InvalidObjectType;
    }
}

// Overwrites the axis's current move, so `queue_halt` has to save that move first.
void note_halt(const ActionCall& call, NcHprioCode code) {
    NcObj& object = call.object;
    if (code == NcHprioCode::Halt) {
        if (!object.is_virtual_axis()) object.work.halt.requested = true;
        object.axis().move = {NcMoveKind::Stop, kMoveDetailStop};
    } else {
        object.axis().move = {NcMoveKind::BasisMove, kMoveDetailBasisHalt};
    }
    call.channel().motion.stop.set(object);
    call.channel().motion.move_busy.set(object);
}

void start_halt(const ActionCall& call) {
    CommandQueue& commands = call.channel().queue;
    // Ordinary commands that merely wait do not hold up a halt; an earlier halt or an unfinished
    // step does. The count stays raised on each early return, also when the lists have to be
    // waited for.
    if (++commands.hprio_pending != 1 || commands.in_step || !call.from_manager_class()) return;
    if (hprio_waits_for_lists(call.drive, call.object)) return;

    if (hprio_command_execute(call.drive, call.object) == Progress::Finished) {
        call.object.hprio.release();
        --commands.hprio_pending;
    } else {
        commands.hprio_current = &call.object;
    }
}

NcIfResult queue_halt(const ActionCall& call, NcHprioCode code) {
    NcObj& object = call.object;
    // Both this check and the lookup below come before the claim, so their refusals have no slot
    // to give back.
    if (const NcIfResult refusal = check_halt(object.type, code); refusal != NcIfResult::Ok) return refusal;
    // Only `StopSetup` looks up a parameter object. For the other codes the empty lookup leaves
    // the object null, which selects `note_halt` below.
    const HandleLookup setup = code == NcHprioCode::StopSetup ? call.parameter_object() : HandleLookup{};
    if (setup.result != NcIfResult::Ok) return setup.result;
    // While its drive restarts and runs on, an axis takes only stops, and a second one waits as on a running drive.
    if (!call.manager.claim(object.hprio.busy)) {
        return call.drive.reinit.stops_pass ? NcIfResult::Busy : why_slot_is_taken(call);
    }

    object.work.saved_move = object.axis().move;
    if (setup.object != nullptr) {
        note_setup_stop(call, *setup.object);
    } else {
        note_halt(call, code);
    }
    object.hprio.code = code;
    object.hprio.parameter = static_cast<uint16_t>(call.subject);
    object.hprio.pending |= kCommandQueued;
    start_halt(call);
    return NcIfResult::Ok;
}

}  // namespace

NcIfResult ncaction_hw_execute(NcObj& object, NcSubject subject, NcAction action, uint16_t flags) {
    const ActionCall call{*object.drive->manager, *object.drive, object, subject, action, flags};
    if (const auto result = answer_immediately(call)) return *result;

    mark_used(call.drive);
    // Held from the claim on, so that the cyclic task never finds a slot that is claimed but not yet filled.
    const std::lock_guard lock(call.manager.locks.global_data);
    const NcHprioCode halt = halt_code(subject, action);
    return halt != NcHprioCode::None ? queue_halt(call, halt) : queue_command(call);
}

}  // namespace krx
