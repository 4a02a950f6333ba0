#include "drive/core/runtime/command_reset.h"

#include <mutex>
#include <utility>

#include "drive/core/model/net_trace.h"
#include "drive/core/runtime/module_cycle.h"

namespace krx {
namespace {

/// A trace record shows a waiting slot as one decimal number: the code, then three digits of flags.
constexpr uint32_t kTracedCodeFactor = 1000;

/// A dropped command ends its caller's request (`NcObj::drop_command`); a dropped stop is kept (`NcObj::drop_hprio`).
void drop(NcObj& object, CommandSlot<NcCmdCode>& /*command*/) {
    object.drop_command();
}

/// A drive that runs on through its restart still carries its stops.
void drop(NcObj& object, CommandSlot<NcHprioCode>& hprio) {
    if (object.drive->reinit.stops_pass && NcObj::is_stop(hprio.code)) return;
    object.drop_hprio();
}

/// A command that is claimed but not yet queued is dropped when it arrives.
template <typename Slot>
void ResetCommand(NcObj& object, Slot& slot) {
    if (slot.busy == 0) return;
    if (slot.queued()) {
        drop(object, slot);
    } else {
        slot.pending = kCommandResetRequested;
    }
}

template <typename Slot>
void ResetCommandModObj(Slot& slot) {
    if (slot.busy == 0) return;
    slot.pending |= slot.pending == 0 ? kCommandResetRequested : kCommandAbortRequested;
}

/// True while the slot must be waited for. One that was given back in place of being queued has nothing more to come.
template <typename Slot>
bool TestCommand(NcObj& object, Slot& slot) {
    if ((slot.pending & kCommandResetRequested) == 0) return false;
    if (!slot.queued() && slot.busy != 0) return true;
    drop(object, slot);
    return false;
}

template <typename Slot>
bool TestCommandModObj(NcObj& object, Slot& slot) {
    return (slot.pending & kCommandResetRequested) != 0 ? TestCommand(object, slot) : slot.pending != 0;
}

template <typename Slot>
bool test_and_trace(NcObj& object, Slot& slot, NetTraceCode code) {
    const bool waiting = object.has_axis_struct() ? TestCommand(object, slot) : TestCommandModObj(object, slot);
    const uint32_t shown = slot.pending + kTracedCodeFactor * static_cast<uint16_t>(slot.code);
    if (std::exchange(slot.traced, shown) != shown && waiting) {
        write_info_net_trace_pardat4B(*object.drive, TraceScope::Drive, object.trace_extra(), object.channel, code,
                                      shown);
    }
    return waiting;
}

/// A start of a sequence that is cancelled has failed: its application would otherwise wait for an end that never
/// comes, and the busy byte would keep every later start out.
void give_back_sequence(NcObj& object) {
    if (object.command.queued() && object.command.code == NcCmdCode::InitParameterSequence) object.report_dropped();
}

}  // namespace

void ResetCommandNcMod(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    for (NcObj& object : drive.axes_and_virtual_axes()) {
        give_back_sequence(object);
        if (!object.access.usable) continue;
        ResetCommand(object, object.command);
        ResetCommand(object, object.hprio);
    }
    for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
        NcObj& module = drive.module(channel);
        cancel_waiting_transfers(drive, module);
        module.module().work.requests &= NcModuleWork::kTraceRecording | NcModuleWork::kTraceBufferReady;
        if (!module.access.usable) continue;
        ResetCommandModObj(module.command);
        ResetCommandModObj(module.hprio);
    }
}

Progress TestCommandNcMod(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    bool waiting = false;
    for (NcObj& object : drive.objects) {
        waiting |= test_and_trace(object, object.command, NetTraceCode::CommandWaiting);
        waiting |= test_and_trace(object, object.hprio, NetTraceCode::HighPriorityCommandWaiting);
    }
    return waiting ? Progress::Running : Progress::Finished;
}

}  // namespace krx
