#include "drive/core/runtime/command_queue.h"

#include "drive/core/model/list_turns.h"
#include "drive/core/runtime/command_steps.h"

namespace krx {
namespace {

constexpr int kStepsPerCycle = 2;

NcObj& partner_of(const NcObj& object) {
    return object.is_virtual_axis() ? object.drive->axis(object.channel) : object.drive->virtual_axis(object.channel);
}

/// Moves `current` on to an object whose slot is ready to run. Null, with the count mended, when there is none: a
/// command that is cancelled leaves its slot without being counted off.
template <typename Code>
NcObj* next_in_turn(NcObj*& current, NcObj& axis, CommandSlot<Code> NcObj::*slot, uint16_t& pending) {
    NcObj& first = current != nullptr ? *current : axis;
    for (NcObj* object : {&first, &partner_of(first)}) {
        if ((object->*slot).pending == kCommandQueued) return current = object;
    }
    pending = 0;
    return nullptr;
}

void run_commands(NcMod& drive, CommandQueue& queue, NcObj& axis) {
    for (int steps = 0; steps < kStepsPerCycle && queue.pending != 0; ++steps) {
        if (queue.hprio_pending != 0 && !queue.running) return;

        NcObj* object = next_in_turn(queue.current, axis, &NcObj::command, queue.pending);
        queue.running = queue.in_step = object != nullptr;
        if (object == nullptr || command_execute(drive, *object) == Progress::Running) return;

        queue.running = queue.in_step = false;
        object->command.release();
        --queue.pending;
        queue.current = &partner_of(*object);
    }
}

void run_hprio_commands(NcMod& drive, CommandQueue& queue, NcObj& axis) {
    for (int steps = 0; steps < kStepsPerCycle && queue.hprio_pending != 0; ++steps) {
        NcObj* object = next_in_turn(queue.hprio_current, axis, &NcObj::hprio, queue.hprio_pending);
        if (object == nullptr || hprio_waits_for_lists(drive, *object)) return;
        if (hprio_command_execute(drive, *object) == Progress::Running) return;

        object->hprio.release();
        --queue.hprio_pending;
        queue.hprio_current = &partner_of(*object);
    }
}

template <typename Code>
bool fill_slot(const NcObj& object, CommandSlot<Code>& slot, Code code, uint16_t& pending) {
    if (slot.busy != 0 || !object.drive->manager->claim(slot.busy)) return false;
    slot.code = code;
    slot.restart();
    slot.pending |= kCommandQueued;
    ++pending;
    return true;
}

}  // namespace

void run_queued_commands(NcMod& drive, uint8_t channel_number) {
    CommandQueue& queue = drive.channels[channel_number].queue;
    NcObj& axis = drive.axis(channel_number);
    run_commands(drive, queue, axis);
    if (!queue.in_step) run_hprio_commands(drive, queue, axis);
}

bool queue_command(NcObj& object, NcCmdCode code) {
    return fill_slot(object, object.command, code, object.drive->channel_of(object).queue.pending);
}

bool queue_command(NcObj& object, NcHprioCode code) {
    return fill_slot(object, object.hprio, code, object.drive->channel_of(object).queue.hprio_pending);
}

}  // namespace krx
