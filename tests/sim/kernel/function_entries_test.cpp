// Switches at the function entries of module code, which a build with instrumented modules reports to the stand-in.
// These tests play the module's part by calling the hook themselves.
#include <gmock/gmock.h>

#include <atomic>

#include "platform/kernel.h"
#include "sim/kernel/controller.h"
#include "sim/kernel/machine.h"

extern "C" void __cyg_profile_func_enter(void* function, void* call_site);  // NOLINT(bugprone-reserved-identifier)

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

/// Module code that calls no platform function: `count` entries of small functions.
void enter_functions(uint32_t count) {
    for (uint32_t entry = 0; entry < count; ++entry) __cyg_profile_func_enter(nullptr, nullptr);
}

/// Far more entries than a millisecond of module code holds.
constexpr uint32_t kManyEntries = 10'000'000;

/// Runs module code in a task until a more urgent task that wakes after 1 ms has run; how many entries that took.
uint32_t entries_until_preempted(sim::Controller& controller) {
    std::atomic<bool> preempted = false;
    controller.spawn("urgent", 60, [&] {
        RtkSleepTaskUsec(1000);
        preempted = true;
    });
    return controller.call([&] {
        uint32_t entries = 0;
        while (!preempted && entries < kManyEntries) {
            __cyg_profile_func_enter(nullptr, nullptr);
            ++entries;
        }
        return entries;
    });
}

TEST(FunctionEntries, ATaskThatFallsDueCutsIntoModuleCodeThatMakesNoPlatformCall) {
    sim::Controller controller;
    const uint32_t entries = entries_until_preempted(controller);
    EXPECT_LT(entries, kManyEntries);
    // Module code costs time as it runs: the 1 ms are spent in it, not in platform calls.
    EXPECT_GE(controller.now(), 1ms);
    EXPECT_LT(controller.now(), 2ms);
    EXPECT_GE(controller.switches_at_function_entries(), 1U);
}

TEST(FunctionEntries, TheSeedDecidesAtWhichEntryTheSwitchFalls) {
    const auto with_seed = [](uint32_t seed) {
        sim::Controller controller({.seed = seed});
        return entries_until_preempted(controller);
    };
    EXPECT_EQ(with_seed(1), with_seed(1));
    EXPECT_NE(with_seed(1), with_seed(2));
}

/// The ways of keeping other tasks out of code that runs without platform calls.
enum class Shelter { InterruptsDisabled, TheStandInsOwnCode };

class NoSwitch : public testing::TestWithParam<Shelter> {};

TEST_P(NoSwitch, KeepsTheMoreUrgentTaskOutUntilItEnds) {
    sim::Controller controller;
    std::vector<std::string> story;
    controller.spawn("urgent", 60, [&] {
        RtkSleepTaskUsec(1000);
        story.emplace_back("urgent");
    });
    controller.call([&] {
        if (GetParam() == Shelter::InterruptsDisabled) {
            const uint32_t state = RtkDisableInterrupts();
            enter_functions(500'000);
            story.emplace_back("sheltered");
            RtkEnableInterrupts(state);
        } else {
            {
                const sim::SwitchesHeld held(sim::scheduler());
                enter_functions(500'000);
                story.emplace_back("sheltered");
            }
            // What runs there takes no time either.
            enter_functions(200'000);
        }
        story.emplace_back("after");
    });
    EXPECT_THAT(story, ElementsAre("sheltered", "urgent", "after"));
}

INSTANTIATE_TEST_SUITE_P(Shelters, NoSwitch, testing::Values(Shelter::InterruptsDisabled, Shelter::TheStandInsOwnCode));

TEST(FunctionEntries, CostTheHostNothingAndNeedNoController) {
    enter_functions(1000);
    sim::Controller controller;
    enter_functions(500'000);
    EXPECT_EQ(controller.now(), sim::Duration::zero());
    EXPECT_EQ(controller.switches_at_function_entries(), 0U);
}

}  // namespace
