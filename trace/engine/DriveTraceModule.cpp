/*
 * Parses a binary trace section into one block per axis. Opening checks the header and splits the
 * section into a name table and the block data; each later step takes one name and one block head,
 * then its rows, off the front of the two views. The returned rows point into the section, so it
 * has to outlive them.
 */
#include "trace/engine/DriveTraceModule.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "trace/engine/IecTypes.h"

namespace DriveTrace {
namespace {

static_assert(std::endian::native == std::endian::little, "the records below are read as they lie");

constexpr char Magic[] = "MTrcBinDat01";
constexpr uint16_t ParameterTraceFormat = 2;
constexpr size_t MinSectionSize = 101;
constexpr uint8_t DriveTypeLreal = 17;

struct Header {
    std::array<char, 16> magic;
    uint16_t marker;
    uint16_t length;  ///< With the name table.
    uint16_t version;
    uint16_t format;
    std::array<uint8_t, 24> unread;
};

struct BlockHead {
    struct Slot {
        uint16_t parId;
        uint8_t type;
        uint8_t unread;
    };

    uint32_t sampleCount;
    float sampleTime;  ///< Seconds, as is the offset.
    float triggerOffset;
    uint32_t firstSample;
    uint32_t unread;
    std::array<Slot, MaxValues> slots;
};
static_assert(sizeof(Header) == 48 && sizeof(BlockHead) == 60);

/// The drives number the types up to REAL as the controller does.
Trace::ValueDescriptor DescriptorOf(uint8_t driveType) {
    if (driveType == DriveTypeLreal) return {nullptr, IEC_LREAL, sizeof(double)};
    if (driveType >= IEC_BOOL && driveType <= IEC_REAL) return {nullptr, driveType, IecSizeOf(driveType)};
    return {nullptr, IEC_NONE, sizeof(uint32_t)};  // Cannot be read, but keeps the values behind it in their places.
}

/// The used slots are the first unbroken run of parameter IDs.
void ReadSlots(const BlockHead& head, ChannelBlock& block) {
    // Empty slots ahead of the run are passed over: parameter IDs 0, 7, 9, 0, 5 give two values, 7
    // and 9.
    for (const BlockHead::Slot& slot : head.slots) {
        if (slot.parId == 0 && block.valueCount != 0) break;
        if (slot.parId == 0) continue;
        block.parIds[block.valueCount] = slot.parId;
        block.values[block.valueCount] = DescriptorOf(slot.type);
        block.rowSize += block.values[block.valueCount++].slotSize();
    }
}

[[nodiscard]] bool ReadTimes(const BlockHead& head, ChannelBlock& block) {
    constexpr uint32_t StepUsecs = 5;
    constexpr double StepsPerSecond = 200'000;
    constexpr float MaxOffset = 1'000'000;
    if (!(head.sampleTime > 0)) return false;
    const double steps = std::round(head.sampleTime * StepsPerSecond);
    const float samples = head.triggerOffset / head.sampleTime;
    // The limits protect the integer conversions below: the period must fit 32 bits and the offset
    // in samples an int32_t. NaN fails the comparisons too. A sample time of 0.5 s and an offset
    // of -2 s give 100000 steps, a period of 500000 and an offset of -4 * 500000 microseconds.
    const bool inRange =
        steps <= UINT32_MAX / StepUsecs && std::abs(head.triggerOffset) <= MaxOffset && std::abs(samples) < 0x1p31F;
    if (!inRange) return false;
    block.period = StepUsecs * static_cast<uint32_t>(steps);
    block.offset = int64_t{static_cast<int32_t>(samples)} * block.period;
    block.firstSample = head.firstSample;
    return true;
}

}  // namespace

int64_t ChannelBlock::timeOfFirstSample(const Moment& nearTrigger) const {
    // The counter gives the distance only modulo 2^32; of all candidates, the one next to the offset is meant.
    const uint32_t distance = firstSample - nearTrigger.siosTime;
    // With the counter at 4294967000 at the known moment, a first sample at 704 is 1000 ahead
    // across the wrap; an offset of 900 is then corrected by 100.
    return nearTrigger.epochTime + offset + static_cast<int32_t>(distance - static_cast<uint32_t>(offset));
}

std::optional<Reader> Reader::Open(std::span<const std::byte> section) {
    if (section.size() < MinSectionSize) return std::nullopt;
    const auto header = LoadUnaligned<Header>(section.data());
    // The size of Magic counts its terminating zero, so a longer word with the same beginning does
    // not match.
    if (header.format != ParameterTraceFormat || std::memcmp(header.magic.data(), Magic, sizeof Magic) != 0 ||
        header.length < sizeof header || header.length > section.size()) {
        return std::nullopt;
    }
    const Reader reader(section.first(header.length).subspan(sizeof header), section.subspan(header.length));
    return reader.atEnd() ? std::nullopt : std::optional(reader);
}

// After an empty result the name is used up but the rows may not be, so the two views no longer
// match and the walk has to end.
std::optional<ChannelBlock> Reader::next() {
    ChannelBlock block{};
    const size_t nameSize = std::min(NameSize, names_.size());
    std::memcpy(block.name.data(), names_.data(), nameSize);
    names_ = names_.subspan(nameSize);

    if (blocks_.size() < sizeof(BlockHead)) return std::nullopt;
    const auto head = LoadUnaligned<BlockHead>(blocks_.data());
    blocks_ = blocks_.subspan(sizeof head);
    ReadSlots(head, block);
    // Also keeps a row size of 0 out of the division below.
    if (head.sampleCount == 0 || block.rowSize == 0) return block;

    // Dividing avoids a product that could overflow: with 100 bytes left and rows of 12, at most 8
    // samples pass.
    if (head.sampleCount > blocks_.size() / block.rowSize || !ReadTimes(head, block)) return std::nullopt;
    block.sampleCount = head.sampleCount;
    block.rows = blocks_.first(block.sampleCount * block.rowSize);
    blocks_ = blocks_.subspan(block.rows.size());
    return block;
}

}  // namespace DriveTrace
