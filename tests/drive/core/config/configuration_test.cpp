// The configuration module: what is accepted, and what each fault leaves in the error log or in the objects.
#include <functional>

#include "drive/core/config/parameter_tables.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using sim::ConfigurationDesign;
using sim::ErrorLogEntry;
using sim::NcModuleDesign;
using testing::ElementsAre;
using testing::IsEmpty;
using Log = std::vector<ErrorLogEntry>;

// Configuration images are built, often with one deliberate defect, and handed to the manager,
// whose error log or resulting objects are then compared. For the module faults, read() boots a
// fresh rig through phase 0 and returns the whole log, so the tables check the order and
// completeness of the entries as well. The fixture tests edit plant.project before the manager is
// opened and look at interfaces and drive records. Faults in parameter tables behave differently:
// they appear as errors of the axis.
const ErrorLogEntry kPhaseFailed{10530, 128, 1, "KRX10MAN"};

// An error that concerns a particular value is preceded by an info entry holding it, as in
// info(33), error(32047) for node 33.
ErrorLogEntry error(uint32_t number) {
    return {10550, number, 1, "KRX10MAN"};
}
ErrorLogEntry info(uint32_t value) {
    return {10551, value, 1, "KRX10MAN"};
}
ErrorLogEntry text(const char* message) {
    return {10560, 0, 1, message};
}

// The sound starting point that damaged() alters: one Powerlink interface with a single node.
const ConfigurationDesign kOneDrive{.powerlink = {{.name = "IF3", .nodes = {1}}}};

/// The error log after phase 0.
Log read(const sim::Blob& image) {
    DriveRig rig;
    sim::Module& module = rig.plant.open_manager();
    // Any configuration already installed is taken out before phase 0 looks for it. An empty image
    // installs nothing in its place, which is how the case of the absent module arises.
    rig.plant.modules().remove("krx10cfg");
    if (!image.empty()) rig.plant.modules().install(image);
    module.init(0);
    // Even a log with nothing but warnings goes with an unpublished manager, as it does for a
    // configuration without an axis.
    EXPECT_EQ(rig.published(), rig.plant.error_log().empty());
    return rig.plant.error_log();
}

sim::Blob image_of(const ConfigurationDesign& design) {
    return build_nc_module(configuration_module(design));
}

// The change is made to the design before the image is built, so the module around it is still
// well formed and only the chosen detail is wrong.
sim::Blob damaged(const std::function<void(NcModuleDesign&)>& damage) {
    NcModuleDesign module = configuration_module(kOneDrive);
    damage(module);
    return build_nc_module(module);
}

