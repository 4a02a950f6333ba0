// Init-parameter modules at start-up.
#include <functional>

#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using sim::init_parameter_module;
using sim::NcModuleDesign;
using testing::ElementsAre;
using testing::IsEmpty;

// The bytes are in little-endian order, so this record reads back as 0x11223344. The tests look
// for that value in limits.par119 as the sign that a module was applied, and for 0 there as the
// sign that it was not.
const sim::InitRecord kLimit{376, {0x44, 0x33, 0x22, 0x11}};

using InitParameters = DriveTest;

// Axis2 does not name the module and serves as the control: its limit must stay 0 while the same
// values appear in both of the others.
TEST_F(InitParameters, GoIntoEveryObjectThatNamesTheModule) {
    plant.add_drives({.drives = 3});
    plant.project.object("Axis1").with("InitParameterModule", "ipar");
    plant.project.object("Axis3").with("InitParameterModule", "ipar");
    const ModuleObject& module = plant.install(init_parameter_module(
        {.name = "ipar", .records = {kLimit, {1024, {1, 2, 3, 4}}, {1227, {9}}}, .version = 0x100F}));
    plant.load_manager();

    // Record 1227 has a single byte and must land in the last byte of the axis structure, so this
    // also covers a record that ends exactly at the limit.
    for (const uint8_t node : {1, 3}) {
        EXPECT_THAT(errors_of(axis(node)), IsEmpty());
        EXPECT_EQ(axis(node).limits.par119, 0x11223344);
        EXPECT_EQ(krx::bytes_of(axis(node)).back(), 9);
        EXPECT_EQ(axis(node).setup.controller.par1101, 25.0F) << "the presets win";
        EXPECT_STREQ(axis(node).global.init_par.module_name.data(), "ipar");
        EXPECT_EQ(axis(node).global.init_par.module_ident, module.ident);
    }
    EXPECT_EQ(axis(2).limits.par119, 0);

    // The manager keeps an image of the module for real axes. Its section must equal the installed
    // one byte for byte, while the image for virtual axes stays empty because no virtual axis
    // names a module here.
    const krx::InitParTemplate& copy = manager().init_par_templates.axis;
    const krx::Bytes section = copy.image.subspan(copy.section_offset);
    EXPECT_EQ(sim::Blob(section.begin(), section.end()), plant.modules().section("ipar"));
    EXPECT_TRUE(manager().init_par_templates.virtual_axis.image.empty());
}

// No project object names these modules, so the address inside each one has to find the object.
TEST_F(InitParameters, FindTheirObjectByAddressWithAComplaintIfItIsDeployed) {
    plant.install(init_parameter_module({.name = "real", .records = {kLimit}, .node = 1}));
    plant.install(init_parameter_module(
        {.name = "virtual", .records = {kLimit}, .type = krx::NcObjType::VirtualAxis, .node = 1, .channel = 2}));
    plant.install(init_parameter_module({.name = "nobody", .records = {kLimit}, .node = 1, .channel = 3}));
    plant.load_manager({.drives = 1});

    // The values are applied even though the deployed axis gets error 32188. The virtual axis
    // takes them without an error. Its module says channel 2, but the library knows the axis as
    // channel 3, as the last two lines confirm.
    EXPECT_EQ(axis(1).limits.par119, 0x11223344);
    EXPECT_THAT(errors_of(axis(1)), ElementsAre(32188));
    EXPECT_EQ(virtual_axis(1, 3).limits.par119, 0x11223344);
    EXPECT_THAT(errors_of(virtual_axis(1, 3)), IsEmpty());
    EXPECT_TRUE(library().virtual_axis({.node = 1, .channel = 3}));
    EXPECT_FALSE(library().virtual_axis({.node = 1, .channel = 2}));
}

TEST(FaultyInitParameters, AreReportedInTheObjectAndChangeNothing) {
    // The header takes bytes 0 to 15, the first record 16 to 23, the second 24 to 29.
    const std::pair<std::function<void(NcModuleDesign&)>, ErrorRecord> cases[] = {
        {[](auto& m) { m.name = "ipar2"; }, {32088}},
        {[](auto& m) { m.data[4] = 144; }, {32088}},
        {[](auto& m) { m.data.resize(9); }, {32088}},
        {[](auto& m) { m.data[12] = 4; }, {32090, 4}},
        {[](auto& m) { m.data[7] = 0x10; }, {32040, 0x1010}},
        {[](auto& m) { sim::put_le(m.data, 26, 2, 1227); }, {32091, 24}},
        {[](auto& m) { m.data.resize(29); }, {32091, 24}},
        {[](auto& m) { m.data.resize(30); }, {32091, 30}},
    };
    // Each case gets its own rig, so that errors and applied values cannot carry over from the
    // case before.
    for (const auto& [damage, error] : cases) {
        DriveRig rig;
        rig.plant.add_drives({.drives = 1});
        rig.plant.project.object("Axis1").with("InitParameterModule", "ipar");
        NcModuleDesign module = init_parameter_module({.name = "ipar", .records = {kLimit, {1226, {1, 2}}}});
        // The design has to be damaged before install() builds the module from it.
        damage(module);
        rig.plant.install(module);
        rig.plant.load_manager();

        EXPECT_THAT(error_records_of(rig.axis(1)), ElementsAre(error));
        // In the last three cases the first record is intact and the trouble comes after it, yet
        // its value must not appear: the module is applied as a whole or not at all.
        EXPECT_EQ(rig.axis(1).limits.par119, 0);
        EXPECT_EQ(rig.axis(1).network.phase, krx::NetPhase::Reinitialising) << "the start-up goes on";
    }
}

}  // namespace
}  // namespace test
