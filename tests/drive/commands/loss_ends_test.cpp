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