TEST(Configuration, FaultsAreLoggedWithTheirNumbers) {
    // Without a type behind its 28 bytes the section is refused with 32044. The twelve bytes added
    // to typed_head get it past that check, to be refused with 32045 instead.
    const sim::Blob head = sim::Blob(28);
    sim::Blob typed_head = head;
    typed_head.insert(typed_head.end(), {11, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    // For a node the info value holds the interface's index in the high byte and the node in the
    // low one: node 4 on the second CAN interface gives 256 + 4 = 260, and node 254 on the second
    // Powerlink interface gives 510. In the same way, type 12 is reported as 2828, or 0x0B0C, and
    // setting data[0] to 0x12 changes only the low byte of 0xFF12.
    const std::pair<sim::Blob, Log> cases[] = {
        {{}, {error(32041)}},
        {sim::build_module({.name = "krx10cfg", .type = 'P'}), {error(32042)}},
        {damaged([](auto& m) { m.nc_type = 12; }), {info(2828), error(32043)}},
        {sim::build_module({.name = "krx10cfg", .sections = {head}}), {info(kModuleErrorSection), error(32044)}},
        {sim::build_module({.name = "krx10cfg", .sections = {typed_head}}), {info(kModuleErrorSection), error(32045)}},
        {damaged([](auto& m) { m.data.clear(); }), {info(2), error(32046)}},
        {damaged([](auto& m) { m.version = 0x1010; }), {error(32098)}},
        {damaged([](auto& m) { m.data[0] = 0x12; }), {info(0xFF12), error(32085)}},
        {damaged([](auto& m) { m.data[27] = 6; }), {info(2), error(32099)}},
        {damaged([](auto& m) { m.data.back() = 1; }), {info(2), error(32099)}},
        {image_of({.can = {{.nodes = {33}}}}), {info(33), error(32047)}},
        {image_of({.can = {{}, {.nodes = {4, 4}}}}), {info(260), error(32048)}},
        {image_of({.powerlink = {{}, {.nodes = {254}}}}), {info(510), error(32077)}},
        {image_of({.powerlink = {{.nodes = {3, 9, 3}}}}), {info(3), error(32078)}},
        {image_of({.hvl = {{.nodes = {201}}}}), {info(201), error(32226)}},
        {image_of({.hvl = {{.nodes = {200, 200}}}}), {info(200), error(32227)}},
        {image_of({.powerlink = {{.name = "HVL.A"}}, .hvl = {{}}}),
         {text("HVL IF also in NC configuration"), text("PLK IF with \"HVL.\" not allowed"), error(32231)}},
        {image_of({.can = {{.nodes = {1}}}}), {error(32086), error(32228)}},
        {image_of({.can = {{}}, .powerlink = {{.nodes = {1}}}}), {error(32086)}},
        // A CAN record has no name, so its first bytes may be anything.
        {image_of({.can = {{.name = std::string(32, 'c')}}, .powerlink = {{.nodes = {1}}}}), {error(32086)}},
        {image_of({.task_class = 2, .hvl = {{.nodes = {1}, .task_class = 3}}}),
         {text("HVL IF TaskClassNumber > 2 (NcMan TaskClassNumber) not allowed")}},
        {image_of({.task_class = 3, .hvl = {{.nodes = {1}, .task_class = 1}, {.nodes = {1}, .task_class = 2}}}),
         {text("Only one HVL IF TaskClassNumber different to NcMan TaskClassNumber allowed")}},
    };
    for (const auto& c : cases) {
        Log expected = c.second;
        // Every refusal closes with the entry for the failed phase, so the rows leave it out.
        expected.push_back(kPhaseFailed);
        EXPECT_EQ(read(c.first), expected) << "case " << &c - cases;
    }
}

// The limits are 253, 200 and 32; the table of faults holds the first number above each of them,
// 254, 201 and 33.
TEST(Configuration, TakesTheHighestNodeNumberOfEachKindOfInterface) {
    // A CAN interface is refused whatever its nodes, but not for a node number that it may have.
    const std::pair<sim::Blob, Log> cases[] = {
        {image_of({.powerlink = {{.nodes = {253}}}}), {}},
        {image_of({.powerlink = {{.nodes = {1}}}, .hvl = {{.nodes = {200}}}}), {}},
        {image_of({.can = {{.nodes = {32}}}}), {error(32086), error(32228), kPhaseFailed}},
    };
    for (const auto& [image, log] : cases) {
        EXPECT_EQ(read(image), log) << "case " << &image - &cases[0].first;
    }
}

TEST(Configuration, CutShortIsRefused) {
    // Length 0 is not among these, since empty data has its own error, 32046.
    for (const size_t length : {1, 2, 27, 35, 36, 575, 579}) {
        EXPECT_THAT(read(damaged([&](auto& m) { m.data.resize(length); })),
                    ElementsAre(info(2), error(32099), kPhaseFailed))
            << length;
    }
}

TEST(Configuration, WithoutAnAxisIsOnlyAWarning) {
    // The interface is valid but lists no node. Both entries carry a 2 in their third field, where
    // refusals carry a 1.
    EXPECT_EQ(read(image_of({.powerlink = {{.name = "IF3"}}})),
              (Log{{10560, 0, 2, "KRX10MAN: No axis configured"}, {10530, 128, 2, "KRX10MAN"}}));
}

TEST(Configuration, MayDifferFromTheManagerInTheLastDigitOfItsVersion) {
    // 0x100F differs from an accepted version only in its last hexadecimal digit; 0x1010 differs
    // in the digit before it and is refused with 32098.
    EXPECT_THAT(read(damaged([](auto& m) { m.version = 0x100F; })), IsEmpty());
}

using ConfigurationTest = DriveTest;

TEST_F(ConfigurationTest, NodeListEndsAtItsFirstZeroOrWhenItIsFull) {
    std::vector<uint16_t> all;
    // Fills the list completely, so that no zero is left to end it. The loop stops when node
    // reaches 0 and does not wrap round.
    for (uint16_t node = 253; node >= 1; --node) all.push_back(node);
    // In the second list the zero comes after the first 5, so neither the repeated 5 nor the
    // impossible 999 is judged.
    plant.project.configuration.powerlink = {{.name = "IF3", .nodes = all}, {.name = "IF4", .nodes = {5, 0, 5, 999}}};
    // A deployed axis adds its node to the interface it names, which is why 2 joins the configured
    // 5 below.
    plant.project.objects = {sim::NcObject::axis("A", {.node = 2, .interface = "IF4"})};
    plant.open_manager().init(0);

    EXPECT_EQ(manager().plk_interfaces[0].used_nodes().size(), 253U);
    const auto second = manager().plk_interfaces[1].used_nodes();
    EXPECT_THAT(std::vector(second.begin(), second.end()), ElementsAre(2, 5));
}

TEST_F(ConfigurationTest, AnInterfaceNameMayFillItsWholeField) {
    // Exactly 32 characters, which leaves no room in the field for a terminating zero.
    const std::string name(32, 'x');
    plant.add_network({.name = name});
    // The field behind the name does not begin with a zero, so only a terminated copy names the interface.
    plant.project.configuration.powerlink.back().mode = 1;
    plant.boot({.drives = 1});

    EXPECT_EQ(axis(1).network.initialised, 1);
    EXPECT_EQ(krx::text_in(manager().plk_interfaces[0].name), name);
    // The station is found under its name too, so that the drive enters the hardware tree.
    EXPECT_THAT(plant.driver().tree.stations[plant.network().station_name(1)], testing::Not(IsEmpty()));
    EXPECT_THAT(log_texts(), IsEmpty());
}

TEST_F(ConfigurationTest, PrefixedPowerlinkInterfaceAddsAnHvlInterface) {
    // The prefix alone creates an HVL interface named "Bus1", which the axis below can refer to
    // although no .hvl entry is given. With such an entry as well, the configuration is refused
    // with 32231.
    plant.project.configuration.powerlink = {{.name = "HVL.Bus1", .nodes = {4}}};
    plant.project.objects = {sim::NcObject::axis("A", {.node = 2, .interface = "Bus1", .interface_type = "HVL"})};
    plant.open_manager().init(0);

    // Node 4 comes from the list and is reached over Powerlink; node 2 comes from the deployed
    // axis and belongs to the HVL interface.
    EXPECT_EQ(manager().drives.size(), 2U);
    EXPECT_EQ(drive_record(4).transport, krx::Transport::Powerlink);
    EXPECT_STREQ(drive_record(2, 0, krx::NcDriveKind::Hvl).axis(0).header().name.data(), "A");
}

TEST_F(ConfigurationTest, SecondHvlTaskClassGetsACopyOfTheLibrary) {
    // The first interface names no task class and so takes the manager's 3. Only one class may
    // differ from that, and here it is 2. Node 1 may appear twice because it is on two interfaces.
    plant.project.configuration = {.task_class = 3, .hvl = {{.nodes = {1}}, {.nodes = {1}, .task_class = 2}}};
    // The library has to be installed beforehand, as it is what gets copied to krx10hvl2.
    plant.modules().install_library("krx10hvl");
    plant.open_manager().init(0);

    EXPECT_EQ(plant.error_log(), (Log{{10561, 128, 3, "KRX10HVL: TaskClassNumber = 3"},
                                      {10561, 128, 3, "KRX10HVL2: TaskClassNumber = 2"},
                                      {10561, 0, 3, "CopyKxModule(krx10hvl)"}}));
    EXPECT_NE(plant.modules().find("krx10hvl2"), nullptr);
    EXPECT_EQ(drive_record(1, 0, krx::NcDriveKind::Hvl).task_class, 3);
    EXPECT_EQ(drive_record(1, 1, krx::NcDriveKind::Hvl).task_class, 2);
}

// The parameter tables.

const std::vector<sim::TableParameter> kParameters{{.id = 100, .data = {1, 2, 3, 4}}};

TEST_F(ConfigurationTest, ParameterTablesGoToTheirChannels) {
    // The table for node 99 matches no drive and is passed over without an error.
    plant.project.configuration.parameter_tables = {{.node = 99}, {.node = 2, .channel = 1, .parameters = kParameters}};
    plant.load_manager({.drives = 2});

    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
    // Only the channel named by the table refers to it; its neighbour in the same drive has none.
    EXPECT_EQ(drive_record(2).channels[0].parameter_table, std::nullopt);
    EXPECT_EQ(drive_record(2).channels[1].parameter_table, 26U);
}

TEST_F(ConfigurationTest, ParameterTablesCanBeSwitchedOff) {
    plant.project.configuration.parameter_tables = {{.node = 99, .parameters = kParameters}};
    // The switch is an attribute of the deployed manager, so the configuration keeps its table.
    // Using it leaves one warning in the log and no error on the axis.
    plant.project.manager().with("KorvexPar_Krx10cfg_Disabled", "1");
    plant.load_manager({.drives = 1});

    EXPECT_THAT(plant.error_log(), ElementsAre(ErrorLogEntry{10561, 128, 2, "KorvexPar_Krx10cfg_Disabled=\"1\""}));
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
    EXPECT_EQ(net_trace(65434).at(0).value(), 1U);
}

// The four bytes at offset 4 must agree with the section's length: one less is refused like the
// largest possible value. A zero at offset 12 and a section that ends before that offset give the
// same error, 32071.
TEST(ParameterTables, FaultsAreInitErrors) {
    const std::pair<std::function<void(sim::Blob&)>, ErrorRecord> cases[] = {
        {[](auto& section) { section[2] = 7; }, {32070, 7}},
        {[](auto& section) { section[3] = 3; }, {32237, 1}},
        {[](auto& section) { sim::put_le(section, 4, 4, section.size() - 1); }, {32248, 1}},
        {[](auto& section) { sim::put_le(section, 4, 4, 0xFFFFFFFF); }, {32248, 1}},
        {[](auto& section) { sim::put_le(section, 12, 4, 0); }, {32071}},
        {[](auto& section) { section.resize(12); }, {32071}},
    };
    for (const auto& [damage, expected] : cases) {
        DriveRig rig;
        rig.plant.add_drives({.drives = 1});
        rig.plant.project.configuration.parameter_tables = {{.parameters = kParameters}};
        NcModuleDesign module = configuration_module(rig.plant.project.configuration);
        // The section has to be altered between building the design and installing it, since
        // load_manager then works on the installed image.
        damage(module.section1);
        rig.plant.install(module);
        rig.plant.load_manager();
        EXPECT_THAT(error_records_of(rig.axis(1)), ElementsAre(expected));
    }
}

TEST(ParameterTables, EntryMustLeaveRoomForTheNextId) {
    struct Case {
        uint32_t offset, length, count;
        ErrorRecord error;
    };
    // An entry takes 8 bytes more than its count: 10 + 8 + 4 = 22 just fits, and 21 is one byte
    // short. With offset 0xFFFFFFFC the same sum would wrap to 8 in 32 bits and seem to fit into
    // 100, yet it must be refused. The count of 9 has room but exceeds the limit of 8 passed in,
    // which the error reports.
    for (const Case& c : {Case{10, 22, 4, {}}, Case{10, 21, 4, {32249}}, Case{0, 4, 0, {32249}},
                          Case{0xFFFFFFFC, 100, 4, {32249}}, Case{0, 100, 9, {32250, 8}}}) {
        krx::err_rec status;
        EXPECT_EQ(krx::krx_par_desc_valid(c.offset, c.length, c.count, 8, status), c.error.number == 0);
        // For the valid case this compares with an empty record, so success must leave no error
        // behind in status.
        EXPECT_EQ(ErrorRecord::of(status), c.error);
    }
}

}  // namespace
}  // namespace test
