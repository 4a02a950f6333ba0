// A stop that times out while its drive is cut off reaches the drive as soon as frames do, once, where the drive still
// moves; a drive that comes back reset stands by itself and gets none.
#include "tests/drive/commands/loss_rig.h"

namespace test {
namespace {

using krx::NcIfResult;

/// What the halt's time-out entered, which its caller has heard.
constexpr uint16_t kWriteTimeout = 32011;

class HaltRig : public LossRig {
public:
    void move_on() {
        ASSERT_EQ(axis().move(100'000'000, 5000), NcIfResult::Ok);
        plant.await([&] { return axis()->monitor.speed == 5000; }, 2s);
        plant.run_for(5ms);
    }

    /// Halts while the drive is cut off in the way given, and lets the halt time out.
    void halt_meanwhile(void (sim::ServoDrive::*cut_off)()) {
        (drive().*cut_off)();
        ASSERT_EQ(axis().halt(), NcIfResult::Ok);
        plant.run_for(40ms);  // Beyond the halt's time-out, well within the re-initialisation's half second.
        drive().clear_requests();
    }

    /// The errors entered for the halt's request.
    std::vector<uint16_t> halt_errors() const {
        std::vector<uint16_t> numbers;
        for (const ErrorRecord& record : error_records_of(*axis())) {
            if (record.par_id == kHalt) numbers.push_back(record.number);
        }
        return numbers;
    }

    /// Until the drive runs again, and a while longer, in which a halt kept for then would have gone out.
    void await_running() {
        ASSERT_TRUE(plant.run_until([&] { return axis()->network.initialised != 0; }, 60s));
        plant.run_for(1s);
    }
};

// The drive, back with its system running and moving on, must get the halt as soon as frames reach it, not once its
// quick restart is over, and only then.
TEST(LossEnds, AHaltThatTimedOutReachesTheDriveAsSoonAsItIsBack) {
    HaltRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    ASSERT_NO_FATAL_FAILURE(rig.move_on());
    ASSERT_NO_FATAL_FAILURE(rig.halt_meanwhile(&sim::ServoDrive::unplug));

    rig.drive().plug_in();
    const sim::Duration back = rig.plant.now();
    ASSERT_TRUE(rig.plant.run_until([&] { return !rig.drive().requests_for(kHalt).empty(); }, 10s));
    // An ordinary halt reaches the drive within a few cycles of 1 ms.
    EXPECT_LE(rig.plant.now() - back, 10ms)
        << "the halt reached the drive " << (rig.plant.now() - back).count() / 1000 << " us after it was back";

    ASSERT_NO_FATAL_FAILURE(rig.await_running());
    EXPECT_EQ(rig.drive().requests_for(kHalt).size(), 1U);
    EXPECT_TRUE(rig.axis().standing());
    EXPECT_EQ(rig.drive().axis().speed(), 0.0F);
    EXPECT_THAT(rig.halt_errors(), testing::ElementsAre(kWriteTimeout));
}

// A restart asked for while the drive is cut off finds it back with its system running, and restarts it quickly; the
// axis takes stops again once that is known, and the halt must go out then, not once the restart is over.
TEST(LossEnds, AHaltThatTimedOutReachesADriveRestartedMeanwhileOnceItRunsOn) {
    HaltRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    ASSERT_NO_FATAL_FAILURE(rig.move_on());
    ASSERT_NO_FATAL_FAILURE(rig.halt_meanwhile(&sim::ServoDrive::unplug));

    ASSERT_EQ(rig.axis().action(krx::NcSubject::Network, krx::NcAction::Init), NcIfResult::Ok);
    rig.drive().plug_in();
    const sim::Duration back = rig.plant.now();
    ASSERT_TRUE(rig.plant.run_until([&] { return !rig.drive().requests_for(kHalt).empty(); }, 60s));
    const sim::Duration halted = rig.plant.now() - back;
    ASSERT_TRUE(rig.plant.run_until([&] { return rig.axis()->network.initialised != 0; }, 60s));
    const sim::Duration restarted = rig.plant.now() - back;
    EXPECT_LT(halted, restarted) << "the halt reached the drive " << halted.count() / 1000
                                 << " us after it was back, the restart ended after " << restarted.count() / 1000
                                 << " us";
    rig.plant.run_for(1s);
    EXPECT_EQ(rig.drive().requests_for(kHalt).size(), 1U);
    EXPECT_TRUE(rig.axis().standing());
}

// A set-up shows in no status bit; the stop of one that was running goes out with the first frames back as well.
TEST(LossEnds, ASetupStopThatTimedOutReachesTheDriveAsSoonAsItIsBack) {
    constexpr krx::NcSubject kPhasing{16527};
    constexpr krx::NcSubject kSetupStop{16384};
    constexpr uint16_t kSetupCommand = 997;
    HaltRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    ASSERT_EQ(rig.axis().action(kPhasing, krx::NcAction{260}), NcIfResult::Ok);
    ASSERT_TRUE(rig.plant.run_until([&] { return rig.drive().channel().setup.running(); }, 2s));
    rig.plant.run_for(3ms);  // The answer is in.

    rig.drive().unplug();
    ASSERT_EQ(rig.axis().action(kSetupStop, krx::NcAction::Stop), NcIfResult::Ok);
    rig.plant.run_for(40ms);
    rig.drive().clear_requests();
    ASSERT_TRUE(rig.drive().channel().setup.running());

    rig.drive().plug_in();
    const sim::Duration back = rig.plant.now();
    ASSERT_TRUE(rig.plant.run_until([&] { return !rig.drive().requests_for(kSetupCommand).empty(); }, 10s));
    EXPECT_LE(rig.plant.now() - back, 10ms)
        << "the stop reached the drive " << (rig.plant.now() - back).count() / 1000 << " us after it was back";
    EXPECT_FALSE(rig.drive().channel().setup.running());
    ASSERT_NO_FATAL_FAILURE(rig.await_running());
    EXPECT_EQ(rig.drive().requests_for(kSetupCommand).size(), 1U);
}

// A drive that lost its power comes back in its boot loader, standing: the halt is not needed there, nor once the
// manager has started the drive again. Its caller has heard of the time-out, and sees the axis stand.
TEST(LossEnds, AHaltThatTimedOutIsNotSentToADriveThatCameBackReset) {
    HaltRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    ASSERT_NO_FATAL_FAILURE(rig.move_on());
    ASSERT_NO_FATAL_FAILURE(rig.halt_meanwhile(&sim::ServoDrive::power_off));

    rig.drive().power_on();
    EXPECT_TRUE(rig.plant.run_until([&] { return rig.axis().standing(); }, 100ms));
    ASSERT_NO_FATAL_FAILURE(rig.await_running());
    EXPECT_THAT(rig.drive().requests_for(kHalt), testing::IsEmpty());
    EXPECT_TRUE(rig.axis().standing());
    EXPECT_THAT(rig.halt_errors(), testing::ElementsAre(kWriteTimeout));
}

}  // namespace
}  // namespace test
