#include "drive/core/runtime/channel_cycle.h"

#include <mutex>
#include <optional>
#include <utility>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/runtime/command_queue.h"
#include "drive/core/runtime/module_cycle.h"
#include "drive/core/runtime/plcopen_state.h"

namespace krx {
namespace {

/// The bits of the status word that an axis and a virtual axis each have for themselves.
struct ObjectStatusBits {
    uint32_t error;
    uint32_t warning;
    uint32_t in_position;
    uint32_t moving;
    uint32_t stopping;
    uint32_t sequence_end;
};

constexpr ObjectStatusBits kAxisBits{DriveStatus::kError,  DriveStatus::kWarning,  DriveStatus::kInPosition,
                                     DriveStatus::kMoving, DriveStatus::kStopping, DriveStatus::kSequenceEnd};
constexpr ObjectStatusBits kVirtualAxisBits{DriveStatus::kVirtualAxisError,      DriveStatus::kVirtualAxisWarning,
                                            DriveStatus::kVirtualAxisInPosition, DriveStatus::kVirtualAxisMoving,
                                            DriveStatus::kVirtualAxisStopping,   DriveStatus::kVirtualAxisSequenceEnd};

/// One channel of a drive, with its objects.
struct Channel {
    NcMod& drive;
    NcChannel& state;
    NcObj& axis;
    NcObj& virtual_axis;
    NcObj& module;

