// Loading, starting and unloading the library.
#include "tests/trace/support/TraceRig.h"
#include "trace/include/QvTraceModule.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Drives the module's init and exit by hand or through the rig's load and unload, and looks at
// what the controller then holds: tasks, kernel objects and logbook entries. Each test makes its
// own TraceRig, so no state passes from one to the next. Tasks are compared as name/priority/stack
// size, in the order in which the controller lists them. The later tests fail single platform
// calls or vary the moment of the unload, and then check that the library can still be used or
// started again.
std::vector<std::string> tasksOf(const TraceRig& rig) {
    std::vector<std::string> tasks;
    for (const sim::TaskInfo& task : rig.controller.tasks()) {
        tasks.push_back(task.name + "/" + std::to_string(task.priority) + "/" + std::to_string(task.stack_size));
    }
    return tasks;
}

/// Makes the library write an entry, and tells whether "$diag" has taken it.
bool logsToItsOwnLogbook(TraceRig& rig) {
    __qvtrace_dyndp_lib* lib = nullptr;
    // The library has to be registered first, as its handle is needed for the variable. The
    // variable is then refused for its address 0, and that refusal is the entry to look for.
    EXPECT_EQ(QVTRACE_EXPORT(rig, _im_RegisterDDpTraceLibrary)(&lib, "Lib"), 0);
    EXPECT_LT(QVTRACE_EXPORT(rig, _im_RegisterDDpTraceVariable)(lib, "*DDP:a", 0, &lib), 0);
    return !rig.logged(0x81600015).empty();
}

TEST(LifeCycle, Phase1StartsTheTasksOnce) {
    TraceRig rig;
    sim::Module& module = rig.open();
    // Phases 0 and 2 succeed without starting anything. The second call with phase 1 must not add
    // tasks either, even after 100 s.
    EXPECT_EQ(module.init(0), 0);
    EXPECT_EQ(module.init(2), 0);
    EXPECT_THAT(tasksOf(rig), IsEmpty());
    EXPECT_EQ(module.init(1), 0);
    EXPECT_EQ(module.init(1), 0);
    rig.controller.run_for(100s);
    EXPECT_THAT(tasksOf(rig), ElementsAre("QvTraceSys1/80/32768", "/78/32768"));
    EXPECT_THAT(rig.controller.kernel_objects(), testing::Contains("QvTraceSys1Q"));

    EXPECT_EQ(module.exit(), 0);
    EXPECT_THAT(tasksOf(rig), ElementsAre("/78/32768"));
    rig.unload();
}

TEST(LifeCycle, TheBackgroundTaskStartsBelowTheLoader) {
    // The upper three pairs fit the loader's priority less 4, rounded down to a multiple of 4: 23
    // gives 19 and then 16. A loader at 18 gets 10 instead.
    for (const auto& [loader, expected] : {std::pair{18U, 10U}, {19, 12}, {23, 16}, {100, 96}}) {
        TraceRig rig;
        auto* const init = rig.open().function<decltype(QvTraceSysInit)>("QvTraceSysInit");
        const uint32_t priority = rig.controller.call(
            [&] { return init(reinterpret_cast<const void*>(1)), rig.controller.task("QvTraceSys1")->priority; },
            {.priority = loader});
        EXPECT_EQ(priority, expected);
        rig.module().exit();
    }
}

TEST(LifeCycle, TheSystemsGlobalsDecideWhatInitMayDo) {
    {
        TraceRig rig;
        rig.controller.anchor().service_mode = 1;
        rig.load();
        EXPECT_THAT(tasksOf(rig), IsEmpty());
        EXPECT_FALSE(logsToItsOwnLogbook(rig));
    }
    // The library's own logbook is missing only when phase 1 meets locked logbooks. Then the
    // entries go to "$system", which otherwise stays empty.
    for (const auto& [phase, locked, own] : {std::tuple{0, 1, true}, {1, 0, true}, {1, 1, false}}) {
        TraceRig rig;
        rig.controller.anchor().logbooks_locked = locked;
        rig.open().init(phase);
        EXPECT_EQ(logsToItsOwnLogbook(rig), own);
        EXPECT_EQ(rig.controller.service<sim::Logbooks>().at("$system").entries.empty(), own);
    }
}

