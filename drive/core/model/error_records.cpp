// Queues, counts and acknowledges the error records of NC objects.
#include "drive/core/model/error_records.h"

#include <climits>
#include <mutex>
#include <utility>

#include "drive/core/model/net_trace.h"

namespace krx {
namespace {

/// Lets a tool that listens to the network see the manager's errors among the drives' answers.
struct ErrorTelegram {
    uint8_t counter;
    uint8_t kind;
    DrvParId par_id;
    ErrorData error;
    uint8_t node;
    uint8_t channel;
};
// The telegram goes out as the raw bytes of the struct, so its layout is the wire format. Node at
// 10 and a size of 12 prove that nothing pads its end.
static_assert(sizeof(ErrorTelegram) == 12 && offsetof(ErrorTelegram, node) == 10);

void trace_manager_error(NcMod& drive, uint32_t ident, uint8_t node, const err_rec& record, uint8_t extra,
                         uint8_t channel) {
    if (!is_manager_error(record.number)) return;

    const ErrorData error{record.number, record.info};
    wr_net_trace(drive, ident, net_trace_data(DrvParId::AxisError, bytes_of(error)), 0, 0, extra, channel);

    // With no open error channel the trace entry above is all that remains of the error.
    if (drive.acyclic.error_handle == 0) return;
    // The cast wraps, so a counter of 0 gives 255.
    const auto counter = static_cast<uint8_t>(drive.acyclic.counter - 1);
    const ErrorTelegram telegram{counter, 0, DrvParId::ErrorAnswer, error, node, channel};
    uint32_t written = 0;
    // A failure has nowhere left to be reported.
    drive.manager->plk.plAcycWrite(drive.acyclic.error_handle, &telegram, sizeof(telegram), &written);
}

// Function blocks are tested first, so their warnings do not count under `warnings`. Entering and
// acknowledging both choose the counter here and so stay in step.
uint8_t& count_of(NcErrorCounts& counts, NcErrorNumber number) {
    if (is_function_block_error(number)) return counts.function_block;
    return is_warning(number) ? counts.warnings : counts.errors;
}

bool shows_a_record(const NcMsgBlock& block) {
    return block.count.errors != 0 || block.count.warnings != 0 || block.count.function_block != 0;
}

void enter(NcObj& object, const err_rec& record) {
    const nc_list& manager = *object.drive->manager;
    const std::lock_guard lock(manager.locks.global_data);
    // Comes before the FIFO is asked for room, so that the stopped sender is noted even when the
    // record itself is lost.
    write_ma_cyclic_send_err_stop_mc_ncmod_channel(*object.drive, record, object.channel);

    auto& fifo = object.errors.fifo;
    err_rec_entry* entry = nc_fifo_get_p_wr_data(fifo);
    if (entry == nullptr) {
        // The lost record is not counted either. Nothing more is entered until
        // `acknowledge_err_rec` clears the flag.
        fifo.overflow = true;
        return;
    }
    *entry = {.record = record, .time = {}};
    if (manager.yt.siosClockGetTime != nullptr) manager.yt.siosClockGetTime(&entry->time);
    nc_fifo_commit_write(fifo);

    NcMsgBlock& block = object.message();
    // An empty block takes the record at once. The FIFO is then drained, the entry just committed
    // included, or the next acknowledgement would show the same record again.
    if (!shows_a_record(block)) {
        block.record = record;
        while (nc_fifo_get_p_rd_data(fifo) != nullptr) nc_fifo_commit_read(fifo);
    }
    // Counts cover the shown record and the queued ones: two errors in a row leave `errors` at 2,
    // with one shown and one in the FIFO. Counting earlier would make an empty block look occupied
    // to the test above.
    ++count_of(block.count, record.number);
}

}  // namespace

void write_err_rec(NcObj& object, const err_rec& record) {
    write_ncman_err_net_trace(*object.drive, record, object.trace_extra(), object.channel);
    enter(object, record);
}

void write_err_rec_all(NcMod& drive, const err_rec& record, ErrorTrace trace) {
    // The lock is taken anew for each object, so other tasks may get in between.
    for (NcObj& object : drive.axes_and_virtual_axes()) enter(object, record);
    if (trace == ErrorTrace::Once) write_ncman_err_net_trace(drive, record);
}

void write_err_rec_into_NcObjects_and_NetTrace(NcMod& drive, const err_rec& record, NcObj* object) {
    if (object != nullptr) {
        write_err_rec(*object, record);
    } else {
        write_err_rec_all(drive, record);
    }
}

void write_and_clear_mod_err_rec(NcObj& object, err_rec& status) {
    // The status is already empty when the record is written, so whatever is stored there during
    // the call is kept.
    write_err_rec(object, std::exchange(status, {}));
}

void write_and_clear_ncobj_cmd_err_rec(NcMod& drive, NcObj& object) {
    write_and_clear_mod_err_rec(object, drive.channel_of(object).status);
}

void write_err_rec_cmd(NcMod& drive, NcObj& object, NcErrorNumber number, DrvParId par_id) {
    err_rec& status = drive.channel_of(object).status;
    // `info` is not touched here: what the status already holds goes out with the record.
    status.number = number;
    status.par_id = par_id;
    write_and_clear_ncobj_cmd_err_rec(drive, object);
}

void write_ncman_err_net_trace(NcMod& drive, const err_rec& record, uint8_t extra, uint8_t channel) {
    trace_manager_error(drive, drive.idents.ident_ncman_err, drive.node, record, extra, channel);
}

void write_global_ncman_err_net_trace(nc_list& manager, const err_rec& record) {
    // The manager has no network identity of its own here, so the first drive lends its trace and
    // error channel, with node 0 in the telegram.
    NcMod& drive = manager.first_drive();
    trace_manager_error(drive, drive.idents.ident_global, 0, record, 0, 0);
}

void write_ma_cyclic_send_err_stop_mc_ncmod_channel(NcMod& drive, const err_rec& record, uint8_t channel) {
    // Only the low byte of `info` names the sender. Sender 3 sets bit 2, which is 0x04; 0 and
    // numbers above 8 have no bit and are ignored. `enter` calls this with `global_data` held, as
    // no lock is taken here.
    const auto sender = static_cast<uint8_t>(record.info);
    if (record.number != NcErrorNumber::DriveCyclicSendStop || sender < 1 || sender > CHAR_BIT) return;
    drive.channels[channel].cyclic_send_stopped |= static_cast<uint8_t>(1U << (sender - 1));
}

void acknowledge_err_rec(NcObj& object) {
    const std::lock_guard lock(object.drive->manager->locks.global_data);
    NcMsgBlock& block = object.message();
    if (!shows_a_record(block)) return;

    // The application can write the block, so its counts are not relied on to match the record.
    if (uint8_t& count = count_of(block.count, block.record.number); count != 0) --count;

    auto& fifo = object.errors.fifo;
    // A loss is shown ahead of the records still queued, and clearing the flag lets writers in
    // again. The overflow record never went through `enter`, so it is counted here: `errors` at 3
    // falls to 2 and returns to 3.
    if (std::exchange(fifo.overflow, false)) {
        block.record = {.number = NcErrorNumber::ErrorFifoOverflow};
        ++block.count.errors;
    } else if (const err_rec_entry* next = nc_fifo_get_p_rd_data(fifo)) {
        block.record = next->record;
        nc_fifo_commit_read(fifo);
    } else {
        // With nothing queued the counts are zeroed as well, whatever the application made of
        // them, so that the next record is shown directly.
        block.record = {};
        block.count = {};
    }
}

NcIfResult EnterErrorRecord(nc_list* /*manager*/, NcStructHeader* handle, const err_rec* record) {
    const auto [object, result] = object_of_handle(handle);
    if (object == nullptr) return result;
    if (record == nullptr) return NcIfResult::NullData;
    // A record without an error is refused, as it would otherwise be counted and shown like a real
    // one.
    if (!record->failed()) return NcIfResult::ValueMissing;
    write_err_rec(*object, *record);
    return NcIfResult::Ok;
}

}  // namespace krx
