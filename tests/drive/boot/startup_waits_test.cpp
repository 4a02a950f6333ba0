// The waits of the start-up, each on both sides of its limit: a drive that is a little early starts without a word, and
// one that is a little late is reported when the limit is reached, and is then started all the same.
#include <optional>
#include <ostream>
#include <utility>

#include "platform/system.h"
#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

using Drive = sim::ServoDrive;

/// A wait that runs out warns the application at once, and the start-up goes on.
bool warned(BootRig& rig) {
    return !errors_of(rig.axis(1)).empty();
}

/// A drive that does not answer drops out of the start-up, and the others go on without it.
bool dropped_out(BootRig& rig) {
    return rig.phase(1) == 0;
}

struct Wait {
    const char* name;
    int phase;  ///< That the start-up has reached when the drive is held back.
    sim::Duration limit;
    void (*hold)(Drive&);
    void (*release)(Drive&);
    bool (*failed)(BootRig&);
    ErrorRecord error;
    /// Ticks of 10 ms from the hold to the look of the manager's that finds the wait failed: the limit's ticks and what
    /// the looks add to them, every 20 ticks or more at the waits with requests.
    uint32_t failed_at;
    /// Where the manager looks without a request of its own, a value that changes at each of its looks, so that the
    /// test can tell which look found the wait failed; the look then stands in for `failed_at`.
    uint32_t (*look)(BootRig&) = nullptr;
    uint32_t look_every = 0;  ///< Ticks from one such look to the next.
};

/// The live sign that the manager took at its latest look at the synchronisation; the drive's changes every cycle.
uint32_t live_sign_seen(BootRig& rig) {
    return rig.drive_record(1).boot.live_sign_seen;
}

void unsynchronised(Drive& drive) {
    drive.design.synchronise_us = UINT32_MAX;
}

void synchronised(Drive& drive) {
    drive.design.synchronise_us = 0;
}

void initialising(Drive& drive) {
    drive.design.parameter_enable_us = UINT32_MAX;
}

void initialised(Drive& drive) {
    drive.design.parameter_enable_us = 0;
}

void off(Drive& drive) {
    drive.power_off();
}

void on(Drive& drive) {
    drive.power_on();
}

// clang-format off
const Wait kWaits[] = {
    {"synchronous",        60, 10s,  unsynchronised, synchronised, warned,      {64006, 10},   0, live_sign_seen, 2},
    {"parameters enabled", 50, 150s, initialising,   initialised,  warned,      {64005, 0x30}, 15048},
    {"boot state",         9,  45s,  off,            on,           dropped_out, {32280, 45},   4540},
};
// clang-format on

/// When the wait was seen to have failed, if it was, and the errors of the drive at the end of its start-up.
struct Outcome {
    std::optional<sim::Duration> failed;
    uint32_t failed_after_ticks = 0;
    std::optional<uint32_t> look_before_ticks;  ///< The look before the one that found the wait failed, if seen.
    std::vector<ErrorRecord> errors;
};

/// Holds the first of two drives back from the moment that the start-up reaches the wait's phase, for `delay`, and lets
/// it go on then.
Outcome hold_back(const Wait& wait, sim::Duration delay) {
    BootRig rig;
    Drive& drive = rig.add(1);
    rig.add(2);
    rig.plant.load_manager();
    EXPECT_TRUE(rig.plant.run_until([&] { return rig.phase(1) == wait.phase; }, 10s));
    wait.hold(drive);
    const sim::Duration start = rig.plant.now();
    const uint32_t start_tick = GetRpsAnchorAddress(0)->tick_count;
    const auto ticks = [&] { return GetRpsAnchorAddress(0)->tick_count - start_tick; };
    Outcome outcome;
    std::optional<uint32_t> last_look;
    std::optional<uint32_t> look_value;
    const auto failed = [&] {
        if (wait.failed(rig)) return true;
        if (!wait.look) return false;
        const uint32_t value = wait.look(rig);
        if (std::exchange(look_value, value) != value) last_look = ticks();
        return false;
    };
    if (rig.plant.run_until(failed, delay)) {
        outcome.failed = rig.plant.now() - start;
        outcome.failed_after_ticks = ticks();
        outcome.look_before_ticks = last_look;
    }
    wait.release(drive);

    EXPECT_TRUE(rig.runs_within(1, 10s)) << "the drive is not started";
    EXPECT_TRUE(rig.runs_within(2, 1s));
    EXPECT_THAT(errors_of(rig.axis(2)), IsEmpty());
    outcome.errors = error_records_of(rig.axis(1));
    return outcome;
}

void PrintTo(const Wait& wait, std::ostream* out) {
    for (const char* c = wait.name; *c; ++c) *out << (*c == ' ' ? '_' : *c);
}

// Each wait and each side of its limit is an entry of its own, since one of them can take long on a busy machine.
class StartupWaits : public testing::TestWithParam<Wait> {};

TEST_P(StartupWaits, PassJustInsideTheirLimits) {
    const Wait& wait = GetParam();
    const Outcome early = hold_back(wait, wait.limit - wait.limit / 100);
    EXPECT_EQ(early.failed, std::nullopt);
    EXPECT_THAT(early.errors, IsEmpty());
}

TEST_P(StartupWaits, EndAtTheirLimits) {
    const Wait& wait = GetParam();
    const Outcome late = hold_back(wait, wait.limit + wait.limit / 100);
    ASSERT_TRUE(late.failed.has_value());
    EXPECT_GE(*late.failed, wait.limit);
    if (wait.look) {
        // The manager's first look after the limit finds it, so the look before was still inside. Where the looks
        // fall depends on how long the manager took to begin them, so a look may stand on the limit's tick or not.
        const uint32_t limit_ticks = static_cast<uint32_t>(wait.limit / 10ms);
        ASSERT_TRUE(late.look_before_ticks.has_value());
        EXPECT_LE(*late.look_before_ticks, limit_ticks);
        EXPECT_GT(late.failed_after_ticks, limit_ticks);
        EXPECT_EQ(late.failed_after_ticks - *late.look_before_ticks, wait.look_every);
    } else {
        EXPECT_EQ(late.failed_after_ticks, wait.failed_at);
    }
    EXPECT_THAT(late.errors, ElementsAre(wait.error));
}

INSTANTIATE_TEST_SUITE_P(Each, StartupWaits, testing::ValuesIn(kWaits), testing::PrintToStringParamName());

}  // namespace
}  // namespace test
