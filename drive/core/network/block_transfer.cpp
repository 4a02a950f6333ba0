#include "drive/core/network/block_transfer.h"

#include <utility>

namespace krx {
namespace {

/// After a refused opening: true when an access left open was in the way, and is now gone.
bool abort_open_access(const AcycAccess& access, BlockRules rules, NcErrorNumber already_open, DrvParId abort) {
    if (!rules.reopen || access.status().number != already_open) return false;
    access.status() = {};
    return access.write(abort);
}

bool goes_on_after_failure(const AcycAccess& access, BlockRules rules) {
    return rules.past_warnings && is_warning(access.status().number);
}

}  // namespace

bool open_block_write(const AcycAccess& access, DrvParId block, uint32_t length, BlockRules rules) {
    if (access.write(block, length)) return true;
    return abort_open_access(access, rules, NcErrorNumber::DriveBlockWriteAlreadyOpen, DrvParId::AbortWrite) &&
           access.write(block, length);
}

bool BlockWriter::append(Bytes data) {
    while (!data.empty() && remaining_ != 0) {
        const Segment segment = next_segment(Access::Write, remaining_);
        const size_t taken = std::min(data.size(), segment.size - filled_);
        std::copy_n(data.begin(), taken, buffer_.begin() + filled_);
        filled_ += taken;
        data = data.subspan(taken);
        if (filled_ == segment.size && !send(segment)) return false;
    }
    return true;
}

bool BlockWriter::send(const Segment& segment) {
    const DrvParId first = std::exchange(first_par_id_, DrvParId::None);
    remaining_ -= segment.size;
    filled_ = 0;
    return access_.write(first != DrvParId::None ? first : segment.par_id, Bytes(buffer_).first(segment.size),
                         rules_.padded ? kSegmentSize : 0) ||
           goes_on_after_failure(access_, rules_);
}

BlockWriter indexed_block_writer(const AcycAccess& access, DrvParId first_par_id, uint16_t index, uint32_t length) {
    const IndexedBlockHeader header{.index = index, .length = length};
    BlockWriter writer(access, sizeof(header) + length, {}, first_par_id);
    static_cast<void>(writer.append(bytes_of(header)));  // Does not fill a segment, so nothing is sent yet.
    return writer;
}

bool write_block(const AcycAccess& access, DrvParId block, Bytes data, BlockRules rules) {
    return open_block_write(access, block, data.size(), rules) && BlockWriter(access, data.size(), rules).append(data);
}

std::optional<uint32_t> open_block_read(const AcycAccess& access, DrvParId block, BlockRules rules) {
    const std::optional<uint32_t> length = access.read<uint32_t>(block);
    if (length || !abort_open_access(access, rules, NcErrorNumber::DriveBlockReadAlreadyOpen, DrvParId::AbortRead)) {
        return length;
    }
    return access.read<uint32_t>(block);
}

std::optional<Bytes> BlockReader::next() {
    const Segment segment = next_segment(Access::Read, remaining_);
    const MutableBytes data = MutableBytes(buffer_).first(segment.size);

    const std::optional<size_t> received = access_.read(segment.par_id, data);
    if (!received) {
        if (!goes_on_after_failure(access_, rules_)) return std::nullopt;
        std::ranges::fill(data, 0);
    } else if (*received < segment.size) {
        access_.status() = {segment.par_id, NcErrorNumber::AcyclicReadResponseFailed, static_cast<uint32_t>(*received)};
        return std::nullopt;
    }
    remaining_ -= segment.size;
    return data;
}

bool BlockReader::read_all(MutableBytes destination) {
    while (!done()) {
        const std::optional<Bytes> segment = next();
        if (!segment) return false;
        const size_t kept = std::min(segment->size(), destination.size());
        std::copy_n(segment->begin(), kept, destination.begin());
        destination = destination.subspan(kept);
    }
    return true;
}

std::optional<uint32_t> read_block(const AcycAccess& access, DrvParId block, MutableBytes destination,
                                   BlockRules rules) {
    const std::optional<uint32_t> length = open_block_read(access, block, rules);
    if (!length || !BlockReader(access, *length, rules).read_all(destination)) return std::nullopt;
    return length;
}

}  // namespace krx
