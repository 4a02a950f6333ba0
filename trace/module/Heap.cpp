// Binds all of the library's allocations to the platform's heap.
#include "platform/heap.h"

#include <cstddef>
#include <new>

// The C++ run-time allocates its exceptions with the C functions, which the linker redirects to these.
extern "C" {

void* __wrap_malloc(size_t size) {
    return tlsf_malloc(size);
}

void* __wrap_realloc(void* memory, size_t size) {
    return tlsf_realloc(memory, size);
}

void __wrap_free(void* memory) {
    tlsf_free(memory);
}
}

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

/// The run-time sets memory aside for exceptions and would never give it back. Priority 101 runs last.
[[gnu::destructor(101)]] void FreeExceptionReserve() {
    __gnu_cxx::__freeres();
}

}  // namespace

void* operator new(size_t size, const std::nothrow_t& /*unused*/) noexcept {
    return tlsf_malloc(size != 0 ? size : 1);
}

void* operator new(size_t size) {
    void* const memory = operator new(size, std::nothrow);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void* operator new[](size_t size, const std::nothrow_t& /*unused*/) noexcept {
    return operator new(size, std::nothrow);
}

void* operator new[](size_t size) {
    return operator new(size);
}

void operator delete(void* memory) noexcept {
    tlsf_free(memory);
}

void operator delete(void* memory, size_t /*size*/) noexcept {
    tlsf_free(memory);
}

void operator delete(void* memory, const std::nothrow_t& /*unused*/) noexcept {
    tlsf_free(memory);
}

void operator delete[](void* memory) noexcept {
    tlsf_free(memory);
}

void operator delete[](void* memory, size_t /*size*/) noexcept {
    tlsf_free(memory);
}
