// Firmware downloads: who gets which module, how it travels, and what a failure does.
#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

using sim::Blob;
using sim::build_firmware;
using sim::DriveDesign;
using sim::ServoDrive;
using sim::wire::pack;
using sim::wire::Road;
using testing::Each;

using Download = BootTest;

/// Above the last version that knows no broadcast.
constexpr uint16_t kRecentVersion = 0x2400;

size_t count_on(const ServoDrive& drive, uint16_t id, Road road) {
    return std::ranges::count(drive.requests_for(id), road, &sim::wire::Request::road);
}

TEST_F(Download, ReplacesWhatDiffersAndNothingElse) {
    add(1);
    add(2, outdate_system);
    add(3, [](DriveDesign& drive) {
        outdate_boot_loader(drive);
        drive.system = build_firmware({.version = 0x1000, .date = {0x30, 0xB1, 0x60, 0x00, 0x01}});
    });
    plant.boot();

    for (const uint8_t node : {1, 2, 3}) {
        EXPECT_EQ(plant.drive(node).firmware.burn_count(), node - 1U);
        EXPECT_EQ(plant.drive(node).firmware.system(), plant.project.firmware(FirmwareKind::System));
        EXPECT_EQ(plant.drive(node).firmware.boot_loader(), plant.project.firmware(FirmwareKind::BootLoader));
        EXPECT_EQ(axis(node).header.drive_version, 0x1000);
    }
    EXPECT_THAT(traced_phases(1), ElementsAre(1, 9, 10, 31, 41, 50, 60, 70, 80, 90));
    EXPECT_THAT(traced_phases(3), ElementsAre(1, 9, 10, 30, 40, 50, 60, 70, 80, 90));
    EXPECT_THAT(plant.drive(1).requests_for(1050), IsEmpty());
    EXPECT_EQ(plant.modules().find("krx10sys")->attachments, 0U);
}

TEST_F(Download, LeavesTheSegmentsOfTheStartUpOutOfTheTrace) {
    plant.install(sim::data_block_list_module("blocks", 1, 1711, Blob(300, 7)));
    add(1, outdate_system);
    plant.boot();

    ASSERT_EQ(plant.drive(1).firmware.system(), plant.project.firmware(FirmwareKind::System));
    // Those of the firmware and, before the drive runs, the full segment of the data block.
    ASSERT_GE(plant.drive(1).requests_for(1070).size(), 3U);
    EXPECT_THAT(net_trace(1070), IsEmpty());
    EXPECT_THAT(net_trace(1071), testing::Not(IsEmpty()));
}

TEST_F(Download, WaitsForAllBurnsAtOnce) {
    for (uint8_t node = 1; node <= 8; ++node) add(node, outdate_system);
    plant.boot();
    // Two rounds, with half a second behind each; a pause for every drive would take four seconds.
    const uint32_t waited = net_trace(1050).front().time - net_trace(1054).front().time;
    EXPECT_GE(waited, 1'000'000U);
    EXPECT_LE(waited, 1'200'000U);
}

TEST(DownloadSegments, AreFullAndEndInZeros) {
    struct Case {
        uint32_t length;
        size_t full_segments;
        size_t last_bytes;
    };
    for (const Case& row : {Case{756, 2, 252}, {757, 3, 1}}) {
        BootRig rig;
        const Blob module = build_firmware({.version = 0x1000, .length = row.length});
        rig.plant.modules().install(module);
        const ServoDrive& drive = rig.add(1);
        rig.plant.boot();

        EXPECT_EQ(drive.firmware.system(), module);
        EXPECT_EQ(drive.requests_for(1070).size(), row.full_segments);
        const Blob last = drive.requests_for(1071).at(0).data;
        ASSERT_EQ(last.size(), 252U);
        EXPECT_THAT(Blob(last.begin() + row.last_bytes, last.end()), Each(0));
    }
}

TEST(DownloadContainer, GivesEachDriveTheLastModuleThatFits) {
    const Blob general = build_firmware({.version = 0x1000, .hardware_types = {1, 9}});
    const Blob revised = build_firmware({.version = 0x1001, .hardware_types = {4, 4}, .revisions = {2, 3}});
    const Blob extended = build_firmware({.version = 0x1002, .hardware_types = {18, 18}});
    for (const bool old_interface : {false, true}) {
        BootRig rig;
        if (old_interface) sim::ModuleStore::offer_old_interface_only();
        rig.plant.modules().install(sim::wrap_firmware(sim::build_firmware_container({general, revised, extended})));
        rig.add(1, outdate_system);
        rig.add(2, [](DriveDesign& drive) { drive.hardware_revision = 2; });
        rig.add(
            3, [](DriveDesign& drive) { drive.hardware_type = 18; }, 3);
        rig.add(4, [&](DriveDesign& drive) {
            drive.hardware_revision = 3;
            drive.system = revised;
        });
        rig.plant.boot();

        EXPECT_EQ(rig.plant.drive(1).firmware.system(), general);
        EXPECT_EQ(rig.plant.drive(2).firmware.system(), revised);
        EXPECT_EQ(rig.plant.drive(3).firmware.system(), extended);
        EXPECT_EQ(rig.plant.drive(4).firmware.burn_count(), 0U);
        EXPECT_EQ(rig.phase(3), 90);
    }
}

