// Interfaces, time-outs, the mapping of frames and the variables that connect them to the drives' records.
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using sim::Plant;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::UnorderedElementsAre;

using InterfaceSetup = DriveTest;

/// Those of the drives; node 240 is the controller itself.
std::vector<std::string> variable_names(Plant& plant) {
    // The names come in the driver's order, so the tests compare them without regard to order. The
    // dot after PL1 and the one after 240 keep the search from matching longer numbers.
    std::vector<std::string> names;
    for (const auto& variable : plant.driver().variables.all()) {
        if (variable.name.find("PL1.") != std::string::npos && variable.name.find("PL1.240.") == std::string::npos)
            names.push_back(variable.name);
    }
    return names;
}

sim::Config with_cycle(sim::Duration cycle) {
    sim::Config config;
    // The system tick and the task's cycle are set together, so the task runs on every tick. The
    // tolerance is one full cycle.
    config.system_tick = config.task_class(1).cycle = cycle;
    config.task_class(1).tolerance = cycle;
    return config;
}

TEST(TimeOuts, FollowFromTheCycles) {
    // Without multiplexing, the live sign's limit fits 2 * network / task + 1 and the cyclic
    // time-out 10 * network / task + 6, in whole numbers: 2000 us over 1000 us gives 5 and 26, 400
    // us over 2000 us gives 1 and 8. With a prescale of 5, the live sign follows the station's
    // period of 5 * 2000 us: 2 * 5 + 1 = 11.
    const struct {
        uint32_t network_us;
        uint32_t task_us;
        uint32_t prescale;  ///< Above 1, the station is multiplexed.
        uint32_t acyclic_ticks;
        uint16_t live_sign_cycles;
        uint16_t cyclic_cycles;
    } cases[] = {
        {400, 400, 1, 21, 3, 16},        {400, 2000, 1, 21, 1, 8},    {2000, 1000, 1, 60, 5, 26},
        {10'000, 1000, 1, 533, 21, 106}, {2000, 2000, 5, 61, 11, 31},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.network_us << " us, task " << each.task_us << " us");
        // Each row needs a rig of its own, because the cycle is part of the configuration that the
        // rig is built with.
        DriveRig rig(with_cycle(std::chrono::microseconds(each.task_us)));
        rig.plant.add_network({.cycle_us = each.network_us, .mux_prescale = each.prescale});
        sim::StationDesign station = rig.plant.station(1);
        station.multiplexed = each.prescale > 1;
        rig.plant.add_drive(station);
        rig.plant.boot();
        // The drive must still be in operation after 100 ms, so the time-outs are also shown to be
        // long enough for a healthy station.
        rig.plant.run_for(100ms);

        const krx::NcMod& drive = rig.drive_record(1);
        EXPECT_EQ(rig.axis(1).network.initialised, 1);
        EXPECT_EQ(drive.acyclic.timeout, each.acyclic_ticks);
        EXPECT_EQ(drive.live_sign.limit, each.live_sign_cycles);
        EXPECT_EQ(drive.timing.cyclic_timeout, each.cyclic_cycles);
    }
}

TEST(DriverFailures, StopTheirDrivesWithTheirOwnNumberAndALogEntry) {
    using Cause = std::function<void(Plant&)>;
    // Each of these helpers returns a function that is run later on the row's own plant. They
    // capture by value, since their parameters are gone by then. The 20999 they plant is found
    // again as the error's info.
    const auto action = [](pl::Action failing) -> Cause {
        return [=](Plant& plant) { plant.driver().action_results[failing] = 20999; };
    };
    const auto name = [](const char* failing) -> Cause {
        return [=](Plant& plant) { plant.driver().name_results[failing] = 20999; };
    };
    const auto state = [](pl::InterfaceState stuck) -> Cause {
        return [=](Plant& plant) { plant.network().state = stuck; };
    };
    const struct {
        Cause cause;
        uint16_t number;
        // An empty value means that the info is not checked, while 0 demands an info of 0.
        std::optional<uint32_t> info;
        std::vector<std::string> log;
    } cases[] = {
        {action(pl::Action::DeviceToBusNumber), 32208, 20999, {"IF3", "plAction(DEV_TO_BUS_NR) (see info)"}},
        {action(pl::Action::GetIdent), 32209, 20999, {"PL1", "plAction(GET_IDENT) (see info)"}},
        {action(pl::Action::GetInterfaceParameters), 32216, 20999, {"plAction(GET_IF_PARAMETERS) (see info)"}},
        {action(pl::Action::GetMuxPrescale), 32219, 20999, {"plAction(GET_IF_MUXPRESCALE) (see info)"}},
        {action(pl::Action::GetProtocolVersion), 32224, 20999, {"plAction(GET_PROTOCOL_VERSION) (see info)"}},
        {action(pl::Action::GetStationFlags),
         32222,
         20999,
         {"NodeNr (see info)", "plAction(GET_STATIONFLAG) (see info)"}},
        {action(pl::Action::GetPdoInfoByObject), 32243, 20999, {"ODSubIndex<<16 + ODIndex", "IF3.ST1"}},
        {name("PL1/1/253"), 32214, 20999, {"PL1/1/253", "plAcycOpen Error (see info)"}},
        {name("PL1/252/252"), 32214, 20999, {"PL1/252/252", "plAcycOpen Error (see info)"}},
        {name("%IDPL1.1.NETTIME"), 32215, 20999, {"%IDPL1.1.NETTIME", "plCECreate Error (see info)"}},
        {state(pl::InterfaceState::WrongIdent), 32210, std::nullopt, {"PlkIf Wrong Ident (see info)"}},
        {state(pl::InterfaceState::Missing), 32211, 0, {"PlkIf not existing"}},
        {state(pl::InterfaceState::Fatal), 32212, 0, {"Fatal PlkIf Error"}},
        {state(pl::InterfaceState::Stopped), 32213, 0, {"PlkIf Timeout"}},
        {[](Plant& plant) { plant.project.configuration.powerlink[0].plcopen_task_class = 4; }, 32497, 3, {}},
    };
    for (const auto& [cause, number, info, log] : cases) {
        SCOPED_TRACE(number);
        DriveRig rig;
        rig.plant.add_drives({.drives = 1});
        // The cause acts between adding the drives and booting: the state helper needs a network
        // to exist, and the start-up must already meet the failure.
        cause(rig.plant);
        rig.plant.boot();

        const std::vector<ErrorRecord> errors = error_records_of(rig.axis(1));
        // Exactly one error may be reported, and the check has to end the test otherwise, because
        // errors[0] is read next.
        ASSERT_EQ(errors.size(), 1U);
        // Where the row gives no info, the record's own info is put in, so that this field
        // compares equal to itself and only the number counts.
        EXPECT_EQ(errors[0], (ErrorRecord{number, info.value_or(errors[0].info)}));
        EXPECT_EQ(rig.axis(1).network.initialised, 0);
        EXPECT_THAT(rig.log_texts(), IsSupersetOf(log));
    }
}

TEST_F(InterfaceSetup, ACycleTimeOfZeroStopsThatInterfaceAlone) {
    plant.add_network({.name = "IF3", .cycle_us = 0});
    plant.add_network({.name = "IF4"});
    // The drive on the first network is added by hand, since the boot adds one only to the network
    // it is given, the second.
    plant.add_drives({.drives = 1, .network = 0});
    plant.boot({.drives = 1, .network = 1});

    // The last argument picks the network, counted from 0. A cycle of zero gives the same number,
    // 32216, as a failed GetInterfaceParameters, and the drive on the other network comes up
    // regardless.
    EXPECT_THAT(errors_of(axis(1, 1, 0)), ElementsAre(32216));
    EXPECT_EQ(axis(1, 1, 1).network.initialised, 1);
}

TEST_F(InterfaceSetup, WaitsForAStartingInterfaceForAnyTimeAndForOthersTenSeconds) {
    plant.add_network().state = pl::InterfaceState::Starting;
    plant.load_manager({.drives = 1});
    // The 15 s in Starting are longer than the limit for other states and must not count towards
    // it. The 9 s in Stopped then stay just below ten, so after 24 s in all there is still no
    // error.
    plant.run_for(15s);
    plant.network().state = pl::InterfaceState::Stopped;
    plant.run_for(9s);
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());

    // Reaching Running within the limit lets the start-up go on as if there had been no delay. An
    // interface that stays Stopped ends with 32213 instead.
    plant.network().state = pl::InterfaceState::Running;
    EXPECT_TRUE(plant.run_until([&] { return axis(1).network.initialised != 0; }, 5s));
}

