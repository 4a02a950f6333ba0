// QvTraceDataReadRecords. Runs in the PLC's cycle: it never waits and allocates nothing.
#include <algorithm>

#include "trace/blocks/FubExecute.h"
#include "trace/support/EpochClock.h"
#include "trace/support/Text.h"

namespace {

using Reader = QvTraceDataReadRecordsType;

/// The next value to deliver. Records are counted across all blocks.
struct Cursor {
    static constexpr uint32_t ValueBits = 10;
    static constexpr uint32_t ValueMask = (1U << ValueBits) - 1;

    uint32_t record;
    uint32_t value;

    static Cursor Unpack(uint32_t word) { return {word >> ValueBits, word & ValueMask}; }
    uint32_t pack() const { return record << ValueBits | value; }
};

struct Position {
    const Trace::SampleRecord* record;
    bool last;  ///< No record follows.
};

/// The record at the cursor, or the next one that has values left, to which the cursor is then moved.
std::optional<Position> Locate(const Trace::SampleView& samples, Cursor& cursor) {
    uint32_t first = 0;  // The number of the block's first record.
    for (auto block = samples.begin(); block != samples.end();) {
        const Trace::SampleBlock& current = *block;
        const bool lastBlock = ++block == samples.end();
        const uint32_t end = first + current.sampleCount;
        const size_t values = current.descriptors().size();
        if (cursor.record < end && cursor.value >= values) cursor = {values != 0 ? cursor.record + 1 : end, 0};
        if (cursor.record < end) {
            return Position{&current.record(cursor.record - first), lastBlock && cursor.record + 1 == end};
        }
        first = end;
    }
    return std::nullopt;
}

void ShowTimes(Reader& instance, const Trace::SampleRecord& record, int64_t triggerTime) {
    constexpr uint32_t NanosecondsPerUsec = 1000;
    const int64_t fraction = (record.time % UsecsPerSecond + UsecsPerSecond) % UsecsPerSecond;
    instance.SiosTimeUsec = record.siosTime;
    instance.RelativeTime = ToSeconds(record.time - triggerTime);
    instance.EpochSeconds = static_cast<uint32_t>((record.time - fraction) / UsecsPerSecond);
    instance.EpochNanoseconds = static_cast<uint32_t>(fraction) * NanosecondsPerUsec;
}

/// Returns the number of the first value that was not delivered.
uint32_t ShowValues(Reader& instance, const Trace::SampleRecord& record, uint32_t next) {
    const std::span<const Trace::ValueDescriptor> descriptors = record.table->descriptors();
    const std::byte* value = record.valueAt(next);
    for (QvTraceRecordValueType& entry : instance.Values) {
        if (next == descriptors.size()) break;
        const Trace::ValueDescriptor& descriptor = descriptors[next++];
        CopyText(entry.Name, ViewOf(descriptor.name));
        entry.DataType = descriptor.type;
        entry.pValue = value;
        value += descriptor.slotSize();
    }
    return next;
}

Status ImplQvTraceReadRecords(Reader& instance) {
    std::ranges::fill(instance.Values, QvTraceRecordValueType{});
    const TraceRef trace = TraceConfig::FromIdent(instance.Ident);
    if (!trace || instance.Restart != 0 || instance.Cursor > INT32_MAX) instance.Cursor = 0;
    if (!trace) return TRC_E_INVALID_IDENT;

    const Trace::SampleView samples = trace->samples();
    Cursor cursor = Cursor::Unpack(instance.Cursor);
    const std::optional<Position> position = Locate(samples, cursor);
    if (!position) {
        instance.EndOfData = true;
        return samples.empty() ? TRC_E_NO_DATA : TRC_E_NO_MORE_RECORDS;
    }
    const Trace::SampleRecord& record = *position->record;
    ShowTimes(instance, record, samples.triggerTime());
    cursor.value = ShowValues(instance, record, cursor.value);

    // Values that the cursor cannot count are left out; they would spill into its record number.
    const bool recordDone = cursor.value == record.table->count || cursor.value > Cursor::ValueMask;
    if (recordDone) cursor = {cursor.record + 1, 0};
    instance.Cursor = cursor.pack();
    instance.EndOfData = recordDone && position->last;
    return TRC_OK;
}

}  // namespace

void QvTraceDataReadRecords(QvTraceDataReadRecordsType* instance) {
    FubExecute::RunAtOnce(instance, FubExecute::Job<Reader, ImplQvTraceReadRecords>);
}
