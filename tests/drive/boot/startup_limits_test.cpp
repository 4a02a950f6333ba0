// The further time limits of the start-up, each on both sides: a drive that keeps the manager waiting a little less
// than the limit starts without a word, and one that keeps it waiting a little longer is reported, and not before the
// limit.
#include <optional>
#include <string>
#include <tuple>

#include "platform/system.h"
#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

using sim::wire::pack;

/// General status bits of a drive whose encoder is still being initialised.
constexpr uint32_t kEncoderBusy = 0x21;

/// What a drive that is held back for a while left behind.
struct Outcome {
    std::optional<sim::Duration> failed;  ///< When the failure was seen, counted from the start of the wait.
    uint32_t failed_after_ticks = 0;      ///< The same in ticks of 10 ms, counted from the hold.
    std::vector<ErrorRecord> errors;
    int phase = 0;
};

/// The first of two drives is held back by `hold` once `begun` holds, and let go after `delay`. Both are then given
/// time to end their start-up.
struct Limit {
    const char* name;
    sim::Duration limit;
    sim::Duration step;  ///< How often the manager looks again, so that it sees a wait end at most this late.
    sim::Duration lag;   ///< From the manager's decision until the application sees it.
    bool (*begun)(BootRig&);
    void (*arrange)(BootRig&, sim::Duration delay);
    void (*hold)(BootRig&);
    void (*release)(BootRig&);
    ErrorRecord error;  ///< That the application gets when the limit is passed; none with the number 0.
    int phase_after_failure;
    /// The tick, counted from the hold, in which the application sees the failure: the look of the manager's that
    /// finds the limit passed, less any time skipped.
    uint32_t failed_after_ticks;
    uint8_t neighbours_network = 0;
    /// Where the application gets no error, what else shows that the limit was passed.
    bool (*failed)(BootRig&) = nullptr;
    /// A wait that would take too long to sit out is moved on by this much, once it runs, by `skip`.
    sim::Duration skipped = 0s;
    void (*skip)(BootRig&) = nullptr;
};

std::ostream& operator<<(std::ostream& out, const Limit& limit) {
    return out << limit.name;
}

Outcome hold_back(const Limit& limit, sim::Duration delay) {
    BootRig rig;
    limit.arrange(rig, delay);
    rig.plant.load_manager();
    EXPECT_TRUE(rig.plant.run_until([&] { return limit.begun(rig); }, 10s));
    limit.hold(rig);
    sim::Duration start = rig.plant.now();
    const uint32_t start_tick = GetRpsAnchorAddress(0)->tick_count;
    if (limit.skip) {
        limit.skip(rig);
        start -= limit.skipped;
    }
    const sim::Duration left = delay - (rig.plant.now() - start);
    Outcome outcome;
    // As the application sees it: the oldest error that it has not acknowledged.
    const krx::NcAxisStruct& held = rig.axis(1);
    const auto failed = [&] { return limit.failed ? limit.failed(rig) : held.message.record.failed(); };
    if (rig.plant.run_until(failed, left)) outcome.failed = rig.plant.now() - start;
    limit.release(rig);
    if (!outcome.failed && rig.plant.run_until(failed, limit.lag)) outcome.failed = rig.plant.now() - start;
    if (outcome.failed) outcome.failed_after_ticks = GetRpsAnchorAddress(0)->tick_count - start_tick;

    const auto settled = [&] {
        const auto phase = static_cast<int>(held.network.phase);
        return phase == 90 || phase == 0;
    };
    krx::NcAxisStruct& neighbour = rig.axis(2, 1, limit.neighbours_network);
    EXPECT_TRUE(rig.plant.run_until([&] { return settled() && neighbour.network.initialised == 1; }, 200s));
    EXPECT_THAT(errors_of(neighbour), IsEmpty());
    outcome.errors = error_records_of(rig.axis(1));
    outcome.phase = rig.phase(1);
    return outcome;
}

