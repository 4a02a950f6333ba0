// The controller's heaps, which know every block: leaks can be counted and a bad free ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace sim {

class Heap {
public:
    enum class Kind { General, System };

    Heap() = default;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;
    ~Heap();

    /// What is allocated now.
    size_t blocks() const { return blocks_.size(); }
    size_t bytes() const { return bytes_; }
    size_t peak_bytes() const { return peak_bytes_; }

    /// A line for each of the oldest blocks, to explain a leak.
    std::string describe() const;

    /// Null beyond Config::heap_bytes. The block is filled with a pattern, so that nothing relies on zeros.
    void* allocate(Kind kind, size_t size);
    void free(Kind kind, void* memory);
    size_t size_of(Kind kind, void* memory) const;

private:
    struct Block {
        Kind kind;
        size_t size;
        uint32_t serial;
    };

    std::unordered_map<void*, Block> blocks_;
    size_t bytes_ = 0;
    size_t peak_bytes_ = 0;
    uint32_t allocations_ = 0;
};

}  // namespace sim
