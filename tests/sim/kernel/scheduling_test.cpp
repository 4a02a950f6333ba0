// Priorities, virtual time, seeds and the life of tasks.
#include <gmock/gmock.h>

#include "platform/clock.h"
#include "sim/kernel/controller.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// The tests record what happened in story and compare the whole sequence, so a single task that
// runs early or late shows. Priorities are chosen around that of the task behind controller.call,
// which 49 falls below, 50 equals and 51 exceeds. Time is virtual and moves with spending and
// waiting, so the expected times are exact. The story is declared before the controller and
// outlives the tasks that write to it.
class Scheduling : public testing::Test {
protected:
    std::vector<std::string> story;
    sim::Controller controller;
};

TEST_F(Scheduling, AMoreUrgentTaskPreemptsAtOnceAndAnEqualOneWaits) {
    const auto listener = [&](const char* name, uint32_t priority) {
        // The name is captured by value, because the listener lambda has returned before the task
        // body runs.
        return controller.spawn(name, priority, [this, name] {
            RtkReceiveTaskEvent(RTK_CURRENT_TASK, 1, RTK_WAIT_FOREVER, nullptr);
            story.emplace_back(name);
        });
    };
    const RtkIdent low = listener("low", 49);
    const RtkIdent equal = listener("equal", 50);
    const RtkIdent high = listener("high", 51);
    // All three must be waiting before the events are sent, or the order would also depend on who
    // starts first.
    controller.run_for(1ms);

    controller.call([&] {
        // Events go out with the least urgent first, so the expected order can only come from the
        // priorities. The task at 51 cuts in during its own send, before the sender finishes.
        for (const RtkIdent task : {low, equal, high}) RtkSendTaskEvent(task, 1);
        story.emplace_back("sender");
    });
    controller.join(low);
    EXPECT_THAT(story, ElementsAre("high", "sender", "equal", "low"));
}

TEST_F(Scheduling, ATaskThatWakesUpCutsIntoBusyWorkUnlessInterruptsAreDisabled) {
    controller.spawn("sleeper", 60, [&] {
        for (;;) {
            sim::sleep(10ms);
            story.push_back("woke at " + std::to_string(sim::now() / 1ms));
        }
    });
    controller.call([&] {
        sim::spend(15ms);
        story.emplace_back("locking");
        const uint32_t state = RtkDisableInterrupts();
        // Interrupts are off from 15 to 25 ms. The sleeper falls due at 20 ms but gets in only
        // when they are enabled, so it reports 25.
        sim::spend(10ms);
        story.emplace_back("unlocking");
        RtkEnableInterrupts(state);
        story.emplace_back("done");
    });
    EXPECT_THAT(story, ElementsAre("woke at 10", "locking", "unlocking", "woke at 25", "done"));
}

