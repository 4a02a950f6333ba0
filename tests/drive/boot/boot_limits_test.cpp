// Counts, lengths and pauses of the start-up, each on both sides: what lies just inside is taken or waited for, and
// what lies just outside is refused, cut or comes only at the limit's time.
#include <string>
#include <tuple>

#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

using sim::DriveDesign;
using testing::Contains;

enum class Side { Inside, Outside };

struct Limit {
    const char* name;
    void (*check)(Side side);
};

std::ostream& operator<<(std::ostream& out, const Limit& limit) {
    return out << limit.name;
}

/// Node states that the manager writes into the network trace, of the first drive.
size_t node_states_traced(BootRig& rig) {
    constexpr uint32_t kFirstDrive = 1'006'001;
    return std::ranges::count(rig.net_trace(65465), kFirstDrive, &TraceRecord::ident);
}

/// With the project's wait for drives, a start-up that has heard from no drive asks again after 5 s, and after the
/// pause of 20 ticks with which every reading of the boot states begins. A node that the driver does not know fails
/// each try at once, so the pauses are all that lies between two tries.
void asks_for_drives_again(Side side) {
    constexpr sim::Duration kBetweenTries = 5s + 200ms;
    BootRig rig;
    rig.plant.project.configuration.wait_for_drives = 1;
    sim::ServoDrive& drive = rig.add(1);
    rig.plant.network().station(1).forced_state = pl::NodeState::NotConfigured;
    rig.plant.load_manager();
    ASSERT_TRUE(rig.plant.run_until([&] { return node_states_traced(rig) == 1; }, 10s));
    rig.plant.network().station(1).forced_state.reset();

    if (side == Side::Inside) {
        rig.plant.run_for(kBetweenTries - 30ms);
        EXPECT_THAT(drive.requests_for(1052), IsEmpty());
        EXPECT_EQ(rig.plant.manager_status().startup.done, 0);
    } else {
        EXPECT_TRUE(rig.plant.run_until([&] { return !drive.requests_for(1052).empty(); }, kBetweenTries + 60ms));
        EXPECT_TRUE(rig.runs_within(1, 10s));
        EXPECT_THAT(errors_of(rig.axis(1)), IsEmpty());
    }
}

/// A drive burns its new system for 1.8 s; the manager asks for the burn status every 50 ticks.
void polls_the_burn(Side side) {
    constexpr sim::Duration kPoll = 500ms;
    BootRig rig;
    sim::ServoDrive& drive = rig.add(1, [](DriveDesign& design) {
        outdate_system(design);
        design.burn_us = 1'800'000;
    });
    rig.plant.load_manager();
    ASSERT_TRUE(rig.plant.run_until([&] { return !drive.requests_for(1054).empty(); }, 60s));

    for (size_t asked = 1; asked <= 3; ++asked) {
        if (side == Side::Inside) {
            rig.plant.run_for(kPoll - 30ms);
            EXPECT_EQ(drive.requests_for(1054).size(), asked);
        }
        ASSERT_TRUE(rig.plant.run_until([&] { return drive.requests_for(1054).size() == asked + 1; },
                                        side == Side::Inside ? 60ms : kPoll + 30ms));
    }
    EXPECT_TRUE(rig.runs_within(1, 30s));
    EXPECT_EQ(drive.firmware.system(), rig.plant.project.firmware(FirmwareKind::System));
}

/// The deployment names parameter modules of up to 44 characters; a longer name is cut to its first 44. No data
/// module has a name as long, so each is reported as missing, under the name that was looked up.
void cuts_module_names(Side side) {
    const std::string longest(44, 'p');
    BootRig rig;
    rig.add(1);
    rig.plant.project.object("Axis1").with("KorvexParameterModule", side == Side::Inside ? longest : longest + "q");
    rig.plant.boot();
    EXPECT_THAT(rig.log_texts(),
                Contains("NC object 'Axis1': Korvex Parameter table '" + longest + "' caused an error"));
    EXPECT_THAT(error_records_of(rig.axis(1)), ElementsAre(ErrorRecord{32144, 0}, ErrorRecord{32145}));
    EXPECT_EQ(rig.axis(1).network.initialised, 1);
}

