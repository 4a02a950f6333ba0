// The two ladders: starting all drives, restarting them, and starting a single one.
#include "drive/core/boot/startup.h"

#include "drive/core/boot/boot_cyc_par.h"
#include "drive/core/boot/cyclic_operation.h"
#include "drive/core/boot/startup_waits.h"
#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

using krx::NcAction;
using krx::NcSubject;
using sim::kAlways;
using sim::wire::pack;
using testing::Contains;
using testing::Not;

// Holds one simulated controller per test, with the drives that the test adds to it. Across these
// tests a phase of 90 means that a drive has reached the top of the ladder, and 0 that it has
// dropped out or was left out. Faults and project settings go in before the boot, because the
// ladder meets them on its way up.
class Startup : public BootTest {
protected:
    // Restarts the whole network through the manager's own object, where a test for one drive
    // calls the action on that drive's axis instead. The assertion leaves just this helper when
    // the action is refused, so the calling test still runs its own checks.
    void restart_all(NcAction action) {
        ASSERT_EQ(library().manager_object()->action(NcSubject::Network, action), krx::NcIfResult::Ok);
        plant.await([&] { return plant.manager_status().startup.done == 1; });
        plant.run_cycles(1, 1);
    }
};

TEST_F(Startup, TakesADriveUpTheLadder) {
    plant.load_manager({.drives = 1});
    // Seeded with the value found after loading, so that back() has an element to compare with at
    // the first call of the predicate.
    std::vector<int> progress{plant.manager_status().startup.progress};
    // The predicate doubles as a sampler: it is called again and again until the axis is
    // initialised, and it notes the progress whenever that has changed. It has to take the sample
    // before it returns, or the last change would be lost.
    plant.await([&] {
        const int now = plant.manager_status().startup.progress;
        if (now != progress.back()) progress.push_back(now);
        return axis(1).network.initialised == 1;
    });

    EXPECT_THAT(traced_phases(1), ElementsAre(1, 9, 10, 50, 60, 70, 80, 90));
    // A superset, because the list also holds the value from before the start and may hold others
    // in between. The matcher ignores order, so the sorted check after it is what shows that
    // progress does not run backwards.
    EXPECT_THAT(progress, testing::IsSupersetOf({9, 10, 50, 60, 70, 80, 90}));
    EXPECT_TRUE(std::ranges::is_sorted(progress));
    std::vector<uint16_t> requests = plant.drive(1).requested_ids();
    // Compares the first eleven requests and ignores what follows. Were there fewer, resize would
    // fill up with zeros and the comparison would fail. The boot state, 1052, appears twice: once
    // before the start command 1051 and once after it.
    requests.resize(11);
    EXPECT_THAT(requests, ElementsAre(1052, 1438, 1061, 1051, 1052, 178, 144, 626, 1179, 178, 10240));

    EXPECT_EQ(axis(1).header.drive_version, 0x1000);
    EXPECT_EQ(axis(1).network.system_restarted, 1);
    EXPECT_EQ(axis(1).network.reached_step, 800);
    EXPECT_NE(drive_module(1).trace.max_data_length, 0U);
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
    EXPECT_THAT(log_texts(), IsEmpty());
    EXPECT_EQ(net_trace(65485).at(0).value(), 1000U);
}

