// How much faster than real time the stand-in runs a 1 ms cycle with a few tasks, which bounds how long tests take.
#include "bench/bench.h"
#include "platform/clock.h"
#include "sim/kernel/controller.h"

namespace {

using namespace std::chrono_literals;

constexpr int kTasks = 3;
constexpr int kCallsPerCycle = 20;
constexpr auto kSpan = 2s;

void measure() {
    sim::Controller controller;
    std::vector<RtkIdent> tasks;
    for (int index = 0; index < kTasks; ++index) {
        tasks.push_back(controller.spawn("worker", 10 + index, [] {
            for (;;) RtkReceiveTaskEvent(RTK_CURRENT_TASK, 1, RTK_WAIT_FOREVER, nullptr);
        }));
    }
    controller.add_program(1, [&] {
        for (int call = 0; call < kCallsPerCycle; ++call) siosGetTimeUsec();
        for (const RtkIdent task : tasks) RtkSendTaskEvent(task, 1);
    });

    bench::report("stand_in_speedup",
                  bench::median_ratio([] { return std::chrono::duration<double>(kSpan).count(); },
                                      [&] { return bench::seconds_of([&] { controller.run_for(kSpan); }); }));
}

const bench::Benchmark benchmark{"stand_in", measure};

}  // namespace