TEST_F(InterfaceSetup, AnInterfaceWithoutDrivesIsOnlyAWarning) {
    plant.add_drives({.drives = 1});
    plant.add_network({.name = "IF4"});
    plant.boot();

    // The three entries belong together: the first says what is concerned, the second names the
    // interface and the third gives the reason.
    EXPECT_THAT(plant.error_log(), IsSupersetOf<sim::ErrorLogEntry>({{10561, 1, 2, "POWERLINK interface in Krx10cfg"},
                                                                     {10561, 0, 2, "IF4"},
                                                                     {10561, 0, 2, "No drive node defined"}}));
    ASSERT_EQ(net_trace(183).size(), 1U);
    EXPECT_EQ(net_trace(183)[0].word(), 64009);
    // The empty interface must not hold up the drive on the first one.
    EXPECT_EQ(axis(1).network.initialised, 1);
}

TEST_F(InterfaceSetup, AnOlderDriverIsUsedForWhatItCanDo) {
    // kNotImplemented has to be told apart from a real failure: GetMuxPrescale with 20999 stops
    // the drives with 32219, but here the start-up goes on without the answer.
    for (const pl::Action action : {pl::Action::GetMuxPrescale, pl::Action::GetProtocolVersion,
                                    pl::Action::GetPdoInfoByObject, pl::Action::GetPdoInfoByName}) {
        plant.driver().action_results[action] = pl::kNotImplemented;
    }
    plant.driver().name_results["PL1/255/253"] = pl::kNotImplemented;
    plant.symbols().hide("plGetNodeInfo");
    plant.boot({.drives = 2});

    // Each flag is 0 or 1, so a sum of 2 means that both drives are in operation.
    EXPECT_EQ(axis(1).network.initialised + axis(2).network.initialised, 2);
    // With two drives on one interface, a single entry shows that the lack is logged once and not
    // for each drive.
    EXPECT_THAT(log_texts(), Contains("'Multiplexed' not implemented").Times(1));
    EXPECT_THAT(log_texts(), Contains("'AcycBroadcast' not implemented").Times(1));
    EXPECT_EQ(net_trace(65479).at(0).value(), 1U);
}