// The last tick of task class 1 begins at 1000 - 400 = 600 us. A displacement of 599 us therefore
// lies before it and is traced with 0, while 600 us lies in it and is traced with 1.
TEST(OutputSynchron, IsFoundWhenTheManagerKeepsItsOwnTimeInTaskClass1) {
    struct Case {
        const char* name;
        bool own_time;
        uint32_t displacement_us;
        // Functions hidden from the manager before it boots. Without the first, the displacement
        // is still found by another way, so the same {600, 1} is expected; without both there is
        // nothing to trace.
        std::vector<std::string> missing;
        std::vector<uint32_t> traced;  ///< The displacement and whether the outputs leave in the last tick.
    };
    // Task class 1 runs every 1000 us, on a system tick of 400 us.
    const Case cases[] = {
        {"a microsecond too early", true, 599, {}, {599, 0}},
        {"within the last tick", true, 600, {}, {600, 1}},
        {"from the system settings", true, 600, {"TcInfoGetCycleOutputReleaseDisplacement"}, {600, 1}},
        {"unknown", true, 600, {"TcInfoGetCycleOutputReleaseDisplacement", "YTRegDirectGetLong"}, {}},
        {"time from the network", false, 600, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Config config;
        config.system_tick = 400us;
        config.task_class(1).output_displacement = std::chrono::microseconds(c.displacement_us);
        BootRig rig(config);
        for (const std::string& name : c.missing) rig.plant.symbols().hide(name);
        // This result of the action is what sets the first four cases apart from the last one,
        // which leaves the action alone and expects no trace although its displacement is 600 us.
        if (c.own_time) rig.plant.driver().action_results[pl::Action::GetTaskClassInfo] = 20906;
        rig.plant.boot({.drives = 1});

        std::vector<uint32_t> traced;
        // The codes are read in this order so that the list comes out as displacement first, flag
        // second. A record traced twice would lengthen the list and fail the comparison.
        for (const uint16_t code : {65445, 65446}) {
            for (const TraceRecord& record : rig.net_trace(code)) {
                EXPECT_EQ(record.ident, 6000U);  // The manager's own records.
                traced.push_back(record.value());
            }
        }
        EXPECT_THAT(traced, testing::ElementsAreArray(c.traced));
        // Whatever was found out about the outputs, even nothing at all, the drive has to come up.
        EXPECT_EQ(rig.phase(1), 90);
    }
}

TEST_F(Startup, BootsAMixedProjectOnTwoInterfaces) {
    plant.add_network({.name = "IF3"});
    // The second network gets index 1 in the calls below. Four cycles of 2000 us make the 8 ms
    // after which a multiplexed station has its turn again.
    plant.add_network({.name = "IF4", .cycle_us = 2000, .mux_prescale = 4});
    // The third argument is the number of axes on the node, which is why axis(1, 3) can be checked
    // at the end. This drive keeps the default design, whose firmware already matches the project,
    // so nothing may be burnt on it.
    add(1, {}, 3);
    // The outdated system is already running when the manager arrives, so the drive has to be
    // brought out of it before the project's system can replace it.
    add(2, outdate_system, 2).start_system();
    add(3, [](sim::DriveDesign& drive) {
        drive.hardware_type = 1;
        drive.has_identification_block = drive.has_section_access = drive.boot_loader_is_cyclic = false;
        drive.answers_boot_commands = false;
        outdate_boot_loader(drive);
    });
    sim::StationDesign multiplexed = plant.station(7, 2);
    multiplexed.multiplexed = true;
    multiplexed.drive.has_identification_block = false;
    // With no system at all, this drive depends on the download during the boot; the loop below
    // finds the project's system on it afterwards.
    multiplexed.drive.system.clear();
    plant.add_drive(multiplexed, 1);
    plant.boot();
    plant.run_for(100ms);

    // Pairs of node and network index. Only the first needs its type written out, as the type of
    // the list is deduced from it and the other braces are converted to it.
    for (const auto& [node, network] : {std::pair{1, 0}, {2, 0}, {3, 0}, {7, 1}}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(phase(node, network), 90);
        EXPECT_THAT(error_records_of(axis(node, 1, network)), IsEmpty());
        EXPECT_EQ(plant.drive(node, network).firmware.system(), plant.project.firmware(FirmwareKind::System));
        EXPECT_EQ(plant.drive(node, network).firmware.boot_loader(), plant.project.firmware(FirmwareKind::BootLoader));
    }
    EXPECT_EQ(axis(1, 3).network.initialised, 1);
    EXPECT_EQ(plant.drive(1).firmware.burn_count(), 0U);

    // The multiplexed station is seen every 8 ms, and so may stand still for 17 cycles.
    EXPECT_EQ(plant.drive(7, 1).parameters().get<uint32_t>(626), 4U);
    EXPECT_EQ(plant.drive(7, 1).parameters(1).get<uint32_t>(1179), 18'000U);
}

// Each row damages the second of two drives before the boot. That drive must end at phase 0 with
// exactly the one error of its row, and the first must reach 90 without any.
TEST(StartupFailure, TakesOutOnlyItsOwnDrive) {
    struct Case {
        const char* name;
        void (*damage)(BootRig& rig, sim::ServoDrive& drive);
        // Error number, additional information and parameter number, with zeros for what is left
        // out. A refusal that is passed on keeps the drive's own values: refuse(1052, 77, 5)
        // becomes {77, 5, 1052}. Refusing 1051 is instead reported under a number of the
        // manager's.
        ErrorRecord error;
    };
    using Drive = sim::ServoDrive;
    const Case cases[] = {
        {"switched off", [](BootRig&, Drive& drive) { drive.power_off(); }, {32280, 45}},
        {"refuses to tell its state",
         [](BootRig&, Drive& drive) { drive.faults.refuse(1052, 77, 5, kAlways); },
         {77, 5, 1052}},
        {"only pretends to reset",
         [](BootRig&, Drive& drive) {
             // A drive still in its boot loader is not reset by default, so the system has to be
             // running for the reset command 1050 to be sent at all. The fault then answers it
             // without the drive resetting.
             drive.start_system();
             drive.faults.answer_with(1050, {});
         },
         {32072, 32}},
        {"refuses to start", [](BootRig&, Drive& drive) { drive.faults.refuse(1051, 77, 0, kAlways); }, {32017, 16}},
        {"has burnt a module and was not restarted",
         [](BootRig& rig, Drive& drive) {
             rig.plant.project.configuration.reset_after_download = 0;
             drive.faults.answer_with(1054, {16});
         },
         {32399}},
        {"refuses its status", [](BootRig&, Drive& drive) { drive.faults.refuse(178, 77); }, {77, 0, 178}},
        {"misses a default value", [](BootRig&, Drive& drive) { drive.faults.drop(626); }, {32011, 16'000, 626}},
        {"refuses a data block",
         [](BootRig& rig, Drive& drive) {
             rig.plant.install(sim::data_block_list_module("block", 2, 1711, {1, 2, 3}));
             drive.faults.refuse(1071, 77);
         },
         {77, 0, 1071}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        BootRig rig;
        rig.add(1);
        row.damage(rig, rig.add(2));
        // The boot gets 50 s because the drive that is switched off is given up after 45 s, and
        // the error is looked for after that.
        rig.plant.boot({}, 50s);
        EXPECT_THAT(error_records_of(rig.axis(2)), ElementsAre(row.error));
        EXPECT_EQ(rig.phase(2), 0);
        EXPECT_EQ(rig.phase(1), 90);
        EXPECT_THAT(errors_of(rig.axis(1)), IsEmpty());
    }
}

// The project names node 9, but no station exists for it. The 2 s for the boot are far below the
// 45 s granted to a silent drive, so the error cannot come from that wait.
TEST_F(Startup, ReportsANodeThatTheNetworkLacksAtOnce) {
    plant.project.objects.push_back(sim::NcObject::axis("Stray", {.node = 9}));
    plant.boot({.drives = 1}, 2s);
    EXPECT_THAT(errors_of(axis(9)), ElementsAre(32225));
    EXPECT_EQ(phase(1), 90);
}

// Node 1 exists on both networks, and the second network's interface has failed before the boot.
// After the boot and a full restart the drive behind it still holds a single 32212, so the second
// run adds none.
TEST_F(Startup, TellsTheDrivesOfAFailedInterfaceOnce) {
    plant.add_network({.name = "IF3"});
    plant.add_network({.name = "IF4"}).state = pl::InterfaceState::Fatal;
    add(1);
    add(1, {}, 1, 1);
    plant.boot();
    restart_all(NcAction::ResetAndInit);
    EXPECT_THAT(errors_of(axis(1, 1, 1)), ElementsAre(32212));
    EXPECT_EQ(phase(1, 1), 0);
    EXPECT_EQ(phase(1), 90);
}

TEST_F(Startup, WarnsOfWaitsThatRunOutAndGoesOn) {
    // Synchronising takes 20 s here, twice the 10 s limit. The warning carries that limit as its
    // additional information, and the drive reaches phase 90 nonetheless.
    add(1, [](sim::DriveDesign& drive) { drive.synchronise_us = 20'000'000; });
    add(2);
    plant.boot();
    EXPECT_THAT(error_records_of(axis(1)), ElementsAre(ErrorRecord{64006, 10}));
    EXPECT_THAT(errors_of(axis(2)), IsEmpty());
    EXPECT_EQ(phase(1), 90);

    plant.network().station(2).forced_state = pl::NodeState::Silent;
    // Sitting out the other waits would take minutes, so their start is set back.
    krx::NcMod& record = drive_record(2);
    plant.drive(2).faults.answer_with(178, pack(uint32_t{0x21}), kAlways);
    plant.call([&] {
        // At 10 ms a tick, 4400 ticks are 44 s, inside the limit of 45 s. Taking off another 101
        // makes 4501 ticks, or 45.01 s, which is just past it. The acyclic wait then finishes at
        // once without its start being set back again.
        record.boot.timer_start = krx::nc_ticks() - 4400;
        EXPECT_EQ(krx::WaitPlkCycCommEnable(record), krx::Progress::Running);
        record.boot.timer_start -= 101;
        EXPECT_EQ(krx::WaitPlkCycCommEnable(record), krx::Progress::Finished);
        EXPECT_EQ(krx::WaitPlkAcycCommEnable(record), krx::Progress::Finished);
        // The start lies 149.5 s back, half a second short of the 150 s limit. This wait returns
        // when it is over and not after each look, so the remaining 50 ticks are really waited for
        // inside the call.
        EXPECT_TRUE(krx::WaitNcSysParEnable(record, krx::nc_ticks() - 14'950));
    });
    EXPECT_THAT(error_records_of(axis(2)),
                ElementsAre(ErrorRecord{64008, 45}, ErrorRecord{64007, 45}, ErrorRecord{64005, 0x20}));
}

TEST_F(Startup, ResetsTheLastDriveFirstAndRepeatsALostCommand) {
    plant.project.configuration.report_boot_delays = 1;
    plant.add_network({.protocol_version = 1});
    add(1).start_system();
    add(2).start_system();
    // Loses one command only: the repeated 1050 gets its answer, and the loss leaves warning
    // 64002. Both drives run their system beforehand, since otherwise no reset would be sent to
    // them.
    plant.drive(1).faults.drop(1050);
    plant.boot();

    std::vector<uint32_t> reset_idents;
    for (const TraceRecord& record : net_trace(1050)) reset_idents.push_back(record.ident);
    // Node 2's request and answer, then node 1's two requests and its answer.
    EXPECT_THAT(reset_idents, ElementsAre(1'002'418, 1'002'419, 1'002'414, 1'002'414, 1'002'415));
    EXPECT_THAT(errors_of(axis(1)), ElementsAre(64002));
    // The reset is phase 20 and comes between 9 and 10. A drive found in its boot loader goes from
    // 9 straight to 10.
    EXPECT_THAT(traced_phases(1), ElementsAre(1, 9, 20, 10, 50, 60, 70, 80, 90));
}

// Drive 1 waits in its boot loader and drive 2 runs its system. With "0" just the running one is
// reset, with "2" neither, and with "4" both. All of them must still reach phase 90.
TEST(StartupOptions, DecideWhichDrivesAreReset) {
    struct Case {
        const char* flags;
        size_t resets_in_boot_loader;
        size_t resets_in_system;
    };
    for (const Case& row : {Case{"0", 0, 1}, {"2", 0, 0}, {"4", 1, 1}}) {
        SCOPED_TRACE(row.flags);
        BootRig rig;
        rig.plant.project.manager().with("NcManCtrl", row.flags);
        rig.add(1);
        rig.add(2).start_system();
        rig.plant.boot();
        EXPECT_EQ(rig.plant.drive(1).requests_for(1050).size(), row.resets_in_boot_loader);
        EXPECT_EQ(rig.plant.drive(2).requests_for(1050).size(), row.resets_in_system);
        EXPECT_EQ(rig.phase(1), 90);
        EXPECT_EQ(rig.phase(2), 90);
    }
}

// The two drives differ in their number of axes. The one with three takes the mode 2 as parameter
// 1583, and the one with a single axis is reported with 32396 instead.
TEST_F(Startup, SendsTheCycleTimeModeOnlyToHardwareThatHasOne) {
    add(1, {}, 3);
    add(2);
    plant.project.configuration.powerlink[0].cycle_time_mode = 2;
    plant.project.configuration.live_sign_control = 0;
    plant.boot();
    EXPECT_EQ(plant.drive(1).parameters().get<uint8_t>(1583), 2);
    EXPECT_EQ(plant.drive(1).requests_for(189).size(), 1U);
    EXPECT_THAT(errors_of(axis(2)), ElementsAre(32396));
}

TEST_F(Startup, WaitsForADriveIfTheProjectSaysSo) {
    plant.project.configuration.wait_for_drives = 1;
    add(1).power_off();
    plant.load_manager();
    // Runs past the 45 s after which a silent drive is otherwise given up, to show that this
    // setting keeps the start-up open. The manager is loaded without boot() because the start is
    // not meant to end here.
    plant.run_for(47s);
    EXPECT_EQ(plant.manager_status().startup.done, 0);

    plant.drive(1).power_on();
    EXPECT_TRUE(runs_within(1, 6s));
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
}

TEST_F(Startup, StopsWaitingForADriveThatTheApplicationExcludes) {
    add(1);
    add(2).power_off();
    plant.load_manager();
    plant.run_for(1s);
    ASSERT_EQ(use_axis(2).action(NcSubject::Network, NcAction::Exclude), krx::NcIfResult::Ok);
    // Drive 1 had been held up by the missing drive 2. That it now runs within 2 s, long before
    // the 45 s are over, shows that the exclusion ended the wait, and drive 2 gets no error for
    // it.
    EXPECT_TRUE(runs_within(1, 2s));
    EXPECT_EQ(phase(2), 0);
    EXPECT_THAT(errors_of(axis(2)), IsEmpty());
}

TEST_F(Startup, LeavesOutADriveWhoseBasisInitIsOff) {
    plant.add_drives({.drives = 2});
    plant.project.object("Axis2").with("NetworkInit", "BasisInitOff");
    plant.boot();
    // Not even its state is asked for. The setting affects the common start alone: an Init from
    // the application still takes the drive up the ladder.
    EXPECT_THAT(plant.drive(2).requests(), IsEmpty());
    EXPECT_EQ(phase(2), 0);

    ASSERT_EQ(use_axis(2).action(NcSubject::Network, NcAction::Init), krx::NcIfResult::Ok);
    EXPECT_TRUE(runs_within(2, 2s));
}

TEST_F(Startup, RestartsAllDrivesOrOnlyTheStoppedOnes) {
    add(1);
    // The refusal is used up by the first boot, as it is not given kAlways. Drive 2 therefore
    // stops once and can come up in the restart that follows.
    add(2).faults.refuse(626, 77);
    plant.boot();
    ASSERT_EQ(phase(2), 0);
    plant.drive(1).clear_requests();

    restart_all(NcAction::Init);
    // Init leaves a running drive as it is: nothing is written to it, though it may be read.
    // ResetAndInit below does take it down, with exactly one reset command.
    EXPECT_THAT(plant.drive(1).written_ids(), IsEmpty());
    EXPECT_EQ(krx::text_in(drive_record(1).identity.info.drive.order), "SIM-DRIVE");
    EXPECT_EQ(phase(1), 90);
    EXPECT_EQ(phase(2), 90);

    restart_all(NcAction::ResetAndInit);
    EXPECT_EQ(plant.drive(1).requests_for(1050).size(), 1U);
    EXPECT_EQ(phase(1), 90);
    EXPECT_EQ(phase(2), 90);
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
}

TEST_F(Startup, RestartsOneDriveFromTheTopOfTheLadder) {
    plant.boot({.drives = 2});
    plant.drive(1).clear_requests();
    const motion::Axis second = use_axis(2);
    // Set by hand so that the restart has something to clear; it is found at 0 once the drive is
    // up again.
    second->limits.initialised = 1;

    ASSERT_EQ(second.action(NcSubject::Network, NcAction::ResetAndInit), krx::NcIfResult::Ok);
    // Stops in the middle of the restart, because the hardware data is invalid just for a while:
    // it reads 0 at the reset and 1 again at the end.
    ASSERT_TRUE(plant.run_until([&] { return phase(2) == 20; }, 1s));
    EXPECT_EQ(second->header.hardware.valid, 0);
    ASSERT_TRUE(runs_within(2, 5s));

    std::vector<int> phases = traced_phases(2);
    // The trace still holds the boot's phases, which have no 20 because the drive began in its
    // boot loader. Everything before the first 20 is cut, leaving the restart. Were there no 20,
    // the list would become empty and the check would fail.
    phases.erase(phases.begin(), std::ranges::find(phases, 20));
    EXPECT_THAT(phases, ElementsAre(20, 10, 50, 60, 70, 80, 90));
    EXPECT_EQ(second->limits.initialised, 0);
    EXPECT_EQ(second->header.hardware.valid, 1);
    EXPECT_THAT(errors_of(*second), IsEmpty());
    EXPECT_THAT(plant.drive(1).requests(), IsEmpty());
}

TEST_F(Startup, ARunAfterAFailedOneStartsTheDriveThatFailed) {
    add(1);
    add(2).power_off();
    plant.boot({}, 50s);
    ASSERT_THAT(error_records_of(axis(2)), ElementsAre(ErrorRecord{32280, 45}));
    ASSERT_EQ(phase(2), 0);

    // Run again while the drive is still off: the run ends, and tells of this run's failure.
    const sim::Duration start = plant.now();
    restart_all(NcAction::Init);
    // The second run sits out the 45 s again and must then end. Errors add up on the axis, so the
    // same record is expected twice and not replaced.
    EXPECT_LT(plant.now() - start, 47s);
    EXPECT_THAT(error_records_of(axis(2)), ElementsAre(ErrorRecord{32280, 45}, ErrorRecord{32280, 45}));
    EXPECT_EQ(phase(2), 0);
    EXPECT_EQ(phase(1), 90);

    // And once more with the drive on, before it has been seen.
    plant.drive(1).clear_requests();
    plant.drive(2).power_on();
    restart_all(NcAction::Init);
    EXPECT_EQ(phase(2), 90);
    EXPECT_EQ(axis(2).network.reached_step, 800);
    EXPECT_THAT(error_records_of(axis(2)), ElementsAre(ErrorRecord{32280, 45}, ErrorRecord{32280, 45}));
    const krx::NcMod& record = drive_record(2);
    // What the failed runs left in the record must be gone, or it could steer the next run: no
    // error, none of the three flags, and a state that takes commands again.
    EXPECT_FALSE(record.boot.error.failed());
    EXPECT_FALSE(record.boot.skip || record.boot.stop || record.boot.restore);
    EXPECT_EQ(record.reinit.state, krx::TcNetInitState::AwaitCommands);
    EXPECT_EQ(phase(1), 90);
    EXPECT_THAT(plant.drive(1).written_ids(), IsEmpty());
}

TEST_F(Startup, ARestartOfADriveThatIsOffEndsAndLeavesNothingForTheNextOne) {
    plant.boot({.drives = 2});
    sim::ServoDrive& drive = plant.drive(1);
    drive.power_off();
    ASSERT_TRUE(plant.run_until([&] { return phase(1) == 0; }, 1s));
    const motion::Axis first = use_axis(1);

    // The application is owed an outcome: the restart ends in an error once the drive has not answered for 45 s.
    ASSERT_EQ(first.action(NcSubject::Network, NcAction::ResetAndInit), krx::NcIfResult::Ok);
    // Checked before the plant runs any further, so it is the action itself that puts the drive at
    // the foot of the ladder.
    EXPECT_EQ(phase(1), 1);
    const sim::Duration start = plant.now();
    ASSERT_TRUE(plant.run_until([&] { return errors_of(*first).size() == 2; }, 47s));
    EXPECT_GE(plant.now() - start, 45s);
    // 32189 comes from the loss of the running drive, 32280 from the restart that got no answer.
    // The list must stay at these two through both later starts.
    EXPECT_THAT(errors_of(*first), ElementsAre(32189, 32280));
    EXPECT_EQ(phase(1), 0);

    drive.power_on();
    // No new action is given here: once the drive has power again, the manager starts it by
    // itself. The checks that follow show that the failed restart left no request, handshake or
    // busy mark behind.
    ASSERT_TRUE(runs_within(1, 10s));
    const krx::NcMod& record = drive_record(1);
    EXPECT_EQ(record.reinit.state, krx::TcNetInitState::AwaitCommands);
    EXPECT_EQ(record.reinit.request, krx::DriveReinit::Request::None);
    EXPECT_EQ(record.reinit.handshake, krx::DriveReinit::Handshake::Idle);
    EXPECT_EQ(record.reinit.busy, 0);
    EXPECT_FALSE(record.boot.error.failed());
    EXPECT_EQ(first->network.reached_step, 800);
    EXPECT_THAT(errors_of(*first), ElementsAre(32189, 32280));

    // The next restart is taken, goes down the whole ladder again, and ends well.
    ASSERT_EQ(first.action(NcSubject::Network, NcAction::ResetAndInit), krx::NcIfResult::Ok);
    ASSERT_TRUE(plant.run_until([&] { return phase(1) == 20; }, 1s));
    ASSERT_TRUE(runs_within(1, 10s));
    EXPECT_THAT(errors_of(*first), ElementsAre(32189, 32280));
    EXPECT_EQ(phase(2), 90);
}

TEST_F(Startup, LeavesADriveWithoutASystemAloneUntilItHasBeenSwitchedOff) {
    // Neither the drive nor the controller has a system, so there is nothing to start and nothing
    // to download.
    plant.project.with_firmware = false;
    sim::ServoDrive& drive = add(1, [](sim::DriveDesign& design) { design.system.clear(); });
    plant.boot();
    const std::vector<uint16_t> reported = errors_of(axis(1));
    ASSERT_THAT(reported, Contains(32013));
    EXPECT_EQ(phase(1), 0);

    // Once it has been seen to be still there, it is asked nothing more, and nothing is reported again.
    plant.run_for(2s);
    drive.clear_requests();
    plant.run_for(5s);
    EXPECT_EQ(drive_record(1).reinit.state, krx::TcNetInitState::NoSystem);
    EXPECT_THAT(drive.requests(), IsEmpty());
    EXPECT_EQ(errors_of(axis(1)), reported);

    // The controller gets a system for it, and the drive is switched off and on: now it is started.
    plant.modules().install(plant.project.firmware(FirmwareKind::BootLoader));
    plant.modules().install(plant.project.firmware(FirmwareKind::System));
    drive.power_off();
    // The manager has to see the drive gone, which moves it from NoSystem to CheckNode. Switching
    // on without running in between would give it no chance to notice.
    plant.run_for(1s);
    EXPECT_EQ(drive_record(1).reinit.state, krx::TcNetInitState::CheckNode);
    drive.power_on();
    ASSERT_TRUE(runs_within(1, 20s));
    EXPECT_EQ(drive.firmware.system(), plant.project.firmware(FirmwareKind::System));
    EXPECT_FALSE(drive_record(1).boot.no_usable_system);
}

TEST_F(Startup, OnlyTestsADriveThatWasCutOff) {
    plant.boot({.drives = 1});
    sim::ServoDrive& drive = plant.drive(1);
    // Unplugging cuts the network but leaves the drive powered, so its system and parameters
    // survive. That is why neither the reset 1050, the start 1051 nor the default value 626 may be
    // sent again.
    drive.unplug();
    plant.run_for(100ms);
    drive.clear_requests();
    // The refusal proves that 144 is asked: its 77 turns up among the errors. It does not keep the
    // drive from running again.
    drive.faults.refuse(144, 77);
    drive.plug_in();

    ASSERT_TRUE(runs_within(1, 5s));
    EXPECT_THAT(errors_of(axis(1)), ElementsAre(32189, 77));
    EXPECT_THAT(drive.requested_ids(), Not(Contains(testing::AnyOf(1050, 1051, 626))));
}

TEST_F(Startup, DoesNothingFromAStepThatIsNotOnTheLadder) {
    plant.boot({.drives = 1});
    plant.drive(1).clear_requests();
    // 250 is converted to a step that the ladder does not have. The call returns without an error
    // and sends nothing, so an unknown step neither fails nor starts from the bottom.
    EXPECT_FALSE(plant.call([&] { return krx::NetworkInit(drive_record(1), krx::NetInitReachedStep{250}); }).failed());
    EXPECT_THAT(plant.drive(1).requests(), IsEmpty());
}

TEST_F(Startup, CapsTheStopTimeAndCanSendTheDefaultsAcyclically) {
    plant.boot({.drives = 1});
    plant.drive(1).clear_requests();
    // A limit this large would give a longer stop time than is allowed, so parameter 1179 is
    // written as the cap of 200'000.
    drive_record(1).live_sign.limit = 1000;
    EXPECT_TRUE(plant.call([&] { return krx::NetworkInit_InitKorvexDefaultValues(drive_record(1)); }));
    EXPECT_THAT(plant.drive(1).requested_ids(), ElementsAre(144, 626, 1179));
    EXPECT_EQ(plant.drive(1).requests().back().road, sim::wire::Road::Acyclic);
    EXPECT_EQ(plant.drive(1).parameters().get<uint32_t>(1179), 200'000U);
}

TEST_F(Startup, StopsARequestListAtAnUnexpectedValue) {
    plant.boot({.drives = 1});
    plant.drive(1).clear_requests();
    krx::BootCycPar list;
    uint16_t state = 0;
    // The reference to state is kept in the list and filled during the transfer, so the variable
    // has to live until that is over. The read comes first and is therefore records[0], which is
    // given its expected value next.
    krx::BootCycParBuilder(list).read(krx::DrvParId::BootState, state).ask(krx::DrvParId::GeneralStatus);
    list.records[0].expected = krx::ParData{16};

    krx::err_rec status;
    plant.call([&] {
        while (krx::BootCycParTransfer(drive_record(1), list, status) == krx::Progress::Running) RtkSleepTaskUsec(0);
    });
    // The drive answers 32 where 16 is expected. The value is still stored in state, but the list
    // ends there, and the status request behind it is never sent.
    EXPECT_EQ(list.state, krx::BootCycPar::State::Mismatch);
    EXPECT_EQ(state, 32);
    EXPECT_THAT(plant.drive(1).requested_ids(), ElementsAre(1052));
}

}  // namespace
}  // namespace test
