// A bad day in the plant: eight drives take random actions, transfers and recordings while telegrams are lost and
// late and drives are unplugged and switched off. Once the faults stop, every drive must run again, nothing may stay
// claimed, and every axis must home and move as on a good day.
//
// The case number seeds both the stand-in's interleaving and the choice of what happens.
#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <sstream>
#include <string_view>

#include "drive/core/support/text.h"
#include "sim/services/files.h"
#include "tests/drive/support/drive_rig.h"
#include "tests/soak/support/soak.h"

namespace test {
namespace {

using krx::NcIfResult;
using krx::NetPhase;

constexpr uint8_t kDrives = 8;
constexpr size_t kSteps = 30;
constexpr const char* kDevice = "DATA";

// Parameters of the simulated drive, and the subjects and actions that the library's calls do not cover.
constexpr uint16_t kCycleCounter = 1704;
constexpr uint16_t kPlainValue = 25;
constexpr uint16_t kUserBlock = 1711;
constexpr uint16_t kUserBlockFirstIndex = 1712;
constexpr uint16_t kUserBlockSecondIndex = 1713;
constexpr uint16_t kDataBlock = 162;
constexpr uint16_t kTrace = 304;
constexpr uint16_t kStart = 260;
constexpr uint16_t kStartAndSave = 601;
constexpr uint16_t kRead = 265;
constexpr uint16_t kDownload = 339;

constexpr size_t kBlockSize = 700;  ///< Three segments.

/// Longer than four of the longest delays of telegrams in a row.
constexpr sim::Duration kSettlingTime = 2s;

/// What belongs to one drive's axis while the day lasts. The manager keeps pointers into it.
struct AxisStore {
    uint32_t written = 0;
    uint32_t read = 0;
    std::array<uint8_t, kBlockSize> block{};
};

class Day {
public:
    explicit Day(uint32_t seed) : random_(seed), rig_(config_of(seed)) {}

    ~Day() { rig_.plant.power_off(); }

    void begin();
    void disturb();
    void end_the_faults();
    void expect_all_back();
    void expect_nothing_claimed();
    void expect_every_axis_homes_and_moves();

    /// Figures of the interleaving, for scripts/bench.
    void tally_switches() {
        soak::tally("virtual milliseconds", rig_.plant.now() / 1ms);
        soak::tally("switches at function entries", rig_.plant.switches_at_function_entries());
    }

private:
    /// A row of the table of what may happen; each acts on one drive.
    struct Kind {
        std::string_view name;
        uint32_t weight;
        void (Day::*happen)(uint8_t node);
    };
    static const std::array<Kind, 15> kKinds;

    static sim::Config config_of(uint32_t seed) {
        sim::Config config;
        config.seed = seed;
        return config;
    }

    uint32_t between(uint32_t low, uint32_t high) { return std::uniform_int_distribution(low, high)(random_); }
    sim::ServoDrive& drive(uint8_t node) { return rig_.plant.drive(node); }
    const motion::Axis& axis(uint8_t node) const { return axes_.at(node - 1); }
    sim::Files& files() { return rig_.plant.service<sim::Files>(); }
    uint8_t any_node() { return static_cast<uint8_t>(between(1, kDrives)); }

    // Work, as a motion library does it. What a call answers does not matter here: a fault may refuse it.
    void init(uint8_t node) { (void)axis(node).init(); }
    void switch_on(uint8_t node) { (void)axis(node).switch_on(); }
    void switch_off(uint8_t node) { (void)axis(node).switch_off(); }
    void home(uint8_t node) { (void)axis(node).home(static_cast<int32_t>(between(0, 400)) - 200); }
    void move(uint8_t node) { (void)axis(node).move(static_cast<int32_t>(between(0, 4000)) - 2000, 5000); }
    void halt(uint8_t node) { (void)axis(node).halt(); }
    void read_parameter(uint8_t node) {
        (void)axis(node).read_parameter(krx::DrvParId{kCycleCounter}, &stores_[node - 1].read);
    }
    void write_parameter(uint8_t node) {
        stores_[node - 1].written = between(0, 1000);
        (void)axis(node).write_parameter(krx::DrvParId{kPlainValue}, &stores_[node - 1].written);
    }
    void read_block(uint8_t node);
    void download_block(uint8_t node);
    void record_drives(uint8_t node);
    void record_one_drive(uint8_t node);

    // Faults.
    void drop_telegrams(uint8_t node);
    void delay_telegrams(uint8_t node);
    void unplug(uint8_t node);
    void power_cycle(uint8_t node) { drive(node).power_cycle(); }

