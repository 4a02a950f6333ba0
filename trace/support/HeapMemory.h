// Ownership of raw memory from the platform's heap, for the large buffers whose allocation may fail.
#pragma once

#include <memory>

#include "platform/heap.h"

struct HeapDeleter {
    void operator()(void* memory) const { tlsf_free(memory); }
};

template <typename T>
using HeapPtr = std::unique_ptr<T, HeapDeleter>;