template <int kPhase>
bool in_phase(BootRig& rig) {
    return rig.phase(1) == kPhase;
}

bool a_while_after_loading(BootRig& rig) {
    return rig.plant.now() >= 5s;
}

bool burning(BootRig& rig) {
    return !rig.plant.drive(1).requests_for(1053).empty();
}

void nothing(BootRig&) {}

void two_drives(BootRig& rig, sim::Duration) {
    rig.add(1);
    rig.add(2);
}

/// A drive without an identification block has its firmware's data read in the boot loader, once it is in step with
/// the network.
void without_identification(BootRig& rig, sim::Duration) {
    rig.add(1, [](sim::DriveDesign& design) { design.has_identification_block = false; });
    rig.add(2);
}

bool asked_for_identification(BootRig& rig) {
    return !rig.plant.drive(1).requests_for(1438).empty();
}

void unsynchronised(BootRig& rig) {
    rig.plant.drive(1).design.synchronise_us = UINT32_MAX;
}

void synchronised(BootRig& rig) {
    rig.plant.drive(1).design.synchronise_us = 0;
}

/// Without the cyclic channel, the boot loader's data are read over the acyclic one.
bool read_acyclically(BootRig& rig) {
    for (const sim::wire::Request& request : rig.plant.drive(1).requests()) {
        if (request.id == 1001) return request.road == sim::wire::Road::Acyclic;
    }
    return false;
}

void acyclic_only(BootRig& rig) {
    rig.plant.network().station(1).forced_state = pl::NodeState::Acyclic;
}

void as_it_is(BootRig& rig) {
    rig.plant.network().station(1).forced_state.reset();
}

/// The second drive is on an interface of its own, which runs from the start. The first interface is starting, which
/// may last for any time and restarts the wait each time that the manager looks.
void starting_interface(BootRig& rig, sim::Duration) {
    rig.add(1);
    rig.plant.add_network({.name = "IF4"});
    rig.add(2, {}, 1, 1);
    rig.plant.network(0).state = pl::InterfaceState::Starting;
}

void stopped_interface(BootRig& rig) {
    rig.plant.network(0).state = pl::InterfaceState::Stopped;
}

void interface_running(BootRig& rig) {
    rig.plant.network(0).state = pl::InterfaceState::Running;
}

/// A parameter module for the first drive's axis, so that the start-up waits for its encoder before sending it.
void parameter_module(BootRig& rig, sim::Duration) {
    rig.add(1);
    rig.add(2);
    rig.plant.install(sim::parameter_xml_module("encoder", sim::parameter_xml({{100, "1"}})));
    rig.plant.project.object("Axis1").with("KorvexParameterModule", "encoder");
}

void encoder_busy(BootRig& rig) {
    rig.plant.drive(1).clear_requests();
    rig.plant.drive(1).faults.answer_with(178, pack(kEncoderBusy), sim::kAlways);
}

/// All but the last three seconds of the encoder's 150 s, which the manager would spend asking without a pause.
constexpr sim::Duration kEncoderWaitSkipped = 147s;

/// The manager's first question for the encoder's state shows that the wait runs; its start is then set back.
void skip_encoder_wait(BootRig& rig) {
    sim::ServoDrive& drive = rig.plant.drive(1);
    EXPECT_TRUE(rig.plant.run_until([&] { return !drive.requests_for(178).empty(); }, 1s));
    constexpr auto kTicks = std::chrono::duration_cast<std::chrono::milliseconds>(kEncoderWaitSkipped).count() / 10;
    rig.drive_record(1).channels[0].par_init.timer_start -= kTicks;
}

void encoder_ready(BootRig& rig) {
    rig.plant.drive(1).faults.clear();
}

/// Both drives get a new system; the first burns it for the time given.
void slow_burn(BootRig& rig, sim::Duration burn) {
    rig.add(1, [&](sim::DriveDesign& design) {
        outdate_system(design);
        design.burn_us = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(burn).count());
    });
    rig.add(2, outdate_system);
}

