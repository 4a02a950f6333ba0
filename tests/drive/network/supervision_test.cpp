// Losing a drive, and bringing it back while its neighbours run.
#include "platform/system.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::NcAction;
using krx::NcIfResult;
using krx::NcSubject;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Starts two drives, takes one of them away and watches how the manager brings it back. Being
// unplugged leaves the drive's system running, while a power cycle makes it boot again, and many
// tests rest on this difference. The helpers look at the first drive unless told otherwise, and
// the second is mostly there to show that a neighbour is left in peace.
class Supervision : public DriveTest {
protected:
    /// Two drives whose axes have been initialised and switched on.
    void boot_and_use() {
        plant.boot({.drives = 2});
        for (const uint8_t node : {1, 2}) {
            // The order matters: the axis is switched on after its initialisation has ended, and
            // the short runs let each step settle before the next.
            const motion::Axis used = use_axis(node);
            ASSERT_EQ(used.init(), NcIfResult::Ok);
            plant.await([&] { return used->global.initialised != 0; });
            plant.run_for(5ms);
            ASSERT_EQ(used.switch_on(), NcIfResult::Ok);
            plant.await([&] { return used->controller.on != 0; });
            plant.run_for(5ms);
            // The tests go by what a drive is asked after this point, so the requests of the
            // start-up are dropped, and the trace below is begun anew for the same reason.
            plant.drive(node).clear_requests();
        }
        manager().trace.clear(0);
        manager().trace.set_active(true);
    }

    bool running(uint8_t node = 1) { return axis(node).network.initialised != 0; }
    void await_loss() {
        // A loss shows within a few cycles, so 100 ms is ample.
        plant.await([&] { return !running(); }, 100ms);
    }
    void await_return(sim::Duration limit = 10s) {
        plant.await([&] { return running(); }, limit);
    }

    /// Runs until the drive is back with its system running, and fails where it is shown running before that.
    void expect_back_with_its_system(uint8_t node, sim::Duration limit) {
        // Latched inside the condition, because the state in question may last for a single cycle
        // and be over when the wait ends.
        bool shown_too_early = false;
        const bool back = plant.run_until(
            [&] {
                const bool system = plant.drive(node).state() == sim::ServoDrive::State::System;
                shown_too_early = shown_too_early || (running(node) && !system);
                return running(node) && system;
            },
            limit);
        EXPECT_TRUE(back);
        EXPECT_FALSE(shown_too_early);
    }

    std::vector<uint16_t> traced_states() {
        std::vector<uint16_t> states;
        // The word of each record is the state that the restart has reached, in the order of time.
        for (const TraceRecord& record : net_trace(65463)) states.push_back(record.word());
        return states;
    }
};

TEST_F(Supervision, ReportsALostDriveOnceAndBringsItBack) {
    boot_and_use();
    // Runs in the cycles of the whole test, so that even a brief stop of the second drive or its
    // controller is caught.
    plant.add_program(1, [&] { ASSERT_TRUE(running(2) && axis(2).controller.on); });

    plant.drive(1).unplug();
    // Three cycles without a frame are still forgiven, the fourth makes the drive count as lost.
    plant.run_cycles(1, 3);
    EXPECT_TRUE(running());
    plant.run_cycles(1, 1);
    EXPECT_FALSE(running());
    // Long enough for several attempts on the absent drive, which must neither advance its phase
    // nor add errors.
    plant.run_for(3s);
    EXPECT_EQ(axis(1).network.phase, krx::NetPhase{0});

    plant.drive(1).plug_in();
    await_return();
    // A single entry after more than three seconds of absence: the loss is reported when it shows,
    // and not again.
    EXPECT_THAT(error_records_of(axis(1)), ElementsAre(ErrorRecord{32189, 4000}));
    EXPECT_THAT(errors_of(virtual_axis(1)), ElementsAre(32189));
    EXPECT_THAT(traced_states(), ElementsAre(0, 100, 200, 300));

    // Its system has kept running, so it is neither reset nor in need of its parameters.
    EXPECT_THAT(plant.drive(1).requested_ids(), Not(Contains(1050)));
    EXPECT_EQ(axis(1).global.initialised, 1);

    EXPECT_THAT(errors_of(axis(2)), IsEmpty());
    // Its requests were cleared by boot_and_use(), so not a single one may have been made for the
    // neighbour's sake.
    EXPECT_THAT(plant.drive(2).requests(), IsEmpty());
}

