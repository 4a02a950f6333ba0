/*
 * Transfers an application's records one by one or, for the leading part of a write, through the
 * pipeline, and reports the end in the application's request. Each call passes through run_list:
 * the first opens the list, later ones go on from the command's step, and close_list follows once
 * an end is known. Position, format and movement flag stay in the channel's RecordList between
 * calls, so nothing else may reset it meanwhile. A list that is to start a movement also depends
 * on the channel's motion flags, and a halt ends it as aborted.
 */
#include "drive/services/commands/record_list_commands.h"

#include <algorithm>

#include "drive/core/model/error_records.h"
#include "drive/core/network/list_pipeline.h"
#include "drive/services/commands/move_commands.h"
#include "drive/services/commands/parameter_request.h"

namespace krx {
namespace {

// Open lasts for the first call only. Pipelined changes to Send for the tail, and Send and Await
// then alternate for each record.
enum class Step : uint8_t { Open = 0, Pipelined, Send, Await };

// NotYet is the only value that keeps the command running; the other three lead to close_list.
enum class ListEnd : uint8_t { NotYet, Done, Failed, Aborted };

NcParListRequest* request_of(const NcObj& object) {
    return static_cast<NcParListRequest*>(object.work.request.data);
}

ListEnd fail(NcObj& object, const err_rec& error) {
    write_err_rec(object, error);
    return ListEnd::Failed;
}

ListEnd open_list(NcMod& drive, NcObj& object, Access access) {
    const NcParListRequest* request = request_of(object);
    RecordList& list = drive.channel_of(object).records;
    list = {};
    // Settled before the input is checked, because close_list needs it for a refused list too. The
    // count is still 0 then, which tells close_list that no record went out.
    list.moves = access == Access::Write && request != nullptr && (request->flags & NcParListRequest::kMovement) != 0;
    if (const NcErrorNumber error = par_list_input_ok(request); error != NcErrorNumber::None) {
        return fail(object, {.number = error});
    }
    list.records = static_cast<uint8_t*>(request->records);
    list.format = request->format;
    // The length is in bytes: 60 bytes of records of 12 bytes each would make 5 records.
    list.count = request->length / record_size(list.format);
    list.reserved_ids_allowed = (object.command.parameter & kActionReservedIds) != 0 || drive.reserved_ids_allowed;
    object.command.set_step(Step::Send);
    return ListEnd::NotYet;
}

/// Whether a halt has been, or is about to be, sent for the movement that the list is to start.
bool halted(const NcChannel& channel, const NcObj& object) {
    // A list without a movement never counts as halted, whatever the motion flags say.
    return channel.records.moves && (channel.motion.stop.has(object) || !channel.motion.move_start.has(object));
}

/// The records before the tail. Those of the tail are sent only when all before them have been taken, for one of them
/// may start a movement.
uint32_t pipelined_count(const RecordList& list, const NcParListRequest& request) {
    // Of 10 records with a tail of 3, 7 are pipelined; with a movement and no tail asked for, 9. A
    // tail of 5 in a list of 2 is limited to 2, so the subtraction gives 0 and cannot wrap around.
    const uint32_t asked_for = (request.flags & NcParListRequest::kTail) != 0 ? request.repeat_count : 0;
    const uint32_t tail = std::max<uint32_t>(asked_for, list.moves ? 1 : 0);
    return list.count - std::min(tail, list.count);
}

// Each early return leaves the step at Send, so the whole list then goes record by record. A halt
// is not handled here, for send_record finds it in the same call.
void try_pipeline(NcMod& drive, NcObj& object) {
    const NcChannel& channel = drive.channel_of(object);
    if (!has_pipeline(drive) || channel.cyclic.outstanding || halted(channel, object)) return;
    const uint32_t count = pipelined_count(channel.records, *request_of(object));
    if (count < 2) return;
    start_pipeline(object, count);
    object.command.set_step(Step::Pipelined);
}

ListEnd await_pipeline(NcMod& drive, NcObj& object) {
    NcChannel& channel = drive.channel_of(object);
    switch (channel.pipeline.stage) {
        case ListPipeline::Stage::Running: return ListEnd::NotYet;
        case ListPipeline::Stage::Yielded:
            if (halted(channel, object)) return ListEnd::Aborted;
            // While a high-priority command waits, the stage stays Yielded, and the next cycle
            // asks again.
            if (!give_way_to_hprio(channel)) resume_pipeline(channel);
            return ListEnd::NotYet;
        case ListPipeline::Stage::Done:
            object.command.set_step(Step::Send);
            // With a tail left, NotYet together with the step Send lets par_list_execute send the
            // next record in this same cycle.
            return channel.records.index == channel.records.count ? ListEnd::Done : ListEnd::NotYet;
        default:
            // The movement is ended here with false; close_list, which comes later, would pass
            // true for any list that has records.
            if (channel.status.failed()) write_and_clear_ncobj_cmd_err_rec(drive, object);
            // The movement is taken back: the axis gets its identification words again unless a halt is under way.
            if (channel.records.moves && channel.motion.move_start.has(object)) end_move_start(channel, object, false);
            return ListEnd::Failed;
    }
}

ListEnd send_record(NcMod& drive, NcObj& object, Access access) {
    NcChannel& channel = drive.channel_of(object);
    // Asked before the halt is looked at, so that a waiting command has in_step cleared even when
    // this list ends now. The halt still comes before the yield, or a stopped list would linger
    // for another cycle.
    const bool gave_way = give_way_to_hprio(channel);
    if (halted(channel, object)) return ListEnd::Aborted;
    if (gave_way) return ListEnd::NotYet;

    const RecordList& list = channel.records;
    ParameterRequest request{.access = access, .par_id = list.par_id()};
    // For a write this also fills the request's data from the current record; a read is only
    // checked. A record in error ends the list before anything is sent for it.
    const err_rec error = access == Access::Write ? record_write_data(list, request.data) : check_record_for_read(list);
    if (error.failed()) return fail(object, error);
    if (send_request(drive, object, request) != Outcome::Waiting) return ListEnd::Failed;
    object.command.set_step(Step::Await);
    return ListEnd::NotYet;
}

/// False when the answer ends the list.
bool take_answer(NcMod& drive, NcObj& object, Access access, Outcome outcome) {
    RecordList& list = drive.channel_of(object).records;
    // A read goes on after a warning without storing a value. If record 2 of 5 is answered so and
    // the rest succeed, the request ends with transferred 5, done 1 and error 1. A write fails on
    // a warning.
    if (access == Access::Read && outcome == Outcome::Warning) {
        list.warned = true;
        return true;
    }
    if (outcome != Outcome::Answered) return false;
    if (access == Access::Write) {
        copy_written_value(list, list.index);
        return true;
    }
    const err_rec error = store_record_answer(list, answer_of<ParData>(drive, object));
    if (error.failed()) write_err_rec(object, error);
    return !error.failed();
}

/// The cycle that brings an answer also sends the next request.
ListEnd par_list_execute(NcMod& drive, NcObj& object, Access access) {
    RecordList& list = drive.channel_of(object).records;
    if (object.command.step<Step>() == Step::Pipelined) {
        const ListEnd end = await_pipeline(drive, object);
        if (end != ListEnd::NotYet || object.command.step<Step>() == Step::Pipelined) return end;
    }
    if (object.command.step<Step>() == Step::Await) {
        const Outcome outcome = await_answer(drive, object);
        if (outcome == Outcome::Waiting) return ListEnd::NotYet;
        if (!take_answer(drive, object, access, outcome)) return ListEnd::Failed;
        // The index moves on only after an accepted answer. If the fourth of 5 records fails, it
        // stays at 3, and that is what close_list reports as transferred.
        if (++list.index == list.count) return ListEnd::Done;
        object.command.set_step(Step::Send);
    }
    return send_record(drive, object, access);
}

void close_list(NcChannel& channel, NcObj& object, ListEnd end) {
    const RecordList& list = channel.records;
    if (list.moves && channel.motion.move_start.has(object)) {
        // The records that did reach the drive may have started it, and then its status tells.
        end_move_start(channel, object, list.count != 0);
    }
    NcParListRequest* request = request_of(object);
    // The movement has been ended above, since that must happen even when there is no request to
    // report to.
    if (request == nullptr) return;
    request->transferred = list.index;
    request->error = end == ListEnd::Failed || list.warned ? 1 : 0;
    request->aborted = end == ListEnd::Aborted ? 1 : 0;
    request->done = end == ListEnd::Done ? 1 : 0;
}

Progress run_list(NcMod& drive, NcObj& object, Access access) {
    ListEnd end = ListEnd::NotYet;
    if (object.command.step<Step>() == Step::Open) {
        end = open_list(drive, object, access);
        // Only writes are pipelined. Whichever way is chosen, the first call goes straight on to
        // par_list_execute and loses no cycle.
        if (end == ListEnd::NotYet && access == Access::Write) try_pipeline(drive, object);
    }
    if (end == ListEnd::NotYet) end = par_list_execute(drive, object, access);
    if (end == ListEnd::NotYet) return Progress::Running;
    close_list(drive.channel_of(object), object, end);
    return Progress::Finished;
}

}  // namespace

Progress cmd_par_list_init(NcMod& drive, NcObj& object) {
    return run_list(drive, object, Access::Write);
}

Progress cmd_par_list_read(NcMod& drive, NcObj& object) {
    return run_list(drive, object, Access::Read);
}

}  // namespace krx