// The drive times the burn itself, so nothing is held back or let go, and its failure reaches the axis once the other
// drives have been read back. The manager looks at the interface once a second, and fails it at the first look after
// its limit.
// clang-format off
const Limit kLimits[] = {
    {"BootLoaderSynchronous", 10s,  20ms,  0s, asked_for_identification, without_identification, unsynchronised, synchronised, {}, 90, 1000, 0, read_acyclically},
    {"CyclicCommunication",   45s,  20ms,  0s, in_phase<50>,          two_drives,         acyclic_only,      as_it_is,          {64008, 45}, 90, 4541},
    {"EncoderInitialisation", 150s, 10ms,  0s, in_phase<60>,          parameter_module,   encoder_busy,      encoder_ready,     {64011},     90, 303, 0, nullptr, kEncoderWaitSkipped, skip_encoder_wait},
    {"SystemBurn",            90s,  500ms, 1s, burning,               slow_burn,          nothing,           nothing,           {32033, 1},  0, 9169},
    {"InterfaceRunning",      10s,  1s,    0s, a_while_after_loading, starting_interface, stopped_interface, interface_running, {32213},     0, 1089, 1},
};
// clang-format on

enum class Side { Inside, Outside };

class StartupLimits : public testing::TestWithParam<std::tuple<Limit, Side>> {};

// Each side is a case of its own, since the longest waits take a while to sit out.
TEST_P(StartupLimits, AreKeptTo) {
    const auto& [limit, side] = GetParam();
    const sim::Duration margin = limit.limit / 100;

    if (side == Side::Inside) {
        const Outcome early = hold_back(limit, limit.limit - margin);
        EXPECT_EQ(early.failed, std::nullopt);
        EXPECT_THAT(early.errors, IsEmpty());
        EXPECT_EQ(early.phase, 90);
    } else {
        const Outcome late = hold_back(limit, limit.limit + limit.step + margin);
        ASSERT_TRUE(late.failed.has_value());
        EXPECT_GE(*late.failed, limit.limit);
        EXPECT_EQ(late.failed_after_ticks, limit.failed_after_ticks);
        if (limit.error.number == 0) {
            EXPECT_THAT(late.errors, IsEmpty());
        } else {
            EXPECT_THAT(late.errors, ElementsAre(limit.error));
        }
        EXPECT_EQ(late.phase, limit.phase_after_failure);
    }
}

std::string case_name(const testing::TestParamInfo<std::tuple<Limit, Side>>& info) {
    const Side side = std::get<Side>(info.param);
    return std::string(std::get<Limit>(info.param).name) + (side == Side::Inside ? "_JustInside" : "_JustOutside");
}

INSTANTIATE_TEST_SUITE_P(Waits, StartupLimits,
                         testing::Combine(testing::ValuesIn(kLimits), testing::Values(Side::Inside, Side::Outside)),
                         case_name);

// A drive that answers the question for its boot state with an error is asked again after a pause of 3 s, which the
// manager looks at every 200 ms.
TEST(BootStateRead, AsksAgainThreeSecondsAfterAnErrorAnswer) {
    BootRig rig;
    sim::ServoDrive& drive = rig.add(1);
    rig.add(2);
    drive.faults.refuse(1052, 5);
    rig.plant.load_manager();
    ASSERT_TRUE(rig.plant.run_until([&] { return !drive.requests_for(1052).empty(); }, 1s));

    rig.plant.run_for(3s - 30ms);
    EXPECT_EQ(drive.requests_for(1052).size(), 1U);
    EXPECT_TRUE(rig.plant.run_until([&] { return drive.requests_for(1052).size() == 2; }, 200ms + 60ms));
    EXPECT_TRUE(rig.runs_within(1, 10s));
    EXPECT_THAT(errors_of(rig.axis(1)), IsEmpty());
}

}  // namespace
}  // namespace test
