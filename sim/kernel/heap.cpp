// Both heaps on top of the host's, so that the sanitizers see every block.
#include "sim/kernel/heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/heap.h"
#include "sim/kernel/config.h"
#include "sim/kernel/usage.h"

namespace sim {
namespace {

// Serves the general and the system heap from one table of blocks, which share a byte limit and
// differ only in their kind. The platform functions check their arguments and then go through
// allocate and free, which keep the table, the byte totals and the usage counts in step. Misuse
// ends in a trap, while lack of memory is reported to the caller.
constexpr int kFreshPattern = 0xCD;
constexpr size_t kBlocksDescribed = 20;

Heap& heap() {
    return service<Heap>();
}

}  // namespace

Heap::~Heap() {
    // Releases the blocks that were never freed.
    for (const auto& [memory, block] : blocks_) std::free(memory);
}

std::string Heap::describe() const {
    std::map<uint32_t, size_t> oldest;
    for (const auto& [memory, block] : blocks_) {
        oldest[block.serial] = block.size;
        // Drops the newest entry as soon as there is one too many, which leaves the oldest blocks
        // in order of allocation.
        if (oldest.size() > kBlocksDescribed) oldest.erase(std::prev(oldest.end()));
    }
    std::string text = std::to_string(bytes_) + " bytes in " + std::to_string(blocks_.size()) + " blocks\n";
    for (const auto& [serial, size] : oldest) {
        text += "  allocation " + std::to_string(serial) + ": " + std::to_string(size) + " bytes\n";
    }
    return text;
}

void* Heap::allocate(Kind kind, size_t size) {
    // Counts attempts, including those refused below.
    ++current_usage().allocations;
    // Subtracting cannot wrap, because bytes_ never exceeds the limit, whereas bytes_ + size
    // could. With 100 bytes left, 100 fit and 101 are refused.
    if (size > config().heap_bytes - bytes_) return nullptr;
    // malloc(0) may return null, which would look like a lack of memory. The block is still
    // recorded with size 0.
    void* memory = std::malloc(std::max<size_t>(size, 1));
    if (memory == nullptr) return nullptr;
    // Makes code that relies on fresh memory being zero show up.
    std::memset(memory, kFreshPattern, size);
    blocks_.emplace(memory, Block{kind, size, ++allocations_});
    bytes_ += size;
    peak_bytes_ = std::max(peak_bytes_, bytes_);
    return memory;
}

void Heap::free(Kind kind, void* memory) {
    if (memory == nullptr) return;
    ++current_usage().frees;
    // Also checks the block, so a wrong pointer or heap traps before anything is released.
    bytes_ -= size_of(kind, memory);
    blocks_.erase(memory);
    std::free(memory);
}

size_t Heap::size_of(Kind kind, void* memory) const {
    const auto found = blocks_.find(memory);
    if (found == blocks_.end()) trap("frees memory that is not allocated");
    if (found->second.kind != kind) trap("frees memory into the wrong heap");
    return found->second.size;
}

extern "C" {

void* tlsf_malloc(size_t size) {
    return call_fails(__func__) ? nullptr : heap().allocate(Heap::Kind::General, size);
}

void* tlsf_calloc(size_t count, size_t size) {
    size_t total = 0;
    // A product too large for size_t returns null instead of a block that is too small.
    if (call_fails(__func__) || __builtin_mul_overflow(count, size, &total)) return nullptr;
    void* memory = heap().allocate(Heap::Kind::General, total);
    // The clearing is needed because allocate fills the block with its pattern.
    return memory != nullptr ? std::memset(memory, 0, total) : nullptr;
}

/// Always moves the block, which shows up pointers into the old one.
void* tlsf_realloc(void* memory, size_t size) {
    if (call_fails(__func__)) return nullptr;
    // Checks the old block before a new one is made.
    const size_t old_size = memory != nullptr ? heap().size_of(Heap::Kind::General, memory) : 0;
    // Both blocks count toward the limit for a moment: growing from 100 to 150 bytes needs 150
    // free. If that fails, the old block stays valid.
    void* moved = heap().allocate(Heap::Kind::General, size);
    if (moved == nullptr || memory == nullptr) return moved;
    // Copies only what both have room for: 40 bytes when 100 shrink to 40.
    std::memcpy(moved, memory, std::min(old_size, size));
    heap().free(Heap::Kind::General, memory);
    return moved;
}

void tlsf_free(void* memory) {
    platform_call(__func__);
    heap().free(Heap::Kind::General, memory);
}

uint16_t SM_malloc(uint32_t partition, uint32_t size, void** memory) {
    const bool refused = call_fails(__func__) || partition != SM_PARTITION_SYSTEM;
    *memory = refused ? nullptr : heap().allocate(Heap::Kind::System, size);
    return *memory != nullptr ? SM_OK : SM_E_NO_MEMORY;
}

uint16_t SM_free(uint32_t partition, void* memory, uint32_t size) {
    // Null gives an error code, while a wrong partition, size or block traps.
    if (call_fails_if_named(__func__) || memory == nullptr) return SM_E_BAD_BLOCK;
    if (partition != SM_PARTITION_SYSTEM || size != heap().size_of(Heap::Kind::System, memory)) {
        trap("frees system memory with another partition or size than it was allocated with");
    }
    heap().free(Heap::Kind::System, memory);
    return SM_OK;
}

}  // extern "C"
}  // namespace sim
