/*
 * Carries one parameter between the application and the drive, over the acyclic channel until
 * cyclic service begins and over the cyclic one after that. The request goes from start to
 * await_parameter; a value longer than kShortValueMax then alternates between send_segment and
 * await_segment until all of it is through. A Service object lives for a single call, so what must
 * outlast the cycle is kept in the channel's ServiceTransfer and in the command's step. Every end
 * passes through finish, which leaves either the answered parameter ID or kFailed as the axis's
 * result word.
 */
#include "drive/services/commands/service_command.h"

#include <algorithm>
#include <mutex>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/acyclic_channel.h"
#include "drive/core/network/block_transfer.h"
#include "drive/core/support/text.h"
#include "drive/services/commands/parameter_request.h"
#include "drive/tables/value_conversion.h"

namespace krx {
namespace {

enum class Step : uint8_t { Start = 0, AwaitParameter = 1, SendSegment = 2, AwaitSegment = 3 };

/// Lets the reader of a saved network trace know that reads are missing from it.
void note_untraced_read(const nc_list& manager) {
    // The exchange takes the pointer away, so only the first untraced read after it was set marks
    // the trace.
    netdat* start = p_netdat_NoNetTrace.exchange(nullptr);
    if (start == nullptr) return;
    const std::lock_guard lock(manager.trace.section);
    // The byte behind the code is set only if the entry still begins with ManagerStart; any other
    // content is left alone.
    if (load_le<NetTraceCode>(start->data.data()) == NetTraceCode::ManagerStart) start->data[sizeof(NetTraceCode)] = 1;
}

/// One step of the command.
class Service {
public:
    // Only references are bound here, so building the object anew in each cycle loses nothing.
    Service(NcMod& drive, NcObj& object)
        : drive_(drive),
          object_(object),
          channel_(drive.channel_of(object)),
          transfer_(channel_.service),
          request_(object.work.request) {}

    Progress step() {
        switch (object_.command.step<Step>()) {
            case Step::Start: return start();
            case Step::AwaitParameter: return await_parameter();
            case Step::SendSegment: return send_segment();
            case Step::AwaitSegment: return await_segment();
        }
        return Progress::Finished;
    }

private:
    bool has_bit(uint16_t bit) const { return (object_.command.parameter & bit) != 0; }
    bool is_text() const { return object_.command.code == NcCmdCode::ServiceText; }

    /// A write knows once it has started; a read, by the parameter's length, which an unknown one does not exceed.
    bool travels_in_segments() const {
        // For a write this holds only after start_write has set the length.
        if (access() == Access::Write) return transfer_.length > kShortValueMax;
        const uint16_t length = len_par_dat(request_.par_id);
        return length != kUnknownParLength && length > kShortValueMax;
    }

    Access access() const {
        // The bit for reserved IDs is removed first, or a write that carries it would not compare
        // equal to Write.
        const auto action = static_cast<NcAction>(object_.command.parameter & ~kActionReservedIds);
        return action == NcAction::Write ? Access::Write : Access::Read;
    }

    Progress start();
    Progress start_write();
    Progress await_parameter();
    Progress send_segment();
    Progress await_segment();
    Progress deliver_text(Bytes value, DrvParId answered);
    Progress svc_requ(const ParameterRequest& request, Step then);
    Outcome svc_resp(ParData& answer, DrvParId& answered);

    /// The part of a long value that the next segment carries. A text's is cut to the room that it has.
    MutableBytes segment_bytes() const {
        // Depends on done, so it must be called before done moves on. If text_value had 10 bytes
        // and a segment of 4 began at 8, only 2 bytes would be returned; once done is past the
        // room the span is empty, though the segments still go on.
        const size_t size = next_segment(access(), transfer_.length - transfer_.done, kShortValueMax).size;
        const MutableBytes value =
            is_text() ? transfer_.text_value : MutableBytes(static_cast<uint8_t*>(request_.data), transfer_.length);
        const MutableBytes rest = value.subspan(std::min<size_t>(transfer_.done, value.size()));
        return rest.first(std::min(size, rest.size()));
    }

    Progress finish(uint16_t result) {
        object_.axis().service.result = result;
        return Progress::Finished;
    }

    /// An answer without a parameter ID names nothing that the drive has done.
    static bool names_nothing(DrvParId answered) {
        return answered == DrvParId::None || answered == DrvParId::ErrorAnswer;
    }

