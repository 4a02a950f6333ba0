// A stop that times out while its drive is cut off reaches the drive as soon as frames do.
#include "tests/drive/commands/loss_rig.h"

namespace test {
namespace {

using krx::NcIfResult;

// A halt that times out while the drive is cut off is sent again; the drive, back with its system running and moving
// on, must get it as soon as frames reach it, not once its quick restart is over.
TEST(LossEnds, AHaltThatTimedOutReachesTheDriveAsSoonAsItIsBack) {
    LossRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    const motion::Axis& axis = rig.axis();
    ASSERT_EQ(axis.move(100'000'000, 5000), NcIfResult::Ok);
    rig.plant.await([&] { return axis->monitor.speed == 5000; }, 2s);
    rig.plant.run_for(5ms);

    rig.drive().unplug();
    ASSERT_EQ(axis.halt(), NcIfResult::Ok);
    rig.plant.run_for(40ms);  // Beyond the halt's time-out, well within the re-initialisation's half second.
    rig.drive().clear_requests();
    rig.drive().plug_in();
    const sim::Duration back = rig.plant.now();
    ASSERT_TRUE(rig.plant.run_until([&] { return !rig.drive().requests_for(kHalt).empty(); }, 10s));
    // An ordinary halt reaches the drive within a few cycles of 1 ms.
    EXPECT_LE(rig.plant.now() - back, 10ms)
        << "the halt reached the drive " << (rig.plant.now() - back).count() / 1000 << " us after it was back";
}

}  // namespace
}  // namespace test
