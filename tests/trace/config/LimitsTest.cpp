// What QvTraceConfigLoad takes at the limits of an element's name and of its task-class text.
#include "tests/trace/support/CaseName.h"
#include "tests/trace/support/FrontEndRig.h"

namespace test {
namespace {

using sim::ConfigMember;

const ConfigMember Point{"TrcDataPointList/TrcDataPoint[1]", "STRING", "count"};
// Turns a failing member into the status of the whole load. Without it the failure would be
// ignored and the case could not tell one refusal from another.
const ConfigMember Stop{"TrcErrorHandlingSettings/TrcErrorReactionSelection", "STRING", "TrcarSTOP"};

struct LoadCase {
    const char* name;
    std::string element;
    std::vector<ConfigMember> members;
    Code status;
};

// GoogleTest finds this through the namespace of LoadCase, so it has to stay beside the struct. It
// makes a failure show the case's name in place of the raw bytes.
void PrintTo(const LoadCase& each, std::ostream* out) {
    *out << each.name;
}

class LoadLimits : public FrontEndTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadLimits, DecideWhatTheBlockTakes) {
    variable<int32_t>("count");
    // The element is stored under the very name that is asked for, so a refused name is refused
    // for its text and not because nothing was found.
    database().elements["voskQuarvel/TraceCfg/" + GetParam().element] = {"tracecfg", GetParam().members};
    QvTraceConfigLoadType& loader = keep(QvTraceConfigLoadType{.Execute = 1});
    // One character less than the array leaves the last zero in place as the terminator.
    GetParam().element.copy(loader.Name, sizeof loader.Name - 1);
    everyCycle([&loader, block = QVTRACE_EXPORT(*this, QvTraceConfigLoad)] { block(&loader); });
    ASSERT_TRUE(controller.run_until([&] { return loader.Done || loader.Error; }, 1s));
    EXPECT_EQ(code(loader.StatusID), GetParam().status);
}

// A task class alone is enough for a load to succeed. Above the range, TrcCyclic_9 is a setting
// that fails, and Stop passes its status on. Below it, TrcCyclic_0 is not taken as a task class at
// all, so Stop has nothing to react to and the load ends with 0xC1600003 for want of anything
// usable.
INSTANTIATE_TEST_SUITE_P(
    Trace, LoadLimits,
    testing::Values(
        LoadCase{"NameOfTheFirstPrintableCharacter", "!", {Point}, 0},
        LoadCase{"NameOfABlank", " ", {Point}, 0x81600002},
        LoadCase{"HighestTaskClassText", "Mine", {{"TrcTimingSettings/TrcPVTaskClass", "", "TrcCyclic_8"}}, 0},
        LoadCase{"TaskClassTextAboveTheHighest",
                 "Mine",
                 {Stop, {"TrcTimingSettings/TrcPVTaskClass", "", "TrcCyclic_9"}},
                 0x81600002},
        LoadCase{"FirstTaskClassText", "Mine", {{"TrcTimingSettings/TrcPVTaskClass", "", "TrcCyclic_1"}}, 0},
        LoadCase{"TaskClassTextBelowTheFirst",
                 "Mine",
                 {Stop, {"TrcTimingSettings/TrcPVTaskClass", "", "TrcCyclic_0"}},
                 0xC1600003}),
    CaseName());

using SecondLoad = FrontEndTest;

// One block instance goes through a refusal, a success and another success. Each new load needs a
// cycle in which the block sees Execute at 0, as it would otherwise just keep its last result.
TEST_F(SecondLoad, OfTheSameRecordFollowsARefusalAndASuccess) {
    variable<int32_t>("count");
    QvTraceConfigLoadType& loader = keep(QvTraceConfigLoadType{.Name = "Later", .Execute = 1});
    everyCycle([&loader, block = QVTRACE_EXPORT(*this, QvTraceConfigLoad)] { block(&loader); });
    const auto loadAgain = [&] {
        loader.Execute = 0;
        // Time for the cyclic call to see the falling Execute. Setting it to 1 again at once would
        // hide the edge from the block.
        controller.run_for(10ms);
        EXPECT_TRUE(!loader.Done && !loader.Busy && !loader.Error);
        loader.Execute = 1;
        EXPECT_TRUE(controller.run_until([&] { return loader.Done || loader.Error; }, 1s));
        return code(loader.StatusID);
    };
    // No element of this name exists yet, so the first result is the refusal.
    EXPECT_TRUE(controller.run_until([&] { return loader.Done || loader.Error; }, 1s));
    EXPECT_EQ(code(loader.StatusID), 0x81600002U);

    database().elements["voskQuarvel/TraceCfg/Later"] = {"tracecfg", {Point}};
    EXPECT_EQ(loadAgain(), 0U);
    const uint32_t first = loader.Ident;
    // A timing can be set just on an object that exists, so this shows that Ident names a live
    // one.
    EXPECT_EQ(setTiming(first, 0.001F), 0U);
    EXPECT_EQ(loadAgain(), 0U);
    EXPECT_NE(loader.Ident, 0U);
    EXPECT_EQ(setTiming(loader.Ident, 0.001F), 0U);
    record(loader.Ident);
    // The last record must carry the data point of the element, which shows that the second object
    // was filled again and not merely created.
    EXPECT_THAT(readAll(loader.Ident).back().names, testing::ElementsAre("count"));
}

}  // namespace
}  // namespace test
