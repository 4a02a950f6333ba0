// The command table of axes and virtual axes. A handler clears what the application will watch for the command's end
// and names the command.
#include "drive/core/model/net_phase.h"
#include "drive/services/actions/action_tables.h"
#include "drive/services/commands/global_commands.h"
#include "drive/services/commands/move_commands.h"

namespace krx {
namespace {

using Subject = NcSubject;
using Action = NcAction;
using Code = NcCmdCode;

/// Has a start send its parameter group first.
constexpr auto kInitFirst = static_cast<uint8_t>(MovePhase::Prepare);

/// A command that needs nothing but its action.
template <NcCmdCode kCode>
Verdict plain(const ActionCall& call) {
    // The action travels as the parameter, which lets one command code serve several rows:
    // SwitchOn, SwitchOff and ControllerCommand all queue SwitchController and differ only in this
    // value.
    return queue(kCode, call.action);
}

// Goes to the idle task as a message instead of becoming a command. The verdict's code stays None,
// and the status of the post is the result.
Verdict switch_object(const ActionCall& call) {
    return answer(call.post({IdleCode::SwitchObject, &call.object, call.action}));
}

Verdict send_message_command(const ActionCall& call) {
    NcMsgCommand& command = call.object.axis().message.command;
    // Cleared before the command is queued, so that the end of an earlier one is not taken for the
    // end of this one. The value is copied into the verdict, and a later change by the application
    // does not reach this command.
    command.done = command.error = 0;
    return queue(Code::WriteMessageCommand, command.value);
}

// Initialisations that the PLCopen library hears the end of through the init report

/// Each run starts with neither byte set, so that its caller does not take what an earlier run left for this one's end.
void forget_init_report(NcObj& object) {
    object.work.init_report = {};
}

// The four marks must fall together. The global flag stands for the groups as a whole, so it
// cannot stay set while one of them is being sent again. With the groups at 0b0111 and a bit of
// 0b0010, 0b0101 remains.
void forget_group(NcObj& object, uint8_t& initialised, ParameterGroupBit bit) {
    initialised = 0;
    object.axis().global.initialised = 0;
    forget_init_report(object);
    object.work.initialised_groups &= static_cast<uint8_t>(~bit);
}

// Group, bit and command are template arguments, because a table row holds a plain function
// pointer and has no room for further data. The bit must belong to the same group as the member
// pointer; nothing checks that.
template <auto kGroup, ParameterGroupBit kBit, NcCmdCode kCode>
Verdict init_group(const ActionCall& call) {
    forget_group(call.object, (call.object.axis().*kGroup).initialised, kBit);
    return queue(kCode);
}

constexpr auto init_limits = init_group<&NcAxisStruct::limits, kLimitsGroup, Code::InitLimits>;
constexpr auto init_encoder = init_group<&NcAxisStruct::encoder, kEncoderGroup, Code::InitEncoderInterface>;
constexpr auto init_inputs = init_group<&NcAxisStruct::digital_inputs, kDigitalInputsGroup, Code::InitDigitalInputs>;
constexpr auto init_basis_move = init_group<&NcAxisStruct::basis_move, kBasisMoveGroup, Code::InitBasisMovements>;
constexpr auto init_stop = init_group<&NcAxisStruct::stop, kStopGroup, Code::InitStopConfiguration>;
constexpr auto init_homing = init_group<&NcAxisStruct::homing, kHomingGroup, Code::InitHoming>;
constexpr auto init_controller = init_group<&NcAxisStruct::controller, kControllerGroup, Code::InitController>;
// Clears the same marks as init_controller; only the queued command differs.
constexpr auto init_controller_and_switch_on =
    init_group<&NcAxisStruct::controller, kControllerGroup, Code::InitControllerAndSwitchOn>;

// The option has its own flag. Those of the basis movement group and of the axis as a whole stay
// as they are.
Verdict init_move_option(const ActionCall& call) {
    call.object.axis().basis_move.option.initialised = 0;
    forget_init_report(call.object);
    return queue(Code::WriteMoveOption);
}

Verdict switch_simulation(const ActionCall& call) {
    forget_init_report(call.object);
    return queue(Code::SwitchSimulation, call.action);
}

// Serves Read, Init and InitAndSwitchOn alike. The command tells them apart by the action in its
// parameter.
Verdict init_simulation(const ActionCall& call) {
    call.object.axis().simulation.initialised = 0;
    forget_init_report(call.object);
    return queue(Code::InitSimulation, call.action);
}

// A virtual axis has no controller in the drive.

Verdict switch_virtual_controller(const ActionCall& call) {
    // Takes effect at once, with no command to wait for: every action other than SwitchOn switches
    // off.
    call.object.axis().controller.on = call.action == Action::SwitchOn ? 1 : 0;
    return answer(NcIfResult::Ok);
}

Verdict init_virtual_controller(const ActionCall& call) {
    NcAxisStruct& axis = call.object.axis();
    uint8_t& groups = call.object.work.initialised_groups;
    if (call.action == Action::InitAndSwitchOn) axis.controller.on = 1;
    axis.controller.initialised = 1;
    groups |= kControllerGroup;
    // The axis counts as initialised once all the groups a virtual axis needs are there;
    // additional bits do not disturb. For a mask of 0b0110, groups of 0b0111 pass, while 0b0011
    // leaves 0b0010 and does not.
    if ((groups & kVirtualAxisGroups) == kVirtualAxisGroups) axis.global.initialised = 1;
    return answer(NcIfResult::Ok);
}

// All groups at once

void clear_init_par_result(NcAxisStruct& axis) {
    NcInitParRequest& request = axis.global.init_par;
    request.done = request.error = 0;
    request.module_ident = 0;
}

// Reports through the same record as a load, so the result of an earlier load is cleared here too.
Verdict global_save(const ActionCall& call) {
    clear_init_par_result(call.object.axis());
    return queue(Code::GlobalSave);
}

Verdict global_init(const ActionCall& call) {
    // Init clears only the initialisation status and begins with the first group. Load clears only
    // the load result and begins with the module. LoadAndInit does both and also begins with the
    // module.
    const bool loads = call.action != Action::Init;
    if (loads) clear_init_par_result(call.object.axis());
    if (call.action != Action::Load) {
        DeleteInitStatusAxObj(call.object);
        // An error that an earlier initialisation reported would end this one after its first group.
        forget_init_report(call.object);
    }
    return queue(Code::GlobalInit, call.action, loads ? kGlobalInitLoadModule : kGlobalInitFirstGroup);
}

// Movements

/// Shows the movement as begun, and keeps the drive's status from saying otherwise until the drive has the command.
/// False while an earlier start or a halt is under way.
bool begin_movement(const ActionCall& call, NcMoveIdentification identification) {
    MotionBits& motion = call.channel().motion;
    // Tested before anything is written, so a refused start leaves the axis as it was. Test and
    // set are separate operations and rely on the lock under which the command handlers run.
    if (motion.move_busy.has(call.object)) return false;
    motion.move_busy.set(call.object);
    motion.move_start.set(call.object);
    // Has to be copied before the new identification is written below, or the former one would be
    // lost.
    call.object.work.saved_move = call.object.axis().move;
    call.object.work.move_forgotten = false;  // What the drive shows from now on is this start's.
    call.object.axis().move = identification;
    return true;
}

Verdict start_homing(const ActionCall& call) {
    // Comes before the results are cleared: a start refused as busy must not wipe the done flag of
    // the homing that is under way.
    if (!begin_movement(call, {NcMoveKind::Homing, 0})) return answer(NcIfResult::Busy);
    NcAxisStruct& axis = call.object.axis();
    axis.homing.done = 0;
    // The drive still reports the homing before this one.
    if (!call.object.is_virtual_axis()) call.object.work.homing = HomingState::Commanded;
    // A plain start keeps the parameters that the drive has, so the initialised flags stay.
    // InitAndStart sends the group first and therefore takes them back below.
    if (call.action == Action::Start) return queue(Code::Homing, call.subject);

    axis.global.initialised = axis.homing.initialised = 0;
    return queue(Code::Homing, call.subject, kInitFirst);
}

Verdict start_movement(const ActionCall& call) {
    const auto subject = static_cast<uint16_t>(call.subject);
    const bool with_option = (subject & kSubjectWithOption) != 0;
    // Must be refused before begin_movement. That would mark the axis as busy, and with no command
    // queued there would be none to end the movement.
    if (with_option && call.object.is_virtual_axis()) return answer(NcIfResult::InvalidSubject);
    // The subject itself is kept, both here and as the command's parameter. It still tells which
    // movement was asked for after listed_subject has folded the kinds into one row.
    if (!begin_movement(call, {NcMoveKind::BasisMove, subject})) return answer(NcIfResult::Busy);

    NcAxisStruct& axis = call.object.axis();
    axis.basis_move.in_position = 0;
    if (call.action == Action::Start) return queue(Code::Move, subject);

    axis.global.initialised = axis.basis_move.initialised = 0;
    // The option's flag is taken back only when the subject uses an option; other starts leave it
    // valid.
    if (with_option) axis.basis_move.option.initialised = 0;
    return queue(Code::Move, subject, kInitFirst);
}

// Commands with a request. One without its record is queued all the same, and reports that as an error record.

template <typename Record>
Record* request_of(const ActionCall& call) {
    // The pointer comes untyped from the application. The handler chooses the type to match its
    // row, and the result may be null.
    return static_cast<Record*>(call.object.axis().service.data);
}

/// The command works from a copy, which leaves the application free to prepare its next request.
void take_request(const ActionCall& call) {
    call.object.work.request = call.object.axis().service;
}

// The access comes from the template argument and not from call.action, which is how the rows for
// Read and ReadReserved can both queue ReadReserved. Flags such as kActionUntraced are added to
// the same parameter word.
template <NcCmdCode kCode, NcAction kAccess, uint16_t kFlags = 0>
Verdict service(const ActionCall& call) {
    take_request(call);
    call.object.axis().service.result = NcServiceRecord::kPending;
    return queue(kCode, static_cast<uint16_t>(kAccess) | kFlags);
}

Verdict copy_drive_info(const ActionCall& call) {
    auto* info = request_of<NcDriveInfo>(call);
    // No command follows that could report the missing record later, so it is refused here, before
    // the result is touched.
    if (info == nullptr) return answer(NcIfResult::NullData);
    call.object.axis().service.result = NcServiceRecord::kPending;
    *info = call.drive.identity.info;
    // Set after the copy, which overwrites the whole record including this flag.
    info->valid = 1;
    return answer(NcIfResult::Ok);
}

Verdict init_sequence(const ActionCall& call) {
    NcTransferDescriptor& transfer = call.object.work.transfer;
    // Refused before watch_sequence is called, so the request that waits for the running sequence
    // is not replaced.
    if (transfer.sequence_busy != 0) return answer(NcIfResult::Busy);
    watch_sequence(transfer, request_of<NcDataBlockRequest>(call));
    return queue(Code::InitParameterSequence);
}

void take_list_request(const ActionCall& call) {
    take_request(call);
    // The results are cleared in the application's own record, so that it does not see the end of
    // an earlier list. Without a record there is nothing to clear, and the command is queued all
    // the same.
    if (auto* list = request_of<NcParListRequest>(call)) {
        list->transferred = 0;
        list->done = list->error = list->aborted = 0;
        list->reserved5 = {};
    }
}

Verdict write_list(const ActionCall& call) {
    const auto* list = request_of<NcParListRequest>(call);
    const bool moves = list != nullptr && (list->flags & NcParListRequest::kMovement) != 0;
    // Only a list flagged as a movement occupies the axis. The busy test comes before
    // take_list_request, so a refusal leaves the copy of the previous request and the results in
    // the record alone.
    if (moves && !begin_movement(call, {NcMoveKind::ParameterList, 0})) return answer(NcIfResult::Busy);
    take_list_request(call);
    return queue(Code::WriteParameterList, call.action);
}

Verdict read_list(const ActionCall& call) {
    take_list_request(call);
    // The action asked for is not passed on: Read and ReadReserved both become ReadReserved.
    return queue(Code::ReadParameterList, Action::ReadReserved);
}

Verdict couple(const ActionCall& call) {
    take_request(call);
    if (auto* request = request_of<NcCouplingRequest>(call)) {
        request->done = request->error = 0;
        // Reset along with the results, so that an identifier received earlier is not taken for
        // the answer to this request.
        request->receive_par_id = DrvParId::None;
    }
    return queue(Code::Couple, call.action);
}

Verdict request_broadcast_data_point(const ActionCall& call) {
    take_request(call);
    if (auto* request = request_of<NcBroadcastRequest>(call)) {
        // Built apart from the request, whose fields are still being read, and then written over
        // it as a whole, which resets the fields not named here. A task class of 0 is replaced by
        // the caller's: from class 2, without flags and outside the hook, it becomes 2, while a
        // given 4 stays 4.
        NcBroadcastRequest fresh{.task_class =
                                     request->task_class != 0 ? request->task_class : call.caller_task_class()};
        // Without a data point, node and bit offset mean nothing and fall back to their defaults
        // as well.
        if (request->data_point != nullptr) {
            fresh.node = request->node;
            fresh.data_point = request->data_point;
            fresh.bit_offset = request->bit_offset;
        }
        *request = fresh;
    }
    return queue(Code::BroadcastDataPoint, call.action);
}

/// Stands in the table for all subjects that start a basis movement.
constexpr NcSubject kAnyMove = Subject::DiscreteMove1;

// Used for the table lookup only; the call keeps its real subject. A new basis movement must be
// added here, or it finds no row of its own and is refused.
NcSubject listed_subject(NcSubject subject) {
    switch (subject) {
        case Subject::DiscreteMove2:
        case Subject::ContinuousMove1:
        case Subject::ContinuousMove2:
        case Subject::DiscreteMove1Option1:
        case Subject::DiscreteMove2Option1:
        case Subject::ContinuousMove1Option1:
        case Subject::ContinuousMove2Option1:
        case Subject::DiscreteMove1Option2:
        case Subject::DiscreteMove2Option2: return kAnyMove;
        default: return subject;
    }
}

// A pair may be listed once per object type, as Controller with Init is: match_row searches on
// after a row whose types do not fit. If none fits, the last row of the pair gives the refusal, so
// MoveOption with Init on a virtual axis answers InvalidSubject, while Simulation with Read
// answers InvalidAction.
constexpr CommandRow kAxisCommands[] = {
    {Subject::Object, Action::SwitchOn, kBothAxes, switch_object},
    {Subject::Object, Action::SwitchOff, kBothAxes, switch_object},
    {Subject::Message, Action::MessageCommand, kBothAxes, send_message_command},

    {Subject::Global, Action::Init, kBothAxes, global_init},
    {Subject::Global, Action::Load, kBothAxes, global_init},
    {Subject::Global, Action::LoadAndInit, kBothAxes, global_init},
    {Subject::Global, Action::Save, kBothAxes, global_save},
    {Subject::Limits, Action::Init, kBothAxes, init_limits},
    {Subject::Encoder, Action::Init, kBothAxes, init_encoder},
    {Subject::DigitalInputs, Action::Init, kBothAxes, init_inputs},
    {Subject::DigitalInputs, Action::WriteInputs, kAxisOnly, plain<Code::WriteInputs>},
    {Subject::StopConfiguration, Action::Init, kBothAxes, init_stop},

    {Subject::Controller, Action::Init, kAxisOnly, init_controller},
    {Subject::Controller, Action::InitAndSwitchOn, kAxisOnly, init_controller_and_switch_on},
    {Subject::Controller, Action::SwitchOn, kAxisOnly, plain<Code::SwitchController>},
    {Subject::Controller, Action::SwitchOff, kAxisOnly, plain<Code::SwitchController>},
    {Subject::Controller, Action::ControllerCommand, kAxisOnly, plain<Code::SwitchController>},
    {Subject::Controller, Action::Init, kVirtualAxisOnly, init_virtual_controller},
    {Subject::Controller, Action::InitAndSwitchOn, kVirtualAxisOnly, init_virtual_controller},
    {Subject::Controller, Action::SwitchOn, kVirtualAxisOnly, switch_virtual_controller},
    {Subject::Controller, Action::SwitchOff, kVirtualAxisOnly, switch_virtual_controller},

    {Subject::Homing, Action::Init, kBothAxes, init_homing},
    {Subject::Homing, Action::Start, kBothAxes, start_homing},
    {Subject::Homing, Action::InitAndStart, kBothAxes, start_homing},
    {Subject::BasisMove, Action::Init, kBothAxes, init_basis_move},
    {kAnyMove, Action::Start, kBothAxes, start_movement},
    {kAnyMove, Action::InitAndStart, kBothAxes, start_movement},
    {Subject::MoveOption, Action::Init, kAxisOnly, init_move_option, NcIfResult::InvalidSubject},

    {Subject::Simulation, Action::SwitchOn, kBothAxes, switch_simulation},
    {Subject::Simulation, Action::SwitchOff, kBothAxes, switch_simulation},
    {Subject::Simulation, Action::SimulationCommand, kBothAxes, switch_simulation},
    {Subject::Simulation, Action::Read, kAxisOnly, init_simulation},
    {Subject::Simulation, Action::Init, kAxisOnly, init_simulation},
    {Subject::Simulation, Action::InitAndSwitchOn, kAxisOnly, init_simulation},

    // Anyone may read the parameters of the PLCopen library.
    {Subject::Service, Action::Write, kBothAxes, service<Code::Service, Action::Write>},
    {Subject::Service, Action::WriteReserved, kBothAxes, service<Code::Service, Action::WriteReserved>},
    {Subject::Service, Action::Read, kBothAxes, service<Code::Service, Action::ReadReserved>},
    {Subject::Service, Action::ReadReserved, kBothAxes, service<Code::Service, Action::ReadReserved>},
    {Subject::Service, Action::ReadUntraced, kBothAxes, service<Code::Service, Action::ReadReserved, kActionUntraced>},
    {Subject::Service, Action::WriteText, kBothAxes, service<Code::ServiceText, Action::Write>},
    {Subject::Service, Action::WriteTextReserved, kBothAxes, service<Code::ServiceText, Action::WriteReserved>},
    {Subject::Service, Action::ReadText, kBothAxes, service<Code::ServiceText, Action::ReadReserved>},
    {Subject::Service, Action::ReadTextReserved, kBothAxes, service<Code::ServiceText, Action::ReadReserved>},
    {Subject::Service, Action::HardwareInfo, kBothAxes, copy_drive_info},

    {Subject::ParSequence, Action::Init, kBothAxes, init_sequence},
    {Subject::ParList, Action::Init, kBothAxes, write_list},
    {Subject::ParList, Action::InitReserved, kBothAxes, write_list},
    {Subject::ParList, Action::Read, kBothAxes, read_list},
    {Subject::ParList, Action::ReadReserved, kBothAxes, read_list},

    {Subject::Coupling, Action::Send, kBothAxes, couple},
    {Subject::Coupling, Action::Receive, kBothAxes, couple},
    {Subject::Coupling, Action::BroadcastDataPoint, kBothAxes, request_broadcast_data_point},
};

}  // namespace

// Set-up subjects and transfers are branched off before the table is searched, so a row for one of
// them would have no effect. A transfer yields only a result, and its verdict queues no command.
Verdict decide_axis_command(const ActionCall& call) {
    if (is_setup_subject(call.subject)) return decide_setup_command(call);
    if (is_transfer(call.subject, call.action)) return answer(start_transfer(call));
    return decide(kAxisCommands, listed_subject(call.subject), call);
}

}  // namespace krx