// A drive whose system kept running is started again at once, once it is in step with the network; it is given 30 s for
// that, and then started all the same. The manager counts the 3000 ticks of 10 ms from the question for the boot state
// on, and looks every other tick: a drive that is in step at the 3000th tick is not warned of, one that is not is
// warned of at the 3001st.
TEST(QuickRestart, WaitsThirtySecondsForTheDriveToGetInStepAfterEachLoss) {
    const auto ticks = [] { return GetRpsAnchorAddress(0)->tick_count; };
    for (const bool in_time : {true, false}) {
        SCOPED_TRACE(in_time ? "just inside" : "just outside");
        DriveRig rig;
        rig.plant.boot({.drives = 2});
        sim::ServoDrive& drive = rig.plant.drive(1);
        const krx::NcAxisStruct& axis = rig.axis(1);
        drive.unplug();
        ASSERT_TRUE(rig.plant.run_until([&] { return axis.network.initialised == 0; }, 100ms));
        rig.plant.run_for(3s);
        // Keeps the drive out of step with the network until the test sets this back to 0.
        drive.design.synchronise_us = UINT32_MAX;
        // Cleared before the drive returns, so that the 1052 waited for below is the new question
        // and not one from the start-up.
        drive.clear_requests();
        drive.plug_in();
        // Asking for its boot state is the last thing before the wait.
        ASSERT_TRUE(rig.plant.run_until([&] { return !drive.requests_for(1052).empty(); }, 5s));
        const uint32_t asked = ticks();

        const auto warned = [&] { return axis.message.count.warnings != 0; };
        const uint32_t held = in_time ? 3000 : 3001;
        // In the first round the wait ends at tick 3000 without a warning, in the second with the
        // warning itself. A warning that came too early would end it too and fail the comparison
        // of the ticks below.
        ASSERT_TRUE(rig.plant.run_until([&] { return warned() || (in_time && ticks() - asked == held); }, 31s));
        EXPECT_EQ(ticks() - asked, held);
        EXPECT_EQ(warned(), !in_time);
        // From here on the drive can get in step. In the first round this happens at tick 3000,
        // just before the warning would come.
        drive.design.synchronise_us = 0;
        EXPECT_TRUE(rig.plant.run_until([&] { return axis.network.initialised != 0; }, 5s));
        if (in_time) {
            EXPECT_THAT(error_records_of(axis), ElementsAre(ErrorRecord{32189, 4000}));
        } else {
            // The late drive is started all the same, with the warning as its only difference from
            // the one in time.
            EXPECT_THAT(error_records_of(axis), ElementsAre(ErrorRecord{32189, 4000}, ErrorRecord{64006, 30}));
        }
        EXPECT_THAT(drive.requested_ids(), Not(Contains(1050)));
        EXPECT_THAT(errors_of(rig.axis(2)), IsEmpty());

        // The next loss starts the wait afresh, and a drive that is in step at once is not warned of.
        const std::vector<ErrorRecord> before = error_records_of(axis);
        drive.unplug();
        ASSERT_TRUE(rig.plant.run_until([&] { return axis.network.initialised == 0; }, 100ms));
        drive.plug_in();
        EXPECT_TRUE(rig.plant.run_until([&] { return axis.network.initialised != 0; }, 5s));
        // Just the new loss is added. A second warning here would mean that the old count had been
        // carried over.
        std::vector<ErrorRecord> expected = before;
        expected.push_back({32189, 4000});
        EXPECT_EQ(error_records_of(axis), expected);
    }
}

