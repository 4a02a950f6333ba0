// The INIT and EXIT entries on a platform that is old, lacks functions, is taken already or fails.
#include <functional>
#include <optional>

#include "platform/kernel.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using sim::ErrorLogEntry;
using sim::Plant;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using Log = std::vector<ErrorLogEntry>;
using Prepare = std::function<void(Plant&)>;

// Closes the log of a failed phase, after the entries that give the cause.
const ErrorLogEntry kPhaseFailed{10530, 128, 1, "KRX10MAN"};
const ErrorLogEntry kTaskNotInstalled{10560, 0, 1, "Krx10CyclicTC1: Installation"};

// The returned function keeps its own copy of the names, since it runs later, once the plant
// exists.
Prepare hiding(std::vector<std::string> names) {
    return [names](Plant& plant) {
        for (const std::string& name : names) plant.symbols().hide(name);
    };
}

Prepare failing(const char* function, uint32_t nth = 1) {
    // `nth` counts calls of that one function from 1, so 2 lets the first call succeed and fails
    // the second.
    return [=](Plant& plant) { plant.faults().fail(function, nth); };
}

// Creates a semaphore under the given name before the manager asks for it. Kernel names are shared
// by objects of different kinds, so this also blocks a task, a FIFO or a critical section of that
// name.
Prepare taking_the_name(const char* name) {
    return [name](Plant&) {
        RtkIdent ident = 0;
        ASSERT_EQ(RtkCreateSemaphoreEx(name, 0, 1, &ident), RTK_OK);
    };
}

/// On a system without cyclic programs.
Prepare as_tasks(const Prepare& prepare) {
    return [prepare](Plant& plant) {
        // Without the function that deletes cyclic programs the manager does not create any and
        // falls back to kernel tasks, which is the only way to reach the task errors.
        plant.symbols().hide("cypDeleteDynamicProg");
        prepare(plant);
    };
}

/// Loads a project of two drives, whose modules `prepare` may still change.
void load(DriveRig& rig, const Prepare& prepare) {
    // `prepare` has to run between opening the module and its first phase: the project's modules
    // are installed by then, but nothing has read them. Both phases return 0 even when they fail,
    // so tests must look at the log, the axes or the published state instead.
    sim::Module& module = rig.plant.open_manager({.drives = 2});
    prepare(rig.plant);
    EXPECT_EQ(module.init(0), 0);
    EXPECT_EQ(module.init(1), 0);
}

using LifeCycle = DriveTest;

