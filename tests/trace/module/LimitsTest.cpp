// The background processor at its limits: the priority it derives from the loader's, and the room in its queue.
#include "tests/trace/support/CaseName.h"
#include "tests/trace/support/TraceRig.h"

namespace test {
namespace {

struct PriorityCase {
    const char* name;
    uint32_t loader;
    uint32_t background;
};

void PrintTo(const PriorityCase& each, std::ostream* out) {
    *out << each.name;
}

class PriorityLimits : public testing::TestWithParam<PriorityCase> {};

TEST_P(PriorityLimits, PlaceTheBackgroundTaskBelowTheLoader) {
    TraceRig rig;
    auto* const init = rig.open().function<int(uint32_t)>("QvTraceSysInit");
    const uint32_t priority = rig.controller.call([&] { return init(1), rig.controller.task("QvTraceSys1")->priority; },
                                                  {.priority = GetParam().loader});
    EXPECT_EQ(priority, GetParam().background);
    rig.module().exit();
}

INSTANTIATE_TEST_SUITE_P(Trace, PriorityLimits,
                         testing::Values(PriorityCase{"BelowTheLowest", 18, 10}, PriorityCase{"Lowest", 19, 12},
                                         PriorityCase{"Highest", 254, 248}, PriorityCase{"AboveTheHighest", 255, 10}),
                         CaseName());

struct QueueCase {
    const char* name;
    size_t jobs;  ///< Started in one cycle, before the background task can take any.
};

void PrintTo(const QueueCase& each, std::ostream* out) {
    *out << each.name;
}

class QueueLimits : public TraceTest, public testing::WithParamInterface<QueueCase> {};

TEST_P(QueueLimits, HoldThirtyTwoJobsAndEndEachOne) {
    const size_t jobs = GetParam().jobs;
    auto& points = keep(std::vector<QvTraceConfigAddDataPointType>(jobs, {.Execute = 1}));
    auto* const add = QVTRACE_EXPORT(*this, QvTraceConfigAddDataPoint);
    controller.call_in(1, [&] {
        for (auto& point : points) add(&point);
    });
    for (size_t index = 0; index < 32; ++index) EXPECT_TRUE(points[index].Busy) << index;
    for (size_t index = 32; index < jobs; ++index) {
        EXPECT_TRUE(points[index].Error && !points[index].Busy) << index;
        EXPECT_EQ(code(points[index].StatusID), 0xD0000000 + RTK_E_FULL) << index;
    }

    // Every queued job ends with its own result: no trace object behind Ident 0.
    ASSERT_TRUE(controller.cycle_until(
        1,
        [&] {
            for (auto& point : points) add(&point);
            return std::ranges::none_of(points, &QvTraceConfigAddDataPointType::Busy);
        },
        1s));
    for (size_t index = 0; index < 32; ++index) EXPECT_EQ(code(points[index].StatusID), 0x81600005U) << index;
}

INSTANTIATE_TEST_SUITE_P(Trace, QueueLimits, testing::Values(QueueCase{"Full", 32}, QueueCase{"OneTooMany", 33}),
                         CaseName());

struct WakeCase {
    const char* name;
    sim::Duration idle;  ///< After the load, with nothing to do.
    uint32_t wakeUps;
};

void PrintTo(const WakeCase& each, std::ostream* out) {
    *out << each.name;
}

class UnlockWaitLimits : public TraceTest, public testing::WithParamInterface<WakeCase> {};

TEST_P(UnlockWaitLimits, EndAfterThirtySecondsAndTheTaskWaitsAgain) {
    const uint32_t before = controller.faults().calls("RtkReceiveTaskEvent");
    controller.run_for(GetParam().idle);
    EXPECT_EQ(controller.faults().calls("RtkReceiveTaskEvent") - before, GetParam().wakeUps);

    // Still there: the end of a recording, which a cyclic program hands over, is taken.
    variable<int32_t>("x");
    record(configure({"x"}, 0.001F));
}

INSTANTIATE_TEST_SUITE_P(Trace, UnlockWaitLimits,
                         testing::Values(WakeCase{"JustBeforeTheTimeOut", 29'990ms, 0},
                                         WakeCase{"JustAfterTheTimeOut", 30'010ms, 1}),
                         CaseName());

// From one time-out to the next the task waits 30 s, to within what the platform calls themselves cost (a microsecond
// or two), so that neither a shorter nor a longer wait by a few microseconds passes.
TEST_F(UnlockWaitLimits, WaitsThirtySecondsAgainAfterEachTimeOut) {
    const uint32_t before = controller.faults().calls("RtkReceiveTaskEvent");
    std::vector<sim::Duration> waits;
    for (uint32_t ended = 1; ended <= 3; ++ended) {
        ASSERT_TRUE(controller.run_until(
            [&] { return controller.faults().calls("RtkReceiveTaskEvent") - before == ended; }, 31s));
        waits.push_back(controller.now());
    }
    for (size_t index = 1; index < waits.size(); ++index) {
        const sim::Duration waited = waits[index] - waits[index - 1];
        EXPECT_GE(waited, 30s) << index;
        EXPECT_LT(waited, 30s + 10us) << index;
    }
}

}  // namespace
}  // namespace test
