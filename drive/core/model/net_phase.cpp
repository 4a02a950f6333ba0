// The phase changes of a drive.
#include "drive/core/model/net_phase.h"

#include <mutex>
#include <utility>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"

namespace krx {
namespace {

constexpr uint32_t kReinitDelayIn100ms = 5;

/// A queued command keeps its slot until its last step releases it.
template <typename Code>
void open_slot(CommandSlot<Code>& slot) {
    if (!slot.queued()) slot.busy = 0;
}

void open_object(NcObj& object) {
    object.access.usable = true;
    open_slot(object.command);
    open_slot(object.hprio);
}

void close_object(NcObj& object) {
    object.access.usable = false;
    object.command.busy = 1;
    object.hprio.busy = 1;
}

/// Only the stops of an axis get through; the dispatcher takes nothing else into the high-priority slot.
void close_but_for_stops(NcObj& object) {
    close_object(object);
    if (object.has_axis_struct()) open_slot(object.hprio);
}

/// What keeps the drive's status from overwriting the stop's identification until the drive has it.
void mark_stop(NcChannel& channel, const NcObj& object, NcHprioCode code) {
    if (code == NcHprioCode::StopSetup) {
        channel.motion.setup_stop.set(object);
    } else {
        channel.motion.stop.set(object);
        channel.motion.move_busy.set(object);
    }
}

void reset_parameter_channel(NcChannel& channel) {
    channel.cyclic.outstanding = false;

    // A drive may serve whatever it finds in its first frame, so leave a harmless request there.
    CycTelegram& telegram = channel.cyclic.output.telegram;
    telegram.par_id = DrvParId::BootState;
    telegram.kind = static_cast<uint8_t>(Access::Read);
    telegram.counter = 0;
}

/// A stop that is on its way keeps the parameter channel, so that its answer is still taken.
void reset_channel(NcChannel& channel, bool stop_on_its_way) {
    channel.queue = {};
    channel.pipeline.stage = ListPipeline::Stage::Idle;
    channel.motion = {};
    channel.status_watch.current = {};
    if (!stop_on_its_way) reset_parameter_channel(channel);
}

/// On a drive that runs on, the stops that its channel is to carry stay queued, and are carried in their turn.
void keep_stops(NcMod& drive, NcChannel& channel, NcObj& axis, NcObj* current) {
    NcObj& virtual_axis = drive.virtual_axis(axis.channel);
    for (NcObj* object : {&axis, &virtual_axis}) {
        if (!object->stop_queued()) continue;
        mark_stop(channel, *object, object->hprio.code);
        ++channel.queue.hprio_pending;
        if (object == current) channel.queue.hprio_current = current;
    }
}

/// A drive that is reset or given up is no longer asked how its own traces go: each that still records ends for its
/// application, as a trace that could not be started does.
void end_drive_traces(NcMod& drive) {
    for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
        NcObj& module = drive.module(channel);
        NcModuleStruct& structure = module.module();
        if (!is_recording(structure.trace.status)) continue;
        structure.trace.status = NcTraceStatus::Idle;
        structure.work.requests &= static_cast<uint16_t>(~NcModuleWork::kTraceRecording);
        write_err_rec(module, {.number = NcErrorNumber::LiveSignTimeout});
    }
}

/// A homing that the drive carried out, or was carrying out, is forgotten with it: its results would be read from a
/// drive that shows no homing, and its application would wait for ever. It fails as a homing that got no answer, and
/// stays failed should the drive come back with it done. One that is only commanded has ended already, or ends with
/// its command.
void forget_homing(NcObj& axis) {
    switch (axis.work.homing) {
        case HomingState::Idle:
        case HomingState::Commanded:
        case HomingState::Forgotten: return;
        default: break;
    }
    axis.work.homing = HomingState::Forgotten;
    write_err_rec(axis, {.number = NcErrorNumber::CyclicWriteTimeout});
}

/// So is a movement that the drive was carrying out, or may have been: the axis would never be in position.
void forget_movement(NcObj& object) {
    NcAxisStruct& axis = object.axis();
    const bool under_way = axis.move.kind == NcMoveKind::BasisMove && axis.basis_move.in_position == 0;
    if (!under_way && !object.work.move_unconfirmed) return;
    object.work.move_unconfirmed = false;
    object.work.move_forgotten = true;
    axis.move = {NcMoveKind::Standstill, 0};
    write_err_rec(object, {.number = NcErrorNumber::CyclicWriteTimeout});
}

/// And a switch of the controller that the drive may have had: a drive that is reset or lost shows it no more.
void forget_switch(NcObj& axis) {
    if (std::exchange(axis.work.switch_unconfirmed, UnconfirmedSwitch::None) == UnconfirmedSwitch::None) return;
    write_err_rec(axis, {.number = NcErrorNumber::CyclicWriteTimeout});
}

void enter_stopped(NcMod& drive) {
    drive.phase.coarse = NetPhase::Stopped;
    drive.reinit.stops_pass = false;
    // A drive that is back before the re-initialisation gives it up has kept its sequences and traces, whose ends are
    // seen once it runs again; `forget_drive_work` ends them where it has not.
    drive.reinit.traced_state = DriveReinit::kNothingTraced;
    drive.boot.traced_node_state = DriveBoot::kNothingTraced;
    for (NcObj& object : drive.objects) {
        object.access.network_not_ready = true;
        if (object.access.allocated) {
            object.access.usable_without_network = true;
            open_object(object);
        } else {
            close_object(object);
        }
    }
    drive.reinit.busy = 0;
    drive.phase.drive_status = false;
    drive.reinit.request = DriveReinit::Request::None;
}

void enter_reinitialising(NcMod& drive) {
    const bool stops_pass = drive.reinit.stops_pass;
    drive.phase.coarse = NetPhase::Reinitialising;
    drive.phase.channel_usable = false;
    for (uint8_t number = 0; number < kChannelsPerDrive; ++number) {
        NcChannel& channel = drive.channels[number];
        NcObj& axis = drive.axis(number);
        NcObj* const current = channel.queue.hprio_current;
        axis.work.status_before_restart = drive.virtual_axis(number).work.status_before_restart =
            channel.status_watch.current;
        const bool on_its_way = stops_pass && (axis.stop_on_its_way() || drive.virtual_axis(number).stop_on_its_way());
        reset_channel(channel, on_its_way);
        if (stops_pass) keep_stops(drive, channel, axis, current);
    }
    // The queues no longer count these commands, so nothing would ever end them.
    for (NcObj& object : drive.axes_and_virtual_axes()) {
        if (object.command.queued()) object.drop_command();
        if (!stops_pass || !object.stop_queued()) object.drop_hprio();
    }
    drive.phase.drive_status = false;
    drive.reinit.busy = 1;
    for (NcObj& object : drive.objects) {
        object.access.network_not_ready = true;
        if (stops_pass) {
            close_but_for_stops(object);
        } else {
            close_object(object);
        }
    }
}

/// Queues a kept stop in the object's high-priority slot, which the caller has claimed.
void queue_stop(NcMod& drive, NcObj& object, NcHprioCode code) {
    NcChannel& channel = drive.channel_of(object);
    mark_stop(channel, object, code);
    object.hprio.code = code;
    object.hprio.restart();
    object.hprio.pending = kCommandQueued;
    ++channel.queue.hprio_pending;
}

/// A stop that a restart dropped comes first once the drive runs again, before anything else can start a movement.
void queue_dropped_stop(NcMod& drive, NcObj& object) {
    const NcHprioCode code = std::exchange(object.work.dropped_stop, NcHprioCode::None);
    if (code == NcHprioCode::None || !drive.channel_of(object).enabled) return;
    object.hprio.busy = 1;
    queue_stop(drive, object, code);
}

void enter_running(NcMod& drive) {
    drive.phase.coarse = NetPhase::Running;
    drive.reinit.stops_pass = false;
    for (NcObj& object : drive.axes_and_virtual_axes()) queue_dropped_stop(drive, object);
    for (NcObj& object : drive.objects) {
        if (!drive.channel_of(object).enabled) continue;
        object.access.network_not_ready = false;
        object.access.usable_without_network = false;
        open_object(object);
    }
    drive.boot.reached_step = NetInitReachedStep::Started;
    drive.reinit.state = TcNetInitState::AwaitCommands;
    drive.reinit.handshake = DriveReinit::Handshake::Idle;
    drive.reinit.request = DriveReinit::Request::None;
    restart_reinit_delay(drive);
    drive.reinit.given_up = false;
    drive.reinit.busy = 0;
    drive.phase.drive_status = true;
    drive.phase.channel_usable = true;
}

/// `Running` is shown by the channel step, in the cycle from which the object is served.
template <typename Network>
void show_phase(Network& network, bool enabled, NetPhase phase) {
    if (enabled && phase == NetPhase::Running) return;
    network.initialised = 0;
    network.phase = enabled ? phase : NetPhase::Stopped;
}

void show_in_axis(const NcMod& drive, NcAxisNetwork& network, bool enabled, NetPhase phase) {
    if (!enabled) {
        network.drive_status = 0;
        return;
    }
    if (phase != NetPhase::Running) network.drive_status = drive.phase.drive_status;
    if (phase != NetPhase::Stopped) network.status_bits = drive.phase.status_bits;
    const bool shown_running = network.initialised == 1;
    network.reached_step =
        shown_running ? uint16_t{drive.io_image.enabled} : static_cast<uint16_t>(drive.boot.reached_step.load());
}

void show_in_objects(NcMod& drive, NetPhase phase) {
    for (size_t channel = 0; channel < kChannelsPerDrive; ++channel) {
        const bool enabled = drive.channels[channel].enabled;
        for (const NcObj* object : {&drive.axis(channel), &drive.virtual_axis(channel)}) {
            NcAxisNetwork& network = object->axis().network;
            show_phase(network, enabled, phase);
            network.system_restarted = enabled && drive.phase.system_restarted;
        }
        show_in_axis(drive, drive.axis(channel).axis().network, enabled, phase);
        show_phase(drive.module(channel).module().network, enabled, phase);
    }
}

}  // namespace

