/*
 * Gives the values of all sample blocks one running number, turns such a number or a name back
 * into a block and an index within it, and searches that block's records by time. Lookups by
 * number and by name both go through getBlockOfDataPoint, which passes over blocks without records
 * or without a value table; the search relies on that.
 */
#include "trace/qval/RecordedValues.h"

#include "trace/engine/IecTypes.h"
#include "trace/support/Text.h"

namespace {

/// A block without records counts as having no values.
uint32_t ValueCountOf(const Trace::SampleBlock& block) {
    if (block.firstRecord == nullptr || block.sampleCount == 0 || block.record(0).table == nullptr) return 0;
    return block.record(0).table->count;
}

/// The number of records, from the oldest on, whose time passes the test.
template <typename Test>
uint32_t CountLeading(const Trace::SampleBlock& block, Test passes) {
    uint32_t low = 0;
    uint32_t high = block.sampleCount;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (passes(static_cast<uint64_t>(block.record(middle).time))) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace

// The binary search needs records in ascending order of time. With times 10, 20, 20, 30 and `time`
// 20, NEXT counts 3 that are not later and returns the 30; PREVIOUS counts 1 earlier and returns
// the 10. FIRST and LAST ignore `time` and need a block with records.
const Trace::SampleRecord* ValueHistory::find(QVAL_READ_HDA_ACTION action, uint64_t time) const {
    switch (action) {
        case QVAL_HDA_FIRST: return &block.record(0);
        case QVAL_HDA_LAST: return &block.record(block.sampleCount - 1);
        case QVAL_HDA_NEXT: {
            const uint32_t notLater = CountLeading(block, [time](uint64_t each) { return each <= time; });
            return notLater < block.sampleCount ? &block.record(notLater) : nullptr;
        }
        case QVAL_HDA_PREVIOUS: {
            const uint32_t earlier = CountLeading(block, [time](uint64_t each) { return each < time; });
            return earlier > 0 ? &block.record(earlier - 1) : nullptr;
        }
    }
    return nullptr;
}

std::optional<double> ValueHistory::valueIn(const Trace::SampleRecord& record) const {
    // The index was checked against the first record's table, but each record points to a table of
    // its own.
    if (record.table == nullptr || index >= record.table->count) return std::nullopt;
    const std::byte* const value = record.valueAt(index);
    // A type without a conversion to double yields its first four bytes as an unsigned number.
    return IecValueAsDouble(record.table->descriptors()[index].type, value).value_or(LoadUnaligned<uint32_t>(value));
}

RecordedValues::RecordedValues(TraceRef trace) : trace_(std::move(trace)) {
    if (trace_) samples_.emplace(trace_->sampleList());
}

std::optional<ValueHistory> RecordedValues::getBlockOfDataPoint(uint32_t index) const {
    if (!samples_) return std::nullopt;
    for (const Trace::SampleBlock& block : *samples_) {
        const uint32_t count = ValueCountOf(block);
        // With blocks of 3 and 2 values, index 4 becomes index 1 of the second block, and index 5
        // finds nothing.
        if (index < count) return ValueHistory{block, index};
        index -= count;
    }
    return std::nullopt;
}

const char* RecordedValues::findDataPointName(uint32_t index) const {
    const std::optional<ValueHistory> history = getBlockOfDataPoint(index);
    return history && history->name() != nullptr ? history->name() : "";
}

int RecordedValues::findDataPointAbsIndex(std::string_view name) const {
    for (int index = 0; const std::optional<ValueHistory> history = getBlockOfDataPoint(index); ++index) {
        // An empty name matches nothing, not even a value without a name.
        if (!name.empty() && ViewOf(history->name()) == name) return index;
    }
    return -1;
}
