// The frame of the strong checks. A check is a set of tests, each of which walks through numbered cases. On its own it
// makes a short run; scripts/soak asks for the long run and gives every process a share of the cases.
//
//     SOAK_SHARE=2/8   the long run: of every eight cases the one with remainder 2
//     SOAK_SLICE=1/4   of those, in turn, every fourth from the second on: a test's part of a run, as a ctest entry
//     SOAK_CASE=117    this case alone
//
// A case depends on nothing but its number. The first one that fails ends the test and prints the command that repeats
// it, be it by an expectation, an exception, a crash, a sanitizer's report or an endless loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace soak {

/// A figure that differs between the short and the long run.
struct ByRun {
    uint32_t short_run;
    uint32_t long_run;
};

/// Tries the cases from 1 up to `count`.
void for_each_case(ByRun count, const std::function<void(uint32_t number)>& attempt);

/// Tries the cases 1, 1 + stride and so on until `attempt` returns false, as it must for every case beyond the last.
void sweep(ByRun stride, const std::function<bool(uint32_t number)>& attempt);

/// Ends the process with the command that repeats the case once the process has used a few minutes of processor time
/// from now on, be it in a loop that the stand-in's virtual deadlines cannot end. Each case is watched from its start;
/// a forked child is not, and calls this itself.
void watch_the_case();
void stop_watching();

/// Adds to a figure of what was tried. They are printed at the end; scripts/soak sums them over its processes.
void tally(const std::string& what, uint64_t amount = 1);

}  // namespace soak
