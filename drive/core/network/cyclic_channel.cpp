/*
 * Sends one parameter request at a time in a channel's outgoing telegram and knows the answer by
 * the counter that comes back. cyc_par_read and cyc_par_write place a request and leave the
 * sending to cyc_par_requ; cyc_par_resp is then called until it no longer gives Running. What has
 * to last between these calls is in CycParChannel: `outstanding` holds back the next request,
 * `start_cycle` is what the time-out is measured from, and `untraced` applies to one request only.
 */
#include "drive/core/network/cyclic_channel.h"

#include <algorithm>
#include <atomic>

#include "drive/core/model/net_trace.h"

namespace krx {
namespace {

constexpr AccessErrors kStillWaiting{NcErrorNumber::CyclicReadWhileWaiting, NcErrorNumber::CyclicWriteWhileWaiting};
constexpr AccessErrors kTimedOut{NcErrorNumber::CyclicReadTimeout, NcErrorNumber::CyclicWriteTimeout};

void take_answer(NcMod& drive, err_rec& status, uint8_t channel) {
    CycParChannel& cyclic = drive.channels[channel].cyclic;
    cyclic.response_id = cyclic.input.telegram.par_id;

    const bool refused = cyclic.response_id == DrvParId::ErrorAnswer;
    // A refusal carries ErrorAnswer in place of the parameter, so the parameter's ID is taken from
    // the request, which is still in the outgoing telegram.
    if (refused) status = error_answer(cyclic.output.telegram.par_id, cyclic.input.telegram.data);

    // A refused request is traced after all, and before its answer, so that the trace shows the
    // two in their order.
    if (cyclic.untraced && refused) write_cyc_requ_net_trace(drive, cyclic.extra, channel);
    if (!cyclic.untraced || refused) write_cyc_resp_net_trace(drive, cyclic.extra, channel);
}

bool overdue(const NcMod& drive, const CycParChannel& cyclic) {
    // With a limit of 26, a request is still in time 26 cycles after its start and overdue after
    // 27.
    return drive.manager->cycle.counter - cyclic.start_cycle > drive.timing.cyclic_timeout;
}

void place(CycParChannel& cyclic, DrvParId par_id, Bytes data) {
    ParData padded{};
    std::copy_n(data.begin(), std::min(data.size(), padded.size()), padded.begin());
    // This overwrites the placed request even if cyc_par_requ then turns it away. The request
    // under way is not disturbed, as the telegram has its own copy.
    cyclic.request_id = par_id;
    cyclic.request_data = padded;
}

}  // namespace

void put_cyc_telegram(CycParChannel& cyclic, DrvParId par_id, const ParData& data, Access access) {
    CycTelegram& telegram = cyclic.output.telegram;
    telegram.par_id = par_id;
    telegram.data = data;
    telegram.kind = static_cast<uint8_t>(access) | cyclic.kind_base;
    // The frame may leave at any moment while the idle task writes. The drive goes by the counter, so that comes last.
    std::atomic_ref(telegram.counter).store(telegram.counter + 1, std::memory_order_release);
}

uint8_t answered_counter(CycParChannel& cyclic) {
    // Acquire keeps the reads of the other fields behind this one, so they are not older than the
    // counter.
    return std::atomic_ref(cyclic.input.telegram.counter).load(std::memory_order_acquire);
}

bool cyc_par_requ(NcMod& drive, err_rec& status, Access access, uint8_t extra, uint8_t channel) {
    CycParChannel& cyclic = drive.channels[channel].cyclic;
    // A request whose command was taken away is never asked after, and must not hold the channel for ever.
    if (cyclic.outstanding && !overdue(drive, cyclic)) {
        status = {cyclic.request_id, kStillWaiting.of(access)};
        // A request that was turned away uses up the flag too, so the next one is traced unless
        // the caller sets it again.
        cyclic.untraced = false;
        return false;
    }
    put_cyc_telegram(cyclic, cyclic.request_id, cyclic.request_data, access);
    cyclic.outstanding = true;
    cyclic.extra = extra;
    cyclic.start_cycle = drive.manager->cycle.counter;
    if (!cyclic.untraced) write_cyc_requ_net_trace(drive, extra, channel);
    return true;
}

bool cyc_par_write(NcMod& drive, err_rec& status, DrvParId par_id, Bytes data, uint8_t extra, uint8_t channel) {
    place(drive.channels[channel].cyclic, par_id, data);
    return cyc_par_requ(drive, status, Access::Write, extra, channel);
}

bool cyc_par_read(NcMod& drive, err_rec& status, DrvParId par_id, uint8_t extra, uint8_t channel) {
    place(drive.channels[channel].cyclic, par_id, {});
    return cyc_par_requ(drive, status, Access::Read, extra, channel);
}

Progress cyc_par_resp(NcMod& drive, err_rec& status, uint8_t channel) {
    CycParChannel& cyclic = drive.channels[channel].cyclic;
    const CycTelegram& request = cyclic.output.telegram;
    const bool too_late = overdue(drive, cyclic);  // Before the answer is looked for, which may come meanwhile.

    // An answer that has come is taken even if it is overdue; the limit only decides when there is
    // none.
    if (answered_counter(cyclic) == request.counter) {
        take_answer(drive, status, channel);
    } else if (!too_late) {
        return Progress::Running;
    } else {
        // The info is the time allowed in microseconds: 26 cycles of 800 give 20800.
        status = {request.par_id, kTimedOut.of(request.access()), drive.timing.cycle * drive.timing.cyclic_timeout};
        // Without this the caller could take the ID of an earlier answer for the answer to this
        // request.
        cyclic.response_id = DrvParId::None;
        cyclic.withdraw_request();
    }
    // An answer, a refusal and a time-out all end here as Finished; the caller tells them apart by
    // `status` and `response_id`.
    cyclic.outstanding = false;
    cyclic.untraced = false;
    return Progress::Finished;
}

}  // namespace krx
