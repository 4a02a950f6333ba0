// The values of a recording, numbered from 0 across its sample blocks, and the search in their history.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/component_objects.h"
#include "trace/engine/TraceConfig.h"

/// One recorded value over time. Valid for as long as the RecordedValues that it came from.
struct ValueHistory {
    const Trace::SampleBlock& block;
    uint32_t index;  ///< Within the block.

    const char* name() const { return block.record(0).table->descriptors()[index].name; }

    /// Null when there is no such record. Takes logarithmic time.
    const Trace::SampleRecord* find(QVAL_READ_HDA_ACTION action, uint64_t time) const;

    /// Nothing when the record does not describe the value.
    std::optional<double> valueIn(const Trace::SampleRecord& record) const;
};

/// Keeps a trace object and its present sample blocks in memory while it exists. Takes no lock and allocates nothing.
class RecordedValues {
public:
    /// There are no values without a trace object.
    explicit RecordedValues(TraceRef trace);

    int64_t triggerTime() const { return samples_ ? samples_->triggerTime() : 0; }

    /// Nothing beyond the last value.
    std::optional<ValueHistory> getBlockOfDataPoint(uint32_t index) const;

    /// Empty when there is no such value.
    const char* findDataPointName(uint32_t index) const;

    /// The first value of exactly this name, or -1.
    int findDataPointAbsIndex(std::string_view name) const;

private:
    TraceRef trace_;
    std::optional<Trace::SampleView> samples_;
};
