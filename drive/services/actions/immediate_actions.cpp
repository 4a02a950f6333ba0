// The actions that are answered at once or handed to the idle task, whatever the object's command slots are doing.
#include <mutex>

#include "drive/core/model/error_records.h"
#include "drive/services/actions/action_tables.h"
#include "drive/services/actions/network_actions.h"
#include "drive/services/actions/par_struct_actions.h"
#include "drive/services/texts/message_text.h"
#include "drive/tables/descriptors.h"

namespace krx {
namespace {

// The return value tells only whether the request was posted; the reading itself is left to the
// idle task.
NcIfResult read_hardware_info(const ActionCall& call) {
    return call.post({IdleCode::ReadHardwareInfo});
}

NcIfResult switch_block_trace(const ActionCall& call) {
    // The switch belongs to the drive, so it acts for all its objects, whichever of them the
    // action names.
    call.drive.trace_blocks = call.action == NcAction::BlockTraceOn;
    return NcIfResult::Ok;
}

NcIfResult release_command_slot(const ActionCall& call) {
    call.object.command.busy = 0;
    return NcIfResult::Ok;
}

// The parameter is named by `par_id` in the service record, and the answer goes back into the same
// record: the type into `result`, the length into `info_length`. The return value carries neither.
NcIfResult describe_parameter(const ActionCall& call) {
    NcServiceRecord& service = call.object.axis().service;
    const auto info = info_par_dat(service.par_id);
    service.result = static_cast<uint16_t>(info.type);
    service.info_length = static_cast<uint16_t>(info.length);
    return NcIfResult::Ok;
}

NcIfResult create_data_module(const ActionCall& call) {
    // The application passes its request through the data pointer of the service record, so this
    // works only for objects with an axis structure, as the table ensures.
    auto* request = static_cast<NcDataModuleRequest*>(call.object.axis().service.data);
    return post_data_module_request(call.manager, request, &call.object);
}

NcIfResult acknowledge_error(const ActionCall& call) {
    acknowledge_err_rec(call.object);
    return NcIfResult::Ok;
}

// Each object has one snapshot, kept where its type has room for it; both kinds of axis use the
// default. A second request would overwrite the first one's snapshot.
NcMsgBlock& text_snapshot_of(NcObj& object) {
    switch (object.type) {
        case NcObjType::Module: return object.module().work.text_snapshot;
        case NcObjType::Trace: return object.trace().text_snapshot;
        case NcObjType::Manager: return object.manager_struct().text_snapshot;
        default: return object.work.text_snapshot;
    }
}

/// The text is made from a snapshot, so the application may acknowledge the error without waiting for it.
NcIfResult request_error_text(const ActionCall& call) {
    NcMsgBlock& block = call.object.message();
    // No lines yet and a status of `Ok` is taken as a request still under way, and its snapshot
    // must stay as it is.
    if (block.text.lines == 0 && block.text.status == NcTextStatus::Ok) return NcIfResult::Busy;
    // A request that is not accepted also returns `Ok`, but nothing is copied or posted for it.
    if (!accept_text_request(block.text)) return NcIfResult::Ok;

    NcMsgBlock& snapshot = text_snapshot_of(call.object);
    {
        // The lock covers only the copy, so that the snapshot is consistent. It has to be complete
        // before the post, because the idle task may start on it at once.
        const std::lock_guard lock(call.manager.locks.global_data);
        snapshot = block;
    }
    post_text_request(call.manager, block, &snapshot);
    return NcIfResult::Ok;
}

NcIfResult switch_automatic_error_read(const ActionCall& call) {
    const std::lock_guard lock(call.manager.locks.global_data);
    // The flag has the opposite sense of the action: switching off sets it.
    call.object.work.no_automatic_error_read = call.action == NcAction::AutoErrorReadOff;
    return NcIfResult::Ok;
}

using Subject = NcSubject;
using Action = NcAction;
constexpr NcIfResult kInvalidSubject = NcIfResult::InvalidSubject;

// A pair of subject and action may have several rows for different object types: `Init` on the
// manager restarts all drives, on an axis only its own. Where one function serves two actions, as
// with `BlockTraceOn` and `BlockTraceOff`, it looks at `call.action` itself. The last entry of a
// row, where given, is the refusal for objects of another type.
constexpr ActionRow<NcIfResult> kImmediateActions[] = {
    {Subject::Network, Action::Init, kManagerOnly, reinitialise_all_drives},
    {Subject::Network, Action::Init, kAxisOnly, reinitialise_drive, kInvalidSubject},
    {Subject::Network, Action::ResetAndInit, kManagerOnly, reinitialise_all_drives},
    {Subject::Network, Action::ResetAndInit, kAxisOnly, reinitialise_drive, kInvalidSubject},
    {Subject::Network, Action::Exclude, kAxisOnly, exclude_drive},
    {Subject::Network, Action::FirstStart, kAnyObject, start_network},
    {Subject::Network, Action::HardwareInfo, kAnyObject, read_hardware_info},
    {Subject::Network, Action::BlockTraceOn, kAnyObject, switch_block_trace},
    {Subject::Network, Action::BlockTraceOff, kAnyObject, switch_block_trace},
    {Subject::Network, Action::ReleaseCommand, kAnyObject, release_command_slot},
    {Subject::Network, Action::InterfaceName, kBothAxes, copy_interface_name},
    {Subject::Network, Action::CyclicTaskClass, kBothAxes, tell_cyclic_task_class},
    {Subject::Network, Action::BusNumber, kBothAxes, tell_bus_number},
    {Subject::SystemRestart, Action::Acknowledge, kBothAxes, acknowledge_system_restart, kInvalidSubject},

    {Subject::NetworkTrace, Action::KeepRecords, kManagerOnly, keep_trace_records},
    {Subject::NetworkTrace, Action::ReleaseRecords, kManagerOnly, release_trace_records},
    {Subject::NetworkTrace, Action::SwitchOn, kManagerOnly, switch_network_trace},
    {Subject::NetworkTrace, Action::SwitchOff, kManagerOnly, switch_network_trace},
    {Subject::NetworkTrace, Action::Reset, kManagerOnly, reset_network_trace},
    {Subject::NetworkTrace, Action::Save, kManagerOnly, save_network_trace},

    // Only axis structures have a service record.
    {Subject::Service, Action::Info, kBothAxes, describe_parameter, NcIfResult::InvalidObjectType},
    {Subject::DataModule, Action::Save, kBothAxes, create_data_module, NcIfResult::InvalidObjectType},

    {Subject::Message, Action::Acknowledge, kAnyObject, acknowledge_error},
    {Subject::Message, Action::Text, kAnyObject, request_error_text},
    {Subject::Message, Action::AutoErrorReadOn, kBothAxes, switch_automatic_error_read},
    {Subject::Message, Action::AutoErrorReadOff, kBothAxes, switch_automatic_error_read},
};

/// Whether an action that the table does not list may still be a command.
bool may_be_command(NcSubject subject, NcAction action) {
    // Messages have a single command. For subjects outside the network the answer is just a maybe:
    // `decide_command` can still refuse.
    if (subject == Subject::Message) return action == Action::MessageCommand;
    return subject != Subject::Network && subject != Subject::NetworkTrace;
}

}  // namespace

// An empty result is the only way on to the command slots. Handlers run before the dispatcher
// takes the global data lock, so one that needs it takes it itself.
std::optional<NcIfResult> answer_immediately(const ActionCall& call) {
    // Gives every trace action on another object the same refusal, whether or not the table lists
    // the action.
    if (call.subject == Subject::NetworkTrace && call.object.type != NcObjType::Manager) return kInvalidSubject;

    const auto match = match_row<NcIfResult>(kImmediateActions, call.subject, call.action, call.object.type);
    if (match.handler != nullptr) return match.handler(call);
    // A listed pair never becomes a command, even if the object type does not fit: `Info` on
    // `Service` for a module is refused with `InvalidObjectType`. `Stop` on `Movement` is not
    // listed and goes on to the dispatcher.
    if (!match.pair_listed && may_be_command(call.subject, call.action)) return std::nullopt;
    return match.refusal;
}

}  // namespace krx
