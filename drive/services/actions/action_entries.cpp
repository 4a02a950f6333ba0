// The action entries of the different callers. Each checks what it is handed, leaves its own kind of record in the
// network trace and calls the dispatcher.
#include "drive/services/actions/action_entries.h"

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/services/actions/dispatcher.h"
#include "drive/services/actions/par_struct_actions.h"

namespace krx {
namespace {

// OnRefusal holds the announcing record back until the dispatcher has answered, because only then
// is it known whether it is wanted.
enum class Tracing : uint8_t { Never, OnRefusal, Always };

/// The record that announces an action.
struct ActionRecord {
    NetTraceCode code;
    // Words that a maker of records does not name are zero: record_of fills two of them,
    // record_of_refusal one.
    std::array<uint16_t, 3> words;
};

ActionRecord record_of(NetTraceCode code, NcSubject subject, NcAction action) {
    return {code, {static_cast<uint16_t>(subject), static_cast<uint16_t>(action)}};
}

// The function block takes the first word, which moves subject and action one place on from where
// record_of puts them.
ActionRecord record_of_block(uint16_t function_block, NcSubject subject, NcAction action) {
    return {NetTraceCode::ActionFromPlcOpen,
            {function_block, static_cast<uint16_t>(subject), static_cast<uint16_t>(action)}};
}

ActionRecord record_of_refusal(NcIfResult result) {
    return {NetTraceCode::ActionRefused, {static_cast<uint16_t>(result)}};
}

/// A read that is repeated every cycle would flood the trace.
Tracing tracing_of(NcSubject subject, NcAction action) {
    return subject == NcSubject::Service && action == NcAction::ReadUntraced ? Tracing::OnRefusal : Tracing::Always;
}

// The common path of the entries that act on an object. The record is built by the caller, so that
// the trace shows where the action came from, while the decision to write it falls here.
NcIfResult execute(NcObj& object, NcSubject subject, NcAction action, uint16_t flags, const ActionRecord& record,
                   Tracing tracing) {
    // The configuration overrules the caller's choice. Any value but 1 turns off refusal records
    // as well.
    if (object.drive->manager->config.trace_actions != 1) tracing = Tracing::Never;
    const auto trace = [&](const ActionRecord& each) {
        write_info_net_trace(*object.drive, object.trace_extra(), object.channel, each.code, each.words[0],
                             each.words[1], each.words[2]);
    };

    if (tracing == Tracing::Always) trace(record);
    const NcIfResult result = ncaction_hw_execute(object, subject, action, flags);
    if (result != NcIfResult::Ok && tracing != Tracing::Never) {
        // Writes the withheld announcement first, so a refused read leaves the same two records in
        // the same order as any other refused action. A successful one leaves none.
        if (tracing == Tracing::OnRefusal) trace(record);
        trace(record_of_refusal(result));
    }
    return result;
}

NcIfResult check_object(const NcObj* object) {
    // Must come first, since the next line reads the object's header. A header that does not point
    // back to its own object marks the handle as invalid.
    if (object == nullptr) return NcIfResult::NullObject;
    return object->head.self == object ? NcIfResult::Ok : NcIfResult::InvalidHandle;
}

}  // namespace

NcIfResult ncaction_hw(NcObj* object, NcSubject subject, NcAction action) {
    if (const NcIfResult refusal = check_object(object); refusal != NcIfResult::Ok) return refusal;
    return execute(*object, subject, action, 0, record_of(NetTraceCode::ActionFromNcLibrary, subject, action),
                   tracing_of(subject, action));
}

NcIfResult MC_ncaction_hw(NcObj* object, NcSubject subject, NcAction action, uint16_t function_block) {
    if (const NcIfResult refusal = check_object(object); refusal != NcIfResult::Ok) return refusal;
    // A function block number of 0 means no trace at all, not even of a refusal.
    return execute(*object, subject, action, 0, record_of_block(function_block, subject, action),
                   function_block != 0 ? tracing_of(subject, action) : Tracing::Never);
}

NcIfResult CNC_ncaction_hw(NcStructHeader* handle, NcSubject subject, NcAction action, uint16_t flags) {
    const auto [object, refusal] = object_of_handle(handle);
    if (object == nullptr) return refusal;
    // Refused before execute is reached, so the attempt leaves no record in the trace.
    if (object->access.exclusive) return NcIfResult::Busy;
    // The no-trace flag concerns only this entry and is taken out; the other flags travel on to
    // the dispatcher. It silences refusals too. Without it even ReadUntraced is traced, as
    // tracing_of is not asked here.
    return execute(*object, subject, action, flags & ~kActionNoNetTrace,
                   record_of(NetTraceCode::ActionFromCnc, subject, action),
                   (flags & kActionNoNetTrace) != 0 ? Tracing::Never : Tracing::Always);
}

// The flag makes caller_task_class answer one above the manager's class whatever task is running,
// so from_manager_class is false for these calls.
NcIfResult VdgMotion_ncaction_hw(NcObj& object, NcSubject subject, NcAction action) {
    return execute(object, subject, action, kActionOutsideManagerClass,
                   record_of(NetTraceCode::ActionFromDiagnostics, subject, action), Tracing::Always);
}

NcIfResult MotionComp_ncaction_hw(NcObj& object, NcSubject subject, NcAction action) {
    // The tool must still be able to acknowledge the error that it is given here.
    const bool acknowledges = subject == NcSubject::Message && action == NcAction::Acknowledge;
    if (!acknowledges && object.header().object != &object) {
        // The caller gets Ok although nothing was dispatched; the failure shows only in the error
        // record of the object.
        write_err_rec(object, {.number = NcErrorNumber::ObjectDataInvalid});
        return NcIfResult::Ok;
    }
    return execute(object, subject, action, kActionOutsideManagerClass,
                   record_of(NetTraceCode::ActionFromManager, subject, action), Tracing::Always);
}

NcIfResult McNcaction_pParStruct(nc_list* manager, void* request, void* argument, NcSubject subject, NcAction action,
                                 uint16_t function_block) {
    // Has its own switch, separate from the trace_actions that execute obeys, and again needs a
    // function block number other than 0.
    const bool traced = manager->config.trace_mc_actions == 1 && function_block != 0;
    const auto trace = [&](const ActionRecord& each) {
        // No object is known at this point, so the records go to the first drive under the global
        // scope.
        write_global_info_net_trace(manager->first_drive(), TraceScope::Global, each.code, each.words[0], each.words[1],
                                    each.words[2]);
    };

    if (traced) trace(record_of_block(function_block, subject, action));
    const NcIfResult result = McNcaction_pParStruct_execute(*manager, request, argument, subject, action);
    if (traced && result != NcIfResult::Ok) trace(record_of_refusal(result));
    return result;
}

}  // namespace krx