// After a loss the manager counts five times the cycles of 100 ms, 5 x (100000 / 1000 + 1) = 505 cycles of 1 ms,
// before it looks at the node again; with the cycle that sees the loss and the two that ask the drive, the question
// for the boot state reaches the drive in the 508th cycle after the loss shows.
TEST_F(Supervision, AsksALostDriveAgainHalfASecondAfterTheLoss) {
    plant.boot({.drives = 2});
    sim::ServoDrive& drive = plant.drive(1);
    uint32_t cycle = 0;
    uint32_t lost_in = 0;
    uint32_t asked_in = 0;
    bool cleared = false;  // Of the questions that the start-up asked.
    // Counts inside the cyclic task, as the claim is about cycles. Each of the two marks is set
    // once and keeps the first cycle in which its condition held.
    plant.add_program(1, [&] {
        ++cycle;
        if (lost_in == 0 && !running()) lost_in = cycle;
        if (cleared && asked_in == 0 && !drive.requests_for(1052).empty()) asked_in = cycle;
    });
    plant.run_cycles(1, 2);
    drive.unplug();
    await_loss();
    // No cycle runs between the clearing and the flag, so the program cannot take an old question
    // for a new one.
    drive.clear_requests();
    cleared = true;
    drive.plug_in();

    plant.await([&] { return asked_in != 0; }, 1s);
    EXPECT_EQ(asked_in - lost_in, 508U);
    await_return();
}

TEST_F(Supervision, BootsADriveThatWasSwitchedOffEachTimeAgain) {
    boot_and_use();
    // The second round shows that the first left nothing behind that would hinder or shorten the
    // boot.
    for (size_t losses = 1; losses <= 2; ++losses) {
        // Unlike an unplugged drive, this one loses its running system, so 1051 is asked for once
        // after each loss, and the axis has to be initialised again.
        plant.drive(1).power_cycle();
        await_loss();
        await_return();
        EXPECT_EQ(errors_of(axis(1)), std::vector<uint16_t>(losses, 32189));
        EXPECT_EQ(plant.drive(1).requests_for(1051).size(), losses);
        EXPECT_EQ(axis(1).global.initialised, 0);
    }
    ASSERT_EQ(use_axis(1).init(), NcIfResult::Ok);
    EXPECT_TRUE(plant.run_until([&] { return axis(1).global.initialised != 0; }, 1s));
    EXPECT_TRUE(running(2));
    // Two losses and two restarts must not have allocated any memory in the cyclic program.
    EXPECT_EQ(plant.dynamic_program_usage().allocations, 0U);
}

TEST_F(Supervision, EndsAParameterReadThatARestartOfItsDriveDrops) {
    boot_and_use();
    const motion::Axis used = use_axis(1);
    plant.drive(1).power_cycle();
    await_loss();

    // The drive is not running, but its axis takes the read, just before the restart begins and drops it.
    const std::atomic<krx::TcNetInitState>& state = drive_record(1).reinit.state;
    // This is the state just before the restart proper, and thus the last moment at which a read
    // can be dropped by it.
    plant.await([&] { return state == krx::TcNetInitState::PostNetworkInit; }, 2s);
    uint32_t value = 0;
    ASSERT_EQ(used.read_parameter(krx::DrvParId{1704}, &value), NcIfResult::Ok);
    await_return();
    EXPECT_TRUE(plant.run_until([&] { return used.service_ended(); }, 100ms));
    // The read has to end as failed. A caller that waits for service_ended() would otherwise wait
    // for good.
    EXPECT_EQ(used->service.result, krx::NcServiceRecord::kFailed);
    // The channel must be free again, or later commands to this axis would be held up.
    EXPECT_EQ(drive_record(1).axis(0).command.busy, 0);
}

TEST_F(Supervision, ForgivesAsManyMissingFramesAsTheLimitAllows) {
    boot_and_use();
    // Nine frames fail to come, but no more than three in a row. The one good cycle in between has
    // to start the count afresh, or the second gap would already mean a loss.
    for (int gap = 0; gap < 3; ++gap) {
        plant.drive(1).unplug();
        plant.run_cycles(1, 3);
        plant.drive(1).plug_in();
        plant.run_cycles(1, 1);
    }
    EXPECT_TRUE(running());
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
}