TEST(AcyclicChannels, AreOpenedByTheInterfacesMode) {
    // The broadcast channel and the one on 252 are opened right after the first drive's own, and
    // the second drive adds only its own. Mode 1 takes 255 in place of 252 as the node, and its
    // open modes lack the 64 and 16 contained in 66 and 17.
    const struct {
        uint16_t mode;
        std::vector<std::pair<std::string, uint32_t>> opened;
    } cases[] = {
        {0, {{"PL1/1/253", 66}, {"PL1/255/253", 17}, {"PL1/252/252", 1}, {"PL1/2/253", 66}}},
        {1, {{"PL1/1/253", 2}, {"PL1/255/253", 1}, {"PL1/255/252", 1}, {"PL1/2/253", 2}}},
    };
    for (const auto& [mode, expected] : cases) {
        Plant plant;
        plant.add_drives({.drives = 2});
        plant.project.configuration.powerlink[0].mode = mode;
        plant.boot();

        std::vector<std::pair<std::string, uint32_t>> opened;
        for (const auto& channel : plant.driver().channels) opened.emplace_back(channel.name, channel.mode);
        // Comparing whole vectors checks the order too and would show a shared channel opened
        // twice.
        EXPECT_EQ(opened, expected);
    }
}

using Mapping = DriveTest;

