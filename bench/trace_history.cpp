// How the cost of one history read through "NewTraceRecord" grows with the recording.
#include <stdexcept>

#include "bench/bench.h"
#include "tests/trace/support/FrontEndRig.h"

namespace {

constexpr uint32_t kReads = 20'000;

struct Figures {
    double cost;  ///< In reads of the first record, which are the same work whatever the size.
    uint32_t allocations;
};

/// The object holds one recording at a time, so two sizes cannot take turns. Each takes turns with that yardstick.
Figures measure_with(uint32_t records) {
    test::FrontEndRig rig;
    rig.start();
    rig.counter("count");
    rig.recordNow({"count"}, static_cast<float>(records) / 1000);

    const auto history = rig.recorded().history("RecordedDataPoint1");
    const sim::History::Sample first = history->read(QVAL_HDA_FIRST);
    const sim::History::Sample last = history->read(QVAL_HDA_LAST);
    if (last.value.real() - first.value.real() + 1 < records || last.time - first.time > records * uint64_t{1001}) {
        throw std::runtime_error("the recording has another size");
    }
    const auto reading = [&](QVAL_READ_HDA_ACTION action) {
        return [&history, &first, action, span = static_cast<uint32_t>(last.time - first.time)] {
            constexpr uint32_t kScatter = 2'654'435'761;
            for (uint32_t read = 0; read < kReads; ++read) {
                uint64_t time = first.time + read * kScatter % span;
                qval_var_container_t value{};
                if (history->raw()->operations->ReadHdaValue(history->raw(), action, &time, &value) != 0) {
                    throw std::runtime_error("a read finds no value");
                }
            }
        };
    };
    const auto allocations = [&faults = rig.controller.faults()] {
        return faults.calls("tlsf_malloc") + faults.calls("tlsf_calloc") + faults.calls("tlsf_realloc");
    };
    const uint32_t before = allocations();
    const double cost = bench::median_time_ratio(reading(QVAL_HDA_NEXT), reading(QVAL_HDA_FIRST));
    return {cost, allocations() - before};
}

void measure() {
    const Figures small = measure_with(1'000);
    const Figures large = measure_with(500'000);
    bench::report("history_read_growth", large.cost / small.cost);
    bench::report("history_read_allocations", small.allocations + large.allocations);
}

const bench::Benchmark benchmark{"history", measure};

}  // namespace