TEST_F(Scheduling, ALongWaitIsOneStepOfTheClock) {
    controller.spawn("sleeper", 10, [] { RtkSleepTaskUsec(60'000'000); });
    int looks = 0;
    // The first half of the condition is always true and only counts how often the condition is
    // evaluated.
    controller.await([&] { return ++looks > 0 && controller.tasks().empty(); }, 61s);

    // A clock that moved in small steps would evaluate the condition far more often during the 60
    // s.
    EXPECT_LE(looks, 4);
    EXPECT_EQ(controller.now() / 1ms, 60'000);
    // A tick is 10 ms here: 60000 ms / 10 ms = 6000.
    EXPECT_EQ(controller.anchor().tick_count, 6000U);
}

TEST_F(Scheduling, APollingLoopLetsLessUrgentTasksRun) {
    bool done = false;
    controller.spawn("worker", 10, [&] {
        RtkSleepTaskUsec(5000);
        done = true;
    });
    // The polling task is the more urgent one. Its sleep of 0 must still give way, or the worker
    // could never set done.
    controller.call([&] {
        while (!done) RtkSleepTaskUsec(0);
    });
    EXPECT_EQ(controller.now() / 1ms, 5);
}

TEST_F(Scheduling, RunUntilGivesUpAtItsLimitAndTheRunCanGoOn) {
    // Reaching the limit gives false and leaves the clock exactly there. It is no failure, so the
    // controller stays usable.
    EXPECT_FALSE(controller.run_until([] { return false; }, 30ms));
    EXPECT_EQ(controller.now(), 30ms);
    EXPECT_EQ(controller.call([] { return 42; }), 42);
}

TEST_F(Scheduling, ADeletedTaskIsNotUnwoundAndGivesUpItsLocks) {
    RtkIdent section = 0;
    ASSERT_EQ(RtkCreateCriticalSection("Lock", &section), RTK_OK);
    // Each victim's closure holds a copy. A count of 1 at the end shows that the closures were
    // released although the stacks were not unwound.
    const auto witness = std::make_shared<int>();

    // Several rounds, so that tasks run on stacks that deleted ones left.
    for (int round = 0; round < 3; ++round) {
        const RtkIdent victim = controller.spawn("victim", 10, [&, witness] {
            // The guard's deleter runs only if the stack is unwound, and then it fails the test.
            const std::unique_ptr<Scheduling, void (*)(Scheduling*)> guard(
                this, [](Scheduling*) { ADD_FAILURE() << "the stack was unwound"; });
            RtkEnterCriticalSection(section);
            RtkSleepTaskUsec(5000);
            story.emplace_back("survived");
        });
        controller.run_for(1ms);
        EXPECT_EQ(controller.call([&] { return RtkDeleteTask(victim); }), RTK_OK);
        // This task gets the section only if the deleted victim gave it up. It then deletes itself
        // while holding it, so the next round depends on the same rule.
        controller.call([&] {
            RtkEnterCriticalSection(section);
            RtkDeleteTask(RTK_CURRENT_TASK);
            story.emplace_back("outlived itself");
        });
    }
    // Ten milliseconds exceed the victim's sleep of 5 ms, so a task that was still alive would
    // have left its mark.
    controller.run_for(10ms);
    EXPECT_THAT(story, IsEmpty());
    EXPECT_THAT(controller.tasks(), IsEmpty());
    EXPECT_EQ(witness.use_count(), 1);
}

TEST_F(Scheduling, EachTaskHandlesItsOwnException) {
    const auto rethrower = [&](const char* text, sim::Duration pause) {
        return controller.spawn(text, 10, [=, this] {
            try {
                try {
                    throw std::runtime_error(text);
                } catch (...) {
                    // Both tasks sleep inside a catch block at the same time. The first rethrows
                    // at 1 ms while the second's exception was the last one caught, so the
                    // handling state must be kept per task.
                    sim::sleep(pause);
                    throw;
                }
            } catch (const std::exception& error) {
                story.emplace_back(error.what());
            }
        });
    };
    rethrower("first", 1ms);
    controller.join(rethrower("second", 2ms));
    EXPECT_THAT(story, ElementsAre("first", "second"));
}

TEST_F(Scheduling, TimersFireAheadOfTheTaskClassesInTheOrderTheyWereArmed) {
    controller.add_program(2, [&] { story.emplace_back("program"); });
    sim::Timer network([&] { story.push_back("network " + std::to_string(sim::now() / 1us)); });
    sim::Timer late([&] {
        story.emplace_back("late");
        network.stop();
    });
    network.start_every(1ms);
    // One nanosecond past 3 ms puts this timer just after the network timer's third shot, and it
    // stops the network before a fourth.
    late.start_at(3ms + 1ns);
    sim::Timer twin([&] { story.emplace_back("twin"); });
    // The twin falls due together with the network timer at 1 ms but was armed later, so it fires
    // second.
    twin.start_at(1ms);

    controller.run_for(5ms);
    EXPECT_THAT(story,
                ElementsAre("network 1000", "twin", "network 2000", "program", "network 3000", "late", "program"));
}

/// How far an ordinary task has got at each of 50 cycles.
std::vector<uint32_t> interleaving(uint32_t seed) {
    std::vector<uint32_t> progress;
    uint32_t steps = 0;
    sim::Controller controller({.seed = seed});
    controller.spawn("worker", 10, [&] {
        for (;; ++steps) RtkReadUsecCounter();
    });
    // The program samples the worker's counter once per cycle, so the seed's effect on the
    // interleaving shows in the numbers.
    controller.add_program(1, [&] { progress.push_back(steps); });
    controller.run_cycles(1, 50);
    return progress;
}

TEST(Seeds, OneSeedGivesTheSameRunTwiceAndAnotherADifferentOne) {
    const std::vector<uint32_t> first = interleaving(7);
    EXPECT_EQ(first.size(), 50U);
    EXPECT_EQ(interleaving(7), first);
    EXPECT_NE(interleaving(8), first);
}

}  // namespace
