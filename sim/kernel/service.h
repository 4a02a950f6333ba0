// What a service or peer needs to become part of the stand-in controller. Nothing is registered anywhere:
//
//     extern "C" int32_t fooRead(uint32_t handle) {
//         if (sim::call_fails(__func__)) return FOO_E_IO;
//         return sim::service<Foo>().read(handle);
//     }
//
// A function that platform/ declares and sim/ defines can be linked by a module and is found by name (see symbols.h).
// Everything here refers to the one Controller that exists at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sim {

using namespace std::chrono_literals;

/// A span of virtual time, or a point in it counted from the controller's start.
using Duration = std::chrono::nanoseconds;

constexpr uint32_t to_microseconds(Duration time) {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(time).count());
}

Duration now();

/// Opens a platform function: counts the call, lets a little time pass and may run other tasks first. So call it before
/// looking at any state. `name` must live for ever, as `__func__` does.
void platform_call(const char* name);

/// Opens a platform function that can fail. True when a test wants this call to fail (see faults.h).
[[nodiscard]] bool call_fails(const char* name);

/// The same for a function that cannot fail on a sound system: Faults::fail_any passes it over.
[[nodiscard]] bool call_fails_if_named(const char* name);

/// Ends the run for a misuse. The test gets a sim::Failure that names the running task.
[[noreturn]] void trap(const std::string& what);

/// Keeps the calling task busy. Higher-priority tasks run meanwhile.
void spend(Duration time);

/// Lets the calling task sleep. A misuse in a cyclic context and in a timer's callback.
void sleep(Duration time);

bool in_cyclic_context();

/// A number below `bound` that follows from the controller's seed.
uint32_t random_below(uint32_t bound);

/// Calls back at a virtual time, like an interrupt: ahead of every task, in no time, and unable to wait. The callback
/// may use platform functions and start or stop any timer. Timers due together fire in the order they were armed.
class Timer {
public:
    explicit Timer(std::function<void()> callback) : callback_(std::move(callback)) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { stop(); }

    void start_at(Duration time);
    void start_after(Duration delay) { start_at(now() + delay); }

    /// Fires at `offset` past every multiple of `period`. Task classes start their cycles at such multiples too.
    void start_every(Duration period, Duration offset = {});

    void stop();
    bool armed() const { return armed_; }

private:
    friend class TimerQueue;

    std::function<void()> callback_;
    Duration due_{};
    Duration period_{};
    bool armed_ = false;
};

namespace detail {
size_t new_service_slot();
void* find_service(size_t slot);
void keep_service(size_t slot, std::shared_ptr<void> service);
}  // namespace detail

/// The controller's one T, default-constructed on first use. Services go with the controller, after its modules and
/// newest first.
template <typename T>
T& service() {
    static const size_t slot = detail::new_service_slot();
    if (void* existing = detail::find_service(slot)) return *static_cast<T*>(existing);
    const auto created = std::make_shared<T>();
    detail::keep_service(slot, created);
    return *created;
}

}  // namespace sim
