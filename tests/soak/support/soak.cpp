#include "tests/soak/support/soak.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace soak {
namespace {

/// Virtual time cannot end a loop that makes no platform call, so the processor time that the case has used does. A
/// busy machine stretches the wall time of a case, but hardly its processor time: this is several times what the
/// slowest case needs on the slowest preset.
constexpr time_t kProcessorSecondsPerCase = 240;

struct Share {
    uint32_t index = 0;
    uint32_t of = 1;
};

/// A share of the cases named by an environment variable such as "2/8".
std::optional<Share> share_in(const char* variable) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return std::nullopt;
    Share share;
    if (std::sscanf(text, "%u/%u", &share.index, &share.of) != 2 || share.index >= share.of) {
        throw std::invalid_argument(std::string(variable) + " must look like 2/8");
    }
    return share;
}

std::optional<Share> long_run_share() {
    return share_in("SOAK_SHARE");
}

std::optional<uint32_t> single_case() {
    const char* text = std::getenv("SOAK_CASE");
    if (text == nullptr) return std::nullopt;
    return std::stoul(text);
}

uint32_t chosen(ByRun figure) {
    return long_run_share() ? figure.long_run : figure.short_run;
}

/// Composed before a case starts, since a signal handler cannot do it.
std::string repeat_line;

void print_repeat_line() {
    [[maybe_unused]] const auto written = write(STDERR_FILENO, repeat_line.data(), repeat_line.size());
    repeat_line.clear();
}

void die(int signal) {
    psignal(signal, signal == SIGPROF ? "The case does not end" : "The case has crashed");
    print_repeat_line();
    _exit(EXIT_FAILURE);
}

void announce(uint32_t number) {
    constexpr std::string_view kProgramPrefix = "test_soak_";
    const std::string check = program_invocation_short_name + kProgramPrefix.size();
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    repeat_line = "To repeat it: scripts/soak " + check + " " + test.test_suite_name() + "." + test.name() + " " +
                  std::to_string(number) + "\n";
}

/// True when the test is to go on.
bool try_case(uint32_t number, const std::function<bool(uint32_t)>& attempt) {
    announce(number);
    watch_the_case();
    bool more = false;
    try {
        more = attempt(number);
    } catch (const std::exception& failure) {
        ADD_FAILURE() << failure.what();
    }
    stop_watching();
    if (testing::Test::HasFailure()) print_repeat_line();
    repeat_line.clear();
    return more && !testing::Test::HasFailure();
}

class Figures : public testing::Environment {
public:
    void SetUp() override {
        std::signal(SIGPROF, die);
        std::signal(SIGABRT, die);
#ifndef __SANITIZE_ADDRESS__
        std::signal(SIGSEGV, die);
        std::signal(SIGFPE, die);
#endif
    }

    void TearDown() override {
        for (const auto& [what, amount] : sums) std::printf("Tried: %llu %s\n", amount, what.c_str());
    }

    std::map<std::string, unsigned long long> sums;
};

Figures* const figures = static_cast<Figures*>(testing::AddGlobalTestEnvironment(new Figures));

void arm_processor_timer(time_t seconds) {
    const itimerval limit{.it_interval = {}, .it_value = {.tv_sec = seconds, .tv_usec = 0}};
    if (setitimer(ITIMER_PROF, &limit, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "setitimer");
    }
}

}  // namespace

void watch_the_case() {
    arm_processor_timer(kProcessorSecondsPerCase);
}

void stop_watching() {
    arm_processor_timer(0);
}

void sweep(ByRun stride, const std::function<bool(uint32_t)>& attempt) {
    if (const auto number = single_case()) {
        try_case(*number, attempt);
        return;
    }
    // The slice divides the process's share once more.
    const Share share = long_run_share().value_or(Share{});
    const Share slice = share_in("SOAK_SLICE").value_or(Share{});
    const uint32_t step = chosen(stride);
    uint32_t number = 1 + (share.index + slice.index * share.of) * step;
    while (try_case(number, attempt)) number += share.of * slice.of * step;
}

void for_each_case(ByRun count, const std::function<void(uint32_t)>& attempt) {
    const uint32_t last = single_case().value_or(chosen(count));
    sweep({1, 1}, [&](uint32_t number) {
        if (number <= last) attempt(number);
        return number < last;
    });
}

void tally(const std::string& what, uint64_t amount) {
    figures->sums[what] += amount;
}

}  // namespace soak

// The sanitizers call these before they report and end the program.
extern "C" void __asan_on_error() {  // NOLINT(bugprone-reserved-identifier)
    soak::print_repeat_line();
}

extern "C" void __ubsan_on_report() {  // NOLINT(bugprone-reserved-identifier)
    soak::print_repeat_line();
}
