// What a provider has recorded, in the one layout that all readers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "trace/support/HeapMemory.h"

class ITraceSrvc;

namespace Trace {

struct ValueDescriptor {
    const char* name;  ///< Interned; may be null.
    uint16_t type;     ///< An IEC type code.
    uint8_t size;

    /// A value takes whole 32-bit words of its record and stands in their low bytes.
    constexpr uint32_t slotSize() const { return (size + 3U) / 4 * 4; }
};

/// The descriptors follow the count.
struct ValueTable {
    uint32_t count;

    std::span<const ValueDescriptor> descriptors() const {
        return {reinterpret_cast<const ValueDescriptor*>(this + 1), count};
    }
};

/// The head of a record. The values follow, in the order of the table.
struct SampleRecord {
    uint32_t siosTime;  ///< The I/O scheduler's microsecond counter.
    const ValueTable* table;
    int64_t time;  ///< Microseconds since 1970.

    std::byte* values() { return reinterpret_cast<std::byte*>(this + 1); }
    const std::byte* values() const { return reinterpret_cast<const std::byte*>(this + 1); }

    /// `index` is below the table's count.
    const std::byte* valueAt(size_t index) const {
        const std::byte* value = values();
        for (const ValueDescriptor& before : table->descriptors().first(index)) value += before.slotSize();
        return value;
    }
};
static_assert(sizeof(SampleRecord) == 16 && sizeof(ValueDescriptor) == 8);

/// Bytes of a record with these values: a multiple of 8.
uint32_t RecordSizeOf(std::span<const ValueDescriptor> values);

/// One allocation: this header, the records, oldest first, and the value table. Not changed once it has been handed to
/// its trace object.
struct SampleBlock {
    SampleBlock* next;
    const ITraceSrvc* provider;  ///< Who made it; not a reference.
    uint32_t sampleCount;
    uint32_t recordSize;
    int64_t triggerTime;  ///< Microseconds since 1970; 0 for none.
    SampleRecord* firstRecord;

    /// A block whose records are zero except for their table. Null when memory runs out.
    static HeapPtr<SampleBlock> Create(const ITraceSrvc& provider, uint32_t sampleCount,
                                       std::span<const ValueDescriptor> values, int64_t triggerTime);

    SampleRecord& record(uint32_t index) { return *reinterpret_cast<SampleRecord*>(addressOf(index)); }
    const SampleRecord& record(uint32_t index) const { return *reinterpret_cast<SampleRecord*>(addressOf(index)); }

    std::span<const ValueDescriptor> descriptors() const {
        return reinterpret_cast<const ValueTable*>(addressOf(sampleCount))->descriptors();
    }

private:
    std::byte* addressOf(uint32_t index) const {
        return reinterpret_cast<std::byte*>(firstRecord) + index * recordSize;
    }
};

}  // namespace Trace
