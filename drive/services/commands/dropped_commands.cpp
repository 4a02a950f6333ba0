// The end of every command that a restart drops before it has ended: what its caller is told, code by code.
#include "drive/services/commands/dropped_commands.h"

#include <algorithm>

#include "drive/core/model/error_records.h"
#include "drive/services/commands/axis_commands.h"
#include "drive/services/commands/group_commands.h"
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

void enter_carried_error(NcObj& object) {
    static_cast<void>(cmd_action_error(*object.drive, object));
}

// clang-format off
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
    {SwitchController,          ErrorUnlessShown, nullptr},
    {WriteInputs,               ErrorEntered,     nullptr},
    {WriteFactors,              AskedAgain,       forget_sent_factors},
    {WriteMoveOption,           ErrorEntered,     fail_init},
    {WriteMessageCommand,       FailureBytes,     fail_message_command},
    {ReadDriveError,            AskedAgain,       nullptr},  // While the drive announces its error.
    {Homing,                    ErrorEntered,     take_movement_back},
    {Move,                      ErrorEntered,     take_movement_back},
    {Service,                   FailureBytes,     fail_service},
    {ServiceText,               FailureBytes,     fail_service},
    {GlobalInit,                FailureBytes,     fail_global_init},
    {ReadHomingStatus,          AskedAgain,       nullptr},  // `NcObj::report_dropped` has the results read again.
    {ActionError,               ErrorCarried,     enter_carried_error},
    {InitParameterSequence,     FailureBytes,     nullptr},  // `NcObj::report_dropped`, which also ends its watch.
    {WriteParameterList,        FailureBytes,     fail_parameter_list},
    {GlobalSave,                FailureBytes,     fail_init_parameters},
    {ReadParameterList,         FailureBytes,     fail_parameter_list},
    {InitControllerAndSwitchOn, ErrorEntered,     fail_init},
    {Setup,                     FailureBytes,     end_dropped_setup},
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

void end_dropped_command(NcObj& object) {
    const auto row = std::ranges::find(kDroppedCommands, object.command.code, &DroppedCommand::code);
    // Only axes and virtual axes have their commands dropped.
    if (row == std::end(kDroppedCommands) || !object.has_axis_struct()) return;
    if (row->end == ErrorEntered || (row->end == ErrorUnlessShown && !switch_shown(object))) enter_no_answer(object);
    if (row->report != nullptr) row->report(object);
}

}  // namespace krx
