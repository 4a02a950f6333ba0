#include "drive/core/network/acyclic_channel.h"

#include <algorithm>
#include <mutex>

#include "drive/core/network/acyclic_trace.h"
#include "drive/core/network/acyclic_transport.h"

namespace krx {
namespace {

// The information of a send failure that is not the driver's.
constexpr uint32_t kChannelInUse = 1;
constexpr uint32_t kNobodyAnswers = 2;

constexpr AccessErrors kSendFailed{NcErrorNumber::AcyclicReadSendFailed, NcErrorNumber::AcyclicWriteSendFailed};
constexpr AccessErrors kReceiveFailed{NcErrorNumber::AcyclicReadResponseFailed,
                                      NcErrorNumber::AcyclicWriteResponseFailed};
constexpr AccessErrors kTimedOut{NcErrorNumber::AcyclicReadTimeout, NcErrorNumber::AcyclicWriteTimeout};
constexpr AccessErrors kBroadcastFailed{NcErrorNumber::BroadcastReadSendFailed,
                                        NcErrorNumber::BroadcastWriteSendFailed};

// ---- One transfer ----

void prepare(AcycTransfer& transfer, const AcycRequest& request, uint8_t counter) {
    const Bytes data = request.data.first(std::min(request.data.size(), kSegmentSize));
    const size_t length = std::clamp(request.padded_to, data.size(), kSegmentSize);

    transfer = {.length = static_cast<uint16_t>(AcycTelegram::kHeadSize + length),
                .extra = request.extra,
                .untraced = request.untraced};
    transfer.request.counter = counter;
    transfer.request.kind = AcycTelegram::kind_of(request.access, request.channel);
    transfer.request.par_id = request.par_id;
    std::ranges::copy(data, transfer.request.data.begin());
}

uint8_t next_counter(AcycChannel& acyclic) {
    const uint8_t next = acyclic.counter + 1;
    acyclic.counter = next;
    return next;
}

void fail(AcycTransfer& transfer, const AccessErrors& errors, uint32_t info) {
    transfer.waiting = false;
    transfer.result = {transfer.request.par_id, errors.of(transfer.request.access()), info};
}

/// Hands the transfer's failure, if any, to the caller.
bool conclude(const AcycTransfer& transfer, err_rec& status) {
    if (transfer.result.failed()) status = transfer.result;
    return !transfer.result.failed();
}

bool send(NcMod& drive, AcycTransfer& transfer) {
    if (const pl::Status result = send_telegram(drive, transfer); result != pl::kOk) {
        fail(transfer, kSendFailed, result);
        return false;
    }
    transfer.start = acyclic_clock(drive);
    transfer.waiting = true;
    return true;
}

uint32_t age_of(const NcMod& drive, const AcycTransfer& transfer) {
    return acyclic_clock(drive) - transfer.start;
}

/// Fills `acyclic.response`, which always has room for an error answer. A fragment without a head counts as nothing.
pl::Status receive(NcMod& drive, uint8_t channel, size_t expected) {
    AcycChannel& acyclic = drive.acyclic;
    const size_t room = AcycTelegram::kHeadSize + std::clamp(expected, sizeof(ParData), kSegmentSize);
    const MutableBytes buffer = mutable_bytes_of(acyclic.response).first(room);

    uint32_t received = 0;
    if (const pl::Status result = receive_telegram(drive, channel, buffer, received); result != pl::kOk) return result;
    if (received < AcycTelegram::kHeadSize) return pl::kNothingReceived;
    std::ranges::fill(buffer.subspan(received), 0);
    acyclic.response_size = received - AcycTelegram::kHeadSize;
    return pl::kOk;
}

/// Ends the transfer if the telegram is its answer.
bool take_answer(AcycTransfer& transfer, const AcycTelegram& response) {
    if (!transfer.waiting || response.counter != transfer.request.counter) return false;
    transfer.waiting = false;
    if (response.par_id == DrvParId::ErrorAnswer)
        transfer.result = error_answer(transfer.request.par_id, response.data);
    return true;
}

// ---- The single request ----

bool nc_net_AcycWrite(NcMod& drive) {
    AcycTransfer& transfer = drive.acyclic.single;
    if (!send(drive, transfer)) return false;
    trace_request(drive, request_ident(drive, transfer.request), transfer);
    return true;
}

pl::Status nc_net_AcycRead(NcMod& drive, size_t expected) {
    AcycChannel& acyclic = drive.acyclic;
    const pl::Status result = receive(drive, acyclic.single.request.channel(), expected);
    if (result == pl::kOk) {
        take_answer(acyclic.single, acyclic.response);
        trace_response(drive, acyclic.single, acyclic.response);
    }
    return result;
}

enum class Poll : uint8_t { Waiting, Ended, Overdue };

Poll poll(NcMod& drive, size_t expected) {
    AcycTransfer& transfer = drive.acyclic.single;
    // The age is taken first: a task that is held up after the read must not miss an answer that came meanwhile.
    const bool overdue = age_of(drive, transfer) > drive.acyclic.timeout;
    const pl::Status result = nc_net_AcycRead(drive, expected);
    if (transfer.waiting && result != pl::kOk && result != pl::kNothingReceived) fail(transfer, kReceiveFailed, result);

    if (!transfer.waiting) return Poll::Ended;
    return overdue ? Poll::Overdue : Poll::Waiting;
}

void acyc_wait_resp_execute(NcMod& drive, size_t expected, uint8_t repetitions) {
    AcycChannel& acyclic = drive.acyclic;
    uint16_t repeated = 0;
    while (acyclic.single.waiting) {
        const Poll state = poll(drive, expected);
        if (state == Poll::Waiting) RtkSleepTaskUsec(0);
        if (state != Poll::Overdue) continue;

        if (repeated < repetitions) {
            ++repeated;
            ++acyclic.total_repetitions;
            static_cast<void>(nc_net_AcycWrite(drive));
        } else {
            if (repeated != 0) ++repeated;  // Tells a transfer that was given up from one that needed them all.
            fail(acyclic.single, kTimedOut, acyclic_timeout_usec(drive));
        }
    }
    acyclic.most_repetitions = std::max(acyclic.most_repetitions, repeated);
}

// ---- Claiming the channel ----

/// A command that is cancelled between its request and the answer never gives the channel back. The next user takes it
/// over, once the sender has had ample time to notice its time-out.
bool take_over(NcMod& drive) {
    AcycChannel& acyclic = drive.acyclic;
    const std::lock_guard lock(drive.manager->locks.busy_flags);
    if (!acyclic.unattended || age_of(drive, acyclic.single) <= 2 * acyclic.timeout) return false;
    acyclic.unattended = false;
    return true;
}

bool claim(NcMod& drive) {
    return drive.manager->claim(drive.acyclic.busy) || take_over(drive);
}

void release(AcycChannel& acyclic) {
    acyclic.single.waiting = false;
    acyclic.single.untraced = false;
    acyclic.unattended = false;
    acyclic.busy = 0;
}

/// The caller has claimed the channel; a failure gives it back.
bool start(NcMod& drive, err_rec& status, const AcycRequest& request) {
    AcycChannel& acyclic = drive.acyclic;
    prepare(acyclic.single, request, next_counter(acyclic));
    if (nc_net_AcycWrite(drive)) return true;
    status = acyclic.single.result;
    release(acyclic);
    return false;
}

std::optional<size_t> finish(AcycChannel& acyclic, err_rec& status, MutableBytes answer) {
    std::optional<size_t> size;
    if (conclude(acyclic.single, status)) {
        size = std::min<size_t>(answer.size(), acyclic.response_size);
        std::copy_n(acyclic.response.data.begin(), *size, answer.begin());
        std::ranges::fill(answer.subspan(*size), 0);
    }
    release(acyclic);
    return size;
}

/// For a sender that comes back to a request which was given up for it.
void report_abandoned(const NcMod& drive, err_rec& status) {
    const AcycTelegram& request = drive.acyclic.single.request;
    status = {request.par_id, kTimedOut.of(request.access()), acyclic_timeout_usec(drive)};
}

// ---- Several requests ----

void nc_net_AcycMultiRead(NcMod& drive, uint8_t channel) {
    AcycChannel& acyclic = drive.acyclic;
    if (receive(drive, channel, 0) != pl::kOk) return;

    // The channels of a real drive share one queue, so this may be the answer for another of them.
    uint8_t extra = acyclic.multi[channel].extra;
    for (AcycTransfer& transfer : acyclic.multi) {
        if (take_answer(transfer, acyclic.response)) extra = transfer.extra;
    }
    trace_telegram(drive, response_ident(drive, acyclic.response), acyclic.response, extra);
}

}  // namespace

bool acyc_requ(NcMod& drive, err_rec& status, const AcycRequest& request) {
    if (!claim(drive)) {
        status = {request.par_id, kSendFailed.of(request.access), kChannelInUse};
        return false;
    }
    if (!start(drive, status, request)) return false;
    drive.acyclic.unattended = true;
    return true;
}

Progress acyc_resp(NcMod& drive, err_rec& status, MutableBytes answer, DrvParId* answered) {
    AcycChannel& acyclic = drive.acyclic;
    if (!acyclic.unattended) {
        report_abandoned(drive, status);
        return Progress::Finished;
    }
    const Poll state = poll(drive, answer.size());
    if (state == Poll::Waiting) return Progress::Running;
    if (state == Poll::Overdue) fail(acyclic.single, kTimedOut, acyclic_timeout_usec(drive));
    // Once the channel is given back, another task may receive into it.
    if (answered != nullptr) *answered = state == Poll::Ended ? acyclic.response.par_id : DrvParId::None;
    finish(acyclic, status, answer);
    return Progress::Finished;
}

bool acyc_wait_resp(NcMod& drive, err_rec& status, MutableBytes answer, uint8_t repetitions) {
    if (!drive.acyclic.unattended) {
        report_abandoned(drive, status);
        return false;
    }
    drive.acyclic.unattended = false;
    acyc_wait_resp_execute(drive, answer.size(), repetitions);
    return finish(drive.acyclic, status, answer).has_value();
}

std::optional<size_t> acyc_requ_wait_resp(NcMod& drive, err_rec& status, const AcycRequest& request,
                                          MutableBytes answer, uint8_t repetitions) {
    while (!claim(drive)) RtkSleepTaskUsec(0);
    if (!start(drive, status, request)) return std::nullopt;
    acyc_wait_resp_execute(drive, answer.size(), repetitions);
    return finish(drive.acyclic, status, answer);
}

void acyc_take_late_answer(NcMod& drive) {
    if (!claim(drive)) return;
    static_cast<void>(nc_net_AcycRead(drive, 0));
    release(drive.acyclic);
}

void acyc_abandon(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.busy_flags);
    if (drive.acyclic.unattended) release(drive.acyclic);
}

