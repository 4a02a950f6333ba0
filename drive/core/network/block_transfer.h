// Data blocks over the acyclic channel. Writing or reading a block's parameter opens it and tells its length; the data
// follow in segments, of which the last has a parameter of its own and closes the block. All of it blocks the caller.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "drive/core/network/acyclic_channel.h"

namespace krx {

struct Segment {
    DrvParId par_id;
    size_t size;
};

/// The segment to transfer while so many bytes remain. The cyclic channel has a `capacity` of its own.
[[nodiscard]] constexpr Segment next_segment(Access access, size_t remaining, size_t capacity = kSegmentSize) {
    const bool last = remaining <= capacity;
    const size_t size = std::min(remaining, capacity);
    if (access == Access::Write) return {last ? DrvParId::WriteLastSegment : DrvParId::WriteSegment, size};
    return {last ? DrvParId::ReadLastSegment : DrvParId::ReadSegment, size};
}

/// The defaults are those of the transfers that an application asks for.
struct BlockRules {
    bool reopen = true;         ///< An access that the drive still holds open is aborted, once.
    bool padded = true;         ///< The last segment written is filled up with zeros.
    bool past_warnings = true;  ///< A warning about a segment stays in the status, and the transfer goes on.
};

/// Writes the length to the block's parameter.
[[nodiscard]] bool open_block_write(const AcycAccess& access, DrvParId block, uint32_t length, BlockRules rules = {});

/// Cuts data of a known length into segments as they are produced, and sends each as soon as it is complete.
class BlockWriter {
public:
    /// Some blocks are not opened: they take their first segment, even if it is the only one, at `first_par_id`.
    BlockWriter(const AcycAccess& access, uint32_t length, BlockRules rules = {},
                DrvParId first_par_id = DrvParId::None)
        : access_(access), rules_(rules), first_par_id_(first_par_id), remaining_(length) {}

    /// Bytes beyond the length are dropped. After a failure the writer is of no more use.
    [[nodiscard]] bool append(Bytes data);

private:
    [[nodiscard]] bool send(const Segment& segment);

    AcycAccess access_;
    BlockRules rules_;
    DrvParId first_par_id_;
    uint32_t remaining_;  ///< Not yet sent, the buffer's included.
    size_t filled_ = 0;
    std::array<uint8_t, kSegmentSize> buffer_{};
};

/// Precedes a cam or a sequence that is not opened, but names its own index.
struct [[gnu::packed]] IndexedBlockHeader {
    uint16_t index = 0;
    uint32_t length = 0;  ///< Without the header.
    Reserved<6> reserved{};
};
static_assert(sizeof(IndexedBlockHeader) == 12);

/// A writer that holds the header of such a block and waits for its data, of which there is at least one byte.
[[nodiscard]] BlockWriter indexed_block_writer(const AcycAccess& access, DrvParId first_par_id, uint16_t index,
                                               uint32_t length);

/// Opens the block and sends all of it.
[[nodiscard]] bool write_block(const AcycAccess& access, DrvParId block, Bytes data, BlockRules rules = {});

/// Reads the block's parameter, and gives the length.
[[nodiscard]] std::optional<uint32_t> open_block_read(const AcycAccess& access, DrvParId block, BlockRules rules = {});

/// Fetches the rest of an open block, a segment at a time. It may be dropped between two segments and made anew.
class BlockReader {
public:
    BlockReader(const AcycAccess& access, uint32_t remaining, BlockRules rules = {})
        : access_(access), rules_(rules), remaining_(remaining) {}

    [[nodiscard]] uint32_t remaining() const { return remaining_; }
    [[nodiscard]] bool done() const { return remaining_ == 0; }

    /// The next segment, valid until the one after it; zeros for one that was answered with a warning. A segment that
    /// comes too short is a failure.
    [[nodiscard]] std::optional<Bytes> next();

    /// Reads to the block's end, and keeps as much as `destination` holds.
    [[nodiscard]] bool read_all(MutableBytes destination);

private:
    AcycAccess access_;
    BlockRules rules_;
    uint32_t remaining_;
    std::array<uint8_t, kSegmentSize> buffer_{};
};

/// Opens the block and reads all of it, keeping as much as `destination` holds. Gives the block's length.
[[nodiscard]] std::optional<uint32_t> read_block(const AcycAccess& access, DrvParId block, MutableBytes destination,
                                                 BlockRules rules = {});

}  // namespace krx