void set_net_phase(NcMod& drive, NetPhase phase) {
    write_info_net_trace_pardat1B(drive, TraceScope::Drive, 0, 0, NetTraceCode::NetPhase, static_cast<uint8_t>(phase));

    const std::lock_guard lock(drive.manager->locks.global_data);
    // Only a running drive is in cyclic service; the interface set-up also marks one that is past phase 50.
    drive.phase.cyclic_service = phase == NetPhase::Running;
    drive.phase.initialised = phase == NetPhase::Running;
    drive.phase.detailed = phase;
    switch (phase) {
        case NetPhase::Stopped: enter_stopped(drive); break;
        case NetPhase::Reinitialising: enter_reinitialising(drive); break;
        case NetPhase::Running: enter_running(drive); break;
        default: break;
    }
    show_in_objects(drive, phase);
}

void fail_watched_sequences(NcMod& drive) {
    for (NcObj& object : drive.axes_and_virtual_axes()) {
        NcTransferDescriptor& transfer = object.work.transfer;
        if (transfer.sequence_armed == 0) continue;
        if (transfer.sequence != nullptr) transfer.sequence->error = 1;
        transfer.sequence_armed = 0;
        transfer.sequence_busy = 0;
    }
}

void forget_drive_work(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    fail_watched_sequences(drive);
    end_drive_traces(drive);
    for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) forget_homing(drive.axis(channel));
    for (NcObj& object : drive.axes_and_virtual_axes()) forget_movement(object);
    for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
        forget_switch(drive.axis(channel));
        end_forgotten_setup(drive.axis(channel));
    }
}