TEST_F(Mapping, TheBasicLayoutPutsTheChannelsOneBehindTheOther) {
    plant.add_drive(plant.station(7, 2));
    plant.boot();
    // The second channel repeats the first one's layout, 76 bytes further on for inputs and 32 for
    // outputs: 52 becomes 128, and output 0 becomes 32. NETTIME exists once for the drive, not per
    // channel.
    EXPECT_THAT(variable_names(plant),
                UnorderedElementsAre("%QBPL1.7.0:SINT[12]", "%IBPL1.7.0:SINT[12]", "%IBPL1.7.12:SINT[4]",
                                     "%IBPL1.7.16:SINT[16]", "%IBPL1.7.52:SINT[24]", "%QBPL1.7.32:SINT[12]",
                                     "%IBPL1.7.76:SINT[12]", "%IBPL1.7.88:SINT[4]", "%IBPL1.7.92:SINT[16]",
                                     "%IBPL1.7.128:SINT[24]", "%IDPL1.7.NETTIME"));
    EXPECT_FALSE(drive_record(7).channels[0].mapping.non_basic_input);
}

TEST_F(Mapping, AProjectMayLeaveOutBlocksAndWholeChannels) {
    sim::StationDesign station = plant.station(1, 3);
    station.mapping = sim::PdoMapping::packed(3, [](const sim::PdoMapping::Entry& entry) {
        const bool input = entry.object >= 0x2030;
        // The object's last hex digit is the channel counted from 0, so the second channel is
        // dropped altogether. The others keep input blocks up to 3 and output blocks up to 1.
        return (entry.object & 0xF) != 1 && entry.block <= (input ? 3 : 1);
    });
    plant.add_drive(station);
    plant.project.configuration.verbose_pdo_mapping = 1;
    plant.boot();

    EXPECT_THAT(variable_names(plant),
                UnorderedElementsAre("%QBPL1.1.0:SINT[12]", "%IBPL1.1.0:SINT[12]", "%IBPL1.1.12:SINT[4]",
                                     "%IBPL1.1.16:SINT[16]", "%QBPL1.1.12:SINT[12]", "%IBPL1.1.32:SINT[12]",
                                     "%IBPL1.1.44:SINT[4]", "%IBPL1.1.48:SINT[16]", "%IDPL1.1.NETTIME"));
    // The channel without a mapping gets its own error and stays out of operation, while the third
    // channel comes up although the one before it is missing.
    EXPECT_THAT(errors_of(axis(1, 2)), Contains(32244));
    EXPECT_EQ(axis(1, 2).network.initialised, 0);
    EXPECT_EQ(axis(1, 3).network.initialised, 1);
    EXPECT_TRUE(drive_record(1).channels[0].mapping.non_basic_input);
    // The log gives offset and length in bytes and, in brackets, in bits: 44 * 8 = 352 and 4 * 8 =
    // 32. Being packed, the third channel's inputs start at 32, right behind the 32 bytes of the
    // first.
    EXPECT_THAT(log_texts(),
                IsSupersetOf({"Node:1, PDO mapping defined", "Node:1, Par:0x2032,0x0002 Offs:44(352) Len:4(32)"}));
}

TEST_F(Mapping, ABlockLongerThanTheRecordIsCut) {
    sim::StationDesign station = plant.station(1);
    station.mapping = sim::PdoMapping::fixed(1);
    for (auto& entry : station.mapping->entries) {
        // The entry claims 200 bytes, but the variable must still be connected with the 16 bytes
        // that the record has room for.
        if (entry.object == 0x2030 && entry.block == 3) entry.length = 200;
    }
    plant.add_drive(station);
    plant.boot();
    EXPECT_THAT(variable_names(plant), Contains("%IBPL1.1.16:SINT[16]"));
}

