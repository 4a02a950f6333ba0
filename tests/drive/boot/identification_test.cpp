// The three ways of identifying a drive, and what follows from its hardware type and its operating system.
#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

using sim::DriveDesign;
using sim::wire::Road;

using Identification = BootTest;

/// The requests between the first reading of the boot state and the start of the system.
std::vector<sim::wire::Request> identifying_requests(const sim::ServoDrive& drive) {
    const auto& all = drive.requests();
    // The drive must have received at least one request, as the first is skipped unseen. Request
    // 1051 itself is left out; if it was not sent, the list runs to the end. The result is a copy,
    // so later traffic does not change it.
    return {all.begin() + 1, std::ranges::find(all, 1051, &sim::wire::Request::id)};
}

void lack_the_block(DriveDesign& drive) {
    drive.has_identification_block = false;
}

// Goes one step further than lack_the_block(): with the cyclic channel of the boot loader gone
// too, the acyclic road is what remains.
void be_acyclic_only(DriveDesign& drive) {
    drive.has_identification_block = drive.boot_loader_is_cyclic = false;
}

TEST(IdentificationWays, AllGiveTheSameResult) {
    struct Case {
        const char* name;
        // A plain function pointer takes both the named functions above and a lambda without
        // captures.
        void (*age)(DriveDesign&);
        std::vector<uint16_t> requests;
        Road last_road;
    };
    // The ids are compared in order, so a request added to or removed from the identification
    // changes this table. All three ways ask for the block with 1438 first. The fallbacks then
    // make two similar passes, one begun by 1001 and one by 1002. The cyclic way asks for 178
    // beforehand, uses 1060 where the acyclic one uses 1061, and leaves out 1064 in its second
    // pass.
    const Case cases[] = {
        {"block", [](DriveDesign&) {}, {1438, 1061}, Road::Acyclic},
        {"cyclic",
         lack_the_block,
         {1438, 178, 1072, 1062, 1001, 1010, 1011, 1013, 1063, 1064, 1060, 1062, 1002, 1010, 1011, 1013, 1063, 1060,
          1062},
         Road::Cyclic},
        {"acyclic",
         be_acyclic_only,
         {1438, 1072, 1062, 1001, 1010, 1011, 1013, 1063, 1064, 1061, 1062, 1002, 1010, 1011, 1013, 1063, 1064, 1061,
          1062},
         Road::Acyclic},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row boots a rig of its own, so no requests or state carry over from the row before.
        BootRig rig;
        const sim::ServoDrive& drive = rig.add(
            1,
            [&](DriveDesign& design) {
                // Set for every row, so that each way has to find the same revision.
                design.hardware_revision = 3;
                row.age(design);
            },
            2);
        rig.plant.boot();

        const auto requests = identifying_requests(drive);
        std::vector<uint16_t> ids;
        for (const auto& request : requests) ids.push_back(request.id);
        EXPECT_EQ(ids, row.requests);
        EXPECT_EQ(requests.back().road, row.last_road);
        EXPECT_EQ(rig.axis(1).header.hardware.hardware_type, 5);
        EXPECT_EQ(rig.axis(1).header.hardware.hardware_revision, 3);
        EXPECT_EQ(rig.axis(1, 2).network.initialised, 1);
        // However the drive was identified, its firmware has to be recognised as suitable; a wrong
        // result could show up as a needless burn.
        EXPECT_EQ(drive.firmware.burn_count(), 0U);
    }
}

// Three ways to fail: drive 1 refuses the block, drive 2 answers with a zero, and drive 3 lacks it
// and is not in step in time for the cyclic way. Its 10.5 s lie just beyond the 10 s that the
// manager waits for a synchronous boot loader.
TEST_F(Identification, FallsBackWhenAWayFails) {
    add(1).faults.refuse(1438, 8);
    add(2).faults.answer_with(1438, sim::wire::pack(uint32_t{0}));
    add(3, [](DriveDesign& drive) {
        lack_the_block(drive);
        drive.synchronise_us = 10'500'000;
    });
    plant.load_manager();
    plant.await([&] { return phase(3) == 50; });
    // The delay has done its work once phase 50 is reached. It is lifted here so that it does not
    // hold up the cyclic communication as well.
    plant.drive(3).design.synchronise_us = 0;
    ASSERT_TRUE(runs_within(3, 2s));

    EXPECT_EQ(identifying_requests(plant.drive(1)).at(1).id, 1062);
    // Four requests against the nineteen of either long way: a refusal does not send drive 1
    // through the boot loader's data.
    EXPECT_EQ(identifying_requests(plant.drive(1)).size(), 4U);
    EXPECT_EQ(plant.drive(2).requests_for(1001).at(0).road, Road::Cyclic);
    EXPECT_EQ(plant.drive(3).requests_for(1001).at(0).road, Road::Acyclic);
    for (const uint8_t node : {1, 2, 3}) {
        EXPECT_EQ(axis(node).header.hardware.hardware_type, 4);
        EXPECT_THAT(errors_of(axis(node)), IsEmpty());
    }
}