    DriveStatus status() const { return state.status_watch.current; }
};

// ---- From the drive to the application ----

template <typename Network>
void show_phase(Network& network, const DrivePhase& phase) {
    network.initialised = phase.initialised;
    network.phase = phase.detailed;
}

void show_network(const Channel& channel) {
    const DrivePhase& phase = channel.drive.phase;
    show_phase(channel.axis.axis().network, phase);
    show_phase(channel.virtual_axis.axis().network, phase);
    show_phase(channel.module.module().network, phase);
    channel.axis.axis().network.drive_status = phase.drive_status;
}

void show_monitor(NcAxisMonitor& shown, const CycMonitor& received) {
    shown.position = received.position;
    shown.speed = received.speed;
}

/// True when the frame brings another status word than the axis's status bytes show.
bool take_frame(const Channel& channel) {
    const CycInput& input = channel.state.cyclic.input;
    note_drive_status(channel.drive, channel.module.channel, input.status);
    show_monitor(channel.axis.axis().monitor, input.axis);
    show_monitor(channel.virtual_axis.axis().monitor, input.virtual_axis);
    std::optional<uint32_t>& shown = channel.state.status_watch.shown;
    return std::exchange(shown, input.status.word) != input.status.word;
}

void show_axis_status(NcAxisStruct& axis, DriveStatus status) {
    const auto input = [&](unsigned number) { return static_cast<uint8_t>(status.any(1U << number)); };
    axis.digital_inputs.status = {input(0), input(1), input(2), input(3), input(4), input(5)};
    axis.controller.status_bit19 = status.any(DriveStatus::kBit19);
    axis.controller.on = status.any(DriveStatus::kControllerOn);
    axis.simulation.on = status.any(DriveStatus::kSimulationOn);
    axis.monitor.status_bit18 = status.any(DriveStatus::kBit18);
}

void show_messages(NcAxisStruct& axis, DriveStatus status, const ObjectStatusBits& bits) {
    axis.monitor.error = status.any(bits.error) || axis.message.count.errors != 0;
    axis.monitor.warning = status.any(bits.warning) || axis.message.count.warnings != 0;
}

/// The start of a movement, a homing or a switch that a restart cut off fails where the drive, once it runs again,
/// shows neither the work under way nor its end: the drive never got the start.
void fail_unconfirmed_start(NcObj& object) {
    write_err_rec(object, {.number = NcErrorNumber::CyclicWriteTimeout});
}

/// A bit that the drive shows now and did not show before the restart: the drive has done this start's work.
bool newly_set(const NcObj& object, DriveStatus status, uint32_t bit) {
    return status.any(bit) && !object.work.status_before_restart.any(bit);
}

void confirm_homing(NcObj& object, DriveStatus status) {
    HomingState& homing = object.work.homing;
    if (newly_set(object, status, DriveStatus::kHomed)) {
        homing = HomingState::Ended;
    } else if (status.any(DriveStatus::kMoving)) {
        homing = HomingState::AwaitingEnd;
    } else {
        homing = HomingState::Commanded;
        fail_unconfirmed_start(object);
    }
}

/// After a commanded homing, `done` is left to the command that reads the results. A forgotten homing holds `done`
/// back until the drive shows nothing more of it, neither the homing under way nor its end.
void follow_homing(NcObj& object, DriveStatus status, bool drive_runs) {
    HomingState& homing = object.work.homing;
    if (homing == HomingState::Forgotten && !status.any(DriveStatus::kHomed | DriveStatus::kMoving)) {
        homing = HomingState::Idle;
    }
    if (homing == HomingState::Unconfirmed) {
        // A drive that takes the start clears the bit of its earlier homing; a restored drive shows it doing so.
        if (!status.any(DriveStatus::kHomed)) object.work.status_before_restart.word &= ~uint32_t{DriveStatus::kHomed};
        if (drive_runs) confirm_homing(object, status);
    }
    if (!status.any(DriveStatus::kHomed)) {
        object.axis().homing.done = 0;
    } else if (homing == HomingState::Idle) {
        object.axis().homing.done = 1;
    } else if (homing == HomingState::AwaitingEnd) {
        homing = HomingState::Ended;
    }
}

/// A switch has ended once the status shows it, also while the drive is not yet running again; a running drive that
/// does not show it never got it.
void confirm_switch(NcObj& axis, DriveStatus status, bool drive_runs) {
    UnconfirmedSwitch& awaited = axis.work.switch_unconfirmed;
    if (awaited == UnconfirmedSwitch::None) return;
    const bool shown = status.any(DriveStatus::kControllerOn) == (awaited == UnconfirmedSwitch::On);
    if (!shown && !drive_runs) return;
    awaited = UnconfirmedSwitch::None;
    if (!shown) fail_unconfirmed_start(axis);
}

/// A movement that the drive never got is not shown in position where the movement before left the axis.
void confirm_movement(NcObj& object, DriveStatus status, const ObjectStatusBits& bits) {
    object.work.move_unconfirmed = false;
    if (!status.any(bits.moving | bits.stopping) && !newly_set(object, status, bits.in_position)) {
        object.work.move_forgotten = true;
        fail_unconfirmed_start(object);
    }
}

void follow_movement(NcObj& object, MotionBits& motion, DriveStatus status, const ObjectStatusBits& bits) {
    if (motion.move_busy.has(object)) {
        if (motion.move_end.has(object) && !motion.stop.has(object) && !motion.move_start.has(object)) {
            motion.move_busy.clear(object);
            motion.move_end.clear(object);
        }
        return;
    }
    NcAxisStruct& axis = object.axis();
    // Until the drive shows whether it got a start that a restart cut off, its in-position bit may be the end of the
    // movement before.
    const bool withheld = object.work.move_forgotten || object.work.move_unconfirmed;
    axis.basis_move.in_position = status.any(bits.in_position) && !withheld;
    if (status.any(bits.stopping)) {
        axis.move = {NcMoveKind::Stop, kMoveDetailDriveStop};
    } else if (!status.any(bits.moving)) {
        axis.move = {NcMoveKind::Standstill, 0};
    } else if (axis.move.kind == NcMoveKind::Standstill) {
        axis.move = {NcMoveKind::Reported, 0};
    }
}

/// The sequence stays busy until the drive has worked through it, so that no second start comes in between.
void follow_sequence(NcTransferDescriptor& transfer, bool ended) {
    if (transfer.sequence_armed == 0) return;
    if (transfer.sequence_countdown != 0) {
        --transfer.sequence_countdown;
        return;
    }
    if (!ended) return;
    if (transfer.sequence != nullptr) transfer.sequence->sequence_ended = 1;
    transfer.sequence_armed = 0;
    transfer.sequence_busy = 0;
}

void follow_object(const Channel& channel, NcObj& object, const ObjectStatusBits& bits, Frame frame) {
    const DriveStatus status = channel.status();
    show_messages(object.axis(), status, bits);
    if (frame == Frame::Missing) return;
    if (object.work.move_unconfirmed && channel.drive.phase.initialised) confirm_movement(object, status, bits);
    follow_movement(object, channel.state.motion, status, bits);
    follow_sequence(object.work.transfer, status.any(bits.sequence_end));
}

/// The axis's copies of single status bits are written only when the status word changes, so that between changes
/// they are the application's.
void evaluate_status(const Channel& channel, Frame frame, bool status_changed) {
    if (status_changed) show_axis_status(channel.axis.axis(), channel.status());
    if (frame == Frame::New) {
        const bool drive_runs = channel.drive.phase.initialised;
        confirm_switch(channel.axis, channel.status(), drive_runs);
        follow_homing(channel.axis, channel.status(), drive_runs);
    }
    follow_object(channel, channel.axis, kAxisBits, frame);
    follow_object(channel, channel.virtual_axis, kVirtualAxisBits, frame);
}

// ---- Stops that a drive missed while it was cut off ----

/// Whether the drive, whose frames are back, still does what the kept stop is to end. One that stands, as a drive
/// that was reset meanwhile does, needs no stop, and its status has shown its caller the standstill.
bool still_needs(const NcObj& object, DriveStatus status, const ObjectStatusBits& bits) {
    // A set-up run shows in no status bit; the drive's state is polled once it runs again.
    if (object.work.dropped_stop == NcHprioCode::StopSetup) return object.work.setup.running;
    return status.any(bits.moving | bits.stopping);
}

void send_kept_stop(const Channel& channel, NcObj& object, const ObjectStatusBits& bits) {
    NcHprioCode& kept = object.work.dropped_stop;
    if (kept == NcHprioCode::None) return;
    // A stop that the application has asked for since then ends the movement as well.
    if (!still_needs(object, channel.status(), bits) || object.stop_queued()) {
        kept = NcHprioCode::None;
        return;
    }
    send_kept_stop(channel.drive, object);
}

/// Whether the drive's axes take stops now: a drive that is stopped does, and so does one that runs on through its
/// restart.
bool takes_stops(const NcMod& drive) {
    const NetPhase phase = drive.phase.coarse;
    return phase == NetPhase::Stopped || (phase == NetPhase::Reinitialising && drive.reinit.stops_pass);
}

/// A drive that answers again gets at once the stops that timed out while it was cut off: waiting for the end of its
/// restart would let it move on for as long as that takes.
void send_kept_stops(const Channel& channel, Frame frame) {
    if (frame != Frame::New || !takes_stops(channel.drive)) return;
    send_kept_stop(channel, channel.axis, kAxisBits);
    send_kept_stop(channel, channel.virtual_axis, kVirtualAxisBits);
}

// ---- Commands that nobody asked for. An object that is busy gets its command in a later cycle. ----

bool counted_down(uint16_t& cycles) {
    if (cycles == 0) return true;
    --cycles;
    return false;
}

void read_announced_error(NcObj& object, bool announced) {
    if (announced && !object.work.no_automatic_error_read) queue_command(object, NcCmdCode::ReadDriveError);
}

void send_changed_factors(NcObj& object) {
    FactorWatch& watch = object.work.factors;
    if (object.axis().basis_move.factors != watch.sent && !watch.blocked && !watch.held_by_setup &&
        counted_down(watch.delay)) {
        queue_command(object, NcCmdCode::WriteFactors);
    }
}

void queue_automatic_commands(const Channel& channel) {
    NcObj& axis = channel.axis;
    read_announced_error(axis, channel.status().any(DriveStatus::kAxisMessage));
    read_announced_error(channel.virtual_axis, channel.status().any(DriveStatus::kVirtualAxisMessage));
    if (axis.channel == 0 && channel.drive.live_sign.send_time) queue_command(axis, NcHprioCode::SetLiveSignTime);
    if (axis.work.homing == HomingState::Ended && queue_command(axis, NcCmdCode::ReadHomingStatus)) {
        axis.work.homing = HomingState::StatusQueued;
    }
    send_changed_factors(axis);
    send_changed_factors(channel.virtual_axis);
    if (axis.work.setup.running && counted_down(axis.work.setup.poll_countdown)) {
        queue_command(axis, NcCmdCode::ReadIdentificationState);
    }
}

void show_plcopen_state(NcObj& object, PlcOpenStateMode mode) {
    const bool wanted = object.axis().test.exclusive_status == NcExclusiveStatus::On;
    if (mode == PlcOpenStateMode::AllAxes || (mode == PlcOpenStateMode::OnRequest && wanted))
        set_PLCopen_AxState(object);
}

}  // namespace

void TK_begin_channel(NcMod& drive, uint8_t channel_number, Frame frame) {
    NcChannel& state = drive.channels[channel_number];
    if (!state.enabled) return;
    const Channel channel{drive, state, drive.axis(channel_number), drive.virtual_axis(channel_number),
                          drive.module(channel_number)};
    const nc_list& manager = *drive.manager;

    const bool status_changed = frame == Frame::New && take_frame(channel);

    const std::lock_guard lock(manager.locks.global_data);
    show_network(channel);
    send_kept_stops(channel, frame);
    run_queued_commands(drive, channel_number);
    evaluate_status(channel, frame, status_changed);
    if (drive.phase.initialised) queue_automatic_commands(channel);
    show_plcopen_state(channel.axis, manager.config.plcopen_state_mode);
    show_plcopen_state(channel.virtual_axis, manager.config.plcopen_state_mode);
    mod_command_execute(drive, channel.module);
}

}  // namespace krx
