// A drive channel's one read access and one write access to data blocks, which move in segments.
#pragma once

#include <functional>
#include <optional>

#include "sim/peers/wire.h"

namespace sim {

class BlockAccess {
public:
    using Sink = std::function<void(wire::Bytes block)>;

    /// Answers with the block's length. `owner` is the parameter that was read.
    wire::Answer open_read(uint16_t owner, wire::Bytes block);
    /// Goes on with other bytes under the same access.
    void continue_with(wire::Bytes block);
    /// The parameter whose read access is open; 0 for none.
    uint16_t read_owner() const { return read_ ? read_->owner : 0; }

    /// `sink` gets the block once it is whole. `first` may hold its first bytes, or all of them.
    wire::Answer open_write(uint32_t length, Sink sink, wire::View first = {});
    bool writing() const { return write_.has_value(); }
    void abort_write() { write_.reset(); }

    /// Serves the segment, offset and abort parameters.
    std::optional<wire::Answer> serve(const wire::Request& request);

private:
    struct Read {
        uint16_t owner;
        wire::Bytes block;
        size_t offset;
    };
    struct Write {
        uint32_t length;
        Sink sink;
        wire::Bytes received;
    };

    wire::Answer serve_read(const wire::Request& request);
    wire::Answer write_segment(const wire::Request& request);
    void take(wire::View bytes);

    std::optional<Read> read_;
    std::optional<Write> write_;
};

}  // namespace sim