TEST(LiveSign, NoticesALossOnANetworkMuchSlowerThanTheTask) {
    sim::Config config;
    // One network cycle of 30 ms spans 150 cycles of 200 us. The limit of 301 is two of these and
    // one more cycle, a count that eight bits could not hold. It passes after about 60 ms, within
    // the 100 ms allowed below.
    config.system_tick = config.task_class(1).cycle = 200us;
    DriveRig rig(config);
    rig.plant.add_network({.cycle_us = 30'000});
    rig.plant.boot({.drives = 1});
    ASSERT_EQ(rig.drive_record(1).live_sign.limit, 301);

    rig.plant.drive(1).unplug();
    EXPECT_TRUE(rig.plant.run_until([&] { return rig.axis(1).network.initialised == 0; }, 100ms));
}

TEST_F(Supervision, WithoutLiveSignControlALossGoesOnlyIntoTheTrace) {
    plant.project.configuration.live_sign_control = 0;
    plant.boot({.drives = 1});
    plant.drive(1).unplug();
    await_loss();

    // The drive is given up all the same, but the axis is not told. The error number appears as
    // the last one in the trace.
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
    EXPECT_EQ(net_trace(183).back().word(), 32189);
}

TEST_F(Supervision, CanBeSwitchedOff) {
    // With this value the supervision is off, so an axis goes on being shown as running even a
    // full second after its drive has gone.
    plant.project.manager().with("NcManCtrl", "0x100");
    plant.boot({.drives = 1});
    plant.drive(1).unplug();
    plant.run_for(1s);
    EXPECT_TRUE(running());
}

using Reinitialisation = Supervision;

TEST_F(Reinitialisation, StartsADriveThatWasAbsentAtTheStart) {
    plant.add_drives({.drives = 2});
    // Switched off after it was added, so the project expects a drive that does not answer.
    plant.drive(1).power_off();
    plant.boot();
    EXPECT_THAT(errors_of(axis(1)), ElementsAre(32280));
    EXPECT_EQ(net_trace(183).back().word(), 64013);

    plant.drive(1).power_on();
    await_return();
    // The return adds no error, and the one from the start is still there.
    EXPECT_THAT(errors_of(axis(1)), ElementsAre(32280));
}

TEST_F(Reinitialisation, GoesOnFromWhereAFailedAttemptGot) {
    boot_and_use();
    // The first fault swallows a question, the second refuses a write with error 1234. Just the
    // refusal shows up in the axis.
    plant.drive(1).faults.drop(1052);
    plant.drive(1).faults.refuse(1179, 1234);
    plant.drive(1).power_cycle();
    await_loss();
    await_return();

    EXPECT_THAT(errors_of(axis(1)), ElementsAre(32189, 1234));
    // The refused write is made again, but 1051, which had already succeeded, is not repeated.
    EXPECT_EQ(plant.drive(1).requests_for(1179).size(), 2U);
    EXPECT_EQ(plant.drive(1).requests_for(1051).size(), 1U);
}

TEST_F(Reinitialisation, OutlastsAFullIdleFifo) {
    boot_and_use();
    // Two runs of three refusals each, so that the restart meets a full FIFO at more than one of
    // its steps.
    plant.faults().fail("RtkWriteFifo", 1, 3);
    plant.faults().fail("RtkWriteFifo", 5, 3);
    plant.drive(1).power_cycle();
    await_loss();
    await_return();
    // Shows that both runs did strike. Otherwise the test would pass without having tried
    // anything.
    EXPECT_GE(plant.faults().injected().size(), 6U);
}

TEST_F(Reinitialisation, LeavesADriveWithoutASystemAloneUntilItHasBeenSwitchedOff) {
    // Neither the project nor the drive has a system to offer, so the restart cannot get beyond
    // state 400.
    plant.project.with_firmware = false;
    sim::StationDesign station = plant.station(1);
    station.drive.system.clear();
    plant.add_drive(station);
    plant.boot();
    plant.run_for(2s);
    EXPECT_EQ(traced_states().back(), 400);
    EXPECT_EQ(axis(1).network.drive_status, 1);

    plant.drive(1).clear_requests();
    plant.run_for(2s);
    // Asking again could not help, so the drive is left alone for two seconds. Being switched off
    // and on is what makes the manager ask anew.
    EXPECT_THAT(plant.drive(1).requests(), IsEmpty());

    plant.drive(1).power_cycle();
    plant.run_for(2s);
    EXPECT_THAT(plant.drive(1).requested_ids(), Contains(1438));
}

TEST_F(Reinitialisation, ARequestCancelsTheCommandsOfARunningDriveAndLeavesItAsItIs) {
    boot_and_use();
    const motion::Axis used = use_axis(1);
    // A second initialisation, still under way 5 ms later, gives the restart below something to
    // cancel.
    ASSERT_EQ(used.init(), NcIfResult::Ok);
    plant.run_for(5ms);
    ASSERT_EQ(used.action(NcSubject::Network, NcAction::Init), NcIfResult::Ok);
    // The short limit is part of the test: a drive that runs is taken over as it is, without a
    // boot.
    await_return(10ms);

    plant.run_for(5ms);
    EXPECT_THAT(plant.drive(1).requested_ids(), Not(Contains(1050)));
    plant.drive(1).clear_requests();
    plant.run_for(100ms);
    // Nothing may follow later either, and the controller must have stayed on throughout.
    EXPECT_THAT(plant.drive(1).requests(), IsEmpty());
    EXPECT_EQ(used->controller.on, 1);

    ASSERT_EQ(used.init(), NcIfResult::Ok);
    EXPECT_TRUE(plant.run_until([&] { return used->global.initialised != 0; }, 1s));
    // Only the init that the restart cancelled failed.
    EXPECT_THAT(error_records_of(*used), ElementsAre(ErrorRecord{32011}));
}

TEST_F(Reinitialisation, WhatItCancelsCanBeAskedForAgain) {
    plant.boot({.drives = 1, .virtual_axes = true});
    const motion::Axis used = use_axis(1);
    const motion::Axis other = use_virtual_axis(1);
    const std::array<uint8_t, 8> cam{};
    krx::NcDataBlockRequest sequence{.index = 1};
    krx::NcDataBlockRequest download{.length = cam.size(), .data = cam.data(), .index = 1};
    // Two requests on different axes of the same drive. Asking twice works only if the restart has
    // released both.
    const auto ask = [&] {
        EXPECT_EQ(used.request(NcSubject::ParSequence, NcAction::Init, &sequence), NcIfResult::Ok);
        EXPECT_EQ(other.request(NcSubject::Cam, NcAction::Download, &download), NcIfResult::Ok);
    };
    krx::BusyFlag& module_busy = drive_record(1).module(0).hprio.busy;
    module_busy = 1;  // So that the download has to wait.
    ask();
    // No cycle has run since the flag was set, so both requests are still waiting when the restart
    // comes.
    module_busy = 0;

    ASSERT_EQ(used.action(NcSubject::Network, NcAction::Init), NcIfResult::Ok);
    await_return();
    ask();
    // The requests and the cam data are locals, which end before the fixture does, and the second
    // round of requests may still be using them. So the plant is stopped first.
    plant.power_off();
}

TEST_F(Reinitialisation, ARequestForAnAbsentDriveEndsInAnError) {
    boot_and_use();
    plant.drive(1).unplug();
    await_loss();
    ASSERT_EQ(use_axis(1).action(NcSubject::Network, NcAction::Init), NcIfResult::Ok);
    // The request ends in 32280, the same error as for a drive that is absent at the start, and
    // does so after the report of the loss.
    plant.await([&] { return errors_of(axis(1)).size() == 2; }, 50s);
    EXPECT_THAT(errors_of(axis(1)), ElementsAre(32189, 32280));

    plant.drive(1).plug_in();
    // The failed request does not stop the attempts, so the drive comes back without being asked
    // for again.
    await_return();
}

TEST_F(Reinitialisation, ARestartOfAllDrivesWaitsForATransferThatIsUnderWay) {
    boot_and_use();
    const std::array<uint8_t, 300> cam{};
    krx::NcDataBlockRequest download{.length = cam.size(), .data = cam.data(), .index = 1};
    // Three lost requests hold up the download on the second drive, so that it is still under way
    // when the restart is asked for.
    plant.drive(2).faults.drop(1071, {.times = 3});
    ASSERT_EQ(use_axis(2).request(NcSubject::Cam, NcAction::Download, &download), NcIfResult::Ok);
    plant.run_for(10ms);

    const motion::ManagerObject all = library().manager_object().value();
    ASSERT_EQ(all.action(NcSubject::Network, NcAction::ResetAndInit), NcIfResult::Ok);
    plant.run_for(800ms);
    // The start-up waits in this state, and has left one single trace record about it instead of
    // one for each cycle.
    EXPECT_EQ(manager().startup.state, krx::BasisInitState{99});
    ASSERT_EQ(net_trace(65462).size(), 1U);
    EXPECT_EQ(net_trace(65462)[0].value(), 606'005U);

    EXPECT_TRUE(plant.run_until([&] { return all->startup.done && running(1) && running(2); }, 10s));
    // The transfer has been completed, not cancelled, before its drive was reset.
    EXPECT_EQ(download.done, 1);
}

TEST_F(Reinitialisation, TwoRequestsOfOneCycleRestartBothDrives) {
    boot_and_use();
    // Both calls are made within one cycle, so the second comes before the manager has dealt with
    // the first. Neither may replace the other.
    ASSERT_TRUE(plant.call_in(1, [&] {
        return use_axis(1).action(NcSubject::Network, NcAction::ResetAndInit) == NcIfResult::Ok &&
               use_axis(2).action(NcSubject::Network, NcAction::ResetAndInit) == NcIfResult::Ok;
    }));
    plant.await([&] { return !running(1) && !running(2); }, 100ms);
    EXPECT_TRUE(plant.run_until([&] { return running(1) && running(2); }, 20s));
    for (const uint8_t node : {1, 2}) {
        // One reset for each drive: the two requests must not have led to a second round.
        EXPECT_EQ(plant.drive(node).requests_for(1050).size(), 1U) << node;
        EXPECT_THAT(errors_of(axis(node)), IsEmpty());
    }
}

TEST_F(Reinitialisation, TheSameRequestIsRefusedWhileItRunsAndTakenAgainOnceItHasEnded) {
    boot_and_use();
    const motion::Axis used = use_axis(1);
    ASSERT_EQ(used.action(NcSubject::Network, NcAction::ResetAndInit), NcIfResult::Ok);
    EXPECT_EQ(used.action(NcSubject::Network, NcAction::ResetAndInit), NcIfResult::NotPossibleNow);
    await_return(20s);
    // The error comes from the refused request. The running restart is not disturbed by it and
    // resets the drive once.
    EXPECT_THAT(errors_of(*used), ElementsAre(32166));
    EXPECT_EQ(plant.drive(1).requests_for(1050).size(), 1U);

    ASSERT_EQ(used.action(NcSubject::Network, NcAction::ResetAndInit), NcIfResult::Ok);
    // The axis still shows as running just after the request, so its stop is awaited first.
    // Otherwise await_return() could end before the restart has begun.
    plant.await([&] { return !running(); }, 100ms);
    await_return(20s);
    EXPECT_EQ(plant.drive(1).requests_for(1050).size(), 2U);
    EXPECT_THAT(errors_of(axis(2)), IsEmpty());
}

// A restart that keeps the running drives running must not count among them one that has just been switched off and
// on, whether the manager has noticed the loss before the request or not.
class SwitchedOffAsARestartBegins : public Reinitialisation, public testing::WithParamInterface<sim::Duration> {};

TEST_P(SwitchedOffAsARestartBegins, AndIsBootedByIt) {
    boot_and_use();
    plant.drive(1).power_cycle();
    // A loss shows in the fourth cycle without a frame. After 0 ms the manager still takes the
    // drive for a running one, after 5 ms it knows better.
    plant.run_for(GetParam());
    const motion::ManagerObject all = library().manager_object().value();
    ASSERT_EQ(all.action(NcSubject::Network, NcAction::Init), NcIfResult::Ok);
    ASSERT_TRUE(plant.run_until([&] { return all->startup.done != 0; }, 60s));

    EXPECT_TRUE(plant.run_until([&] { return running(1) && running(2); }, 10s));
    EXPECT_EQ(plant.drive(1).state(), sim::ServoDrive::State::System);
    // The second drive did run all along and must not be reset.
    EXPECT_THAT(plant.drive(2).requests_for(1050), IsEmpty());
    const motion::Axis used = use_axis(1);
    uint32_t value = 0;
    // A drive that is merely shown as running would not answer this read, so it proves that the
    // connection works.
    ASSERT_EQ(used.read_parameter(krx::DrvParId{1704}, &value), NcIfResult::Ok);
    EXPECT_TRUE(plant.run_until([&] { return used.service_ended(); }, 1s));
    EXPECT_EQ(used->service.result, 1704);
}

TEST_F(Reinitialisation, ARestartOfTheStoppedDrivesLetsGoADriveThatWasSwitchedOffWhileItRan) {
    boot_and_use();
    plant.drive(2).power_cycle();
    plant.await([&] { return !running(2); }, 100ms);
    const motion::ManagerObject all = library().manager_object().value();
    ASSERT_EQ(all.action(NcSubject::Network, NcAction::Init), NcIfResult::Ok);
    // The first drive keeps running, and is switched off and on once its boot state has been read.
    plant.await([&] { return axis(2).network.phase >= krx::NetPhase::ChangingToSystem; }, 10s);
    // By now the restart has counted the first drive among the running ones, and has to find out
    // that this no longer holds.
    plant.drive(1).power_cycle();

    // The restart must come to its end although one of its drives has gone. Whether that drive is
    // brought back afterwards is checked next.
    plant.await([&] { return all->startup.done != 0; }, 60s);
    expect_back_with_its_system(1, 15s);
    EXPECT_TRUE(running(2));
}

// Without the supervision of live signs, only the start-up itself can notice.
TEST_F(Reinitialisation, StartsADriveAgainThatWasSwitchedOffOnItsLastSteps) {
    plant.project.manager().with("NcManCtrl", "0x100");
    boot_and_use();
    ASSERT_EQ(use_axis(1).action(NcSubject::Network, NcAction::ResetAndInit), NcIfResult::Ok);
    // A late phase, in which the drive has already started its system and loses it again by the
    // power cycle.
    plant.await([&] { return axis(1).network.phase == krx::NetPhase::HardwareInfo; }, 10s);
    plant.drive(1).power_cycle();

    expect_back_with_its_system(1, 30s);
    // Further errors may come with it, depending on what the drive was being asked at that moment,
    // so this one is not required to stand alone.
    EXPECT_THAT(errors_of(axis(1)), Contains(32017));
}

TEST_F(Reinitialisation, DoesNotLeaveARunningDriveAsItIsIfItWasSwitchedOffAsTheRequestCame) {
    plant.project.manager().with("NcManCtrl", "0x100");
    boot_and_use();
    // No time passes between the power cycle and the request, and the supervision is off, so the
    // axis still shows a running drive. The restart has to ask the drive itself instead of
    // trusting that.
    plant.drive(1).power_cycle();
    ASSERT_EQ(use_axis(1).action(NcSubject::Network, NcAction::Init), NcIfResult::Ok);

    expect_back_with_its_system(1, 30s);
}

// The two delays lie on either side of the four cycles after which a loss is noticed.
INSTANTIATE_TEST_SUITE_P(Restart, SwitchedOffAsARestartBegins, testing::Values(0ms, 5ms),
                         [](const auto& param) { return param.index == 0 ? "AtOnce" : "5msBefore"; });

}  // namespace
}  // namespace test
