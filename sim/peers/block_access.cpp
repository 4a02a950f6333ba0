// Segmented reading and writing, as strict about the last segment as a drive is.
#include "sim/peers/block_access.h"

namespace sim {

using namespace wire;

// Moves data blocks in segments, with at most one read and one write open at a time. Opening an
// access stores its state, serve() passes the segment requests on to it, and the last segment
// closes it. A finished write hands its block to the sink.
Answer BlockAccess::open_read(uint16_t owner, Bytes block) {
    if (read_) return refusal(error::kReadAlreadyOpen);
    const auto length = static_cast<uint32_t>(block.size());
    // An empty block has no last segment that would end the access.
    if (length != 0) read_ = Read{owner, std::move(block), 0};
    return reply(length);
}

// The owner stays and reading starts again at offset 0. Without an open read nothing happens.
void BlockAccess::continue_with(Bytes block) {
    if (read_) read_ = Read{read_->owner, std::move(block), 0};
}

Answer BlockAccess::open_write(uint32_t length, Sink sink, View first) {
    if (write_) return refusal(error::kWriteAlreadyOpen);
    if (length == 0) return refusal(error::kBadValue);
    write_ = Write{length, std::move(sink), {}};
    // If these bytes already complete the block, the sink runs before the answer is returned.
    take(first);
    return done();
}

std::optional<Answer> BlockAccess::serve(const Request& request) {
    switch (request.id) {
        // Aborting succeeds even when nothing is open.
        case par::kAbortRead: read_.reset(); return done();
        case par::kAbortWrite: write_.reset(); return done();
        case par::kReadSegment:
        case par::kReadLastSegment:
        case par::kReadOffset:
        case par::kReadRemaining: return serve_read(request);
        case par::kWriteSegment:
        case par::kWriteLastSegment: return write_segment(request);
        default: return std::nullopt;
    }
}

Answer BlockAccess::serve_read(const Request& request) {
    if (!read_) return refusal(error::kNoOpenAccess);
    // The offset can only be written; the segments and the remaining length can only be read.
    if (request.write != (request.id == par::kReadOffset)) return refusal(error::kInvalidParameter);
    if (request.id == par::kReadOffset) {
        const auto offset = request.value<uint32_t>();
        // An offset at the very end is refused too, so an open read has at least one byte left.
        if (offset >= read_->block.size()) return refusal(error::kBadValue, offset);
        read_->offset = offset;
        return done();
    }

    const View rest = View(read_->block).subspan(read_->offset);
    if (request.id == par::kReadRemaining) return reply(static_cast<uint32_t>(rest.size()));

    const bool last = rest.size() <= request.segment_size();
    // With 10 bytes left and segments of 4, two plain segments must come first and then the last
    // one with 2. A wrong choice leaves the offset unchanged and reports the bytes left.
    if (last != (request.id == par::kReadLastSegment)) return refusal(error::kWrongSegment, rest.size());
    const View segment = rest.first(last ? rest.size() : request.segment_size());
    Answer answer{.data = Bytes(segment.begin(), segment.end())};
    read_->offset += segment.size();
    // Only now, because the segment is a view into the block and had to be copied into the answer
    // first.
    if (last) read_.reset();
    return answer;
}

Answer BlockAccess::write_segment(const Request& request) {
    if (!request.write) return refusal(error::kInvalidParameter);
    if (!write_) return refusal(error::kNoOpenAccess);
    const size_t rest = write_->length - write_->received.size();
    // Data longer than the rest also counts as last; take() drops the surplus.
    const bool last = rest <= request.data.size();
    if (last != (request.id == par::kWriteLastSegment)) return refusal(error::kWrongSegment, rest);
    take(request.data);
    return done();
}

void BlockAccess::take(View bytes) {
    Bytes& received = write_->received;
    bytes = bytes.first(std::min<size_t>(bytes.size(), write_->length - received.size()));
    received.insert(received.end(), bytes.begin(), bytes.end());
    if (received.size() < write_->length) return;

    // Moved out and closed before the call, so that the sink can open the next write itself.
    Write whole = std::move(*write_);
    write_.reset();
    whole.sink(std::move(whole.received));
}

}  // namespace sim