// Neither design sets a hardware type, so the 1 is the manager's own conclusion: for drive 1 from
// the boot loader's version, without asking for 1013, and for drive 2 from the missing section
// access.
TEST_F(Identification, KnowsTheOldestHardwareByItsBootLoader) {
    plant.project.with_firmware = false;
    add(1, [](DriveDesign& drive) {
        be_acyclic_only(drive);
        drive.boot_loader = sim::build_firmware({.kind = FirmwareKind::BootLoader, .version = 1155});
    });
    add(2, [](DriveDesign& drive) {
        be_acyclic_only(drive);
        drive.has_section_access = false;
    });
    plant.boot();
    EXPECT_THAT(plant.drive(1).requests_for(1013), IsEmpty());
    EXPECT_EQ(axis(1).header.hardware.hardware_type, 1);
    EXPECT_EQ(axis(2).header.hardware.hardware_type, 1);
    EXPECT_THAT(errors_of(axis(2)), IsEmpty());
}

TEST_F(Identification, TellsObjectsOnChannelsThatTheDriveLacks) {
    add(1);
    add(2, [](DriveDesign& drive) { drive.hardware_type = 11; });
    plant.project.objects.push_back(sim::NcObject::axis("Second", {.node = 1, .channel = 2}));
    plant.project.objects.push_back(sim::NcObject::axis("Third", {.node = 2, .channel = 3}));
    plant.boot();

    // The second value is the number of channels that the drive has: 1 for the first drive, whose
    // object asks for channel 2, and 2 for the second, whose object asks for channel 3. Channel 3
    // of drive 1 has no object and so gets no error.
    EXPECT_THAT(error_records_of(axis(1, 2)), ElementsAre(ErrorRecord{32178, 1}));
    EXPECT_THAT(error_records_of(axis(2, 3)), ElementsAre(ErrorRecord{32178, 2}));
    EXPECT_THAT(errors_of(axis(1, 3)), IsEmpty());
    EXPECT_EQ(axis(1, 2).network.phase, krx::NetPhase::Stopped);
    EXPECT_EQ(axis(2, 2).network.initialised, 1);
}

TEST_F(Identification, RefusesThreeChannelsWithoutAMapping) {
    add(1, [](DriveDesign& drive) { drive.hardware_type = 12; });
    plant.boot();
    // The value that goes with the error is the hardware type.
    EXPECT_THAT(error_records_of(axis(1)), ElementsAre(ErrorRecord{32254, 12}));
}

TEST(OperatingSystem, MustSuitTheManager) {
    struct Case {
        uint16_t version;  // 0: the drive has none.
        bool target_has_one_for_other_hardware;
        std::vector<ErrorRecord> errors;
        int phase;
    };
    // 0x100F is the last version accepted here and 0x1010 the first refused. A system in the
    // target that suits only other hardware turns the refusals into 32398, without a version where
    // the drive has none. Beside an accepted version it adds 64012, yet the drive still reaches
    // phase 90.
    const Case cases[] = {
        {0x100F, false, {}, 90},       {0x1010, false, {{32014, 0x1010}}, 0}, {0, false, {{32013}}, 0},
        {0x100F, true, {{64012}}, 90}, {0x1010, true, {{32398, 0x1010}}, 0},  {0, true, {{32398}}, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.version << " " << row.target_has_one_for_other_hardware);
        BootRig rig;
        rig.plant.project.with_firmware = false;
        if (row.target_has_one_for_other_hardware) {
            // Types 5 and 9 leave out this drive's type, so the target has a system but none that
            // fits.
            rig.plant.modules().install(sim::build_firmware({.version = 0x1000, .hardware_types = {5, 9}}));
        }
        rig.add(1, [&](DriveDesign& drive) {
            drive.system = row.version != 0 ? sim::build_firmware({.version = row.version}) : sim::Blob{};
        });
        rig.plant.boot();
        EXPECT_EQ(error_records_of(rig.axis(1)), row.errors);
        EXPECT_EQ(rig.phase(1), row.phase);
    }
}

}  // namespace
}  // namespace test
