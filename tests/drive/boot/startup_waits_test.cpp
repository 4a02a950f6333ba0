// The waits of the start-up, each on both sides of its limit: a drive that is a little early starts without a word, and
// one that is a little late is reported when the limit is reached, and is then started all the same.
#include <optional>

#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

/// How long it took until the condition held; nothing when it did not within `limit`.
std::optional<sim::Duration> time_until(sim::Plant& plant, const std::function<bool()>& condition,
                                        sim::Duration limit) {
    const sim::Duration start = plant.now();
    if (!plant.run_until(condition, limit)) return std::nullopt;
    return plant.now() - start;
}

struct Wait {
    sim::Duration limit;
    sim::Duration early;
    sim::Duration late;
};

/// When the wait was seen to have failed, if it was, and the errors of the drive at the end of its start-up.
struct HeldBack {
    std::optional<sim::Duration> failed;
    std::vector<ErrorRecord> errors;
};

class StartupWaits : public testing::Test {
protected:
    /// Holds the first of two drives back from the moment that the start-up reaches `phase`, for `delay`, and lets it
    /// go on then.
    template <typename Hold, typename Release, typename Failed>
    HeldBack hold_back(BootRig& rig, int phase, sim::Duration delay, Hold hold, Release release, Failed failed) {
        sim::ServoDrive& drive = rig.add(1);
        rig.add(2);
        rig.plant.load_manager();
        EXPECT_TRUE(rig.plant.run_until([&] { return rig.phase(1) == phase; }, 10s));
        hold(drive);
        HeldBack result;
        result.failed = time_until(
            rig.plant, [&] { return failed(rig); }, delay);
        release(drive);
        EXPECT_TRUE(rig.runs_within(1, 10s)) << "the start-up does not end";
        EXPECT_TRUE(rig.runs_within(2, 1s));
        EXPECT_THAT(errors_of(rig.axis(2)), IsEmpty());
        result.errors = error_records_of(rig.axis(1));
        return result;
    }
};

/// A wait that runs out warns the application at once, and the start-up goes on.
bool warned(BootRig& rig) {
    return !errors_of(rig.axis(1)).empty();
}

/// A drive that does not answer drops out of the start-up, and the others go on without it.
bool dropped_out(BootRig& rig) {
    return rig.phase(1) == 0;
}

TEST_F(StartupWaits, ADriveHasTenSecondsToBecomeSynchronous) {
    const Wait wait{.limit = 10s, .early = 9900ms, .late = 10100ms};
    const auto hold = [](sim::ServoDrive& drive) { drive.design.synchronise_us = UINT32_MAX; };
    const auto release = [](sim::ServoDrive& drive) { drive.design.synchronise_us = 0; };
    {
        BootRig rig;
        const HeldBack early = hold_back(rig, 60, wait.early, hold, release, warned);
        EXPECT_EQ(early.failed, std::nullopt);
        EXPECT_THAT(early.errors, IsEmpty());
    }
    BootRig rig;
    const HeldBack late = hold_back(rig, 60, wait.late, hold, release, warned);
    ASSERT_TRUE(late.failed.has_value());
    EXPECT_GE(*late.failed, wait.limit);
    EXPECT_THAT(late.errors, ElementsAre(ErrorRecord{64006, 10}));
}

TEST_F(StartupWaits, ASystemHas150SecondsToEnableItsParameters) {
    const Wait wait{.limit = 150s, .early = 149s, .late = 151s};
    const auto hold = [](sim::ServoDrive& drive) { drive.design.parameter_enable_us = UINT32_MAX; };
    const auto release = [](sim::ServoDrive& drive) { drive.design.parameter_enable_us = 0; };
    {
        BootRig rig;
        const HeldBack early = hold_back(rig, 50, wait.early, hold, release, warned);
        EXPECT_EQ(early.failed, std::nullopt);
        EXPECT_THAT(early.errors, IsEmpty());
    }
    BootRig rig;
    const HeldBack late = hold_back(rig, 50, wait.late, hold, release, warned);
    ASSERT_TRUE(late.failed.has_value());
    EXPECT_GE(*late.failed, wait.limit);
    EXPECT_THAT(late.errors, ElementsAre(ErrorRecord{64005, 0x30}));
}

TEST_F(StartupWaits, ADriveHas45SecondsToTellItsBootState) {
    const Wait wait{.limit = 45s, .early = 44s, .late = 46s};
    const auto hold = [](sim::ServoDrive& drive) { drive.power_off(); };
    const auto release = [](sim::ServoDrive& drive) { drive.power_on(); };
    {
        BootRig rig;
        const HeldBack early = hold_back(rig, 9, wait.early, hold, release, dropped_out);
        EXPECT_EQ(early.failed, std::nullopt);
        EXPECT_THAT(early.errors, IsEmpty());
    }
    // The others are not kept waiting; the late one is started again once it answers.
    BootRig rig;
    const HeldBack late = hold_back(rig, 9, wait.late, hold, release, dropped_out);
    ASSERT_TRUE(late.failed.has_value());
    EXPECT_GE(*late.failed, wait.limit);
    EXPECT_THAT(late.errors, ElementsAre(ErrorRecord{32280, 45}));
}

}  // namespace
}  // namespace test
