// An owned, zero-filled block of system memory.
#include "drive/core/support/heap.h"

#include <cstring>

#include "platform/heap.h"

namespace krx {

uint16_t HeapBuffer::allocate(size_t size) {
    static_cast<void>(free());
    if (size == 0) return 0;
    void* memory = nullptr;
    if (const uint16_t status = SM_malloc(SM_PARTITION_SYSTEM, size, &memory); status != SM_OK) return status;
    std::memset(memory, 0, size);
    block_ = {static_cast<uint8_t*>(memory), size};
    return 0;
}

uint16_t HeapBuffer::free() {
    const MutableBytes block = release();
    return block.empty() ? 0 : SM_free(SM_PARTITION_SYSTEM, block.data(), block.size());
}

}  // namespace krx