    /// The result word is the parameter that the drive answered for.
    Progress succeed(DrvParId answered) {
        return finish(names_nothing(answered) ? NcServiceRecord::kFailed : static_cast<uint16_t>(answered));
    }

    // For errors found on this side: it enters the number with the parameter ID itself, whereas
    // failures of the channel are already entered when finish is called.
    Progress refuse(NcErrorNumber number) {
        write_err_rec(object_, {request_.par_id, number});
        return finish(NcServiceRecord::kFailed);
    }

    NcMod& drive_;
    NcObj& object_;
    NcChannel& channel_;
    ServiceTransfer& transfer_;
    const NcServiceRecord& request_;
};

Progress Service::start() {
    // Clears the length and position of the previous service, which would otherwise decide about
    // segments in this one.
    transfer_ = {};
    if (request_.par_id == DrvParId::None) return refuse(NcErrorNumber::ServiceParameterIdZero);
    // Either the command's own bit or the setting of the drive is enough to allow a reserved ID.
    if (is_reserved(request_.par_id) && !has_bit(kActionReservedIds) && !drive_.reserved_ids_allowed) {
        return refuse(NcErrorNumber::ParameterIdReserved);
    }
    // A text travels through the axis's text field, so it needs no data address.
    if (!is_text() && request_.data == nullptr) return refuse(NcErrorNumber::ServiceValueAddressZero);
    if (access() == Access::Write) return start_write();

    const bool untraced =
        has_bit(kActionUntraced) && drive_.phase.cyclic_service && parid_ok_for_NoNetTrace(request_.par_id);
    // The trace is marked only when all three conditions hold; otherwise the read is sent as an
    // ordinary, traced one.
    if (untraced) note_untraced_read(*drive_.manager);
    return svc_requ(untraced ? poll_of(request_.par_id) : read_of(request_.par_id), Step::AwaitParameter);
}

Progress Service::start_write() {
    ParameterRequest request = write_of(request_.par_id);
    if (is_text()) {
        const std::string_view text = text_in(request_.text);
        const WriteValue value = convert_text_to_wr_dat(request_.par_id, text);
        if (value.failed()) return refuse(value.error);
        // A long string is taken from the application's text itself, while any other value comes
        // from the converted data. Both are kept in text_value, from which segment_bytes serves
        // the later cycles.
        const bool long_string = value.length > kShortValueMax && is_byte_string(par_type(request_.par_id));
        std::ranges::copy(long_string ? text_bytes(text) : Bytes(value.data), transfer_.text_value.begin());
        std::copy_n(value.data.begin(), request.data.size(), request.data.begin());
        transfer_.length = value.length;
    } else {
        // The raw value of a long write is not buffered: segment_bytes reads it from the
        // application's address in later cycles, so that memory must stay valid and unchanged
        // until the command ends.
        transfer_.length = copy_service_par_dat(request_.par_id, request_.data, &request.data);
    }
    // The parameter itself then only announces the length.
    if (transfer_.length > kShortValueMax) request = write_of(request_.par_id, uint32_t{transfer_.length});
    return svc_requ(request, Step::AwaitParameter);
}

Progress Service::await_parameter() {
    ParData answer{};
    DrvParId answered{};
    const Outcome outcome = svc_resp(answer, answered);
    if (outcome == Outcome::Waiting) return Progress::Running;
    // A warning counts as a failure here too. Its error is already in the object, so only the
    // result word is left to set.
    if (outcome != Outcome::Answered) return finish(NcServiceRecord::kFailed);

    // The bytes of such an answer are no value, so the application's stays as it was.
    if (!travels_in_segments() && names_nothing(answered)) return succeed(answered);

    if (access() == Access::Read && is_text()) {
        const uint16_t length = len_par_dat(request_.par_id);
        // The length in the transfer stays as start cleared it, which makes deliver_text convert
        // the value as a short one.
        if (length <= kShortValueMax || length == kUnknownParLength) return deliver_text(answer, answered);
        transfer_.length = length;
    } else if (access() == Access::Read) {
        transfer_.length = copy_service_par_dat(request_.par_id, &answer, request_.data);
    }
    // The first segment is sent in the cycle that brought the answer.
    return transfer_.length > kShortValueMax ? send_segment() : succeed(answered);
}

Progress Service::send_segment() {
    // Set before giving way, so that the next cycle comes back here and not to the step that waits
    // for an answer.
    object_.command.set_step(Step::SendSegment);
    if (give_way_to_hprio(channel_)) return Progress::Running;

    const Segment segment = next_segment(access(), transfer_.length - transfer_.done, kShortValueMax);
    ParameterRequest request{.access = access(), .par_id = segment.par_id};
    // A last segment that is shorter than the data leaves zeros behind it.
    if (access() == Access::Write) std::ranges::copy(segment_bytes(), request.data.begin());
    return svc_requ(request, Step::AwaitSegment);
}

Progress Service::await_segment() {
    ParData answer{};
    DrvParId answered{};
    const Outcome outcome = svc_resp(answer, answered);
    if (outcome == Outcome::Waiting) return Progress::Running;
    if (outcome != Outcome::Answered) return finish(NcServiceRecord::kFailed);

    if (access() == Access::Read) {
        const MutableBytes destination = segment_bytes();
        std::copy_n(answer.begin(), destination.size(), destination.begin());
    }
    // Advances by a full segment even after a shorter last one. A value of 2 * kShortValueMax + 1
    // bytes takes three segments, after which done is beyond the length; the remainder is
    // therefore not computed again.
    transfer_.done += kShortValueMax;
    if (transfer_.done < transfer_.length) return send_segment();
    // A long value ends with the parameter that was asked for, unless its last segment was answered for none.
    const DrvParId result = names_nothing(answered) ? answered : request_.par_id;
    // The segments of a text are first gathered in text_value and converted once, when the last
    // one has come.
    return access() == Access::Read && is_text() ? deliver_text(transfer_.text_value, result) : succeed(result);
}

Progress Service::deliver_text(Bytes value, DrvParId answered) {
    auto& field = object_.axis().service.text;
    // A long byte string is copied as it is and may be cut to the field; everything else is
    // converted first.
    if (transfer_.length > kShortValueMax && is_byte_string(par_type(request_.par_id))) {
        text_string_copy(field, as_text(value));
        return succeed(answered);
    }
    const ValueText text = convert_rd_dat_to_text(request_.par_id, value);
    if (text.failed()) return refuse(text.error);
    // Unlike a string, numbers that are cut off would pass for others.
    if (text.text().size() >= field.size()) return refuse(NcErrorNumber::ValueToTextFailed);
    // Only a text shorter than the field gets here: with a field of 32 characters, 31 pass and 32
    // are refused.
    text_string_copy(field, text.text());
    return succeed(answered);
}

/// Before the drive is in cyclic operation, requests take the acyclic channel.
Progress Service::svc_requ(const ParameterRequest& request, Step then) {
    object_.command.set_step(then);
    // Remembered with the request, so that svc_resp looks for the answer on the channel that was
    // used, even if the drive enters cyclic service in between.
    transfer_.acyclic = !drive_.phase.cyclic_service;
    if (!transfer_.acyclic) {
        const bool sent = send_request(drive_, object_, request) == Outcome::Waiting;
        return sent ? Progress::Running : finish(NcServiceRecord::kFailed);
    }
    const AcycRequest acyclic{.par_id = request.par_id,
                              .access = request.access,
                              .data = request.access == Access::Write ? Bytes(request.data) : Bytes(),
                              .extra = object_.trace_extra(),
                              .channel = object_.channel};
    if (acyc_requ(drive_, channel_.status, acyclic)) return Progress::Running;
    write_and_clear_ncobj_cmd_err_rec(drive_, object_);
    return finish(NcServiceRecord::kFailed);
}

/// A failure has been entered into the object. An answer comes with the parameter ID that the drive gave it.
Outcome Service::svc_resp(ParData& answer, DrvParId& answered) {
    if (!transfer_.acyclic) {
        const Outcome outcome = await_answer(drive_, object_);
        if (outcome == Outcome::Answered) {
            answer = answer_of<ParData>(drive_, object_);
            answered = channel_.cyclic.response_id;
        }
        return outcome;
    }
    // Unlike the cyclic branch, this call fills in both the answer and its parameter ID itself,
    // and a warning is not told apart from an error.
    if (acyc_resp(drive_, channel_.status, answer, &answered) == Progress::Running) return Outcome::Waiting;
    if (!channel_.status.failed()) return Outcome::Answered;
    write_and_clear_ncobj_cmd_err_rec(drive_, object_);
    return Outcome::Error;
}

}  // namespace

Progress cmd_service(NcMod& drive, NcObj& object) {
    return Service(drive, object).step();
}

}  // namespace krx
