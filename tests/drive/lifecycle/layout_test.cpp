// What the two init phases publish for a sound project. Shared records are read as bytes, as their users read them.
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using sim::NcObject;
using testing::ElementsAre;
using testing::IsEmpty;

// Fields are found by byte offset alone and need not be aligned: the tests below read four-byte
// pointers and numbers at offsets 2 and 10. T may be a number, a pointer or a whole std::array,
// which compares several neighbouring fields at once.
template <typename T>
T at(const void* record, size_t offset) {
    return krx::load_le<T>(static_cast<const uint8_t*>(record) + offset);
}

using Layout = DriveTest;

TEST(Projects, OfOneAndOf253DrivesLoadWithEitherModuleInterface) {
    for (const size_t drives : {1, 253}) {
        for (const auto offer :
             {sim::ModuleStore::offer_old_interface_only, sim::ModuleStore::offer_new_interface_only}) {
            // Each of the four combinations gets a rig of its own, and the interface is chosen
            // before load_manager, so that loading already meets the choice.
            DriveRig rig;
            offer();
            rig.plant.load_manager({.drives = drives});

            EXPECT_THAT(rig.plant.error_log(), IsEmpty());
            // Nine objects for each drive, plus the trace and the manager itself: 11 for one
            // drive, 2279 for 253.
            EXPECT_EQ(rig.manager().objects.size(), 9 * drives + 2);
            for (size_t node = 1; node <= drives; ++node) {
                const auto axis = rig.library().axis(("Axis" + std::to_string(node)).c_str());
                // ASSERT leaves the test when an axis is missing, because the next checks
                // dereference the result.
                ASSERT_TRUE(axis) << node;
                EXPECT_EQ((*axis)->header.node, node);
                EXPECT_EQ((*axis)->network.phase, krx::NetPhase::Reinitialising);
            }
        }
    }
}

TEST_F(Layout, EntryRecordLeadsToTheManagerAndItsEntries) {
    // Both versions get one value whose two bytes differ, so that the link check below also proves
    // the byte order: 0x1234 must lie there as 0x34, 0x12.
    plant.project.manager_version = plant.project.configuration.version = 0x1234;
    plant.load_manager({.drives = 1});

    const void* element = plant.anchor().nc_manager_chain;
    EXPECT_EQ(at<uint8_t>(element, 0), 2);
    EXPECT_EQ(at<uint8_t>(element, 1), 128);
    EXPECT_EQ(at<uint32_t>(element, 10), 0U);
    const auto* link = at<const void*>(element, 40);
    EXPECT_THAT((at<std::array<uint8_t, 4>>(link, 0)), ElementsAre(1, 1, 0x34, 0x12));

    uint32_t handle = 0;
    // The manager is called purely through the record: the function's address comes from offset 44
    // and its list argument from offset 2. The handle it returns is the axis structure's address,
    // kept in 32 bits.
    EXPECT_EQ(at<krx::NcAccessEntry>(element, 44)(0, "Axis1", &handle, at<krx::nc_list*>(element, 2)),
              krx::NcIfResult::Ok);
    EXPECT_EQ(handle, reinterpret_cast<uintptr_t>(&axis(1)));

    const void* entries = krx::head_of(axis(1).header.object).entries;
    EXPECT_EQ(at<uint32_t>(entries, 0), 3U);
    EXPECT_NE(at<uint32_t>(entries, 4), 0U);
    EXPECT_EQ(at<uint32_t>(entries, 8), 0U);
    EXPECT_NE(at<uint32_t>(entries, 12), 0U);
}

