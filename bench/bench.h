// The frame of the benchmarks. Each lives in a file of its own and announces itself with one constant:
//
//     const bench::Benchmark benchmark{"sampling", measure};
//
// Under an emulator an absolute time says little, so figures are ratios, counts or virtual times.
#pragma once

#include <functional>

namespace bench {

struct Benchmark {
    /// `name` chooses the benchmark on the command line. `measure` reports its figures; an exception fails the run.
    Benchmark(const char* name, void (*measure)());
};

/// Prints the line "name value".
void report(const char* name, double value);

/// The processor time that `work` takes.
double seconds_of(const std::function<void()>& work);

/// The median of `first() / second()`. The two take turns, after one round that warms up the emulator, so that a change
/// in the machine's load hits both. Each returns its own cost, which lets it leave out its preparation.
double median_ratio(const std::function<double()>& first, const std::function<double()>& second, int rounds = 9);

/// The same for the times that two pieces of work take as a whole.
double median_time_ratio(const std::function<void()>& first, const std::function<void()>& second, int rounds = 9);

/// Keeps the compiler from dropping the computation of a value that nothing else reads.
template <typename T>
void keep(const T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

}  // namespace bench
