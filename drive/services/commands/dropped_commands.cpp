// Every command that a restart drops before it has ended, code by code: whether the drive has it, and what its caller
// is told.
#include "drive/services/commands/dropped_commands.h"

#include <algorithm>

#include "drive/core/model/error_records.h"
#include "drive/services/commands/axis_commands.h"
#include "drive/services/commands/group_commands.h"
#include "drive/services/commands/move_commands.h"
#include "drive/services/commands/setup_commands.h"

namespace krx {
namespace {

using enum NcCmdCode;
using enum DroppedEnd;

void fail_init(NcObj& object) {
    report_init(*object.drive, object, false);
}

void fail_simulation(NcObj& object) {
    object.axis().simulation.initialised = 0;
    fail_init(object);
}

bool reads(const NcObj& object) {
    return object.command.code == InitSimulation && NcAction{object.command.parameter} == NcAction::Read;
}

/// As a request that the drive never answered.
void enter_no_answer(NcObj& object) {
    const NcErrorNumber number = reads(object) ? NcErrorNumber::CyclicReadTimeout : NcErrorNumber::CyclicWriteTimeout;
    write_err_rec(object, {.number = number});
}

/// A global init fails through its record while it loads the module. Its groups have no bytes of their own for a
/// failure, so they enter the error, as a group does.
void fail_global_init(NcObj& object) {
    if (object.command.option == kGlobalInitLoadModule) {
        object.axis().global.init_par.error = 1;
    } else {
        enter_no_answer(object);
        fail_init(object);
    }
}

void fail_init_parameters(NcObj& object) {
    object.axis().global.init_par.error = 1;
}

void fail_message_command(NcObj& object) {
    object.axis().message.command.error = 1;
}

/// The movement did not start, so the axis shows what it did before.
void take_movement_back(NcObj& object) {
    object.axis().move = object.work.saved_move;
}

/// The drive has a start once it has been sent; whether it got it, its first status after the restart tells
/// (`HomingState::Unconfirmed`, `AxisWork::move_unconfirmed`). A homing that the drive never got stays commanded, so
/// that the drive's earlier homing does not show as its end. A virtual axis shows no homing, so only the answer would
/// tell of one.
bool start_sent(const NcObj& object) {
    return MovePhase{object.command.option} == MovePhase::Start && object.command.step<uint8_t>() != 0;
}

bool homing_start_sent(const NcObj& object) {
    return !object.is_virtual_axis() && start_sent(object);
}

void await_homing(NcObj& object) {
    object.work.homing = HomingState::Unconfirmed;
}

void await_movement(NcObj& object) {
    object.work.move_unconfirmed = true;
}

/// The drive shows the homing that it has carried out, and the results are read again.
void read_homing_results_again(NcObj& object) {
    object.work.homing = HomingState::Ended;
}

void fail_service(NcObj& object) {
    object.axis().service.result = NcServiceRecord::kFailed;
}

void fail_parameter_list(NcObj& object) {
    auto* const list = static_cast<NcParListRequest*>(object.work.request.data);
    if (list == nullptr) return;
    list->error = 1;
    if ((list->flags & NcParListRequest::kMovement) != 0) take_movement_back(object);
}

template <typename Request>
void fail_request(NcObj& object) {
    if (auto* const request = static_cast<Request*>(object.work.request.data)) request->error = 1;
}

/// The channel step sends the application's factors again when they differ from those that the drive has.
void forget_sent_factors(NcObj& object) {
    object.work.factors.sent = FactorWatch::kUnknown;
}

/// A switch on or off of the controller that the drive's status already shows has ended for its caller, who watches
/// that status; the drive may merely not have answered yet. A raw command to the controller shows nothing there.
bool switch_shown(const NcObj& object) {
    const auto action = NcAction{object.command.parameter};
    const bool on = object.axis().controller.on != 0;
    return (action == NcAction::SwitchOn && on) || (action == NcAction::SwitchOff && !on);
}

/// The switch that the command asks of the drive: none for a raw command to the controller, nor for the controller's
/// group before it has ended.
UnconfirmedSwitch switch_asked(const NcObj& object) {
    switch (NcAction{object.command.parameter}) {
        case NcAction::SwitchOn: return UnconfirmedSwitch::On;
        case NcAction::SwitchOff: return UnconfirmedSwitch::Off;
        default: return UnconfirmedSwitch::None;
    }
}

/// Once its request has gone out, the drive may have switched without its status showing it yet. A virtual axis
/// switches without a request.
bool switch_taken(const NcObj& object) {
    const bool sent = !object.is_virtual_axis() && object.command.step<uint8_t>() != 0;
    return switch_shown(object) || (sent && switch_asked(object) != UnconfirmedSwitch::None);
}

/// The drive's next status decides a switch that it does not show yet (`AxisWork::switch_unconfirmed`).
void await_switch(NcObj& object) {
    if (!switch_shown(object)) object.work.switch_unconfirmed = switch_asked(object);
}

/// The controller's group fails as a group does. Once it has ended, the switch that follows is a switch like any
/// other, and the command's parameter is that switch's.
void fail_controller_group(NcObj& object) {
    if (NcAction{object.command.parameter} != NcAction::SwitchOn) fail_init(object);
}

void enter_carried_error(NcObj& object) {
    static_cast<void>(cmd_action_error(*object.drive, object));
}

// clang-format off
constexpr DriveTaking kSwitch{switch_taken, await_switch};

constexpr DroppedCommand kDroppedCommands[] = {
    {None,                      NoCommand,        nullptr},
    {InitLimits,                ErrorEntered,     fail_init},
    {InitController,            ErrorEntered,     fail_init},
    {InitEncoderInterface,      ErrorEntered,     fail_init},
    {InitDigitalInputs,         ErrorEntered,     fail_init},
    {InitBasisMovements,        ErrorEntered,     fail_init},
    {InitStopConfiguration,     ErrorEntered,     fail_init},
    {InitHoming,                ErrorEntered,     fail_init},
    {InitSimulation,            ErrorEntered,     fail_simulation},
    {SwitchSimulation,          ErrorEntered,     fail_init},
    {SwitchController,          ErrorEntered,     nullptr, kSwitch},
    {WriteInputs,               ErrorEntered,     nullptr},
    {WriteFactors,              AskedAgain,       forget_sent_factors},
    {WriteMoveOption,           ErrorEntered,     fail_init},
    {WriteMessageCommand,       FailureBytes,     fail_message_command},
    {ReadDriveError,            AskedAgain,       nullptr},  // While the drive announces its error.
    {Homing,                    ErrorEntered,     take_movement_back, {homing_start_sent, await_homing}},
    {Move,                      ErrorEntered,     take_movement_back, {start_sent, await_movement}},
    {Service,                   FailureBytes,     fail_service},
    {ServiceText,               FailureBytes,     fail_service},
    {GlobalInit,                FailureBytes,     fail_global_init},
    {ReadHomingStatus,          AskedAgain,       read_homing_results_again},
    {ActionError,               ErrorCarried,     enter_carried_error},
    {InitParameterSequence,     FailureBytes,     nullptr},  // `NcObj::report_dropped`, which also ends its watch.
    {WriteParameterList,        FailureBytes,     fail_parameter_list},
    {GlobalSave,                FailureBytes,     fail_init_parameters},
    {ReadParameterList,         FailureBytes,     fail_parameter_list},
    {InitControllerAndSwitchOn, ErrorEntered,     fail_controller_group, kSwitch},
    {Setup,                     FailureBytes,     end_dropped_setup, {setup_start_sent, keep_setup_running}},
    {SaveSetup,                 FailureBytes,     end_dropped_setup_save},
    {ReadIdentificationState,   AskedAgain,       nullptr},  // While the set-up runs.
    {Couple,                    FailureBytes,     fail_request<NcCouplingRequest>},
    {BroadcastDataPoint,        FailureBytes,     fail_request<NcBroadcastRequest>},
    {WriteSetupCommand,         ErrorEntered,     nullptr},
    {TraceStart,                AwaitedInstead,   nullptr},
    {TraceStop,                 AwaitedInstead,   nullptr},
    {TraceUpload,               AwaitedInstead,   nullptr},
    {TraceDataUpload,           AwaitedInstead,   nullptr},
    {TraceError,                AwaitedInstead,   nullptr},
    {TraceReadStatus,           AwaitedInstead,   nullptr},
    {TraceSave,                 AwaitedInstead,   nullptr},
    {TraceLoadConfiguration,    AwaitedInstead,   nullptr},
    {TraceSaveConfiguration,    AwaitedInstead,   nullptr},
};
// clang-format on

}  // namespace

std::span<const DroppedCommand> dropped_commands() {
    return kDroppedCommands;
}

// The one rule for every command that a restart drops. A command that the drive has taken is the drive's: a restart
// that keeps the drive running leaves it at work, and its watch ends it by the drive's result, once; where the drive
// is reset or started again, `forget_drive_work` ends it failed, once. A command that the drive never took ends failed
// here, once.
void end_dropped_command(NcObj& object) {
    const auto row = std::ranges::find(kDroppedCommands, object.command.code, &DroppedCommand::code);
    // Only axes and virtual axes have their commands dropped.
    if (row == std::end(kDroppedCommands) || !object.has_axis_struct()) return;
    if (const DriveTaking& taking = row->taking; taking.taken != nullptr && taking.taken(object)) {
        if (taking.keep != nullptr) taking.keep(object);
        return;
    }
    if (row->end == ErrorEntered) enter_no_answer(object);
    if (row->report != nullptr) row->report(object);
}

}  // namespace krx
