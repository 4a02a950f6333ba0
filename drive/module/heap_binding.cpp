// Gives the module's `new` and `delete` the controller's system memory. The array and nothrow forms of the module's
// own C++ library lead here. What may fail without harm uses HeapBuffer instead: the module throws no exceptions.
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/error_log.h"
#include "platform/heap.h"

namespace {

/// Precedes each block, since the heap wants the size back.
struct alignas(8) BlockHead {
    uint32_t size;
};

}  // namespace

void* operator new(std::size_t size) {
    const uint32_t total = size + sizeof(BlockHead);
    void* memory = nullptr;
    if (total < size || SM_malloc(SM_PARTITION_SYSTEM, total, &memory) != SM_OK)
        ER_fatal_error("KRX10MAN: out of memory");
    return new (memory) BlockHead{total} + 1;
}

void operator delete(void* memory) noexcept {
    if (memory == nullptr) return;
    BlockHead* const head = static_cast<BlockHead*>(memory) - 1;
    SM_free(SM_PARTITION_SYSTEM, head, head->size);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
    operator delete(memory);
}