TEST(LifeCycle, AFailedStartLeavesNothingAndCanBeRepeated) {
    // Init creates two tasks. If the second one fails, the first must be taken back together with
    // its queue, or the repeated init would find remains.
    for (const uint32_t nth : {1, 2}) {
        TraceRig rig;
        sim::Module& module = rig.open();
        rig.controller.faults().fail("RtkCreateTask", nth);
        EXPECT_EQ(module.init(1), 1);
        EXPECT_THAT(tasksOf(rig), IsEmpty());
        EXPECT_THAT(rig.controller.kernel_objects(), testing::Not(testing::Contains("QvTraceSys1Q")));
        EXPECT_EQ(module.init(1), 0);
        EXPECT_NE(rig.create(), 0U);
        rig.unload();
    }
}

TEST(LifeCycle, TheTaskMakesAMissingFifoOrEnds) {
    // One failure is made good by a second attempt, and a job then gets its normal answer for
    // Ident 0. After two failures the task ends and jobs are refused with another status.
    for (const uint32_t failures : {1, 2}) {
        TraceRig rig;
        rig.controller.faults().fail("RtkCreateFifo", 1, failures);
        rig.load();
        EXPECT_EQ(rig.controller.task("QvTraceSys1").has_value(), failures == 1);
        EXPECT_EQ(rig.addDataPoint(0, "x"), failures == 1 ? 0x81600005 : 0x8000000F);
        rig.unload();
    }
}

TEST(LifeCycle, UnloadingAtAnyMomentLeavesNothingBehind) {
    // The unload moves in steps of 330 us from 0 to 19.47 ms, across the waiting, the recording
    // and the export.
    for (uint32_t moment = 0; moment < 60; ++moment) {
        SCOPED_TRACE(moment);
        TraceRig rig({.seed = sim::default_seed() + moment});
        rig.load();
        rig.counter("count");
        const uint32_t trace = rig.configure({"count"}, 0.005F);
        ASSERT_EQ(rig.addTrigger(trace, "count", 40, 0), 0U);
        auto& recorder = rig.keep(QvTraceRecorderType{.Ident = trace, .Enable = 1});
        auto& saver = rig.keep(QvTraceDataSaveCsvType{.Ident = trace, .DeviceName = "USER", .FileName = "t"});
        rig.files().set_busy_calls(1);
        rig.everyCycle([&] {
            QVTRACE_EXPORT(rig, QvTraceRecorder)(&recorder);
            // The export starts by itself in the cycle in which the recorder reports data.
            saver.Execute = recorder.DataAvailable;
            QVTRACE_EXPORT(rig, QvTraceDataSaveCsv)(&saver);
        });
        rig.controller.run_for(moment * 330us);
        rig.unload();
    }
}

TEST(LifeCycle, ExhaustedMemoryEndsAJobWithItsStatusAndTheLibraryGoesOn) {
    TraceRig rig;
    rig.load();
    rig.variable<int32_t>("x");
    const uint32_t trace = rig.configure({"x"}, 1);
    rig.controller.faults().fail("tlsf_malloc", 1, sim::Faults::kAlways);
    EXPECT_EQ(rig.addTrigger(trace, "x", 20, 0), 0xC1600001U);
    // The failure holds for every allocation until it is cleared, so the second attempt needs
    // this.
    rig.controller.faults().clear();
    EXPECT_EQ(rig.addTrigger(trace, "x", 20, 0), 0U);
    EXPECT_THAT(rig.controller.error_log(), testing::IsEmpty());
}

TEST(LifeCycle, AReloadedLibraryRecordsAgain) {
    TraceRig rig;
    // Belongs to the controller and not to the library, so it outlives both unloads.
    rig.variable<int32_t>("x", 7);
    for (int round = 0; round < 2; ++round) {
        rig.load();
        const uint32_t trace = rig.configure({"x"}, 0.001F);
        rig.record(trace);
        EXPECT_THAT(column(rig.readAll(trace)), ElementsAre(7, 7));
        rig.unload();
    }
}

}  // namespace
}  // namespace test
