// Counts platform calls by name and makes chosen ones fail.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Faults {
public:
    static constexpr uint32_t kAlways = UINT32_MAX;

    /// The `nth` call of this function from now on fails (1: the next one), and so on for `times` calls in all.
    void fail(std::string_view function, uint32_t nth = 1, uint32_t times = 1);

    /// The same for the calls of all functions that can fail. Raise `nth` until injected() stays empty to try them all.
    void fail_any(uint32_t nth, uint32_t times = 1) { fail({}, nth, times); }

    /// Withdraws all requests.
    void clear() { requests_.clear(); }

    /// The functions that were made to fail, oldest first.
    const std::vector<std::string>& injected() const { return injected_; }

    /// How often a function has been called.
    uint32_t calls(std::string_view function) const;

    // For platform_call and call_fails.
    void count(const char* function);
    bool strikes(const char* function, bool only_if_named);

private:
    struct Request {
        std::string function;  ///< Empty: any.
        uint32_t calls_to_spare;
        uint32_t failures_left;
    };
    struct Counter {
        const char* function = nullptr;
        uint32_t calls = 0;
    };

    std::vector<Request> requests_;
    std::vector<std::string> injected_;
    std::array<Counter, 1024> counters_{};  ///< Hashed by the name's address; far more slots than functions.
};

}  // namespace sim
