#include "drive/core/runtime/reinitialisation.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "drive/core/boot/node_state.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/acyclic_channel.h"
#include "drive/core/runtime/command_reset.h"

namespace krx {
namespace {

using State = TcNetInitState;
using Step = NetInitReachedStep;
using Request = DriveReinit::Request;
using Handshake = DriveReinit::Handshake;

/// States this close together are one stage, such as asking and waiting for the answer, and are traced as one.
constexpr int kSameStage = 10;

bool requested(const NcMod& drive) {
    return drive.reinit.request != Request::None;
}

bool node_answers(NcMod& drive) {
    return node_is_ready(get_plState_and_write_change_into_net_trace(drive));
}

/// A full FIFO is tried again in the next cycle.
bool hand_over(NcMod& drive, const NcIdleTaskMsg& message) {
    drive.reinit.handshake = Handshake::Posted;
    if (drive.manager->post(message) == RTK_OK) return true;
    drive.reinit.handshake = Handshake::Idle;
    return false;
}

/// A stop may wait behind the request that holds its channel, and behind the stop of the channel's other axis.
constexpr uint32_t kRequestsUntilAStopEnds = 3;
/// A request counts as unanswered a cycle after its time-out, and the next one is sent a cycle later.
constexpr uint32_t kCyclesAroundARequest = 2;

bool stop_under_way(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    return std::ranges::any_of(drive.axes_and_virtual_axes(), [&](const NcObj& object) {
        return object.stop_queued() && drive.channel_of(object).enabled;
    });
}

/// Cancelling would keep a stop for after the restart, while the axis of a drive that runs on would move on. So the
/// stops that such a drive's channel carries end first, one cycle at a time; not for longer than their own requests
/// may take, so that a channel that gets no answers cannot hold the restart.
bool let_stops_end(NcMod& drive, bool keeps_running) {
    const uint32_t limit = kRequestsUntilAStopEnds * (drive.timing.cyclic_timeout + kCyclesAroundARequest);
    if (!keeps_running || drive.reinit.stop_wait >= limit || !stop_under_way(drive)) {
        drive.reinit.stop_wait = 0;
        return false;
    }
    ++drive.reinit.stop_wait;
    return true;
}

/// One lock spans both, so that no command is queued between them. A drive that keeps running still takes stops.
void cancel_commands(NcMod& drive, bool keeps_running) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    drive.reinit.stops_pass = keeps_running;
    ResetCommandNcMod(drive);
    set_net_phase(drive, NetPhase::Reinitialising);
}

/// Where the start-up reads boot states instead of resetting, a restart from the first step leaves the system running.
bool resets_running_systems(const nc_list& manager) {
    return !manager.flags.has(ManagerFlags::kNoSoftwareReset);
}

/// The quick restart leaves a running drive's system as it is; a reset does not.
bool keeps_running(const NcMod& drive) {
    const bool resets = drive.reinit.action == NcAction::ResetAndInit && resets_running_systems(*drive.manager);
    return drive.reinit.was_running && !resets;
}

/// In a restart of all drives, the drives that it restores run on, and so does every drive that was running where the
/// start-up resets none.
bool runs_through_restart(const NcMod& drive) {
    return drive.boot.restore || (drive.boot.was_running && !resets_running_systems(*drive.manager));
}

void take_request(NcMod& drive) {
    drive.reinit.state = State::AwaitCommands;
    cancel_commands(drive, keeps_running(drive));
    drive.reinit.request = Request::Taken;
}

/// The stops that a drive running on has taken since its commands were cancelled are still to be carried.
void clear_queues(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    for (NcChannel& channel : drive.channels) {
        const CommandQueue& queue = channel.queue;
        channel.queue = drive.reinit.stops_pass
                            ? CommandQueue{.hprio_pending = queue.hprio_pending, .hprio_current = queue.hprio_current}
                            : CommandQueue{};
    }
}

// ---- The states; each gives the next ----

State start_from(NcMod& drive, Step step) {
    drive.reinit.start_step = step;
    return State::PostNetworkInit;
}

State check_node_later(NcMod& drive) {
    restart_reinit_delay(drive);
    return State::CheckNode;
}

State check_node_now(NcMod& drive) {
    drive.reinit.delay = 0;
    return State::CheckNode;
}

State await_commands(NcMod& drive) {
    if (drive.phase.coarse != NetPhase::Stopped) clear_queues(drive);
    if (TestCommandNcMod(drive) == Progress::Running) return State::AwaitCommands;

    if (!requested(drive)) return check_node_later(drive);
    if (drive.reinit.action == NcAction::ResetAndInit) return start_from(drive, Step::ReadBootState);
    return drive.reinit.was_running ? start_from(drive, Step::Started) : check_node_now(drive);
}

/// A drive that does not answer when it is looked at again may never come back, and would never report the end of
/// what it had taken: that ends failed now, once for each loss. A drive that comes back after all has kept it or
/// not; either way its callers have heard of the end.
void give_up(NcMod& drive) {
    if (!drive.reinit.given_up.exchange(true)) forget_drive_work(drive);
}

State check_node(NcMod& drive) {
    if (const uint32_t delay = drive.reinit.delay; delay != 0) {
        drive.reinit.delay = delay - 1;
        return State::CheckNode;
    }
    if (node_answers(drive)) {
        drive.boot.state = BootState::Unknown;
        return hand_over(drive, {IdleCode::ReadBootState, &drive}) ? State::AwaitBootState : State::CheckNode;
    }
    give_up(drive);
    if (!requested(drive)) return State::CheckNode;

    // The application is owed an outcome, so the start is tried and ends in an error record.
    drive.boot.state = BootState::Unknown;
    return start_from(drive, Step::ReadBootState);
}

void show_that_drive_answers(NcMod& drive) {
    drive.phase.drive_status = true;
    if (drive.channel_count != 0) return;  // Then the channels' own cycle shows it.
    for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel)
        drive.axis(channel).axis().network.drive_status = 1;
}

