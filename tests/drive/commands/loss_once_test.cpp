// A drive whose frames stop for a while and that comes back with its system running still does what it had taken,
// and its callers hear of each job once.
#include "tests/drive/commands/loss_rig.h"

namespace test {
namespace {

using krx::NcIfResult;

// The drive has answered the start and works on while its frames are lost, briefly or for longer than the manager
// waits before it looks at the node again; it comes back with its system running, is restarted quickly and shows the
// job's end. Either way its caller hears one end, and the next job ends by its own.
// A homing that outlasts the loss is still under way when the drive is back, and ends after its caller heard of the
// failure.
TEST(LossEnds, AJobTheDriveTookEndsOnceAfterALongerLoss) {
    const struct {
        bool homing;
        std::chrono::milliseconds loss;
        uint32_t homing_us = 20'000;
    } rows[] = {{true, 300ms}, {false, 300ms}, {true, 2000ms}, {false, 2000ms}, {true, 2000ms, 3'000'000}};
    for (const auto& [homing, loss, homing_us] : rows) {
        SCOPED_TRACE(testing::Message() << (homing ? "homing" : "movement") << ", cut off for " << loss.count()
                                        << " ms, homing for " << homing_us << " us");
        LossRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.boot());
        uint32_t& drive_homing_us = rig.drive().axis().homing_us;
        const uint32_t ordinary_homing_us = drive_homing_us;
        drive_homing_us = homing_us;
        const motion::Axis& axis = rig.axis();
        ASSERT_EQ(homing ? axis.home(-7) : axis.move(9000, 5000), NcIfResult::Ok);
        const uint16_t start = homing ? kHomingStart : kMoveStart;
        rig.plant.await([&] { return !rig.drive().requests_for(start).empty(); }, 1s);
        rig.plant.run_for(3ms);  // The answer is in.
        const auto done = [&] { return homing ? axis->homing.done != 0 : axis->basis_move.in_position != 0; };

        EndsHeard heard = rig.listen(done, 0ms);
        rig.drive().unplug();
        heard = rig.listen(done, loss);
        rig.drive().plug_in();
        const EndsHeard after = rig.listen(done, 5s);
        const EndsHeard all{heard.done + after.done, heard.failed + after.failed};
        EXPECT_EQ(all.done + all.failed, 1) << "while cut off " << heard << ", once back " << after << "; "
                                            << testing::PrintToString(error_records_of(*axis));

        // The next job of the same kind ends by its own result.
        drive_homing_us = ordinary_homing_us;
        axis.take_errors();
        ASSERT_EQ(homing ? axis.home(4) : axis.move(3000, 5000), NcIfResult::Ok);
        EXPECT_EQ(rig.listen(done, 3s), (EndsHeard{.done = 1}));
        EXPECT_EQ(axis->monitor.position, homing ? 4 : 3000);
    }
}

}  // namespace
}  // namespace test