TEST_F(Layout, ApplicationStructuresGetTheirHeadersAndDefaults) {
    plant.add_network();
    plant.add_network({.name = "IF4"});
    plant.add_drive(plant.station(7, 2), 1);
    plant.load_manager();

    using Words = std::array<uint16_t, 5>;
    const void* real = &axis(7, 2, 1);
    const void* virt = &virtual_axis(7, 3, 1);
    const void* module = &drive_module(7, 1, 1);
    // The third word is the node and the fourth tells the kind of structure: 1 for a real axis, 4
    // for a virtual one, 3 for a drive module. The last counts channels from zero, so channel 2
    // gives 1 and channel 3 gives 2.
    EXPECT_EQ(at<Words>(real, 16), (Words{1, 1, 7, 1, 1}));
    EXPECT_EQ(at<Words>(virt, 16), (Words{1, 1, 7, 4, 2}));
    EXPECT_EQ(at<Words>(module, 16), (Words{1, 1, 7, 3, 0}));
    EXPECT_STREQ(static_cast<const char*>(real) + 28, "IF4_Axis7_2");
    EXPECT_EQ(at<uint16_t>(module, 4), 336);
    EXPECT_EQ(library().trace().value()->header.size, 1100);
    EXPECT_EQ(library().manager_object().value()->header.size, 232);

    for (const void* structure : {real, virt}) {
        EXPECT_EQ(at<uint16_t>(structure, 4), 1228);
        EXPECT_EQ(at<uint16_t>(structure, 8), 0x1000);
        EXPECT_EQ(at<uint32_t>(structure, 1216), at<uint32_t>(structure, 0));
        EXPECT_EQ(at<uint16_t>(structure, 220), 0xFFFE);
        // Two neighbouring 16-bit fields of 10000 each, at 752 and 754, checked with one 32-bit
        // read.
        EXPECT_EQ(at<uint32_t>(structure, 752), 10000U << 16 | 10000);
        EXPECT_EQ(at<uint16_t>(structure, 1004), 34);
        EXPECT_EQ(at<uint16_t>(structure, 1128), 1);
        for (const size_t stop : {660, 664, 668, 672}) {
            // Comparing the pointers tells the real axis from the virtual one. Its 276 is the byte
            // 20 followed by the byte 1, while the virtual axis has a plain 10.
            EXPECT_EQ(at<uint16_t>(structure, stop), structure == real ? 256 + 20 : 10);
        }
        EXPECT_EQ(at<uint8_t>(structure, structure == real ? 443 : 441), 1);
    }
    EXPECT_EQ(at<float>(real, 1024), 25.0F);
    EXPECT_EQ(at<float>(real, 1028), 50.0F);
    EXPECT_EQ(at<float>(real, 1036), 2000.0F);
    EXPECT_EQ(at<uint16_t>(real, 176), 3);
}

// Drives come from three places and are listed out of order on purpose. The result is sorted by
// kind first, then interface index, then node, so the 0x8081 drives follow the one on the second
// interface although their own index is 0.
TEST_F(Layout, DrivesAreOrderedByInterfaceAndNodeWhereverTheyAreListed) {
    plant.add_network();
    plant.add_network({.name = "IF4"});
    plant.add_drive(plant.station(3), 1);
    plant.add_drive(plant.station(9));
    plant.add_drive(plant.station(3));
    plant.project.configuration.powerlink[0].nodes = {200, 5};
    plant.project.configuration.hvl = {{.name = "V1", .nodes = {2, 1}}};
    // The first init phase alone has to produce the list; the second is not run here.
    plant.open_manager().init(0);

    std::vector<std::array<int, 3>> drives;
    for (const krx::NcMod& drive : manager().drives) {
        drives.push_back({static_cast<int>(drive.kind), drive.interface_index, drive.node});
    }
    // The parentheses around the expected value keep the preprocessor from splitting the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(drives, (decltype(drives){{0x8001, 0, 3},
                                        {0x8001, 0, 5},
                                        {0x8001, 0, 9},
                                        {0x8001, 0, 200},
                                        {0x8001, 1, 3},
                                        {0x8081, 0, 1},
                                        {0x8081, 0, 2}}));
}

TEST_F(Layout, TraceHeadDescribesEveryIdent) {
    plant.add_network();
    plant.add_network({.name = "IF4"});
    plant.add_drive(plant.station(3), 1);
    plant.project.configuration.hvl = {{.name = "V1"}};
    plant.open_manager().init(0);

    const uint8_t* head = manager().trace.buffer().data();
    EXPECT_EQ(at<uint32_t>(head, 8), 0x358637BDU);
    std::vector<std::array<uint32_t, 5>> entries;  // Ident, network, interface, node, role.
    // The 16-bit count at offset 4 bounds the loop, and the entries of 12 bytes start behind a
    // head of 24. Here there are 19: one general ident, two for each of the three interfaces and
    // twelve for the drive.
    for (size_t i = 0; i < at<uint16_t>(head, 4); ++i) {
        const uint8_t* entry = head + 24 + 12 * i;
        entries.push_back({at<uint32_t>(entry, 0), entry[6], entry[7], entry[8], entry[10]});
    }
    // clang-format off
    EXPECT_EQ(entries, (decltype(entries){
        {6000, 254, 0, 0, 7},
        {1000180, 1, 0, 255, 1}, {1006000, 1, 0, 255, 7},
        {1010180, 1, 1, 255, 1}, {1016000, 1, 1, 255, 7},
        {1011294, 1, 1, 3, 2}, {1011295, 1, 1, 3, 3}, {1011296, 1, 1, 3, 4}, {1011297, 1, 1, 3, 5},
        {1012422, 1, 1, 3, 2}, {1012423, 1, 1, 3, 3}, {1012424, 1, 1, 3, 4}, {1012425, 1, 1, 3, 5},
        {1010256, 1, 1, 3, 6}, {1016003, 1, 1, 3, 7}, {1016257, 1, 1, 3, 7}, {1016511, 1, 1, 3, 8},
        {2000180, 129, 0, 255, 1}, {2006000, 129, 0, 255, 7}}));
    // clang-format on

    ASSERT_EQ(net_trace().size(), 1U);
    // The first phase leaves exactly one record, under the general ident that opens the table, so
    // a further record written during this phase would break the test.
    EXPECT_EQ(net_trace()[0].code, 65429);
    EXPECT_EQ(net_trace()[0].ident, 6000U);
}

