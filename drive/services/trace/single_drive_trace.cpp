// The trace commands of a drive-module object, as the idle task runs them.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "drive/core/runtime/idle_handlers.h"
#include "drive/core/support/status.h"
#include "drive/services/trace/drive_access.h"

namespace krx {
namespace {

// Carries out one queued trace command of a drive module: start, stop, status poll, upload or
// error report. `rzt_command_execute` builds a `DriveTraceJob` for each command, so whatever must
// last from one command to the next lies in the referenced work area and in the channel's trace
// segment. A start turns the configuration into a `TraceList` and sets the request bit under which
// the status is polled until the drive no longer records. An upload first opens the recorded data;
// each data command then fills one of two buffers in turn.
bool is_given(const NcDriveAddress& cell) {
    return cell.data_type != 0 && cell.address != 0;
}

// An address wins over a parameter number in the same channel, and a channel with neither adds no
// point. The start command goes last, so that the drive has its whole configuration before it is
// told to record.
TraceList start_list(const NcDriveTrace& trace) {
    TraceList list;
    for (size_t i = 0; i < NcDriveTrace::kChannels; ++i) {
        if (is_given(trace.addresses[i])) {
            list.add_point(trace.addresses[i]);
        } else if (trace.par_ids[i] != DrvParId::None) {
            list.add_point(trace.par_ids[i]);
        }
    }
    list.end_points();

    if (is_given(trace.trigger_address)) {
        list.add(DrvParId::TraceTestDataType, trace.trigger_address.data_type);
        list.add(DrvParId::TraceTriggerAddress, trace.trigger_address.address);
    } else {
        list.add(DrvParId::TraceTriggerParId, trace.trigger.par_id);
    }
    list.add_trigger_event(trace.trigger.condition, trace.trigger.threshold, trace.trigger.window);
    list.add(DrvParId::TraceSamplingTime, trace.sampling_time);
    list.add(DrvParId::TraceDelay, trace.delay);
    list.add(DrvParId::TraceRecordingTime, trace.recording_time);
    list.add(DrvParId::AbortRead);
    list.add(DrvParId::TraceCommand, TraceCommand::Start);
    return list;
}

/// The library polls the state, so that comes last.
void hand_over(NcTraceBuffer& buffer, NcTraceBuffer::State state, size_t length) {
    buffer.length = static_cast<uint16_t>(length);
    buffer.status = 0;
    // The release store makes the length, the status and the data written before it visible to a
    // reader that loads the new state with acquire order.
    std::atomic_ref(buffer.state).store(state, std::memory_order_release);
}

class DriveTraceJob {
public:
    DriveTraceJob(NcMod& drive, const NcObj& module)
        : drive_(drive),
          trace_(module.module().trace),
          work_(module.module().work),
          segment_(drive.channel_of(module).trace_segment),
          access_(module, work_.command_status) {}

    void rzt_cmd_trace_start() {
        const TraceList list = start_list(trace_);
        request(NcModuleWork::kTraceStartIssued);
        if (!access_.rzt_init_execute(list)) {
            trace_.status = NcTraceStatus::Idle;
            return;
        }
        // The recording bit and the countdown change under one lock, so that no other holder of it
        // finds the bit set with an old countdown.
        const std::lock_guard lock(drive_.manager->locks.global_data);
        work_.requests |= NcModuleWork::kTraceRecording;
        work_.poll_countdown = drive_.timing.cycles_per_100ms;
        access_.note_started();
    }

    void rzt_cmd_write() { static_cast<void>(access_.command(TraceCommand::Stop)); }

    void rzt_cmd_read() {
        const std::optional<NcTraceStatus> status = access_.read_status();
        if (!status) return;
        const std::lock_guard lock(drive_.manager->locks.global_data);
        // Only the trace's polls read its status, and only while it records. When the manager has ended the trace
        // while the answer was on its way, that end stands: nobody would poll a status that showed it recording.
        if ((work_.requests & NcModuleWork::kTraceRecording) == 0) return;
        trace_.status = *status;
        if (!is_recording(*status)) work_.requests &= ~NcModuleWork::kTraceRecording;
    }

    void rzt_cmd_trace_upload() {
        const std::optional<uint32_t> length = buffers_usable() ? access_.open_data() : std::nullopt;
        // The failed check or open has left its number in the command status; `report` copies it
        // to the application's upload record, if there is one.
        if (!length) return report(work_.command_status.number);

        trace_.upload->total_length = *length;
        NcTraceDoubleBuffer& buffers = *work_.trace_buffers;
        buffers.remaining = *length;
        buffers.current = 0;
        for (NcTraceBuffer* buffer : buffers.buffers) hand_over(*buffer, NcTraceBuffer::State::Empty, 0);
        // Bytes left over from an earlier upload would otherwise stand at the front of this one.
        segment_.rest = {};
        request(NcModuleWork::kTraceBufferReady);
    }