bool acyc_broadcast_requ(NcMod& drive, err_rec& status, const AcycRequest& request, uint8_t counter) {
    AcycTransfer transfer;
    prepare(transfer, request, counter);
    transfer.extra = 0;

    const uint32_t handle = drive.plk.interface->channels.broadcast_handle;
    uint32_t written = 0;
    uint32_t result = kNobodyAnswers;
    if (request.access == Access::Write) {
        result = drive.manager->plk.plAcycWrite(handle, &transfer.request, transfer.length, &written);
    }
    if (result == pl::kOk) {
        trace_request(drive, drive.idents.ident_broadcast, transfer);
    } else {
        fail(transfer, kBroadcastFailed, result);
    }
    return conclude(transfer, status);
}

bool acyc_claim(NcMod& drive) {
    return claim(drive);
}

void acyc_release(NcMod& drive) {
    release(drive.acyclic);
}

bool nc_net_AcycMultiRequ(NcMod& drive, err_rec& status, const AcycRequest& request) {
    AcycChannel& acyclic = drive.acyclic;
    AcycTransfer& transfer = acyclic.multi[request.channel];
    prepare(transfer, request, next_counter(acyclic));
    if (send(drive, transfer)) {
        trace_telegram(drive, request_ident(drive, transfer.request), transfer.request, transfer.extra);
    } else {
        acyclic.counter = acyclic.counter - 1;
    }
    return conclude(transfer, status);
}

Progress nc_net_AcycMultiResp(NcMod& drive, err_rec& status, uint8_t channel) {
    AcycTransfer& transfer = drive.acyclic.multi[channel];
    const bool overdue = age_of(drive, transfer) > drive.acyclic.timeout;
    if (transfer.waiting) nc_net_AcycMultiRead(drive, channel);
    if (transfer.waiting) {
        if (!overdue) return Progress::Running;
        fail(transfer, kTimedOut, acyclic_timeout_usec(drive));
    }
    conclude(transfer, status);
    return Progress::Finished;
}

bool AcycAccess::write(DrvParId par_id, Bytes data, size_t padded_to) const {
    const AcycRequest request{par_id, Access::Write, data, padded_to, extra_, channel_};
    return acyc_requ_wait_resp(*drive_, *status_, request, {}, repetitions_).has_value();
}

std::optional<size_t> AcycAccess::read(DrvParId par_id, MutableBytes answer) const {
    const AcycRequest request{.par_id = par_id, .access = Access::Read, .extra = extra_, .channel = channel_};
    return acyc_requ_wait_resp(*drive_, *status_, request, answer, repetitions_);
}

}  // namespace krx
