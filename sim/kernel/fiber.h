// A stack of its own to run on. Switching saves a few registers and makes no system call.
#pragma once

#include <array>
#include <cstddef>

namespace sim {

class Fiber {
public:
    /// Stands for the stack of the thread itself.
    Fiber() = default;

    /// Starts in `entry`, which must not return, when it is first switched to.
    explicit Fiber(void (*entry)());

    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    /// Drops the stack without unwinding it.
    ~Fiber();

    /// Leaves this fiber, which is the running one. Returns when another one switches back.
    void switch_to(Fiber& next);

private:
    /// The C++ library's per-thread record of exceptions in flight: two words, and a third on ARM.
#ifdef __arm__
    using ExceptionState = std::array<void*, 3>;
#else
    using ExceptionState = std::array<void*, 2>;
#endif

    static void start();
    void arrive();

    void (*entry_)() = nullptr;
    const void* stack_ = nullptr;
    size_t stack_size_ = 0;
    void* stack_pointer_ = nullptr;
    void* sanitizer_state_ = nullptr;
    ExceptionState exceptions_{};
};

}  // namespace sim
