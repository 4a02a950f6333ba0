// "NewTraceConfig" at its limits: the conditions its trigger methods take, and the cycle time it shows for a task
// class that the controller has not set up.
#include "tests/trace/support/CaseName.h"
#include "tests/trace/support/FrontEndRig.h"

namespace test {
namespace {

using sim::Value;

struct ConditionCase {
    const char* name;
    int32_t condition;
    Code status;
    int32_t stored;  ///< The condition of slot 1 afterwards.
};

void PrintTo(const ConditionCase& each, std::ostream* out) {
    *out << each.name;
}

class ConditionLimits : public FrontEndTest, public testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionLimits, DecideWhetherATriggerIsSet) {
    variable<float>("a");
    EXPECT_EQ(invoke("SetStartTrigger", {GetParam().condition, "a", 1.0, 0.0}), GetParam().status);
    EXPECT_EQ(get("StartTrigger1_Condition"), GetParam().stored);
    EXPECT_EQ(get("StartTrigger1_DataPoint"), GetParam().status == 0 ? "a" : "");
}

// A condition that no trigger knows is taken, and never fires.
INSTANTIATE_TEST_SUITE_P(Trace, ConditionLimits,
                         testing::Values(ConditionCase{"Zero", 0, 0x81600024, 20}, ConditionCase{"One", 1, 0, 1},
                                         ConditionCase{"Negative", -20, 0x81600024, 20}),
                         CaseName());

class WithoutACycle : public testing::Test, public FrontEndRig {
protected:
    static sim::Config withoutClass5() {
        sim::Config config;
        config.task_class(5) = {};
        return config;
    }

    WithoutACycle() : FrontEndRig(withoutClass5()) {}
    void SetUp() override { start(); }
    void TearDown() override { unload(); }
};

TEST_F(WithoutACycle, AClassShowsTwoMillisecondsAndAConfiguredOneItsOwn) {
    ASSERT_EQ(set("Timing_PlcTaskClass", int16_t{5}), 0U);
    EXPECT_EQ(get("Timing_ConfiguredPlcCycleTime"), 0.002F);
    ASSERT_EQ(set("Timing_PlcTaskClass", int16_t{4}), 0U);
    EXPECT_EQ(get("Timing_ConfiguredPlcCycleTime"), 0.02F);
}

}  // namespace
}  // namespace test