    void rzt_cmd_trace_data_upload() {
        if (trace_.upload == nullptr || trace_.upload->requested == 0 || !buffers_usable()) return;

        NcTraceDoubleBuffer& buffers = *work_.trace_buffers;
        const uint8_t current = buffers.current & 1U;
        NcTraceBuffer& buffer = *buffers.buffers[current];
        const MutableBytes whole(reinterpret_cast<uint8_t*>(&buffer), trace_.upload->buffer_size);
        const std::optional<size_t> filled = fill(whole.subspan(sizeof(NcTraceBuffer)), buffers.remaining);
        if (!filled) return;

        // Both conditions count: the drive may have nothing left to send while part of its last
        // segment still waits for the next buffer. The last buffer brings neither a switch nor a
        // further request.
        if (buffers.remaining == 0 && segment_.rest.empty()) {
            return hand_over(buffer, NcTraceBuffer::State::Last, *filled);
        }
        buffers.current = current ^ 1U;
        hand_over(buffer, NcTraceBuffer::State::Full, *filled);
        request(NcModuleWork::kTraceBufferReady);
    }

    void report(NcErrorNumber number) {
        work_.command_status.number = number;
        if (trace_.upload != nullptr) trace_.upload->error = number;
    }

private:
    void request(uint16_t bit) {
        const std::lock_guard lock(drive_.manager->locks.global_data);
        work_.requests |= bit;
    }

    bool buffers_usable() {
        const NcTraceDoubleBuffer* buffers = work_.trace_buffers;
        if (trace_.upload == nullptr || buffers == nullptr || std::ranges::count(buffers->buffers, nullptr) != 0) {
            return set_error(work_.command_status, NcErrorNumber::DataObjectDataAddressZero);
        }
        // The buffer starts with its own header, so its size must exceed that by at least one byte
        // of data.
        return trace_.upload->buffer_size > sizeof(NcTraceBuffer) ||
               set_error(work_.command_status, NcErrorNumber::DataObjectDataLengthZero);
    }

    /// Fetches segments for as long as a whole one fits. A buffer that is too small for one gets it in pieces.
    std::optional<size_t> fill(MutableBytes room, uint32_t& remaining) {
        BlockReader reader = access_.reader(remaining);
        size_t filled = 0;
        // The body runs at least once, so that even a room smaller than a segment gets something.
        // If a segment had 200 bytes, a room of 500 would take two and stop with 100 free. A room
        // of 120 would leave 80 bytes in the rest, and the next call would hand those out before
        // it fetched again.
        do {
            if (segment_.rest.empty()) {
                if (reader.done()) break;
                const std::optional<Bytes> fetched = access_.next_segment(reader);
                if (!fetched) return std::nullopt;
                remaining = reader.remaining();
                segment_.keep(*fetched);
            }
            filled += segment_.take(room.subspan(filled));
        } while (room.size() - filled >= kSegmentSize);
        return filled;
    }

    NcMod& drive_;
    NcDriveTrace& trace_;
    NcModuleWork& work_;
    // Belongs to the drive's channel, because the part of a segment that did not fit must outlast
    // this job.
    TraceSegment& segment_;
    TraceAccess access_;
};

}  // namespace

void rzt_command_execute(NcMod& drive, NcObj& module) {
    DriveTraceJob job(drive, module);
    switch (module.command.code) {
        case NcCmdCode::TraceStart: job.rzt_cmd_trace_start(); break;
        case NcCmdCode::TraceStop: job.rzt_cmd_write(); break;
        case NcCmdCode::TraceUpload: job.rzt_cmd_trace_upload(); break;
        case NcCmdCode::TraceDataUpload: job.rzt_cmd_trace_data_upload(); break;
        case NcCmdCode::TraceError: job.report(NcErrorNumber{module.command.parameter}); break;
        case NcCmdCode::TraceReadStatus: job.rzt_cmd_read(); break;
        default: break;
    }
    // Reached after every outcome, also after a failure or an unknown code, as the handlers return
    // early only to this point. Otherwise the command would stay posted.
    module.command.advance(HandOver::Posted, HandOver::Done);
}

}  // namespace krx
