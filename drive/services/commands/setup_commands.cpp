// Starts, watches and ends a set-up, and keeps the application's set-up structure in step with it.
#include "drive/services/commands/setup_commands.h"

#include <utility>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/model/setup_block.h"
#include "drive/services/commands/list_engine.h"
#include "drive/services/commands/parameter_request.h"
#include "drive/services/commands/setup_lists.h"

namespace krx {
namespace {

enum class PollStep : uint8_t { ReadState, AwaitState, ReadQuality, AwaitQuality, ReadBack };

// The state of the drive's run.
constexpr uint32_t kRunBusy = 1U << 0;
constexpr uint32_t kRunFailed = 1U << 1;
constexpr uint32_t kRunAborted = 1U << 2;

NcAxisSetup& setup_of(const NcObj& object) {
    return object.work.setup.holder->axis().setup;
}

NcSetupCode requested_code(const NcObj& object) {
    return NcSetupCode{object.command.parameter};
}

/// Sets the done or the error flag. The set-up of the initial parameters has no block, and reports as a save does.
void report(NcAxisSetup& setup, NcSetupCode code, bool succeeded) {
    if (NcSetupState* state = setup_block(setup, code).state) {
        (succeeded ? state->done : state->error) = 1;
        state->status = 0;
    } else if (code == NcSetupCode::InitialParameters) {
        (succeeded ? setup.data_object.done : setup.data_object.error) = 1;
    }
}

bool under_way(const SetupWork& work) {
    return work.running || work.save_pending;
}

/// Shows the operation that is under way, or that none is.
void show_under_way(NcObj& object) {
    const SetupWork& work = object.work.setup;
    setup_of(object).active = under_way(work) ? 1 : 0;
    setup_of(object).code = work.code;
}

/// Enters the refusal and shows the operation that is in the way.
bool refused_as_active(NcMod& drive, NcObj& object) {
    if (!under_way(object.work.setup)) return false;
    write_err_rec_cmd(drive, object, NcErrorNumber::SetupAlreadyActive, DrvParId::None);
    show_under_way(object);
    return true;
}

/// A start that an operation under way refused fails, unless it asked for the run under way, whose status it shows.
void keep_run_under_way(NcObj& object) {
    const NcSetupCode code = requested_code(object);
    if (object.work.setup.code != code) {
        report(setup_of(object), code, false);
    } else if (NcSetupState* state = setup_block(setup_of(object), code).state) {
        state->status = object.work.setup.status;
    }
}

void fail_start(NcObj& object) {
    NcAxisSetup& setup = setup_of(object);
    object.work.setup.code = setup.code = NcSetupCode::None;
    object.work.setup.status = 0;
    setup.active = 0;
    report(setup, requested_code(object), false);
}

bool may_start(NcMod& drive, NcObj& object) {
    const NcSetupCode code = requested_code(object);
    const SetupBlock block = setup_block(setup_of(object), code);
    if (refused_as_active(drive, object)) {
        keep_run_under_way(object);
        return false;
    }
    if (block.state != nullptr && block.mode == 0) {
        write_err_rec_cmd(drive, object, NcErrorNumber::SetupModeZero, DrvParId::None);
        fail_start(object);
        return false;
    }
    return true;
}

void have_parameters_collected(NcMod& drive, NcObj& object, ParameterList& list) {
    object.command.set_step(SetupStep::Collecting);
    const RtkStatus status = drive.manager->post({IdleCode::CollectSetupParameters, &object, &setup_of(object), &list});
    if (status == RTK_OK) return;
    object.work.idle_status = {.number = NcErrorNumber::IdleCommandSendFailed, .info = static_cast<uint32_t>(status)};
    object.command.set_step(SetupStep::Collected);
}

bool overrides_factors(const NcObj& object) {
    return requested_code(object) == NcSetupCode::Controller && overrides_factors(setup_of(object).controller);
}

void build_list(NcMod& drive, NcObj& object, ParameterList& list) {
    SetupWork& work = object.work.setup;
    work.code = requested_code(object);
    work.mode = setup_block(setup_of(object), work.code).mode;
    work.poll_period = drive.timing.cycles_per_100ms;
    append_setup_parameters(setup_of(object), work.code, list);
    if (overrides_factors(object)) object.work.factors.sent = FactorWatch::kUnknown;
    object.command.set_step(SetupStep::Transfer);
}

/// The drive runs the set-up; the channel step has its state polled.
void note_started(NcObj& object) {
    SetupWork& work = object.work.setup;
    const NcSetupState* state = setup_block(setup_of(object), work.code).state;
    work.running = work.started = true;
    work.poll_countdown = work.poll_period;
    work.status = state != nullptr ? state->status : 0;
    object.work.factors.held_by_setup = overrides_factors(object);
    setup_of(object).list_transferred = 1;
}

void note_transfer(NcChannel& channel, NcObj& object) {
    if (channel.list.ok) {
        note_started(object);
    } else if (channel.motion.setup_start.has(object)) {
        fail_start(object);
    } else {
        object.work.setup.running = true;  // A stop has ended the list; the polling tidies up.
    }
}

Progress start_setup(NcMod& drive, NcObj& object) {
    NcChannel& channel = drive.channel_of(object);
    if (object.command.step<SetupStep>() == SetupStep::Check) {
        if (!may_start(drive, object)) return Progress::Finished;
        channel.list.reset();
        object.work.idle_status = {};
        object.command.set_step(SetupStep::Collected);
        if (object.command.option == SetupWork::kCollectFirst) have_parameters_collected(drive, object, channel.list);
    }

    switch (object.command.step<SetupStep>()) {
        case SetupStep::Collecting:
            // The idle task may be busy for seconds, and a halt must not wait for that.
            if (give_way_to_hprio(channel)) withdraw_start_if_stopped(channel.motion, object);
            return Progress::Running;
        case SetupStep::Collected:
            if (object.work.idle_status.failed()) {
                write_and_clear_mod_err_rec(object, object.work.idle_status);
                fail_start(object);
                return Progress::Finished;
            }
            build_list(drive, object, channel.list);
            if (!channel.motion.setup_start.has(object)) {
                object.work.setup.running = true;
                return Progress::Finished;
            }
            [[fallthrough]];
        default:
            if (par_init_execute(drive, object, channel.list, OnError::Stop) == Progress::Running) {
                return Progress::Running;
            }
            note_transfer(channel, object);
            return Progress::Finished;
    }
}

Progress end_setup(NcObj& object) {
    NcAxisSetup& setup = setup_of(object);
    if (NcSetupState* state = setup_block(setup, object.work.setup.code).state) state->status = 0;
    setup.active = setup.list_transferred = 0;
    setup.code = NcSetupCode::None;
    // A stop may have come while the results of an earlier run were being saved.
    const SetupWork& work = object.work.setup;
    object.work.setup = {.holder = work.holder, .save_pending = work.save_pending, .save_kind = work.save_kind};
    object.work.factors.held_by_setup = false;
    return Progress::Finished;
}

Progress end_setup_with(NcObj& object, bool succeeded) {
    report(setup_of(object), object.work.setup.code, succeeded);
    return end_setup(object);
}

/// The run goes on, or could not be asked about; the channel step queues the command again.
Progress poll_later(SetupWork& work) {
    work.poll_countdown = work.poll_period;
    return Progress::Finished;
}

Progress read_back(NcMod& drive, NcObj& object) {
    ParameterList& list = drive.channel_of(object).list;
    if (par_read_execute(drive, object, list, OnError::Stop) == Progress::Running) return Progress::Running;
    if (list.ok && list.count != 0 && list.entries[0].par_id == DrvParId::ControllerMode) {
        object.work.controller_mode = object.work.setup.holder->axis().controller.mode;
    }
    return end_setup_with(object, list.ok);
}

Progress read_quality(NcMod& drive, NcObj& object) {
    SetupWork& work = object.work.setup;
    const Outcome outcome =
        transfer_parameter(drive, object, object.command, read_of(DrvParId::SetupResult), PollStep::ReadQuality);
    if (outcome != Outcome::Answered) return outcome == Outcome::Waiting ? Progress::Running : poll_later(work);

    const auto quality = answer_of<float>(drive, object);
    if (quality == 0) return end_setup_with(object, false);
    if (float* result = setup_block(setup_of(object), work.code).result) *result = quality;

    ParameterList& list = drive.channel_of(object).list;
    list.reset();
    append_setup_results(work.holder->axis(), work.code, work.mode, list);
    object.command.set_step(PollStep::ReadBack);
    return read_back(drive, object);
}

Progress read_state(NcMod& drive, NcObj& object) {
    SetupWork& work = object.work.setup;
    const Outcome outcome = transfer_parameter(drive, object, object.command, poll_of(DrvParId::SetupState));
    if (outcome != Outcome::Answered) return outcome == Outcome::Waiting ? Progress::Running : poll_later(work);

    const auto state = answer_of<uint32_t>(drive, object);
    if (std::exchange(work.drive_state, state) != state) {
        write_last_requ_resp_net_trace(drive, Access::Read, object.trace_extra(), object.channel);
    }
    // Where the drive runs nothing, the state and the result that it shows are those of an earlier run.
    if (std::exchange(work.start_unconfirmed, false) && (state & kRunBusy) == 0) return end_setup_with(object, false);
    if ((state & kRunBusy) != 0) return poll_later(work);
    if ((state & kRunFailed) != 0) return end_setup_with(object, false);
    // Where a stop came before the start, the drive still shows the outcome of an earlier run.
    if ((state & kRunAborted) != 0 || !work.started) return end_setup(object);

    object.command.set_step(PollStep::ReadQuality);
    return read_quality(drive, object);
}

}  // namespace

Progress cmd_ax_setup(NcMod& drive, NcObj& object) {
    if (start_setup(drive, object) == Progress::Running) return Progress::Running;
    drive.channel_of(object).motion.setup_start.clear(object);
    return Progress::Finished;
}

Progress cmd_ax_setup_save(NcMod& drive, NcObj& object) {
    if (refused_as_active(drive, object)) {
        setup_of(object).data_object.error = 1;
        return Progress::Finished;
    }
    SetupWork& work = object.work.setup;
    work.save_pending = true;
    work.save_kind = requested_code(object);
    work.code = setup_of(object).code;
    drive.module(object.channel).module().work.requests |= NcModuleWork::kSetupSave;
    return Progress::Finished;
}

void end_dropped_setup(NcObj& object) {
    // Until its first step a start does not know whether another operation is in its way.
    if (object.command.step<SetupStep>() == SetupStep::Check && under_way(object.work.setup)) {
        show_under_way(object);
        keep_run_under_way(object);
    } else {
        fail_start(object);
    }
}

void end_dropped_setup_save(NcObj& object) {
    show_under_way(object);
    setup_of(object).data_object.error = 1;
}

bool setup_start_sent(const NcObj& object) {
    const ParameterList& list = object.drive->channel_of(object).list;
    return object.command.step<SetupStep>() == SetupStep::Transfer && list.state == ParameterListState::Await &&
           list.index < list.count && list.entries[list.index].par_id == DrvParId::SetupCommand;
}

void keep_setup_running(NcObj& object) {
    note_started(object);
    object.work.setup.start_unconfirmed = true;
}

void end_forgotten_setup(NcObj& object) {
    const SetupWork& work = object.work.setup;
    if (!work.running) return;
    // One that a stop ended before it started has no result, as when the polls find it so.
    static_cast<void>(work.started ? end_setup_with(object, false) : end_setup(object));
}

Progress cmd_read_pident_state(NcMod& drive, NcObj& object) {
    switch (object.command.step<PollStep>()) {
        case PollStep::ReadState:
        case PollStep::AwaitState: return read_state(drive, object);
        case PollStep::ReadQuality:
        case PollStep::AwaitQuality: return read_quality(drive, object);
        default: return read_back(drive, object);
    }
}

}  // namespace krx