TEST_F(Download, KeepsANewerReleasedBootLoader) {
    for (const uint8_t node : {2, 3}) {
        add(node, [=](DriveDesign& drive) {
            drive.boot_loader = build_firmware({.kind = FirmwareKind::BootLoader, .version = uint16_t(0x1000 + node)});
        });
    }
    plant.boot();
    EXPECT_EQ(plant.drive(2).firmware.burn_count(), 0U);
    EXPECT_EQ(plant.drive(3).firmware.burn_count(), 1U);
    EXPECT_THAT(plant.error_log(), ElementsAre(sim::ErrorLogEntry{10561, 2, 2, "KORVEX NodeNr (see Bin.Data)"},
                                               sim::ErrorLogEntry{10561, 2, 2, "NCBSL version is too low"},
                                               sim::ErrorLogEntry{10561, 2, 2, "Transfer will not be executed"}));
    EXPECT_EQ(phase(2), 90);
}

TEST(DownloadError, TakesOutOnlyItsOwnDrive) {
    struct Case {
        void (*damage)(ServoDrive& drive);
        std::vector<ErrorRecord> errors;
    };
    const Case cases[] = {
        {[](ServoDrive& drive) { drive.faults.refuse(1072, 77); }, {{32022}, {77, 0, 1072}}},
        {[](ServoDrive& drive) { drive.faults.refuse(1052, 77, 0, {.skip = 1}); }, {{32023}, {77, 0, 1052}}},
        {[](ServoDrive& drive) { drive.faults.answer_with(1052, pack(uint16_t{32}), {.skip = 1, .times = 2}); },
         {{32025, 32}}},
        {[](ServoDrive& drive) { drive.faults.refuse(1002, 77); }, {{32026}, {77, 0, 1002}}},
        {[](ServoDrive& drive) { drive.faults.drop(1070, {.skip = 2, .times = 4}); },
         {{32029}, {32205, 300'000, 1070}}},
        {[](ServoDrive& drive) { drive.faults.refuse(1053, 77); }, {{32030}, {77, 0, 1053}}},
        {[](ServoDrive& drive) { drive.faults.refuse(1054, 77); }, {{32031}, {77, 0, 1054}}},
        {[](ServoDrive& drive) { drive.firmware.end_burns_with(0x85); }, {{32032, 0x85}}},
        {[](ServoDrive& drive) { drive.firmware.end_burns_with(1); }, {{32033, 1}}},
        {[](ServoDrive& drive) {
             drive.faults.refuse(1438, 77, 0, {.skip = 1});
             drive.faults.refuse(1010, 78);
         },
         {{32021}, {78, 0, 1010}}},
        {[](ServoDrive& drive) { drive.firmware.lose_burns(); }, {{32036}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.errors.front().number);
        BootRig rig;
        row.damage(rig.add(1, outdate_system));
        const ServoDrive& neighbour = rig.add(2, outdate_system);
        rig.plant.boot({}, 100s);

        EXPECT_EQ(error_records_of(rig.axis(1)), row.errors);
        EXPECT_EQ(rig.phase(1), 0);
        EXPECT_EQ(rig.plant.drive(1).requests().back().id, 1072);
        EXPECT_EQ(neighbour.firmware.system(), rig.plant.project.firmware(FirmwareKind::System));
        EXPECT_THAT(errors_of(rig.axis(2)), IsEmpty());
        EXPECT_EQ(rig.phase(2), 90);
    }
}

TEST(DownloadError, TellsWhichResetADriveDidNotSurvive) {
    for (const bool before : {true, false}) {
        BootRig rig;
        rig.plant.project.manager().with("NcManCtrl", "2");
        ServoDrive& drive = rig.add(1, outdate_system);
        if (before) drive.start_system();
        rig.add(2, outdate_system);
        rig.plant.load_manager();
        rig.plant.await([&] { return drive.state() == ServoDrive::State::Restarting; });
        drive.power_off();

        ASSERT_TRUE(rig.runs_within(2, 100s));
        EXPECT_THAT(errors_of(rig.axis(1)), ElementsAre(before ? 32034 : 32035, 32280));
    }
}

TEST_F(Download, WaitsForARestartByHandIfTheProjectSaysSo) {
    plant.project.configuration.reset_after_download = 0;
    ServoDrive& drive = add(1, outdate_system);
    plant.boot();
    EXPECT_THAT(errors_of(axis(1)), ElementsAre(32399));
    EXPECT_THAT(drive.requests_for(1050), IsEmpty());

    drive.power_cycle();
    EXPECT_TRUE(runs_within(1, 5s));
    EXPECT_EQ(drive.firmware.burn_count(), 1U);
}

TEST(DownloadModule, ThatIsDamagedIsNotBurnt) {
    struct Case {
        const char* name;
        const char* module;
        void (*damage)(Blob& image);
        uint16_t error;
    };
    const Case cases[] = {
        {"other kind", "krx10bsl", [](Blob& image) { image[2] = 'F'; }, 32233},
        {"section 0 beyond the header", "krx10sys", [](Blob& image) { sim::put_be(image, 32, 4, 480); }, 32234},
        {"section 0 anywhere", "krx10bsl", [](Blob& image) { sim::put_be(image, 32, 4, 0xFFFF'FFF0); }, 32233},
        {"no length", "krx10sys", [](Blob& image) { sim::put_be(image, 14, 4, 0); }, 32234},
        {"longer than it is", "krx10sys", [](Blob& image) { sim::put_be(image, 14, 4, 2000); }, 32431},
        {"longer than it is", "krx10bsl", [](Blob& image) { sim::put_be(image, 14, 4, 2000); }, 32430},
        {"other version", "krx10sys", [](Blob& image) { image[44] = 0x11; }, 32397},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        BootRig rig;
        const ServoDrive& drive = rig.add(1, outdate_system);
        rig.plant.load_manager();
        row.damage(rig.plant.modules().find(row.module)->image);
        rig.plant.await([&] { return rig.plant.manager_status().startup.done == 1; });

        EXPECT_THAT(errors_of(rig.axis(1)), ElementsAre(row.error));
        const std::string title = row.module == std::string("krx10sys") ? "NCSYS '" : "NCBSL '";
        EXPECT_THAT(rig.log_texts(), ElementsAre(title + row.module + "': Error occured"));
        EXPECT_THAT(drive.requests_for(1053), IsEmpty());
        EXPECT_EQ(rig.phase(1), 0);
    }
}

TEST(DownloadModule, ThatIsTooShortForAHeaderIsPassedOver) {
    for (const bool old_interface : {false, true}) {
        BootRig rig;
        if (old_interface) sim::ModuleStore::offer_old_interface_only();
        rig.plant.modules().install(build_firmware({.version = 0x1001, .length = 508}));
        rig.plant.boot({.drives = 1});
        EXPECT_EQ(rig.plant.drive(1).firmware.burn_count(), 0U);
        EXPECT_THAT(errors_of(rig.axis(1)), IsEmpty());
    }
}

TEST_F(Download, NotesAMissingSystemEachTimeAndLogsItOnce) {
    plant.project.with_firmware = false;
    plant.boot({.drives = 1});
    plant.drive(1).power_cycle();
    plant.run_for(100ms);
    ASSERT_TRUE(runs_within(1, 5s));

    EXPECT_THAT(log_texts(), ElementsAre("'krx10sys' does not exist on the target system"));
    EXPECT_EQ(std::ranges::count_if(net_trace(183), [](const TraceRecord& record) { return record.word() == 64020; }),
              2);
}

TEST_F(Download, IsTriedAgainForOneDriveWhileTheOthersRun) {
    plant.modules().install(plant.project.firmware(FirmwareKind::System));
    plant.project.with_firmware = false;
    add(1);
    add(2, outdate_system).faults.refuse(1070, 77, 0, {.times = 2});
    plant.boot();
    plant.drive(1).clear_requests();

    ASSERT_TRUE(runs_within(2, 10s));
    EXPECT_THAT(errors_of(axis(2)), ElementsAre(32029, 77, 32029, 77));
    EXPECT_EQ(plant.drive(2).firmware.system(), plant.project.firmware(FirmwareKind::System));
    EXPECT_THAT(plant.drive(1).requests(), IsEmpty());
    EXPECT_EQ(traced_phases(1).back(), 90);
}

/// Two drives on one interface and a third on another, all in need of a system of twelve segments.
class BroadcastRig : public BootRig {
public:
    explicit BroadcastRig(uint16_t version_of_first = 8976, uint32_t cycle_us = 1000) {
        plant.project.manager_version = plant.project.configuration.version = kRecentVersion;
        plant.project.configuration.broadcast_download = 1;
        plant.modules().install(system);
        plant.add_network({.name = "IF3", .cycle_us = cycle_us});
        plant.add_network({.name = "IF4", .cycle_us = cycle_us});
        add(1, [=](DriveDesign& drive) { drive.system = build_firmware({.version = version_of_first}); });
        add(2);
        add(3, {}, 1, 1);
    }

    const Blob system = build_firmware({.version = kRecentVersion, .length = 3000});
};

TEST(Broadcast, SendsAllButTheLastSegmentOncePerInterface) {
    BroadcastRig rig;
    rig.plant.boot();
    for (const ServoDrive* drive : {&rig.plant.drive(1), &rig.plant.drive(2), &rig.plant.drive(3, 1)}) {
        EXPECT_EQ(drive->firmware.system(), rig.system);
        EXPECT_EQ(count_on(*drive, 1070, Road::Acyclic), 0U);
        EXPECT_EQ(count_on(*drive, 1071, Road::Acyclic), 1U);
        EXPECT_EQ(drive->requests_for(1070).back().counter, 10);
    }
    EXPECT_EQ(rig.plant.network(0).broadcast_count, 11U);
    EXPECT_EQ(rig.plant.network(1).broadcast_count, 11U);
    EXPECT_EQ(rig.phase(2), 90);
}

TEST(Broadcast, GivesWayToSingleSegmentsUnlessEverythingAllowsIt) {
    struct Case {
        const char* name;
        uint16_t version_of_first;
        void (*change)(BroadcastRig& rig);
    };
    const Case cases[] = {
        {"old firmware", 8975, [](BroadcastRig&) {}},
        {"no clock", 8976, [](BroadcastRig& rig) { rig.plant.symbols().hide("siosGetTimeUsec"); }},
        {"no channel", 8976, [](BroadcastRig& rig) { rig.plant.driver().name_results["PL2/255/253"] = 20906; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        BroadcastRig rig(row.version_of_first);
        row.change(rig);
        rig.plant.boot();
        EXPECT_EQ(rig.plant.network(0).broadcast_count, 0U);
        EXPECT_EQ(rig.plant.drive(3, 1).firmware.system(), rig.system);
    }
}

TEST(Broadcast, IsPacedOnAFastNetwork) {
    BroadcastRig rig(8976, 200);
    rig.plant.load_manager();
    const uint32_t& sent = rig.plant.network().broadcast_count;
    rig.plant.await([&] { return sent >= 1; });
    const sim::Duration first = rig.plant.now();
    rig.plant.await([&] { return sent == 11; });
    // Ten gaps of 800 microseconds; the two moments are only known to a cycle of the task class.
    EXPECT_GE(rig.plant.now() - first, 7ms);
    EXPECT_LE(rig.plant.now() - first, 12ms);
}

// Below a cycle of 800 microseconds, a segment follows the one before by at least twice the larger of the cycle and
// 400 microseconds; from 800 microseconds on, only the channel has to be free, which it is a cycle later.
TEST(Broadcast, KeepsItsPaceOnNetworksOfEachCycle) {
    const struct {
        uint32_t cycle_us;
        sim::Duration least;
    } cases[] = {{200, 800us}, {400, 800us}, {500, 1000us}, {800, 800us}, {1000, 1000us}};
    for (const auto& [cycle_us, least] : cases) {
        SCOPED_TRACE(cycle_us);
        BroadcastRig rig(8976, cycle_us);
        rig.plant.load_manager();
        const uint32_t& sent = rig.plant.network().broadcast_count;
        rig.plant.await([&] { return sent == 1; });
        std::vector<sim::Duration> gaps;
        for (sim::Duration last = rig.plant.now(); sent < 11; last = rig.plant.now()) {
            const uint32_t before = sent;
            rig.plant.await([&] { return sent > before; });
            gaps.push_back(rig.plant.now() - last);
        }
        // A send is seen a few platform calls after it happened.
        constexpr sim::Duration kSeen = 5us;
        EXPECT_NEAR(std::ranges::min(gaps).count(), sim::Duration(least).count(), sim::Duration(kSeen).count());
        EXPECT_THAT(gaps, Each(testing::Ge(least - kSeen)));
    }
}

TEST(Broadcast, LosesOnlyTheDrivesThatMissASegment) {
    BroadcastRig rig;
    rig.plant.drive(2).faults.drop(1070, {.skip = 3});
    rig.plant.load_manager();
    rig.plant.await([&] { return rig.plant.network(1).broadcast_count == 5; });
    for (auto& channel : rig.plant.driver().channels) {
        if (channel.name == "PL2/255/253") channel.open = false;
    }
    ASSERT_TRUE(rig.runs_within(1, 5s));

    EXPECT_THAT(errors_of(rig.axis(1)), IsEmpty());
    EXPECT_THAT(errors_of(rig.axis(2)), ElementsAre(32029, 106));
    EXPECT_THAT(errors_of(rig.axis(3, 1, 1)), ElementsAre(32027, 32218));
    EXPECT_EQ(rig.plant.drive(2).firmware.burn_count(), 0U);
}

}  // namespace
}  // namespace test
