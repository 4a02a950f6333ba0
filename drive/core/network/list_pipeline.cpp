/*
 * Sends the records of a write list as telegrams without waiting for each answer, and matches the
 * answers to them by the telegram counter. Starting sets the range of records and goes on into
 * resuming, which sets the stage to `Running`; from then on each cycle takes an answer, counts
 * down the spacing, and sends a record or ends the run. The stage decides who owns the channel,
 * and it is handed back as done, failed, or yielded to a waiting high-priority command. The list's
 * own index moves only with confirmed records, so it shows where a run broke off.
 */
#include "drive/core/network/list_pipeline.h"

#include <atomic>
#include <utility>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/cyclic_channel.h"

namespace krx {
namespace {

using Stage = ListPipeline::Stage;

// Far below the 256 values of the 8-bit counter, so that the distance between two counters stays
// unambiguous.
constexpr uint32_t kMostInFlight = 16;

/// A frame may come twice, or be overtaken: an answer this far behind is not a gap.
constexpr uint8_t kToleratedLag = 2;

/// Read without the queue's lock; a halt that is missed now is seen in the next cycle.
bool hprio_command_waits(NcChannel& channel) {
    return std::atomic_ref(channel.queue.hprio_pending).load(std::memory_order_relaxed) != 0;
}

/// The stage comes last, for with it the channel changes hands.
void give_channel_back(NcChannel& channel, Stage stage) {
    channel.cyclic.outstanding = false;
    channel.pipeline.stage = stage;
}

// Works on a copy, because the channel's own index must stay at the first unconfirmed record.
RecordList list_at(const NcChannel& channel, uint32_t index) {
    RecordList list = channel.records;
    list.index = index;
    return list;
}

/// Sends the next record, or notes why it cannot be sent.
void NcNetCyc_ParRequ(NcMod& drive, NcChannel& channel) {
    ListPipeline& pipeline = channel.pipeline;
    const RecordList record = list_at(channel, pipeline.sent);
    ParData data;
    // Nothing is sent for a record that cannot be read. `failed` stops further sending, while the
    // answers still under way are awaited before the channel is given back.
    if (const err_rec error = record_write_data(record, data); error.failed()) {
        channel.status = {error.par_id, error.number, pipeline.sent};
        pipeline.failed = true;
        return;
    }
    put_cyc_telegram(channel.cyclic, record.par_id(), data, Access::Write);
    write_cyc_requ_net_trace(drive, pipeline.object->trace_extra(), pipeline.object->channel);

    // With nothing under way the counters are set anew. This must follow `put_cyc_telegram`, whose
    // counter the answer will carry, and precede the increment of `sent`. Noting the present
    // answer counter keeps an old answer from passing as news.
    if (pipeline.in_flight() == 0) {
        pipeline.expected_counter = channel.cyclic.output.telegram.counter;
        pipeline.seen_counter = answered_counter(channel.cyclic);
    }
    ++pipeline.sent;
}

enum class News : uint8_t { None, Answer, Gap };

News NcNetCyc_TestNewParResp(NcMod& drive, NcChannel& channel) {
    ListPipeline& pipeline = channel.pipeline;
    const uint8_t counter = answered_counter(channel.cyclic);
    // The counter is stored as seen in the same step, so each change is judged once.
    if (std::exchange(pipeline.seen_counter, counter) == counter) return News::None;
    write_cyc_resp_net_trace(drive, pipeline.object->trace_extra(), pipeline.object->channel);

    // The subtraction wraps at 8 bits: expected 2 and received 255 give a lag of 3, which is a
    // gap. A counter that runs ahead, such as 6 when 5 is expected, gives 255 and is a gap too.
    const uint8_t lag = pipeline.expected_counter - counter;
    if (lag == 0) return News::Answer;
    // Until the first answer has come, the counter may still stem from earlier traffic, so a
    // mismatch is ignored and the time-out decides.
    return !pipeline.answered_once || lag <= kToleratedLag ? News::None : News::Gap;
}

/// The records that were under way when one was refused are still taken by the drive, but no longer counted.
void take_answer(NcChannel& channel) {
    ListPipeline& pipeline = channel.pipeline;
    const CycTelegram& answer = channel.cyclic.input.telegram;
    channel.cyclic.response_id = answer.par_id;

    if (answer.par_id == DrvParId::ErrorAnswer) {
        write_err_rec(*pipeline.object, error_answer(list_at(channel, pipeline.answered).par_id(), answer.data));
        pipeline.failed = true;
    } else {
        copy_written_value(channel.records, pipeline.answered);
        // Once record 5 is refused, the index stays at 5, although the answers for 6 and 7 still
        // raise `answered`.
        if (channel.records.index == pipeline.answered) ++channel.records.index;
    }
    ++pipeline.answered;
    ++pipeline.expected_counter;
    pipeline.answered_once = true;
    pipeline.silent_cycles = 0;
}

/// False when the answers have broken off.
bool NcNetCyc_ParResp(NcMod& drive, NcChannel& channel) {
    ListPipeline& pipeline = channel.pipeline;
    const News news = NcNetCyc_TestNewParResp(drive, channel);
    if (news == News::Answer) take_answer(channel);
    // An answer resets the silent cycles, and a tolerated late frame counts as silence. With a
    // time-out of 50 the 51st silent cycle in a row ends the run.
    if (news == News::Answer || (news == News::None && ++pipeline.silent_cycles <= drive.io_image.timeout)) return true;

    const DrvParId unanswered = list_at(channel, pipeline.answered).par_id();
    const uint32_t timeout_usec = drive.plk.interface->io_image_cycle * drive.io_image.timeout;
    channel.status = news == News::Gap ? err_rec{unanswered, NcErrorNumber::NetCycSequenceGap}
                                       : err_rec{unanswered, NcErrorNumber::NetCycResponseTimeout, timeout_usec};
    return false;
}

void NcNetCyc_NcChannel_Funct(NcMod& drive, NcChannel& channel) {
    ListPipeline& pipeline = channel.pipeline;
    if (pipeline.stage != Stage::Running) return;
    channel.cyclic.start_cycle = drive.manager->cycle.counter;  // Keeps `outstanding` from expiring.
    if (pipeline.in_flight() != 0 && !NcNetCyc_ParResp(drive, channel))
        return give_channel_back(channel, Stage::Failed);
    // With a ratio of 4 the countdown is set to 4 on sending and reads 3, 2, 1, 0 in the following
    // cycles, so the next record leaves four cycles later.
    if (pipeline.countdown != 0) --pipeline.countdown;

    const bool more_to_send = !pipeline.failed && pipeline.sent != pipeline.end;
    if (more_to_send && !hprio_command_waits(channel)) {
        if (pipeline.countdown != 0 || pipeline.in_flight() == kMostInFlight) return;
        pipeline.countdown = drive.io_image.ratio;
        NcNetCyc_ParRequ(drive, channel);
    } else if (pipeline.in_flight() == 0) {
        give_channel_back(channel, more_to_send ? Stage::Yielded : pipeline.failed ? Stage::Failed : Stage::Done);
    }
}

}  // namespace

bool has_pipeline(const NcMod& drive) {
    return drive.io_image.enabled && drive.phase.channel_usable;
}

void start_pipeline(NcObj& object, uint32_t end) {
    NcChannel& channel = object.drive->channel_of(object);
    ListPipeline& pipeline = channel.pipeline;
    pipeline.object = &object;
    // Equal counts mean that nothing is under way, so the first record sent sets the counters.
    pipeline.sent = pipeline.answered = channel.records.index;
    pipeline.end = end;
    pipeline.failed = false;
    resume_pipeline(channel);
}

void resume_pipeline(NcChannel& channel) {
    ListPipeline& pipeline = channel.pipeline;
    // Single requests may have moved the counter since the last run, so the tolerance for old
    // answers applies again.
    pipeline.answered_once = false;
    pipeline.countdown = pipeline.silent_cycles = 0;
    channel.cyclic.outstanding = true;  // Keeps single requests off the channel.
    // Comes last, because from here on the cyclic code may take the channel.
    pipeline.stage = Stage::Running;
}

void NcNetCyc_NcMod_Funct(NcMod& drive, uint8_t task_class) {
    // Several tasks call this for the same drives; the comparison leaves each drive to one class,
    // so its telegrams have a single sender.
    if (!has_pipeline(drive) || drive.io_image.task_class != task_class) return;
    for (NcChannel& channel : drive.channels) {
        if (channel.enabled) NcNetCyc_NcChannel_Funct(drive, channel);
    }
}

void NcNetCyc_Global_Funct(nc_list& manager, uint8_t task_class) {
    if (!manager.io_image.requested()) return;
    for (NcMod& drive : manager.drives) NcNetCyc_NcMod_Funct(drive, task_class);
}

}  // namespace krx
