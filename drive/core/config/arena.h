// Divides one allocation into arrays. The same sequence of `take` calls runs twice: over no memory, to learn the size,
// and then over the allocation, so that size and layout cannot disagree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "drive/core/support/bytes.h"

namespace krx {

class Arena {
public:
    /// Only measures.
    Arena() = default;

    /// `memory` is aligned to 8 bytes and as large as was measured.
    explicit Arena(MutableBytes memory) : memory_(memory) {}

    /// `count` value-initialised objects; none while measuring.
    template <typename T>
    std::span<T> take(size_t count) {
        constexpr uint64_t kAlignment = std::max(alignof(T), alignof(uint32_t));
        const uint64_t start = (used_ + kAlignment - 1) / kAlignment * kAlignment;
        used_ = start + uint64_t{count} * sizeof(T);
        if (used_ > memory_.size()) return {};
        T* const first = reinterpret_cast<T*>(memory_.data() + start);
        std::uninitialized_value_construct_n(first, count);
        return {first, count};
    }

    /// Stops at the largest size, which no heap can provide.
    [[nodiscard]] uint32_t size() const { return static_cast<uint32_t>(std::min<uint64_t>(used_, UINT32_MAX)); }

private:
    MutableBytes memory_;
    uint64_t used_ = 0;
};

}  // namespace krx
