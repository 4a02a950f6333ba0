// The requests of a parameter trace to one drive channel.
#include "drive/services/trace/drive_access.h"

#include <algorithm>

#include "drive/services/transfers/transfer_queue.h"

namespace krx {

// Builds the ordered writes that set up one drive channel's trace and sends them, along with the
// commands, status reads and data requests of a running trace. Each drive request passes through
// after_transfers, which first runs the drive's queued transfers. A recording is fetched by
// calling open_data for its length, making a reader with that length and then calling next_segment
// repeatedly.
bool TraceList::open_point() {
    // Once all kChannels slots are used, further points are dropped, and so is the closing None of
    // end_points, which is only added while a slot is free.
    if (points_ == NcDriveTrace::kChannels) return false;
    add(DrvParId::TraceTestIndex, points_++);
    return true;
}

void TraceList::add_point(DrvParId par_id) {
    if (open_point()) add(DrvParId::TraceTestParId, par_id);
}

void TraceList::add_point(const NcDriveAddress& cell) {
    if (!open_point()) return;
    add(DrvParId::TraceTestDataType, cell.data_type);
    add(DrvParId::TraceTestAddress, cell.address);
}

void TraceList::add_trigger_event(NcTriggerCondition condition, float threshold, float window) {
    add(DrvParId::TraceTriggerEvent, condition);
    add(DrvParId::TraceTriggerThreshold, threshold);
    add(DrvParId::TraceTriggerWindow, window);
}

const AcycAccess& TraceAccess::after_transfers() const {
    rzt_hprio_command_execute(*access_.drive().manager, &access_.drive());
    return access_;
}

bool TraceAccess::rzt_init_execute(const TraceList& list) const {
    return std::ranges::all_of(list.entries(), [&](const TraceList::Entry& entry) {
        // A failed write ends the list early unless the status then holds a warning, so the
        // entries after it are not sent.
        return after_transfers().write(entry.par_id, Bytes(entry.value).first(entry.length)) ||
               is_warning(access_.status().number);
    });
}

bool TraceAccess::command(TraceCommand command) const {
    return after_transfers().write(DrvParId::TraceCommand, command);
}

std::optional<NcTraceStatus> TraceAccess::read_status() const {
    return after_transfers().read<NcTraceStatus>(DrvParId::TraceStatus);
}

void TraceAccess::note_started() const {
    access_.drive().acyclic.traced_trace_status[channel_] = static_cast<uint8_t>(NcTraceStatus::Started);
}

std::optional<uint32_t> TraceAccess::open_data() const {
    if (!after_transfers().write(DrvParId::AbortRead)) return std::nullopt;
    return after_transfers().read<uint32_t>(DrvParId::TraceData);
}

BlockReader TraceAccess::reader(uint32_t remaining) const {
    return {access_, remaining, {.past_warnings = false}};
}

std::optional<Bytes> TraceAccess::next_segment(BlockReader& reader) const {
    after_transfers();
    return reader.next();
}

}  // namespace krx
