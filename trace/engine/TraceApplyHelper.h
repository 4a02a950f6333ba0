// One running recording of process variables: what to copy, the ring of records, and their time base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "trace/engine/LocalTracer.h"
#include "trace/engine/SamplingPlan.h"

class LocalTracer::TraceApplyHelper {
public:
    // Setting up, in this order.

    /// The variable's name must outlive the recording.
    void addSlot(const PV& variable);
    uint32_t recordSize() const { return Trace::RecordSizeOf(descriptors_); }
    [[nodiscard]] bool allocateRing(const SamplingPlan& plan);

    // Cyclic: readClock and sample in every cycle, and trigger once between the two.

    void readClock() { advanceTo(siosGetTimeUsec()); }
    void trigger();
    void sample();

    bool triggered() const { return triggered_; }
    bool complete() const { return triggered_ && count_ == plan_.capacity; }

    // Afterwards.

    bool empty() const { return count_ == 0; }
    /// Null when memory runs out.
    HeapPtr<Trace::SampleBlock> toSampleBlock(const ITraceSrvc& provider) const;

private:
    struct Slot {
        const void* address;
        uint32_t offset;  ///< Among the values of a record.
    };

    struct GetterSlot {
        const char* name;
        ValueSource source;
        uint32_t offset;
    };

    void advanceTo(uint32_t siosTime) { elapsed_ += siosTime - static_cast<uint32_t>(elapsed_); }
    Trace::SampleRecord& recordAt(uint32_t index) const;
    void copyValues(std::byte* values) const;

    std::vector<Trace::ValueDescriptor> descriptors_;
    uint32_t valueBytes_ = 0;
    // Sorted by size beforehand, so that a cycle need not decide for each value.
    std::vector<Slot> bytes_, halfWords_, words_, doubleWords_;
    std::vector<GetterSlot> getters_;

    SamplingPlan plan_{};
    HeapPtr<std::byte> ring_;  ///< Its records hold `elapsed_` as their time.
    uint32_t recordSize_ = 0;
    uint32_t writeIndex_ = 0;
    uint32_t count_ = 0;
    uint64_t countdown_ = 0;  ///< Cycles until the next record; 1 and 0 both mean this one.

    bool triggered_ = false;
    int64_t elapsed_ = 0;      ///< The I/O scheduler's counter without its wrap.
    int64_t epochOffset_ = 0;  ///< From `elapsed_` to the time since 1970.
    int64_t triggerTime_ = 0;
};