TEST(SafetyData, AreSharedOutAmongTheChannels) {
    using Access = pl::Access;
    /// The error, or else the kind.
    using Outcomes = std::array<uint16_t, 6>;
    // The lengths fit 2 * n + 11 for up to eight data bytes and 2 * n + 13 above: 27 carries 8
    // bytes, two channels of 4, and 73 carries 30, three of 10. In these rows a channel left
    // without a share or an entry gets 20923, an unsuitable length 10735 and an input with the
    // wrong access 20953. Data start 4 bytes into the entry.
    const struct {
        std::vector<sim::NamedEntry> entries;
        Outcomes out_and_in_by_channel;
        std::vector<std::string> variables;
    } cases[] = {
        {{{".Vigilax1", "SafeOUT", 200, 27, Access::Output}, {".Vigilax1", "SafeIN", 240, 73, Access::Input}},
         {2, 2, 2, 2, 20923, 2},
         {"%RBPL1.1.204:SINT[4]", "%RBPL1.1.208:SINT[4]", "%IBPL1.1.244:SINT[10]", "%IBPL1.1.264:SINT[10]"}},
        {{{".Vigilax1", "SafeIN", 240, 61, Access::Input}},
         {20923, 3, 20923, 3, 20923, 20923},
         {"%IBPL1.1.244:SINT[12]", "%IBPL1.1.256:SINT[12]"}},
        {{{".Vigilax1", "SafeOUT", 200, 23, Access::Output}, {".Vigilax1", "SafeIN", 240, 73, Access::Output}},
         {10735, 20953, 10735, 20953, 10735, 20953},
         {}},
        {{{".SS1", "SafeOUT", 300, 19, Access::OutputReadBack},
          {".SS1", "SafeIN", 240, 23, Access::Input},
          {".SS2", "SafeOUT", 200, 21, Access::Output},
          {".SS2", "SafeIN", 270, 37, Access::Input},
          {".SS3", "SafeIN", 320, 5, Access::Input}},
         {3, 0, 10735, 3, 20923, 10735},
         {"%IBPL1.1.304:SINT[4]", "%IBPL1.1.244:SINT[6]", "%IBPL1.1.274:SINT[12]"}},
        // Entries just long enough for their frame overhead carry no channel data, which is no error; shorter ones are.
        {{{".SS1", "SafeOUT", 300, 11, Access::Output},
          {".SS1", "SafeIN", 240, 12, Access::Input},
          {".SS2", "SafeIN", 270, 9, Access::Input}},
         {0, 0, 20923, 10735, 20923, 20923},
         {}},
    };
    // An error takes precedence over the kind. A result of 0 is ambiguous, either a block of kind
    // 0 or an empty one without error, so the valid flag is checked here as well.
    const auto outcome = [](const auto& block) -> uint16_t {
        EXPECT_EQ(block.valid, block.error == 0 && block.length != 0);
        return block.error != 0 ? block.error : static_cast<uint16_t>(block.kind);
    };
    for (const auto& [entries, expected, variables] : cases) {
        DriveRig rig;
        sim::StationDesign station = rig.plant.station(1, 3);
        station.named_entries = entries;
        rig.plant.add_drive(station);
        rig.plant.boot();

        Outcomes outcomes{};
        for (size_t channel = 0; channel < 3; ++channel) {
            // Outputs take the even places and inputs the odd ones, so the expected values read as
            // one pair per channel.
            outcomes[2 * channel] = outcome(rig.drive_record(1).channels[channel].safety.out);
            outcomes[2 * channel + 1] = outcome(rig.drive_record(1).channels[channel].safety.in);
        }
        EXPECT_EQ(outcomes, expected);
        // The variables of the ordinary mapping are there too, hence the superset. An empty list
        // would always pass, so it is the manager's flag that shows that nothing was mapped in
        // those rows.
        EXPECT_THAT(variable_names(rig.plant), IsSupersetOf(variables));
        EXPECT_EQ(rig.manager().safety_data_mapped, !variables.empty());
    }
}

}  // namespace
}  // namespace test