TEST(FailedPhase, IsLoggedWithdrawsTheManagerAndLeavesNoTaskAfterExit) {
    // Static storage lets the captureless lambda below take its address. Its kind is 1, unlike the
    // records of kind 2 that the chain test accepts.
    static krx::nc_list_ele stranger{.kind = 1};
    struct Case {
        Prepare prepare;
        Log log;
    };
    // The cases cover platform version, missing functions, modules, the anchor chain, memory, and
    // the creation of cyclic work. The text of the first entry names the case in a failure report.
    const Case cases[] = {
        {[](Plant& plant) { std::ranges::copy(std::string_view("B282"), plant.anchor().os_version); },
         {{10560, 0, 1, "KRX10MAN: QL4 YT < V2.82"}}},
        {hiding({"moGetNext", "KX_installEx", "SS_get_tab"}),
         {{10760, 0x4002, 1, "\"_moGetNext\" (see info)"},
          {10760, 0x4002, 1, "\"_KX_installEx\" (see info)"},
          {10760, 2, 1, "\"_SS_get_tab\" (see info)"},
          {10560, 0, 1, "YT functions not available"}}},
        {hiding({"cypGetTcNo"}), {{10560, 0, 1, "_cypGetTcNo"}, {10560, 0, 1, "YT functions not available"}}},
        {[](Plant& plant) { plant.modules().remove("krx10man"); }, {{10503, 128, 1, "KRX10MAN"}}},
        {[](Plant& plant) { plant.modules().install_library("LvtKrxDrv"); },
         {{10560, 128, 1, "\"krx10man\" and \"LvtKrxDrv\" exist on target"}}},
        {[](Plant& plant) { plant.anchor().nc_manager_chain = &stranger; }, {{10501, 128, 1, "KRX10MAN"}}},
        {failing("SM_malloc"), {{10522, 128, 1, "KRX10MAN"}}},
        {hiding({"plAcycInvite"}), {{10560, SYS_E_NOT_FOUND, 1, "\"plAcycInvite\" (see info)"}}},
        {hiding({"ncda_wr"}), {{10560, SYS_E_NOT_FOUND, 1, "\"ncda_wr\" (see info)"}}},
        {failing("cypCreateDynamicProgEx", 2),
         {{10560, 0, 1, "Too few cyclic objects configured or task class 'Cyclic #3' not configured"},
          {10560, 0, 1, "Krx10NcLinkTask: installation: cypCreateDynamicProg() failed"}}},
        {as_tasks(taking_the_name("Krx10CyclicTC1")), {{10560, 0, 1, "NC Task already exists"}, kTaskNotInstalled}},
        {as_tasks(failing("RtkCreateTask", 2)),
         {{10560, RTK_E_NO_RESOURCES, 1, "Create NC Task (see info)"}, kTaskNotInstalled}},
        {as_tasks(failing("SubscribeTaskclassYtEvent")), {{10560, 0, 1, "Subscribe NC Task"}, kTaskNotInstalled}},
        {[](Plant& plant) {
             // The motion library asks for the I/O image, whose task cannot follow a scheduler without a tick.
             plant.modules().install_library("krx10_mc");
             plant.faults().fail("siosGetTickUsec");
         },
         {{10560, 0, 1, "SiosGetTickUsec returned 0"}, {10560, 0, 1, "Krx10NetCycSIOS: Install error"}}},
        {failing("GetTaskclassCycleTime"), {{10560, TC_E_NOT_CONFIGURED, 1, "GetTaskclassCycleTime(1)"}}},
        {failing("GetTaskclassMaxCycleTime"), {{10560, TC_E_NOT_CONFIGURED, 1, "GetTaskclassMaxCycleTime(1)"}}},
        {[](Plant& plant) {
             // The configuration module was already built when the plant was opened, so changing
             // the project alone would have no effect here; it has to be installed again.
             plant.project.configuration.task_class = 5;
             plant.install(configuration_module(plant.project.configuration));
         },
         {{10560, 0, 1, "Invalid task class number: 5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.front().text);
        DriveRig rig;
        load(rig, c.prepare);

        // The whole log is compared, order included: first the entries of the case, then the
        // closing one. An extra entry fails the test as much as a missing one.
        Log expected = c.log;
        expected.push_back(kPhaseFailed);
        EXPECT_EQ(rig.plant.error_log(), expected);
        EXPECT_FALSE(rig.published());
        // Gives whatever was started before the failure time to run. Some cases fail halfway, such
        // as the second cypCreateDynamicProgEx with the first program already created, and exit
        // must still remove what exists.
        rig.plant.run_for(10ms);
        rig.plant.manager_module().exit();
        EXPECT_THAT(rig.plant.tasks(), IsEmpty());
        EXPECT_THAT(rig.plant.programs(), IsEmpty());
    }
}

TEST_F(LifeCycle, NoMemoryForTheManagerRecordIsLoggedWithItsSize) {
    // The third allocation is the one for the manager record. The entry record is allocated
    // earlier and is the single block left at the end.
    load(*this, failing("SM_malloc", 3));

    ASSERT_EQ(plant.error_log().size(), 2U);
    EXPECT_EQ(plant.error_log()[0].number, 10522U);
    // A lower bound of 14736 for the logged size, so that the record may grow without breaking the
    // test.
    EXPECT_GT(plant.error_log()[0].value, 2 * 6 * 1228U);
    EXPECT_EQ(plant.heap().blocks(), 1U) << "only the entry record stays";
}

TEST(InitError, ReachesEveryAxisAndKeepsTheCyclicTasksFromStarting) {
    // The errors come in pairs: a name already taken gives a bare number, a failed creation the
    // next number together with the kernel's status. The call counts follow the order of creation:
    // the first critical section is Krx10CmdSema, the second Krx10NetTrCritS, then Krx10GlVarCritS
    // and Krx10NwcCritS.
    const std::pair<Prepare, ErrorRecord> cases[] = {
        {taking_the_name("Krx10MsgFifo"), {32500}},
        {failing("RtkCreateFifo"), {32501, RTK_E_NO_RESOURCES}},
        {taking_the_name("Krx10NcIdleTask"), {32504}},
        {failing("RtkCreateTask"), {32505, RTK_E_NO_RESOURCES}},
        {taking_the_name("Krx10CmdSema"), {32502}},
        {failing("RtkCreateCriticalSection", 1), {32503, RTK_E_NO_RESOURCES}},
        {taking_the_name("Krx10NetTrCritS"), {32509}},
        {failing("RtkCreateCriticalSection", 2), {32510, RTK_E_NO_RESOURCES}},
        {taking_the_name("Krx10GlVarCritS"), {32513}},
        {failing("RtkCreateCriticalSection", 3), {32514, RTK_E_NO_RESOURCES}},
        {taking_the_name("Krx10NwcCritS"), {32515}},
        {failing("RtkCreateCriticalSection", 4), {32516, RTK_E_NO_RESOURCES}},
    };
    for (const auto& [prepare, error] : cases) {
        SCOPED_TRACE(error.number);
        DriveRig rig;
        load(rig, prepare);

        // Unlike a failed phase, these errors leave the log empty and the manager published. They
        // show up on real and virtual axes alike, access to an axis is answered with 10600, and no
        // cyclic program is created.
        EXPECT_THAT(rig.plant.error_log(), IsEmpty());
        EXPECT_THAT(error_records_of(rig.axis(1)), ElementsAre(error));
        EXPECT_THAT(error_records_of(rig.virtual_axis(2, 3)), ElementsAre(error));
        EXPECT_EQ(static_cast<int>(rig.library().ncaccess("Axis2").result), 10600);
        EXPECT_THAT(rig.plant.programs(), IsEmpty());
    }
}

TEST(InitError, OfNoMemoryForAnErrorTextEndsPhase0BeforeItsTasksAndLocks) {
    // Whichever allocation it is that makes the element of the text module.
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        DriveRig rig;
        rig.plant.install(sim::error_text_module(german_texts("de")));
        load(rig, failing("SM_malloc", nth));
        // Ends the search: once `nth` is beyond the last allocation of the load, no fault strikes,
        // and the test fails instead of looping on.
        ASSERT_FALSE(rig.plant.faults().injected().empty()) << "no allocation gave 32100";
        // Other allocations either prevent publication or give another error. Publication is
        // tested first, as there is no manager record to look at without it.
        if (!rig.published() || rig.manager().init_error.number != krx::NcErrorNumber::ErrorTextNoMemory) continue;

        EXPECT_THAT(rig.plant.error_log(), IsEmpty());
        EXPECT_THAT(errors_of(rig.axis(1)), ElementsAre(32100));
        EXPECT_THAT(errors_of(rig.virtual_axis(2, 3)), ElementsAre(32100));
        EXPECT_EQ(static_cast<int>(rig.library().ncaccess("Axis2").result), 10600);
        EXPECT_THAT(rig.plant.tasks(), IsEmpty());
        EXPECT_THAT(rig.plant.programs(), IsEmpty());
        // These objects are otherwise created during start-up, so finding none of them shows that
        // the phase ended before it got there.
        for (const char* name :
             {"Krx10MsgFifo", "Krx10CmdSema", "Krx10NetTrCritS", "Krx10GlVarCritS", "Krx10NwcCritS"}) {
            EXPECT_THAT(rig.plant.kernel_objects(), testing::Not(Contains(name)));
        }
        // A manager stopped this early must still get through running time, exit and unload,
        // although it has no tasks or locks.
        rig.plant.run_for(50ms);
        EXPECT_EQ(rig.plant.manager_module().exit(), 0);
        EXPECT_NO_THROW(rig.plant.manager_module().unload());
        break;
    }
}

TEST(SafetyModule, MustNotBeOlderThanTheManager) {
    for (const bool older : {true, false}) {
        DriveRig rig;
        // The two versions lie on either side of the limit: 0x0FFF is just too old and 0x1000 is
        // the first accepted.
        load(rig, [&](Plant& plant) { plant.modules().install_library("Tutelar", older ? 0x0FFF : 0x1000); });

        // An old module is logged and reported on the axis, but the entry for a failed phase does
        // not follow, so the manager stays in place.
        EXPECT_EQ(rig.plant.error_log(), (older ? Log{{10560, 0, 1, "KRX10MAN: Tutelar version < 1.00.0"}} : Log{}));
        EXPECT_EQ(errors_of(rig.axis(2)), older ? std::vector<uint16_t>{32281} : std::vector<uint16_t>{});
    }
}

TEST(AnyFailingCall, LeavesAModuleThatUnloadsCleanly) {
    // Fails the first call, then the second and so on, whichever function it is, until a load
    // finishes without reaching the nth call.
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        DriveRig rig;
        load(rig, [&](Plant& plant) { plant.faults().fail_any(nth); });
        // Has to be read before the faults are cleared. Clearing them keeps a fault that was not
        // reached during the load from striking later, in the run or the unload.
        const bool struck = !rig.plant.faults().injected().empty();
        rig.plant.faults().clear();
        rig.plant.run_for(5ms);
        EXPECT_NO_THROW(rig.plant.manager_module().unload());
        if (!struck) {
            // Guards the loop itself: if it ended after a few rounds, hardly any failing call
            // would have been tried.
            EXPECT_GT(nth, 20U);
            break;
        }
    }
}

TEST_F(LifeCycle, OtherPhasesAndTheServiceModeDoNothing) {
    sim::Module& module = plant.open_manager({.drives = 1});
    EXPECT_EQ(module.init(2), 0);
    // Phase 1 without a phase 0 before it has nothing to continue, so it is accepted and does
    // nothing. In service mode the same holds for both phases in their proper order.
    EXPECT_EQ(module.init(1), 0);
    plant.anchor().service_mode = 1;
    EXPECT_EQ(module.init(0), 0);
    EXPECT_EQ(module.init(1), 0);

    EXPECT_EQ(plant.anchor().nc_manager_chain, nullptr);
    EXPECT_THAT(plant.error_log(), IsEmpty());
    EXPECT_THAT(plant.tasks(), IsEmpty());
}

TEST(AnchorChain, GetsTheEntryRecordAtItsEndUnlessAnEarlierLoadLeftOne) {
    for (const bool earlier_load : {false, true}) {
        // Identifier 128 marks a record left by an earlier load, which is taken over and has its
        // spare14 cleared. With 7 the record belongs to someone else: it keeps its 1, and a new
        // record is appended behind it. Both records are declared before the rig and so outlive
        // it, since the chain points at them.
        krx::nc_list_ele last{.kind = 2, .identifier = static_cast<uint8_t>(earlier_load ? 128 : 7), .spare14 = 1};
        krx::nc_list_ele first{.kind = 2, .identifier = 144, .next = &last};
        DriveRig rig;
        load(rig, [&](Plant& plant) { plant.anchor().nc_manager_chain = &first; });

        EXPECT_TRUE(rig.library().axis("Axis1"));
        EXPECT_EQ(rig.plant.entry_record() == &last, earlier_load);
        EXPECT_EQ(uint32_t{last.spare14}, earlier_load ? 0U : 1U);
    }
}

TEST(IdleTask, GetsTheDeployedPriorityWithinItsLimits) {
    struct Case {
        std::optional<uint32_t> deployed;
        uint32_t priority;
        const char* warning;
    };
    // The accepted range is 10 to 220. Values outside it fall back to 10 on either side, so 221
    // gives 10 and not 220. A deployed 0 counts as unset and gives no warning.
    for (const Case& c :
         {Case{std::nullopt, 10, nullptr}, Case{0, 10, nullptr}, Case{1, 10, "PrioNcIdleTask < 10 => 10"},
          Case{5, 10, "PrioNcIdleTask < 10 => 10"}, Case{9, 10, "PrioNcIdleTask < 10 => 10"}, Case{10, 10, nullptr},
          Case{220, 220, nullptr}, Case{221, 10, "PrioNcIdleTask > 220 => 10"}}) {
        DriveRig rig;
        sim::NcObject& manager = rig.plant.project.manager();
        if (c.deployed) manager.with("PrioNcIdleTask", std::to_string(*c.deployed));
        // Phase 0 is enough, as it already creates the idle task.
        rig.plant.open_manager({.drives = 1}).init(0);

        Log expected;
        // A deployed value is logged even when it is 0 or later replaced; the warning follows as a
        // second entry.
        if (c.deployed) expected.push_back({10561, 128, 2, "PrioNcIdleTask: " + std::to_string(*c.deployed)});
        if (c.warning != nullptr) expected.push_back({10561, 0, 2, c.warning});
        EXPECT_EQ(rig.plant.error_log(), expected);
        EXPECT_EQ(rig.plant.task("Krx10NcIdleTask").value().priority, c.priority);
    }
}

TEST_F(LifeCycle, MissingOptionalFunctionsCostOneWarning) {
    // Five functions are missing, but only the first is named in the log, and start-up goes on
    // without them.
    load(*this, hiding({"siosGetTimeStamp", "siosClockGetTime", "FileCopy", "plGetNodeInfo", "UserLogEvent"}));

    EXPECT_THAT(plant.error_log(), ElementsAre(ErrorLogEntry{10561, 0, 2, "_siosGetTimeStamp"}));
    EXPECT_FALSE(manager().files.available);
    EXPECT_EQ(axis(1).network.phase, krx::NetPhase::Reinitialising);
}

TEST(CyclicWork, RunsAsProgramsWhereTheSystemCanCreateAndDeleteThemAndElseAsTasks) {
    struct Case {
        const char* missing;
        size_t programs;
        size_t notes;
    };
    // Only the missing delete function rules out programs. Without cypCreateDynamicProg the
    // extended call is used; without the extended one the plain call still creates both programs,
    // each with a note in the log.
    for (const Case& c : {Case{"cypCreateDynamicProg", 2, 0}, Case{"cypCreateDynamicProgEx", 2, 2},
                          Case{"cypDeleteDynamicProg", 0, 0}}) {
        SCOPED_TRACE(c.missing);
        DriveRig rig;
        // Task class 2 shows up in the task name Krx10CyclicTC2 and in the notes, which name class
        // 2 or 3.
        rig.plant.project.configuration.task_class = 2;
        load(rig, hiding({c.missing}));

        EXPECT_EQ(rig.plant.programs().size(), c.programs);
        EXPECT_EQ(rig.plant.task("Krx10CyclicTC2") && rig.plant.task("Krx10NcLinkTask"), c.programs == 0);
        EXPECT_THAT(rig.log_texts(), testing::AllOf(testing::SizeIs(c.notes),
                                                    testing::Each(testing::MatchesRegex(
                                                        "NC task \"Krx10.*\" created .Cyclic_[0-9a-f]{8} in task class "
                                                        "'Cyclic #[23]'."))));
        // Whichever form the cyclic work has, five cycles of its class must advance the counter by
        // exactly five. The unsigned difference stays right even if the counter wraps.
        const uint32_t before = rig.manager().cycle.counter;
        rig.plant.run_cycles(2, 5);
        EXPECT_EQ(rig.manager().cycle.counter - before, 5U);

        rig.plant.manager_module().exit();
        EXPECT_THAT(rig.plant.tasks(), IsEmpty());
        EXPECT_THAT(rig.plant.programs(), IsEmpty());
    }
}

TEST(ManagerTaskClass, IsTheFirstWhenUnsetAndAtMostTheFourth) {
    struct Case {
        uint8_t configured;
        uint32_t runs_in;  ///< 0: the phase fails.
    };
    // 0 falls back to class 1, 4 is the highest class allowed, and 5 fails the phase.
    for (const Case& c : {Case{0, 1}, Case{4, 4}, Case{5, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.configured));
        DriveRig rig;
        rig.plant.project.configuration.task_class = c.configured;
        sim::Module& module = rig.plant.open_manager({.drives = 1});
        EXPECT_EQ(module.init(0), 0);
        EXPECT_EQ(module.init(1), 0);

        if (c.runs_in == 0) {
            EXPECT_THAT(rig.log_texts(), testing::Contains("Invalid task class number: 5"));
            EXPECT_FALSE(rig.published());
            // After a failed phase there is no manager whose counter could be read.
            continue;
        }
        EXPECT_THAT(rig.log_texts(), IsEmpty());
        const uint32_t before = rig.manager().cycle.counter;
        rig.plant.run_cycles(c.runs_in, 5);
        EXPECT_EQ(rig.manager().cycle.counter - before, 5U);
    }
}

TEST(CycleTime, OfZeroFailsThePhase) {
    sim::Config config;
    // 999 ns is less than one whole microsecond and so ends up as a cycle time of zero. The call
    // itself succeeds, which is why the entry carries 0 and not TC_E_NOT_CONFIGURED.
    config.task_class(2) = {.cycle = 999ns, .tolerance = 1s};
    DriveRig rig(config);
    rig.plant.project.configuration.task_class = 2;
    load(rig, [](Plant&) {});

    EXPECT_THAT(rig.plant.error_log(),
                ElementsAre(ErrorLogEntry{10560, 0, 1, "GetTaskclassCycleTime(2)"}, kPhaseFailed));
}

TEST(SystemTime, ComesFromTheNetworkWhereItCan) {
    struct Case {
        Prepare prepare;
        bool own_time;
        Log log;
    };
    // With a working driver the time comes from the network. If the task class information cannot
    // be had, the manager silently keeps its own time; if the name of the system time cannot be
    // resolved, it does so too but logs the driver's error.
    const Case cases[] = {
        {[](Plant&) {}, false, {}},
        {[](Plant& plant) { plant.driver().action_results[pl::Action::GetTaskClassInfo] = 20906; }, true, {}},
        {[](Plant& plant) { plant.driver().name_results["%ID.SYSTIME"] = 20900; },
         true,
         {{10561, 0, 3, "plCECreate(%ID.SYSTIME)=20900"}}},
    };
    for (const Case& c : cases) {
        DriveRig rig;
        load(rig, c.prepare);
        EXPECT_EQ(rig.manager().cycle.own_time, c.own_time);
        EXPECT_EQ(rig.plant.error_log(), c.log);
    }
}

TEST(SimulationTarget, IsAnnouncedAndSimulatesEveryAxisThatSaysNothingElse) {
    DriveRig rig({.simulation_target = true});
    // The drives must be in the project before Axis2 can be looked up and changed, and the change
    // must come before the manager is opened.
    rig.plant.add_drives({.drives = 2});
    rig.plant.project.object("Axis2").with("KorvexSimulation", "complete");
    rig.plant.open_manager().init(0);

    EXPECT_THAT(rig.plant.error_log(), Contains(ErrorLogEntry{10561, 0, 3, "YTsim: KORVEX Simulation"}));
    EXPECT_EQ(rig.net_trace(110).at(0).word(), 1);
    // Axis1 says nothing and gets the standard simulation from the target; the setting of Axis2
    // wins over it.
    EXPECT_EQ(rig.manager().deployment[0].simulation_mode, krx::NcSimulationMode::Standard);
    EXPECT_EQ(rig.manager().deployment[1].simulation_mode, krx::NcSimulationMode::Complete);
}

TEST_F(LifeCycle, ExitEndsEveryTaskAndWithdrawsTheManager) {
    sim::Module& module = plant.load_manager({.drives = 2});
    plant.run_for(50ms);
    // Kept from before the exit and read afterwards: the entry record outlives the manager, so
    // that others who hold it find null pointers instead of stale ones.
    const krx::nc_list_ele* element = plant.entry_record();

    EXPECT_EQ(module.exit(), 0);
    // A second exit must be harmless and also return 0.
    EXPECT_EQ(module.exit(), 0);

    EXPECT_THAT(plant.tasks(), IsEmpty());
    EXPECT_THAT(plant.programs(), IsEmpty());
    EXPECT_EQ(element->identifier, 0);
    EXPECT_TRUE(element->manager == nullptr && element->ncalloc_hw == nullptr && element->ncaccess_hw == nullptr);
    // Exit deletes the tasks but leaves these locks and the FIFO in the kernel.
    EXPECT_THAT(plant.kernel_objects(), testing::IsSupersetOf({"Krx10MsgFifo", "Krx10CmdSema", "Krx10NetTrCritS",
                                                               "Krx10GlVarCritS", "Krx10NwcCritS"}));
}

TEST(Exit, LeavesAnEntryRecordThatLeadsToNoManagerForTheNextLoad) {
    DriveRig rig;
    Plant& plant = rig.plant;
    // The driver's functions are bound after the manager record is laid out and before it is published.
    load(rig, hiding({"plAcycInvite"}));
    ASSERT_FALSE(rig.published());
    krx::nc_list_ele* const element = plant.entry_record();
    ASSERT_NE(element, nullptr);

    // The record keeps identifier 128, by which the next load finds it. That load must use the
    // same element again: the chain still starts with it and nothing is appended.
    plant.manager_module().unload();
    EXPECT_EQ(element->identifier, 128);
    EXPECT_EQ(plant.open_manager().init(0), 0);
    EXPECT_EQ(plant.entry_record(), element);
    EXPECT_EQ(element->next, nullptr);
    EXPECT_EQ(plant.anchor().nc_manager_chain, element);
}

TEST(Exit, EndsTheTasksSoThatNoneIsLeftPostingToOneThatHasGone) {
    // A deletion that fails leaves its task behind, and so tells which task was the nth to go.
    const char* const order[] = {"Krx10NcLinkTask", "Krx10CyclicTC1", "Krx10NcIdleTask", "Krx10NetCycSIOS",
                                 "Krx10CamTrfTsk"};
    // With nth = 2, for example, the link task goes first, the deletion of Krx10CyclicTC1 fails,
    // and the remaining three are still deleted, so only Krx10CyclicTC1 is left.
    for (uint32_t nth = 1; nth <= std::size(order); ++nth) {
        SCOPED_TRACE(nth);
        DriveRig rig;
        Plant& plant = rig.plant;
        plant.symbols().hide("cypDeleteDynamicProg");
        // These two settings bring in the cam transfer task, the fifth in the table.
        plant.project.configuration.parallel_cam_transfer = 1;
        plant.project.configuration.cam_task_class = 2;
        plant.boot({.drives = 1});
        // Every task must appear in the table, or the order would be checked for some of them
        // only.
        ASSERT_EQ(plant.tasks().size(), std::size(order));

        // Set after the boot, so that the count begins with the deletions made by exit. Exit
        // returns 0 even though one of them fails.
        plant.faults().fail("RtkDeleteTask", nth);
        EXPECT_EQ(plant.manager_module().exit(), 0);
        std::vector<std::string> left;
        for (const sim::TaskInfo& task : plant.tasks()) left.push_back(task.name);
        EXPECT_THAT(left, ElementsAre(order[nth - 1]));
    }
}

}  // namespace
}  // namespace test