    void plug_in_those_due();
    /// Calls `note` for each thing that is still claimed or not back, with a drive's node or 0 for the manager.
    using Note = std::function<void(uint8_t node, std::string_view what, int detail)>;
    void find_claims(const Note& note);
    bool settled();
    std::string what_is_claimed();
    /// Has every axis take an action, trying again while the manager is busy.
    void have_each_axis(std::string_view what, const std::function<NcIfResult(const motion::Axis&)>& action);
    void await_each_axis(std::string_view what, const std::function<bool(const motion::Axis&)>& done);

    std::mt19937 random_;
    std::array<AxisStore, kDrives> stores_{};
    DriveRig rig_;  ///< After the stores, so that it goes first.
    std::vector<motion::Axis> axes_;
    std::array<std::optional<sim::Duration>, kDrives> plug_in_at_{};
};

// clang-format off
const std::array<Day::Kind, 15> Day::kKinds{{
    {"init",             4, &Day::init},
    {"switch on",        4, &Day::switch_on},
    {"switch off",       1, &Day::switch_off},
    {"home",             4, &Day::home},
    {"move",             6, &Day::move},
    {"halt",             2, &Day::halt},
    {"read parameter",   3, &Day::read_parameter},
    {"write parameter",  3, &Day::write_parameter},
    {"read block",       2, &Day::read_block},
    {"download block",   2, &Day::download_block},
    {"record drives",    2, &Day::record_drives},
    {"record one drive", 2, &Day::record_one_drive},
    {"drop telegrams",   4, &Day::drop_telegrams},
    {"delay telegrams",  4, &Day::delay_telegrams},
    {"unplug",           2, &Day::unplug},
}};
// clang-format on

void Day::begin() {
    files().add_device(kDevice);
    rig_.plant.boot({.drives = kDrives});
    const sim::Blob block = [] {
        sim::Blob bytes(kBlockSize);
        for (size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<uint8_t>(at * 7 + at / 251);
        return bytes;
    }();
    for (uint8_t node = 1; node <= kDrives; ++node) {
        drive(node).stop_logging();
        drive(node).parameters().set_bytes(kUserBlock, block, sim::ParameterStore::Index{3, 4});
        files().write(kDevice, "block" + std::to_string(node), std::string(block.begin(), block.end()));
        axes_.push_back(rig_.use_axis(node));
    }
}

void Day::read_block(uint8_t node) {
    krx::NcDataBlockRecord& record = axis(node)->data_block;
    record = {.par_id = krx::DrvParId{kUserBlock},
              .index = {{{krx::DrvParId{kUserBlockFirstIndex}, 3}, {krx::DrvParId{kUserBlockSecondIndex}, 4}}},
              .buffer_size = kBlockSize,
              .buffer = stores_[node - 1].block.data()};
    (void)axis(node).action(krx::NcSubject{kDataBlock}, krx::NcAction{kRead});
}

void Day::download_block(uint8_t node) {
    krx::NcDataBlockRecord& record = axis(node)->data_block;
    record = {.par_id = krx::DrvParId{kUserBlock},
              .index = {{{krx::DrvParId{kUserBlockFirstIndex}, 3}, {krx::DrvParId{kUserBlockSecondIndex}, 4}}}};
    krx::text_string_copy(record.device, kDevice);
    krx::text_string_copy(record.name, "block" + std::to_string(node));
    record.type = krx::NcDataObjectType{1};
    (void)axis(node).action(krx::NcSubject{kDataBlock}, krx::NcAction{kDownload});
}

/// A multi-axis trace of this drive and two others, for 20 ms, saved to a file when it ends.
void Day::record_drives(uint8_t node) {
    const motion::Trace trace = rig_.library().trace().value();
    krx::NcTraceConfig& config = trace->config = {.recording_time = 0.02F, .sampling_time = 0.001F};
    config.data_points[0] = {&axis(node)->header, krx::DrvParId{kCycleCounter}};
    config.data_points[1] = {&axis(any_node())->header, krx::DrvParId{kCycleCounter}};
    config.data_points[2] = {&axis(any_node())->header, krx::DrvParId{kPlainValue}};
    trace->data_object = {};
    krx::text_string_copy(trace->data_object.name, "trace");
    krx::text_string_copy(trace->data_object.device, kDevice);
    (void)trace.action(krx::NcSubject{kTrace}, krx::NcAction{kStartAndSave});
}

/// The drive's own trace, through its drive-module object.
void Day::record_one_drive(uint8_t node) {
    const motion::DriveModule module = rig_.library().drive_module({.node = node}).value();
    krx::NcDriveTrace& settings = module->trace;
    settings.par_ids = {};
    settings.par_ids[0] = krx::DrvParId{kCycleCounter};
    settings.sampling_time = 0.001F;
    settings.recording_time = 0.001F * static_cast<float>(between(5, 30));
    (void)module.action(krx::NcSubject{kTrace}, krx::NcAction{kStart});
}

void Day::drop_telegrams(uint8_t node) {
    const sim::When when{.skip = between(0, 20), .times = between(1, 6)};
    if (between(0, 1) == 0) {
        drive(node).faults.drop(sim::kAnyParameter, when);
    } else {
        drive(node).faults.drop_answer(sim::kAnyParameter, when);
    }
}

void Day::delay_telegrams(uint8_t node) {
    drive(node).faults.delay(sim::kAnyParameter, between(1, 300), {.skip = between(0, 20), .times = between(1, 4)});
}

void Day::unplug(uint8_t node) {
    drive(node).unplug();
    plug_in_at_[node - 1] = rig_.plant.now() + std::chrono::milliseconds(between(1, 1500));
}

void Day::plug_in_those_due() {
    for (uint8_t node = 1; node <= kDrives; ++node) {
        std::optional<sim::Duration>& due = plug_in_at_[node - 1];
        if (due && *due <= rig_.plant.now()) {
            drive(node).plug_in();
            due.reset();
        }
    }
}

void Day::disturb() {
    uint32_t total = 0;
    for (const Kind& kind : kKinds) total += kind.weight;
    for (size_t step = 0; step < kSteps; ++step) {
        uint32_t pick = between(0, total - 1);
        const Kind* chosen = kKinds.data();
        while (pick >= chosen->weight) pick -= (chosen++)->weight;
        // A power cycle is the rarest fault, and comes on top of the table's choice.
        if (between(0, 15) == 0) {
            power_cycle(any_node());
            soak::tally("power cycle");
        }
        (this->*chosen->happen)(any_node());
        soak::tally(std::string(chosen->name));
        rig_.plant.run_for(std::chrono::milliseconds(between(1, 120)));
        plug_in_those_due();
    }
}

void Day::end_the_faults() {
    for (uint8_t node = 1; node <= kDrives; ++node) {
        drive(node).faults.clear();
        drive(node).plug_in();
        drive(node).power_on();
        plug_in_at_[node - 1].reset();
    }
    // Answers that were held back still arrive, and movements that were under way come to their end.
    rig_.plant.run_for(kSettlingTime);
}

void Day::find_claims(const Note& note) {
    krx::nc_list& manager = rig_.manager();
    const auto slots = [&](uint8_t node, const krx::NcObj& object) {
        if (object.command.busy != 0) note(node, "command slot of object type", int(object.type));
        if (object.hprio.busy != 0) note(node, "high-priority slot of object type", int(object.type));
    };
    for (uint8_t node = 1; node <= kDrives; ++node) {
        krx::NcMod& drive = rig_.drive_record(node);
        if (drive.phase.coarse != NetPhase::Running || drive.phase.detailed != NetPhase::Running ||
            rig_.axis(node).network.phase != NetPhase::Running) {
            note(node, "phase", int(drive.phase.detailed.load()));
        }
        if (drive.acyclic.busy != 0) note(node, "acyclic channel", 0);
        if (drive.reinit.busy != 0) note(node, "re-initialisation", 0);
        for (size_t channel = 0; channel < drive.channel_count; ++channel) {
            const krx::NcChannel& parameters = drive.channels[channel];
            if (parameters.cyclic.outstanding) note(node, "cyclic parameter channel", int(channel));
            if (parameters.queue.running || parameters.queue.pending != 0 || parameters.queue.hprio_pending != 0) {
                note(node, "command queue", int(channel));
            }
        }
        for (const krx::NcObj& object : drive.objects) {
            // The objects of channels that the drive lacks keep their slots claimed, so that no command reaches them.
            if (object.channel >= drive.channel_count) continue;
            slots(node, object);
            if (object.has_axis_struct() && object.work.transfer.type != krx::NcTransferType::None) {
                note(node, "transfer", int(object.work.transfer.type));
            }
            if (object.type == krx::NcObjType::Module && object.access.usable &&
                krx::is_recording(object.module().trace.status)) {
                note(node, "drive trace", int(object.module().trace.status));
            }
        }
    }
    slots(0, manager.trace_object());
    slots(0, manager.manager_object());
    if (manager.multi_axis_trace.running != nullptr) note(0, "multi-axis trace", 0);
}

bool Day::settled() {
    bool any = false;
    find_claims([&](uint8_t, std::string_view, int) { any = true; });
    return !any;
}

std::string Day::what_is_claimed() {
    std::ostringstream claims;
    find_claims([&](uint8_t node, std::string_view what, int detail) {
        claims << (node == 0 ? "manager" : "drive " + std::to_string(node)) << ": " << what << " " << detail << "; ";
    });
    return claims.str();
}

void Day::expect_all_back() {
    if (rig_.plant.run_until([&] { return settled(); }, 60s)) return;
    ADD_FAILURE() << "A minute after the faults: " << what_is_claimed();
}

void Day::expect_nothing_claimed() {
    // The last step of a command may still be on its way.
    (void)rig_.plant.run_until([&] { return settled(); }, 100ms);
    EXPECT_EQ(what_is_claimed(), "");
    EXPECT_EQ(files().open_files(), 0U);
    EXPECT_EQ(rig_.plant.modules().loose_blocks(), 0U);
}

void Day::have_each_axis(std::string_view what, const std::function<NcIfResult(const motion::Axis&)>& action) {
    for (const motion::Axis& each : axes_) {
        NcIfResult result = NcIfResult::Ok;
        const bool taken = rig_.plant.run_until(
            [&] {
                result = action(each);
                return result != NcIfResult::Busy;
            },
            2s);
        ASSERT_TRUE(taken && result == NcIfResult::Ok)
            << what << " of axis " << int(each->header.object->drive->node) << ": " << int(result);
    }
}

void Day::await_each_axis(std::string_view what, const std::function<bool(const motion::Axis&)>& done) {
    for (const motion::Axis& each : axes_) {
        ASSERT_TRUE(rig_.plant.run_until([&] { return done(each); }, 10s))
            << what << " of axis " << int(each->header.object->drive->node) << " has not ended; errors "
            << testing::PrintToString(errors_of(*each));
    }
}

void Day::expect_every_axis_homes_and_moves() {
    for (const motion::Axis& each : axes_) (void)each.take_errors();
    std::array<int32_t, kDrives> homes{};
    std::array<int32_t, kDrives> targets{};
    for (size_t i = 0; i < kDrives; ++i) {
        homes[i] = static_cast<int32_t>(between(0, 200)) - 100;
        targets[i] = static_cast<int32_t>(between(0, 6000)) - 3000;
    }
    const auto index = [](const motion::Axis& each) { return each->header.object->drive->node - 1; };

    const struct {
        std::string_view what;
        std::function<NcIfResult(const motion::Axis&)> action;
        std::function<bool(const motion::Axis&)> done;
    } steps[] = {
        {"the init", &motion::Axis::init, [](const motion::Axis& each) { return each->global.initialised != 0; }},
        {"switching on", &motion::Axis::switch_on, [](const motion::Axis& each) { return each->controller.on != 0; }},
        {"homing", [&](const motion::Axis& each) { return each.home(homes[index(each)]); },
         [&](const motion::Axis& each) {
             return each->homing.done != 0 && each.standing() && each->monitor.position == homes[index(each)];
         }},
        {"the move", [&](const motion::Axis& each) { return each.move(targets[index(each)], 5000); },
         [&](const motion::Axis& each) {
             return each->basis_move.in_position != 0 && each->monitor.position == targets[index(each)];
         }},
    };
    for (const auto& step : steps) {
        have_each_axis(step.what, step.action);
        if (testing::Test::HasFailure()) return;
        await_each_axis(step.what, step.done);
        if (testing::Test::HasFailure()) return;
    }
    for (const motion::Axis& each : axes_) EXPECT_THAT(errors_of(*each), testing::IsEmpty());
}

TEST(BadDay, EveryDriveComesBackAndEveryAxisHomesAndMoves) {
    soak::for_each_case({.short_run = 8, .long_run = 240}, [](uint32_t seed) {
        Day day(seed);
        day.begin();
        day.disturb();
        day.end_the_faults();
        day.expect_all_back();
        if (testing::Test::HasFailure()) return;
        day.expect_nothing_claimed();
        day.expect_every_axis_homes_and_moves();
        if (testing::Test::HasFailure()) return;
        day.expect_nothing_claimed();
        day.tally_switches();
        soak::tally("days");
    });
}

}  // namespace
}  // namespace test
