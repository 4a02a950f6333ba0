#include "trace/engine/SampleBlock.h"

#include <memory>
#include <new>

namespace Trace {
namespace {

constexpr uint32_t RecordAlignment = 8;
constexpr uint32_t HeaderSize = 32;
constexpr uint32_t BlockGranule = 16;
static_assert(sizeof(SampleBlock) <= HeaderSize);

template <typename T>
constexpr T RoundUp(T size, uint32_t granule) {
    return (size + granule - 1) / granule * granule;
}

}  // namespace

uint32_t RecordSizeOf(std::span<const ValueDescriptor> values) {
    uint32_t size = sizeof(SampleRecord);
    for (const ValueDescriptor& value : values) size += value.slotSize();
    return RoundUp(size, RecordAlignment);
}

HeapPtr<SampleBlock> SampleBlock::Create(const ITraceSrvc& provider, uint32_t sampleCount,
                                         std::span<const ValueDescriptor> values, int64_t triggerTime) {
    const uint32_t recordSize = RecordSizeOf(values);
    const uint64_t tableOffset = HeaderSize + uint64_t{recordSize} * sampleCount;
    const uint64_t size = RoundUp(tableOffset + sizeof(ValueTable) + values.size_bytes(), BlockGranule);
    auto* const memory = size <= PTRDIFF_MAX ? static_cast<std::byte*>(tlsf_calloc(1, size)) : nullptr;
    if (memory == nullptr) return nullptr;

    auto* const table = new (memory + tableOffset) ValueTable{values.size()};
    std::uninitialized_copy(values.begin(), values.end(), reinterpret_cast<ValueDescriptor*>(table + 1));

    auto* const firstRecord = reinterpret_cast<SampleRecord*>(memory + HeaderSize);
    HeapPtr<SampleBlock> block(new (memory)
                                   SampleBlock{nullptr, &provider, sampleCount, recordSize, triggerTime, firstRecord});
    for (uint32_t index = 0; index < sampleCount; ++index) block->record(index).table = table;
    return block;
}

}  // namespace Trace