/// An axis on the first channel that a drive of this hardware type lacks is told so; one type further on, the drive
/// has that channel and the axis runs.
void channels_by_hardware(Side side, uint8_t last_type, size_t channels) {
    BootRig rig;
    const auto type = static_cast<uint8_t>(side == Side::Inside ? last_type : last_type + 1);
    rig.add(
        1, [=](DriveDesign& drive) { drive.hardware_type = type; }, channels + 1);
    const auto channel = static_cast<uint8_t>(channels + 1);
    if (side == Side::Inside) {
        rig.plant.project.objects.push_back(sim::NcObject::axis("Beyond", {.node = 1, .channel = channel}));
    }
    rig.plant.boot();
    EXPECT_EQ(rig.axis(1).header.hardware.hardware_type, type);
    EXPECT_EQ(rig.axis(1).network.initialised, 1);
    if (side == Side::Inside) {
        EXPECT_THAT(error_records_of(rig.axis(1, channel)),
                    ElementsAre(ErrorRecord{32178, static_cast<uint32_t>(channels)}));
        EXPECT_EQ(rig.axis(1, channel).network.phase, krx::NetPhase::Stopped);
    } else {
        EXPECT_THAT(errors_of(rig.axis(1, channel)), IsEmpty());
        EXPECT_EQ(rig.axis(1, channel).network.initialised, 1);
    }
}

/// The idle task looks for the manager every 10 s until it finds it; until then no message is taken, and so no drive
/// is started. A system in service mode hides the manager for a while after the module has been loaded.
void idle_task_looks_again(Side side) {
    const auto first_request = [](bool hidden) {
        BootRig rig;
        const sim::ServoDrive& drive = rig.add(1);
        rig.plant.load_manager();
        if (hidden) rig.plant.anchor().service_mode = 1;
        rig.plant.run_for(100ms);
        rig.plant.anchor().service_mode = 0;
        EXPECT_TRUE(rig.plant.run_until([&] { return !drive.requests().empty(); }, 20s));
        return rig.plant.now();
    };
    const sim::Duration usual = first_request(false);
    const sim::Duration late = first_request(true);
    // The idle task sleeps 10 s between its looks; the first request goes out in a cycle of 1 ms of the manager's, and
    // so 9999 ms later than without the hidden manager, not one cycle earlier and not one later.
    if (side == Side::Inside) {
        EXPECT_GE(late, usual + 9999ms);
    } else {
        EXPECT_LE(late, usual + 9999ms);
    }
}

// clang-format off
const Limit kLimits[] = {
    {"WaitForDrivesAsksAgain",     asks_for_drives_again},
    {"BurnStatusPoll",             polls_the_burn},
    {"ParameterModuleName",        cuts_module_names},
    {"OneChannelUpToHardware4",    [](Side side) { channels_by_hardware(side, 4, 1); }},
    {"TwoChannelsUpToHardware11",  [](Side side) { channels_by_hardware(side, 11, 2); }},
    {"IdleTaskLooksForTheManager", idle_task_looks_again},
};
// clang-format on

class BootLimits : public testing::TestWithParam<std::tuple<Limit, Side>> {};

TEST_P(BootLimits, HoldOnBothSides) {
    const auto& [limit, side] = GetParam();
    limit.check(side);
}

std::string case_name(const testing::TestParamInfo<std::tuple<Limit, Side>>& info) {
    const Side side = std::get<Side>(info.param);
    return std::string(std::get<Limit>(info.param).name) + (side == Side::Inside ? "_JustInside" : "_JustOutside");
}

INSTANTIATE_TEST_SUITE_P(Start, BootLimits,
                         testing::Combine(testing::ValuesIn(kLimits), testing::Values(Side::Inside, Side::Outside)),
                         case_name);

}  // namespace
}  // namespace test
