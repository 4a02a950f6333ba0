// bench [BENCHMARK...]: runs the benchmarks, or the named ones.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.h"

namespace bench {
namespace {

// The constants that announce benchmarks are constructed before main, in no fixed order between
// files. A local static is built on first use, so the map exists whichever comes first. Entries
// are sorted by name, and two of the same name both run.
std::multimap<std::string, void (*)()>& benchmarks() {
    static std::multimap<std::string, void (*)()> all;
    return all;
}

void run(const std::vector<std::string>& chosen) {
    for (const std::string& name : chosen) {
        // All names are checked before the first benchmark starts, so a misspelt one fails at once
        // and not after minutes of measuring.
        if (!benchmarks().contains(name)) throw std::invalid_argument("there is no benchmark " + name);
    }
    for (const auto& [name, measure] : benchmarks()) {
        // The order is that of the map, not of the command line, and naming a benchmark twice does
        // not run it twice.
        if (chosen.empty() || std::ranges::count(chosen, name) != 0) measure();
    }
}

// Counts the calling thread alone: time spent waiting, or work handed to another thread, does not
// show.
double processor_seconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

}  // namespace

Benchmark::Benchmark(const char* name, void (*measure)()) {
    benchmarks().emplace(name, measure);
}

void report(const char* name, double value) {
    const bool whole = value == static_cast<double>(static_cast<long long>(value));
    std::printf(whole ? "%s %.0f\n" : "%s %.3f\n", name, value);
    std::fflush(stdout);
}

double seconds_of(const std::function<void()>& work) {
    const double start = processor_seconds();
    work();
    return processor_seconds() - start;
}

double median_ratio(const std::function<double()>& first, const std::function<double()>& second, int rounds) {
    first();
    second();
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // The operands of a division have no fixed order of evaluation, so the local variable
        // makes first run before second.
        const double numerator = first();
        ratios.push_back(numerator / second());
    }
    std::ranges::sort(ratios);
    // Nine rounds give index 4, the middle; an even number gives the upper of the two middle
    // values. Without rounds, at() throws.
    return ratios.at(ratios.size() / 2);
}

double median_time_ratio(const std::function<void()>& first, const std::function<void()>& second, int rounds) {
    return median_ratio([&] { return seconds_of(first); }, [&] { return seconds_of(second); }, rounds);
}

}  // namespace bench

int main(int argc, char** argv) {
    try {
        bench::run({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "The benchmark failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
