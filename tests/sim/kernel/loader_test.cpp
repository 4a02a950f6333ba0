// Loading and unloading a real shared library.
#include <gmock/gmock.h>

#include "sim/kernel/controller.h"
#include "tests/sim/kernel/failure.h"
#include "tests/sim/kernel/probe/probe.h"

namespace {

using namespace std::chrono_literals;
using test::FailsWith;
using testing::ElementsAre;
using testing::IsEmpty;

// Loads the probe library through the controller and watches it through the ProbeState that the
// library exports. The first test uses open, which calls no init phase, and then calls phases 0
// and 1 itself; the others use load, which runs them. Flags set in the state after loading make
// the probe throw, leave things behind or return a chosen result, and the tests check what the
// controller makes of it.
constexpr sim::ModuleFile kProbe{"libprobe.so", "probe_init", "probe_exit", &sim::call_init<decltype(probe_init)>,
                                 &sim::call_exit<decltype(probe_exit)>};

// The lookup yields a function of the loaded library, called here directly from the host. The
// reference points to a static object of that library, so it must not be used after unload.
ProbeState& state_of(const sim::Module& module) {
    return *module.function<decltype(probe_state)>("probe_state")();
}

TEST(Loader, AModuleRunsUnloadsWithoutALeakAndLoadsAgainFresh) {
    sim::Controller controller;
    for (int load = 0; load < 2; ++load) {
        sim::Module& module = controller.open(kProbe);
        const ProbeState& state = state_of(module);
        EXPECT_EQ(state.phases, 0U);
        EXPECT_EQ(state.cycles, 0U);
        // The probe's vector of four uint32_t is allocated while the library loads, ahead of any
        // init phase: 4 * 4 = 16 bytes.
        EXPECT_EQ(controller.heap().bytes(), 16U);

        ASSERT_EQ(module.init(0), 0);
        ASSERT_EQ(module.init(1), 0);
        controller.await([&] { return state.messages == 10; }, 11ms);
        // Phases 0 and 1 each set their own bit: 1 + 2 = 3.
        EXPECT_EQ(state.phases, 3U);
        EXPECT_EQ(state.cycles, 10U);
        // The messages are 1 to 10 and the vector has indices 0 to 3, so 4 to 10 throw: seven
        // exceptions.
        EXPECT_EQ(state.exceptions_caught, 7U);
        EXPECT_THAT(controller.kernel_objects(), ElementsAre("ProbeFifo"));

        module.unload();
        // Unloading also has to run the library's static destructors, or the 16 bytes of the
        // vector would remain.
        EXPECT_EQ(controller.heap().blocks(), 0U) << controller.heap().describe();
        EXPECT_THAT(controller.tasks(), IsEmpty());
        EXPECT_THAT(controller.programs(), IsEmpty());
        EXPECT_THAT(controller.kernel_objects(), IsEmpty());
    }
}

TEST(Loader, TheNextControllerGetsAFreshModuleEvenAfterAFatalError) {
    {
        sim::Controller controller;
        // The flag is set before any time passes, so the very first message makes the task throw.
        state_of(controller.load(kProbe)).throw_in_task = true;
        EXPECT_THAT([&] { controller.run_for(5ms); }, FailsWith("\"ProbeTask\"", "probe gives up"));
        EXPECT_THAT(controller.error_log(),
                    ElementsAre(sim::ErrorLogEntry{9999, 0, 1, "uncaught exception: probe gives up"}));
    }
    sim::Controller controller;
    EXPECT_FALSE(state_of(controller.load(kProbe)).throw_in_task);
}

TEST(Loader, WhatAModuleLeavesBehindFailsTheRun) {
    for (const auto& [flag, message] : {std::pair{&ProbeState::forget_task, "leaves task \"ProbeTask\""},
                                        std::pair{&ProbeState::forget_program, "leaves program \"ProbeProgram\""}}) {
        sim::Controller controller({.longest_stall = 0us});
        sim::Module& module = controller.load(kProbe);
        // Each flag makes probe_exit skip one deletion, and the message must name exactly what was
        // left.
        state_of(module).*flag = true;
        EXPECT_THAT([&] { module.unload(); }, FailsWith(message));
    }
}

TEST(Loader, PassesOnTheResultOfExitAsItsEntryDeclaresIt) {
    sim::Controller controller;
    sim::Module& module = controller.load(kProbe);
    state_of(module).exit_result = 0x80000000;
    // The entry is declared unsigned, so the top bit must survive as a positive number. Passed
    // through int32_t it would turn into -2147483648.
    EXPECT_EQ(module.exit(), int64_t{2147483648});
}

TEST(Loader, AMissingFileAndAFailedInitAreReported) {
    {
        sim::Controller controller;
        EXPECT_THAT([&] { controller.open({"absent.so", "", ""}); }, FailsWith("absent.so"));
    }
    sim::Controller controller;
    // Only phase 1 creates a task. Phase 0 therefore succeeds, and the message has to name phase
    // 1.
    controller.faults().fail("RtkCreateTask");
    EXPECT_THAT([&] { controller.load(kProbe); }, FailsWith("probe_init fails in phase 1"));
}

}  // namespace