State await_boot_state(NcMod& drive) {
    if (drive.reinit.handshake != Handshake::Answered) return State::AwaitBootState;
    drive.reinit.handshake = Handshake::Idle;

    if (drive.boot.state == BootState::Unknown) {
        give_up(drive);
        restart_reinit_delay(drive);
        return requested(drive) ? start_from(drive, Step::ReadBootState) : State::CheckNode;
    }
    if (drive.reinit.busy == 0) show_that_drive_answers(drive);
    drive.manager->startup.needed = true;
    return State::ChooseStep;
}

/// A drive whose operating system has kept running still has all that it was sent.
Step step_for(DriveBoot& boot) {
    switch (boot.state) {
        case BootState::System:
            if (boot.reached_step == Step::Started) return Step::QuickRestart;
            return boot.reached_step >= Step::CyclicOperation ? Step::CyclicOperation : Step::Reset;
        case BootState::BootLoader: boot.reached_step = Step::Reset; return Step::Identify;
        default: boot.reached_step = Step::ReadBootState; return Step::ReadBootState;
    }
}

State choose_step(NcMod& drive) {
    const Step step = step_for(drive.boot);
    if (drive.boot.no_usable_system && !requested(drive) && step != Step::QuickRestart) return State::NoSystem;
    return start_from(drive, step);
}

State post_network_init(NcMod& drive) {
    // An action has claimed the drive, and its request is about to arrive.
    if (drive.reinit.busy != 0 && !requested(drive)) return State::PostNetworkInit;

    const Step step = drive.reinit.start_step;
    if (!hand_over(drive, {IdleCode::NetworkInit, &drive, step})) return State::PostNetworkInit;
    const bool keeps_system = step == Step::QuickRestart || step == Step::Started;
    if (!keeps_system) NetworkInit_ResetUserStatusNcMod(drive);
    // A ladder from the first step that resets nothing leaves a running drive moving as it was.
    drive.reinit.stops_pass = keeps_system || (requested(drive) && keeps_running(drive));
    set_net_phase(drive, NetPhase::Reinitialising);
    return State::AwaitNetworkInit;
}

State await_network_init(NcMod& drive) {
    if (drive.reinit.handshake == Handshake::Idle) drive.reinit.busy = 0;
    if (drive.reinit.busy != 0) return State::AwaitNetworkInit;
    drive.reinit.handshake = Handshake::Idle;
    restart_reinit_delay(drive);
    return State::AwaitCommands;
}

/// Trying again is of no use until the drive has been switched off, and perhaps been replaced.
State await_other_drive(NcMod& drive) {
    if (node_answers(drive)) return State::NoSystem;
    drive.boot.no_usable_system = false;
    drive.phase.drive_status = false;
    return check_node_now(drive);
}

State next_state(NcMod& drive, State state) {
    switch (state) {
        case State::AwaitCommands: return await_commands(drive);
        case State::CheckNode: return check_node(drive);
        case State::AwaitBootState: return await_boot_state(drive);
        case State::ChooseStep: return choose_step(drive);
        case State::PostNetworkInit: return post_network_init(drive);
        case State::AwaitNetworkInit: return await_network_init(drive);
        case State::NoSystem: return await_other_drive(drive);
        case State::CancelForRestart:
            if (let_stops_end(drive, drive.boot.was_running)) return state;
            cancel_commands(drive, runs_through_restart(drive));
            return State::AwaitCancelled;
        case State::AwaitCancelled:
            return TestCommandNcMod(drive) == Progress::Running ? state : State::ReadyForRestart;
        default: return state;
    }
}

void TcNetInitFunction(NcMod& drive) {
    if (drive.reinit.request == Request::Made) {
        if (let_stops_end(drive, drive.reinit.was_running)) return;
        take_request(drive);
    }

    // A state that stays is not written back: the idle task resets it when the drive runs.
    const State state = drive.reinit.state;
    if (const State next = next_state(drive, state); next != state) drive.reinit.state = next;
}

}  // namespace

void TK_begin_net_init(NcMod& drive) {
    if (drive.init_error.failed()) return;

    const auto state = static_cast<uint16_t>(drive.reinit.state.load());
    if (std::abs(state - drive.reinit.traced_state) > kSameStage) {
        write_info_net_trace(drive, 0, 0, NetTraceCode::ReinitState, state);
    }
    drive.reinit.traced_state = state;
    TcNetInitFunction(drive);
}

void read_boot_state_for_reinit(NcMod& drive) {
    err_rec status;
    if (const auto state = AcycAccess(drive, status).without_repetition().read<BootState>(DrvParId::BootState)) {
        drive.boot.state = *state;
    }
    drive.reinit.handshake = Handshake::Answered;
}

}  // namespace krx
