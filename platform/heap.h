// The two heaps of the controller. Blocks are aligned to 8 bytes and not cleared; each goes back to the heap it came
// from. All functions are safe from any task but take unbounded time, so cyclic code should not call them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The general heap, with the contracts of the C library's functions: null when memory is exhausted.

void* tlsf_malloc(size_t size);
void* tlsf_calloc(size_t count, size_t size);
void* tlsf_realloc(void* memory, size_t size);
void tlsf_free(void* memory);

// System memory, which outlives the module that allocated it.

enum { SM_PARTITION_SYSTEM = 1 };

enum { SM_OK = 0, SM_E_NO_MEMORY = 3030, SM_E_BAD_BLOCK = 3031 };

/// Sets `*memory`, to null on failure.
uint16_t SM_malloc(uint32_t partition, uint32_t size, void** memory);

/// `size` is the size that the block was allocated with.
uint16_t SM_free(uint32_t partition, void* memory, uint32_t size);

#ifdef __cplusplus
}
#endif