void send_kept_stop(NcMod& drive, NcObj& object) {
    const NcHprioCode code = object.work.dropped_stop;
    if (code == NcHprioCode::None || !drive.channel_of(object).enabled) return;
    if (object.hprio.busy != 0 || !drive.manager->claim(object.hprio.busy)) return;
    object.work.dropped_stop = NcHprioCode::None;
    queue_stop(drive, object, code);
}

void close_to_stops(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    if (!drive.reinit.stops_pass.exchange(false)) return;
    for (NcChannel& channel : drive.channels) {
        channel.queue.hprio_pending = 0;
        channel.queue.hprio_current = nullptr;
    }
    for (NcObj& object : drive.axes_and_virtual_axes()) {
        object.drop_hprio();
        object.hprio.busy = 1;
    }
}

void restart_reinit_delay(NcMod& drive) {
    drive.reinit.delay = kReinitDelayIn100ms * drive.timing.cycles_per_100ms;
}

void DeleteInitStatusAxObj(NcObj& object) {
    NcAxisStruct& axis = object.axis();
    axis.global.initialised = 0;
    axis.digital_inputs.initialised = 0;
    axis.encoder.initialised = 0;
    axis.limits.initialised = 0;
    axis.controller.initialised = 0;
    axis.stop.initialised = 0;
    axis.homing.initialised = 0;
    axis.basis_move.initialised = 0;
    object.work.initialised_groups &= static_cast<uint8_t>(~kAxisGroups);
}

void NetworkInit_ResetUserStatusNcMod(NcMod& drive) {
    for (NcObj& object : drive.axes_and_virtual_axes()) {
        DeleteInitStatusAxObj(object);
        if (!object.is_virtual_axis()) continue;
        object.axis().simulation.on = 0;
        object.axis().controller.on = 0;
    }
}

}  // namespace krx
