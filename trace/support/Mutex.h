// The two kinds of lock.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace KX::Core {

/// A critical section of the platform, which its holder may enter again. Works with std::lock_guard.
class Mutex {
public:
    /// Throws KX::RuntimeException when the platform refuses.
    explicit Mutex(const char* name = nullptr);
    ~Mutex() { RtkDeleteCriticalSection(handle_); }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() { RtkEnterCriticalSection(handle_); }
    void unlock() { RtkLeaveCriticalSection(handle_); }

private:
    RtkIdent handle_ = 0;
};

/// Keeps everything else from running for a scope. For a few instructions that cyclic code must never wait for.
class InterruptLock {
public:
    InterruptLock() : previous_(RtkDisableInterrupts()) {}
    ~InterruptLock() { RtkEnableInterrupts(previous_); }
    InterruptLock(const InterruptLock&) = delete;
    InterruptLock& operator=(const InterruptLock&) = delete;

private:
    uint32_t previous_;
};

}  // namespace KX::Core
