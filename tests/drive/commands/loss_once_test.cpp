// A drive whose frames stop for a while and that comes back with its system running still does what it had taken:
// its callers hear of each job once, whether the manager waited for the drive or gave it up meanwhile.
#include <algorithm>

#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::NcIfResult;

/// The drive of the axis is not told to switch its controller off when frames stop.
constexpr uint16_t kLiveSignTime = 189;
constexpr uint16_t kHomingStart = 167;
constexpr uint16_t kMoveStart = 168;

/// The error that tells of the lost frames, which is the drive's and not the job's.
constexpr uint16_t kLiveSignTimeout = 32189;

/// What a job's caller heard: how often its done byte rose, and how many errors of the job came.
struct EndsHeard {
    int done = 0;
    int failed = 0;
    bool operator==(const EndsHeard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EndsHeard& heard) {
    return out << heard.done << " done, " << heard.failed << " failed";
}

class LossRig : public DriveRig {
public:
    void boot() {
        plant.boot({.drives = 1});
        axis_.emplace(use_axis(1));
        const motion::Axis& a = axis();
        ASSERT_EQ(a.init(), NcIfResult::Ok);
        plant.await([&] { return a->global.initialised != 0; }, 2s);
        plant.run_for(5ms);
        ASSERT_EQ(a.switch_on(), NcIfResult::Ok);
        plant.await([&] { return a->controller.on != 0; }, 2s);
        plant.run_for(5ms);
        ASSERT_EQ(a.home(0), NcIfResult::Ok);
        plant.await([&] { return a->homing.done != 0 && a.standing(); }, 2s);
        plant.run_for(5ms);
        drive().parameters().set<uint32_t>(kLiveSignTime, 0);
        a.take_errors();
        drive().clear_requests();
    }

    const motion::Axis& axis() const { return *axis_; }
    sim::ServoDrive& drive() { return plant.drive(1); }

    size_t job_errors() const {
        return std::ranges::count_if(error_records_of(*axis()),
                                     [](const ErrorRecord& r) { return r.number != kLiveSignTimeout; });
    }

    /// Counts each rise of `done` and each new error of the axis that tells of a job.
    EndsHeard listen(const std::function<bool()>& done, sim::Duration time) {
        EndsHeard heard;
        bool was_done = done();
        size_t errors = job_errors();
        static_cast<void>(plant.run_until(
            [&] {
                const bool now_done = done();
                heard.done += now_done && !was_done ? 1 : 0;
                was_done = now_done;
                const size_t now_errors = job_errors();
                heard.failed += static_cast<int>(now_errors > errors ? now_errors - errors : 0);
                errors = now_errors;
                return false;
            },
            time));
        return heard;
    }

private:
    std::optional<motion::Axis> axis_;
};

// The drive has answered the start and works on while its frames are lost, briefly or for longer than the manager
// waits before it looks at the node again; it comes back with its system running, is restarted quickly and shows the
// job's end. Either way its caller hears one end, and the next job ends by its own.
TEST(LossEnds, AJobTheDriveTookEndsOnceAfterALongerLoss) {
    for (const auto& [homing, loss] :
         {std::pair{true, 300ms}, std::pair{false, 300ms}, std::pair{true, 2000ms}, std::pair{false, 2000ms}}) {
        SCOPED_TRACE(testing::Message() << (homing ? "homing" : "movement") << ", cut off for " << loss.count()
                                        << " ms");
        LossRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.boot());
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
        axis.take_errors();
        ASSERT_EQ(homing ? axis.home(4) : axis.move(3000, 5000), NcIfResult::Ok);
        EXPECT_EQ(rig.listen(done, 3s), (EndsHeard{.done = 1}));
        EXPECT_EQ(axis->monitor.position, homing ? 4 : 3000);
    }
}

}  // namespace
}  // namespace test
