// Reading the multi-axis trace format "MTrcBinDat01". Nothing in the data is trusted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "trace/engine/SampleBlock.h"

namespace DriveTrace {

inline constexpr size_t NameSize = 48;
inline constexpr size_t MaxValues = 10;

/// One instant on both clocks.
struct Moment {
    uint32_t siosTime;
    int64_t epochTime;
};

/// What one axis has recorded.
struct ChannelBlock {
    std::array<char, NameSize + 1> name;  ///< Drive "_Axis" number.
    uint32_t valueCount;
    std::array<uint16_t, MaxValues> parIds;
    std::array<Trace::ValueDescriptor, MaxValues> values;  ///< Without their names.

    uint32_t sampleCount;  ///< 0 when the block has no rows or no values; the fields below are then not set.
    uint32_t rowSize;
    std::span<const std::byte> rows;
    uint32_t period;       ///< Microseconds from one sample to the next.
    int64_t offset;        ///< Microseconds from the trigger to the first sample.
    uint32_t firstSample;  ///< On the I/O scheduler's counter.

    /// The first sample's time since 1970, from a moment that lies within half a turn of the counter of the trigger.
    int64_t timeOfFirstSample(const Moment& nearTrigger) const;
};

/// Walks the channel blocks of a module's data section.
class Reader {
public:
    /// Nothing unless the section begins like a parameter trace with at least one block.
    static std::optional<Reader> Open(std::span<const std::byte> section);

    bool atEnd() const { return names_.empty() || names_.front() == std::byte{0}; }

    /// Not at the end. Nothing when the block passes the section or its times make no sense.
    std::optional<ChannelBlock> next();

private:
    Reader(std::span<const std::byte> names, std::span<const std::byte> blocks) : names_(names), blocks_(blocks) {}

    // What is left of each.
    std::span<const std::byte> names_;
    std::span<const std::byte> blocks_;
};

}  // namespace DriveTrace
