// An owned, zero-filled block of system memory. Running out of memory is a status, not an exception.
// Not for cyclic code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "drive/core/support/bytes.h"

namespace krx {

class HeapBuffer {
public:
    HeapBuffer() = default;
    HeapBuffer(HeapBuffer&& other) noexcept : block_(other.release()) {}
    HeapBuffer& operator=(HeapBuffer&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~HeapBuffer() { static_cast<void>(free()); }

    /// Gives up the old block and takes a new one, aligned to 8 bytes. 0, or the heap's status, which leaves it empty.
    [[nodiscard]] uint16_t allocate(size_t size);

    /// Gives the block back now. 0, or the heap's status; it is empty either way.
    [[nodiscard]] uint16_t free();

    /// Leaves the block allocated for good.
    MutableBytes release() { return std::exchange(block_, {}); }

    [[nodiscard]] MutableBytes bytes() const { return block_; }
    [[nodiscard]] uint8_t* data() const { return block_.data(); }
    [[nodiscard]] size_t size() const { return block_.size(); }
    [[nodiscard]] bool empty() const { return block_.empty(); }

private:
    MutableBytes block_;
};

}  // namespace krx
