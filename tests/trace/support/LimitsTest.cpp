// The epoch clock at the limits within which it follows the microsecond counter rather than the real-time clock.
#include <gmock/gmock.h>

#include "sim/kernel/controller.h"
#include "tests/trace/support/CaseName.h"
#include "trace/support/EpochClock.h"

namespace test {
namespace {

using namespace std::chrono_literals;

struct ClockCase {
    const char* name;
    sim::Duration interval;  ///< Between two readings, on the microsecond counter.
    sim::Duration drift;     ///< Of the real-time clock against the counter, meanwhile.
    int64_t ahead;           ///< Microseconds by which the second reading is ahead of the counter.
};

void PrintTo(const ClockCase& each, std::ostream* out) {
    *out << each.name;
}

class ClockLimits : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockLimits, DecideWhetherTheCounterIsFollowed) {
    sim::Controller controller;
    controller.symbols().hide("siosGetClockAndTimeUsec");
    uint32_t sios = 0;
    const int64_t start = GetCurrentEpochTicks(&sios);
    ASSERT_EQ(sios, 0U);
    controller.run_for(GetParam().interval);
    controller.clock().set_real_time(controller.clock().real_time() + GetParam().drift);
    const int64_t now = GetCurrentEpochTicks(&sios);
    EXPECT_EQ(now - start - sios, GetParam().ahead);
}

INSTANTIATE_TEST_SUITE_P(Trace, ClockLimits,
                         testing::Values(ClockCase{"LargestDeviationAhead", 200ms, 99'999us, 0},
                                         ClockCase{"DeviationAheadBeyond", 200ms, 100'000us, 100'000},
                                         ClockCase{"LargestDeviationBehind", 200ms, -99'999us, 0},
                                         ClockCase{"DeviationBehindBeyond", 200ms, -100'000us, -100'000},
                                         ClockCase{"LongestIntervalFollowed", 999'999'000us, 40us, 0},
                                         ClockCase{"IntervalTooLongToFollow", 999'999'980us, 40us, 40},
                                         ClockCase{"ClockGoneBack", 10ms, -10'001us, -10'001}),
                         CaseName());

}  // namespace
}  // namespace test
