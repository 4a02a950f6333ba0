// Actions that start, continue, stop and save the set-up of an axis.
#include "drive/core/model/setup_block.h"
#include "drive/services/actions/action_tables.h"

namespace krx {
namespace {

/// The general set-up has `NcSetupCode::InitialParameters`; every other subject lies its code above that one.
NcSetupCode code_of(NcSubject subject) {
    if (subject == NcSubject::Setup) return NcSetupCode::InitialParameters;
    return static_cast<NcSetupCode>(static_cast<uint16_t>(subject) - static_cast<uint16_t>(NcSubject::Setup));
}

void clear_data_object_result(NcAxisSetup& setup) {
    setup.data_object.ident = 0;
    setup.data_object.done = setup.data_object.error = 0;
}

void clear_results(NcAxisSetup& setup, NcSetupCode code) {
    if (const SetupBlock block = setup_block(setup, code); block.state != nullptr) {
        *block.state = {.status = block.mode};
        if (block.result != nullptr) *block.result = 0;
    }
    if (code == NcSetupCode::InitialParameters) clear_data_object_result(setup);
    if (code == NcSetupCode::MotorPhasing) setup.motor_phasing.par63 = setup.motor_phasing.par47 = 0;
}

Verdict start(const ActionCall& call, NcAxisSetup& setup) {
    const NcSetupCode code = code_of(call.subject);
    clear_results(setup, code);
    setup.active = 1;
    setup.list_transferred = 0;
    setup.code = code;
    call.channel().motion.setup_start.set(call.object);
    return queue(NcCmdCode::Setup, code, code == NcSetupCode::InitialParameters ? SetupWork::kCollectFirst : 0);
}

Verdict save(const ActionCall& call, NcAxisSetup& setup) {
    clear_data_object_result(setup);
    setup.active = 1;
    setup.code = NcSetupCode::Saving;
    return queue(NcCmdCode::SaveSetup, code_of(call.subject));
}

Verdict send_command(const ActionCall& call, NcAxisSetup& setup) {
    constexpr uint16_t kNeeded = NcSetupController::kAwaitsCommand | NcSetupController::kFeedForwardSet;
    const SetupWork& work = call.object.work.setup;
    if (call.subject != NcSubject::SetupController) return answer(NcIfResult::InvalidAction);
    if (work.code != NcSetupCode::Controller || (work.status & kNeeded) != kNeeded) {
        return answer(NcIfResult::SetupNotPrepared);
    }
    setup.controller.state.status = static_cast<uint16_t>(call.action);
    return queue(NcCmdCode::WriteSetupCommand);
}

Verdict decide_on(const ActionCall& call, NcAxisSetup& setup) {
    switch (call.action) {
        case NcAction::Start: return start(call, setup);
        case NcAction::Save: return save(call, setup);
        case NcAction::SetupCommand: return send_command(call, setup);
        default: return answer(NcIfResult::InvalidAction);
    }
}

}  // namespace

bool is_setup_subject(NcSubject subject) {
    return subject == NcSubject::Setup || subject == NcSubject::SetupMovement ||
           subject == NcSubject::SetupController ||
           (subject >= NcSubject::SetupAsynchronousMotor && subject <= NcSubject::SetupCurrentRipple);
}

Verdict decide_setup_command(const ActionCall& call) {
    if (call.object.is_virtual_axis()) return queue(NcCmdCode::ActionError, NcErrorNumber::NotImplementedForObjectType);
    const auto [holder, result] = call.parameter_object();
    if (holder == nullptr) return answer(result);

    const Verdict verdict = decide_on(call, holder->axis().setup);
    if (verdict.code != NcCmdCode::None) call.object.work.setup.holder = holder;
    return verdict;
}

void note_setup_stop(const ActionCall& call, NcObj& parameter_object) {
    constexpr auto kStopping = static_cast<uint16_t>(NcSetupCode::Stopping);
    call.channel().motion.setup_stop.set(call.object);

    NcAxisSetup& setup = parameter_object.axis().setup;
    SetupWork& work = call.object.work.setup;
    setup.active = 1;
    setup.code = NcSetupCode::Stopping;
    if (NcSetupState* state = setup_block(setup, work.code).state) state->status = kStopping;

    // The polling of the drive's state finds the end, and tidies up.
    work.holder = &parameter_object;
    work.status = kStopping;
    work.poll_period = work.poll_countdown = call.drive.timing.cycles_per_100ms;
    work.running = true;
}

}  // namespace krx