// Two drives with 35000 records each ask for 70000, which no longer fits a 16-bit count. Without
// the large trace the ring is therefore held at 65535 records.
TEST(TraceRing, PassesItsShortFormOnlyWhenALargeOneIsAllowed) {
    for (const bool large : {false, true}) {
        DriveRig rig;
        rig.plant.project.configuration.trace_records_per_drive = 35000;
        rig.plant.project.configuration.large_trace = large;
        rig.plant.open_manager({.drives = 2}).init(0);

        const uint8_t* head = rig.manager().trace.buffer().data();
        // Offsets 0 and 12 exclude each other: the form in use has its control block's address
        // there, and the other one has zero.
        EXPECT_EQ(at<uint32_t>(head, large ? 0 : 12), 0U);
        const auto* control = at<const void*>(head, large ? 12 : 0);
        EXPECT_EQ(large ? at<uint32_t>(control, 20) : at<uint16_t>(control, 2), large ? 70000U : 65535U);
        // Head, 27 idents, control block and records add up to the exact size. The idents are 1
        // general, 2 for the interface and 12 for each of the two drives. That makes 1400376 bytes
        // for the large form and 1311064 for the short one.
        EXPECT_EQ(rig.manager().trace.buffer().size(), 24 + 27 * 12 + (large ? 28 + 70000 * 20 : 16 + 65535 * 20));
    }
}

TEST_F(Layout, CncListHoldsTheAxesThatAreEnabledForIt) {
    plant.add_drives({.drives = 3});
    // Axis2 has the setting too, but as 0, so the test shows that its value decides and not its
    // mere presence. The list then closes the gap: Axis3 follows Axis1 directly.
    plant.project.object("Axis1").with("CNC_Enabled", "1");
    plant.project.object("Axis2").with("CNC_Enabled", "0");
    plant.project.object("Axis3").with("CNC_Enabled", "1");
    plant.load_manager();

    const auto* list = library().ncalloc(0x8000, 0xFFFF, 0xFFFF, 0xFFF6).as<const void*>();
    EXPECT_EQ(at<uint32_t>(list, 0), 2U);
    EXPECT_EQ(at<const void*>(list, 4), &axis(1));
    EXPECT_EQ(at<const void*>(list, 8), &axis(3));
}

// Bit 0 of the status stands for the basic initialisation and bit 1 for the automatic one; the
// phase is 1 exactly in the cases where bit 0 is set. A later source overrides an earlier one: in
// the sixth case the manager switches both off and the axis brings back bit 0 alone.
// AutomaticInitOn by itself sets both bits, but next to BasisInitOff it leaves just bit 1.
TEST(NetworkInit, ComesFromTheConfigurationThenTheManagerThenTheAxis) {
    struct Case {
        uint8_t start_mode;
        uint8_t automatic;
        const char* manager;
        const char* axis;
        uint16_t status_bits;
        int phase;
    };
    const Case cases[] = {
        {1, 1, "", "", 3, 1},
        {0, 1, "", "", 2, 0},
        {1, 0, "", "", 1, 1},
        {0, 0, "AutomaticInitOn", "", 3, 1},
        {1, 1, "BasisInitOff", "", 0, 0},
        {1, 1, "BasisInitOff", "BasisInitOn", 1, 1},
        {1, 1, "", "BasisInitOff,AutomaticInitOn", 2, 0},
    };
    for (const Case& c : cases) {
        // The loop takes each case by reference, so this difference of addresses is its index,
        // which a failure message then shows.
        SCOPED_TRACE(&c - cases);
        DriveRig rig;
        rig.plant.add_drives({.drives = 1});
        rig.plant.project.configuration.start_mode = c.start_mode;
        rig.plant.project.configuration.automatic_start = c.automatic;
        rig.plant.project.manager().with("NetworkInit", c.manager);
        rig.plant.project.object("Axis1").with("NetworkInit", c.axis);
        // Configuration, manager and axis settings must all be in place before loading, which
        // evaluates them.
        rig.plant.load_manager();

        EXPECT_EQ(rig.axis(1).network.status_bits, c.status_bits);
        EXPECT_EQ(static_cast<int>(rig.axis(1).network.phase), c.phase);
    }
}

}  // namespace
}  // namespace test
