// An axis that has homed and stands, on a drive whose frames can be cut off and that is not told to switch off then.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>

#include "tests/drive/support/drive_rig.h"

namespace test {

/// The drive of the axis is not told to switch its controller off when frames stop.
constexpr uint16_t kLiveSignTime = 189;
constexpr uint16_t kHalt = 176;

/// The error that tells of the lost frames, which is the drive's and not the job's.
constexpr uint16_t kLiveSignTimeout = 32189;

/// What a job's caller heard: how often its done byte rose, and how many errors of the job came.
struct EndsHeard {
    int done = 0;
    int failed = 0;
    bool operator==(const EndsHeard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const EndsHeard& heard) {
    return out << heard.done << " done, " << heard.failed << " failed";
}

class LossRig : public DriveRig {
public:
    void boot() {
        plant.boot({.drives = 1});
        axis_.emplace(use_axis(1));
        const motion::Axis& a = axis();
        ASSERT_EQ(a.init(), krx::NcIfResult::Ok);
        plant.await([&] { return a->global.initialised != 0; }, 2s);
        plant.run_for(5ms);
        ASSERT_EQ(a.switch_on(), krx::NcIfResult::Ok);
        plant.await([&] { return a->controller.on != 0; }, 2s);
        plant.run_for(5ms);
        ASSERT_EQ(a.home(0), krx::NcIfResult::Ok);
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

}  // namespace test
