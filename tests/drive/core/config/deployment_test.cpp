// The deployment modules: which objects they yield, and how each refusal reads in the error log.
#include "sim/services/variables.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using sim::ErrorLogEntry;
using sim::NcObject;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using Texts = std::vector<std::string>;

// Deployment documents are turned into objects for a simulated manager, and the tests compare the
// names, drives and settings that result, or the texts of a refusal. DeploymentRig configures the
// interfaces "IF3" and "V1" first, since an object can only refer to an interface that the
// configuration has. The tests then set plant.project.objects or install a further module, and
// load the manager or run its phase 0. A refused object stops publication and is logged from the
// particular reason outwards to the module, whereas contradictory settings let the manager start
// and appear as errors of an axis.
NcObject real_axis(const sim::Place& place = {}) {
    return NcObject::axis("A", place);
}
// "V1" is the HVL interface that DeploymentRig configures, so this axis is acceptable until a row
// changes it.
NcObject hvl_axis() {
    return real_axis({.interface = "V1", .interface_type = "HVL"});
}
NcObject module_object() {
    return NcObject::drive_module("A");
}
NcObject manager_with(const char* attribute, const char* value) {
    return NcObject::manager().with(attribute, value);
}

/// Node 9 of "IF3" is listed in the configuration, so there is a drive whatever the deployment says.
struct DeploymentRig : DriveRig {
    // add_network comes first, because powerlink[0] is the entry it adds. "V1" lists no nodes, so
    // drives on it come only from the deployment.
    DeploymentRig() {
        plant.add_network();
        plant.project.configuration.powerlink[0].nodes = {9};
        plant.project.configuration.hvl = {{.name = "V1"}};
    }

    // The objects go into a module of their own instead of plant.project.objects, because the
    // software id applies to the module as a whole and has to be set before it is installed.
    void deploy_for_other_software(const std::vector<NcObject>& objects) {
        sim::NcModuleDesign module = sim::deployment_module(deployment_xml(objects), "other");
        module.software_id = 144;
        plant.install(module);
    }

    // Keeps the order of the manager's records, so tests can compare the sequence as well as the
    // names.
    Texts deployed_names() {
        Texts names;
        for (const krx::NcObjDepl& record : manager().deployment) names.emplace_back(record.access_name);
        return names;
    }
};

// For tests that need one rig; the table-driven tests create a DeploymentRig for each row so that
// no log carries over.
class Deployment : public testing::Test, public DeploymentRig {};

TEST(DeployedObject, IsRefusedWithItsReasonItsNumberAndItsModule) {
    // Node 65537 is 0x10001 and would turn into the valid node 1 if cut to 16 bits; it has to be
    // refused and logged in full. Attributes are judged in the order in which they stand:
    // PLCopen_ModPos ahead of Type is refused even for an axis, and of CNC_Enabled and
    // PLCopen_Disabled the later one is named. The blanks in " V1 ,0" are dropped before the
    // interface is looked up.
    const std::pair<NcObject, Texts> cases[] = {
        {real_axis().without("Name"), {"'AccessName' not defined"}},
        {real_axis().without("Type"), {"'Type' not defined"}},
        {real_axis().with("InterfaceName", ""), {"'InterfaceName' not defined"}},
        {real_axis().with("InterfaceType", ""), {"'InterfaceType' not defined"}},
        {real_axis().without("NodeNumber"), {"'NodeNumber' not defined"}},
        {real_axis().with("Type", "ncCNCSYS"), {"ncCNCSYS", "Invalid NC Object Type"}},
        {real_axis().with("InterfaceType", "Virtual"), {"Virtual", "Invalid Interface Type"}},
        {real_axis({.node = 0}), {"0", "NodeNr invalid (see info)"}},
        {real_axis({.node = 254}), {"254", "NodeNr invalid (see info)"}},
        {real_axis({.node = 65537}), {"65537", "NodeNr invalid (see info)"}},
        {hvl_axis().with("NodeNumber", "201"), {"201", "NodeNr invalid (see info)"}},
        {real_axis({.node = 9}), {"9", "NodeNr also in HwCfg (see info)"}},
        {real_axis({.channel = 0}), {"'Channel' invalid"}},
        {real_axis({.channel = 4}), {"'Channel' invalid"}},
        {real_axis({.interface = "V1"}), {"V1", "IF Type: Powerlink", "IF not in NC configuration"}},
        {real_axis({.interface_type = "CAN"}), {"IF3", "IF Type: CAN", "IF not in NC configuration"}},
        {real_axis({.node = 5}), {"NC object repeatedly defined"}},
        {NcObject::manager("First"), {"First", "AccessName multiple used"}},

        {module_object().with("PLCopen_Disabled", "1"), {"PLCopen_Disabled", "Only for 'ncAXIS', 'ncV_AXIS'"}},
        {NcObject().with("PLCopen_ModPos", "1").with("Type", "ncAXIS"),
         {"PLCopen_ModPos", "Only for 'ncAXIS', 'ncV_AXIS'"}},
        {NcObject::virtual_axis("A").with("CNC_Enabled", "1"), {"CNC_Enabled", "Only for 'ncAXIS'"}},
        {NcObject::virtual_axis("A").with("NetworkInit", ""), {"NetworkInit", "Only for 'ncAXIS', 'ncMANAGER'"}},
        {real_axis().with("HVL_AX_HwPv", "x"), {"HVL_AX_HwPv", "Only for 'ncAXIS' at HVL IF"}},
        {real_axis().with("NcManCtrl", "1"), {"NcManCtrl", "Only for 'ncMANAGER'"}},
        {real_axis().with("PrioNcIdleTask", "1"), {"PrioNcIdleTask", "Attribute only for 'ncMANAGER'"}},
        {real_axis().with("KorvexSimulation", "half"), {"half", "Invalid for 'KorvexSimulation':"}},
        {hvl_axis().with("PLCopen_CyclicData_TaskClass", "2"),
         {"PLCopen_CyclicData_TaskClass", "Not for axes at HVL IF"}},
        {real_axis().with("CNC_Enabled", "1").with("PLCopen_Disabled", "1"),
         {"PLCopen_Disabled", "Not, if also 'CNC_Enabled' is set"}},
        {real_axis().with("PLCopen_Disabled", "1").with("CNC_Enabled", "1"),
         {"CNC_Enabled", "Not, if also 'PLCopen_Disabled' is set"}},

        {manager_with("HVL_IF_TaskClass", "V1"),
         {"HVL_IF_TaskClass=\"<HVL_IF_Name>,<TaskClassNumber>\"", "Syntax error: TaskClassNumber missing"}},
        {manager_with("KorvexCycleTimeMode", "IF3,x"),
         {"KorvexCycleTimeMode=\"<PLK_IF_Name>,<DriveCycleTimeMode>\"",
          "Syntax error: DriveCycleTimeMode is no decimal number"}},
        {manager_with("HVL_IF_TaskClass", "IF3,1"), {"IF3", "IF Type: HVL", "IF not in NC configuration"}},
        {manager_with("HVL_IF_TaskClass", " V1 ,0"),
         {"V1: TaskClassNumber = 0", "HVL_IF_TaskClass", "\"TaskClassNumber = 0\" is not allowed"}},
    };
    // Taken by value because the texts common to every refusal are appended to the row's own.
    for (auto [object, expected] : cases) {
        DeploymentRig rig;
        // The sound axis comes first, so the object under test is number 2 in the log entry
        // checked below. It also supplies the node and the name that two of the rows repeat.
        rig.plant.project.objects = {NcObject::axis("First", {.node = 5}), object};
        rig.plant.load_manager();

        expected.insert(expected.end(), {"NC object number (see info)", "NC Mapping table: KRX10MAP", "KRX10MAN"});
        EXPECT_EQ(rig.log_texts(), expected) << object.xml();
        EXPECT_THAT(rig.plant.error_log(), Contains(ErrorLogEntry{10560, 2, 1, "NC object number (see info)"}));
        EXPECT_FALSE(rig.published());
    }
}

// The text goes into the module as it stands, so documents that could not be made from NcObject
// can be tried.
Texts log_for_document(const std::string& xml) {
    DeploymentRig rig;
    rig.plant.install(sim::deployment_module(xml, "map2"));
    rig.plant.open_manager().init(0);
    return rig.log_texts();
}

TEST(DeploymentDocument, IsRefusedUnlessItHasTheRightShape) {
    // An object number is logged only once reading has got as far as the elements inside the root;
    // the first three rows fail before that.
    const std::pair<std::string, Texts> cases[] = {
        {"", {"DeplSection empty"}},
        {"no elements", {"Error first nc_xmlElOpenNext"}},
        {"<Other/>", {"First elem. not 'NcDeployment'"}},
        {"<NcDeployment><Axis/></NcDeployment>",
         {"Axis", "Element name not 'NcObject'", "NC object number (see info)"}},
        {"<NcDeployment><NcObject Name=A/></NcDeployment>", {"Error nc_xmlMemOpen", "NC object number (see info)"}},
    };
    for (auto [xml, expected] : cases) {
        expected.insert(expected.end(), {"NC Mapping table: map2", "KRX10MAN"});
        EXPECT_EQ(log_for_document(xml), expected) << xml;
    }
    // A root without objects is valid. No warning about a missing axis appears either, since the
    // configured node 9 supplies one.
    EXPECT_THAT(log_for_document("<NcDeployment/>"), IsEmpty());
}

TEST(DeploymentDocument, CutAnywhereBeforeItsLastTagIsRefused) {
    const std::string xml = sim::deployment_xml({real_axis()});
    // The last "</" opens the closing tag of the root, so even the longest piece, with its object
    // complete, lacks the end of the document. The empty text is left to the test above.
    for (size_t length = 1; length <= xml.rfind("</"); length += 3) {
        // Only the module's entry is compared, because the reason depends on where the cut falls.
        EXPECT_THAT(log_for_document(xml.substr(0, length)), Contains("NC Mapping table: map2")) << length;
    }
}

TEST_F(Deployment, TakesOlderSpellingsAndLeavesOutWhatIsDisabledOrUnknown) {
    // "half" is refused as a value of KorvexSimulation for an active axis, so the empty log shows
    // that a disabled object is not examined further and that the manager ignores the attribute.
    // "FALSE" in capitals leaves its object enabled. Node 9 is configured, yet its second channel
    // may still be deployed.
    plant.project.objects = {
        real_axis()
            .without("Name")
            .with("AccessName", "Old")
            .with("Type", "ncACHSE")
            .without("Channel")
            .with("Colour", "red"),
        real_axis().with("Disabled", "true").with("KorvexSimulation", "half"),
        NcObject::axis("Second", {.node = 9, .channel = 2}).with("Disabled", "FALSE"),
        NcObject::drive_module("NoDrive", {.node = 77}),
        manager_with("CNC_Enabled", "1").with("KorvexSimulation", "half"),
    };
    plant.open_manager().init(0);

    EXPECT_THAT(plant.error_log(), IsEmpty());
    EXPECT_THAT(deployed_names(), ElementsAre("Old", "Second", "NoDrive", "Manager"));
    // The object gives no channel and ends up on channel 1; its old type name and the unknown
    // attribute do not hinder it.
    EXPECT_EQ(library().ncaccess("Old").as<void*>(), &axis(1, 1));
    EXPECT_EQ(library().ncaccess("Second").as<void*>(), &axis(9, 2));
    // Being deployed is not enough for access: no drive exists at node 77, so the name is known
    // but the call returns 10721.
    EXPECT_EQ(static_cast<int>(library().ncaccess("NoDrive").result), 10721);
}

TEST_F(Deployment, ObjectsOfTwoModulesMustDiffer) {
    // B and the A below have the same default place. Their names and modules differ, so it is the
    // place that makes them the same object.
    plant.install(sim::deployment_module(sim::deployment_xml({NcObject::axis("B")}), "map2"));
    plant.project.objects = {real_axis()};
    plant.load_manager();

    EXPECT_THAT(log_texts(), Contains("NC object repeatedly defined"));
}

TEST_F(Deployment, ManagerAttributesReachTheirInterfacesAndTheFlagsWord) {
    // The HVL interface would otherwise run in this class; the manager's attribute moves it to 1,
    // which is allowed because it is not above 2.
    plant.project.configuration.task_class = 2;
    plant.project.objects = {
        hvl_axis(),
        manager_with("HVL_IF_TaskClass", "V1,1").with("KorvexCycleTimeMode", "IF3,7").with("NcManCtrl", "0x80400000")};
    plant.open_manager().init(0);

    EXPECT_THAT(plant.error_log(), ElementsAre(ErrorLogEntry{10561, 128, 3, "V1: TaskClassNumber = 1"},
                                               ErrorLogEntry{10561, 128, 3, "IF3: KorvexCycleTimeMode = 7"},
                                               ErrorLogEntry{10561, 128, 3, "KRX10HVL: TaskClassNumber = 1"}));
    EXPECT_EQ(manager().plk_interfaces[0].cycle_time_mode, 7);
    // The hexadecimal text must arrive with its top bit intact, so the value needs all 32 bits
    // unsigned.
    EXPECT_EQ(manager().flags.word, 0x80400000U);
    EXPECT_NE(manager().yt.UserLogEvent, nullptr);
}

TEST(DeployedSettings, ThatMakeNoSenseAreInitErrors) {
    // Two managers with one name would be refused for the name alone, so the second is renamed and
    // only the settings can clash.
    const auto second = [](NcObject object) { return object.with("Name", "Second"); };
    // Values are compared as numbers, so "2" and "0x02" agree while "0" and "2" clash. Words must
    // match exactly: "BasisInit" and the lower-case "basisinitoff" are not recognised, and the
    // error differs between a manager, 32164, and an axis, 32167.
    const std::pair<std::vector<NcObject>, std::vector<uint16_t>> cases[] = {
        {{manager_with("NcManCtrl", "2"), second(manager_with("NcManCtrl", "0x02"))}, {}},
        {{manager_with("NcManCtrl", "0"), second(manager_with("NcManCtrl", "2"))}, {32093}},
        {{manager_with("NetworkInit", "BasisInitOn"), second(manager_with("NetworkInit", "BasisInitOff"))}, {32094}},
        {{manager_with("NetworkInit", "BasisInit")}, {32164}},
        {{real_axis().with("NetworkInit", "basisinitoff")}, {32167}},
    };
    for (const auto& [objects, errors] : cases) {
        DeploymentRig rig;
        // Node 9 comes from the configuration and not from any row, so the errors are found on an
        // axis that the faulty objects do not describe.
        rig.plant.network().add_station(rig.plant.station(9));
        rig.plant.project.objects = objects;
        rig.plant.load_manager();
        EXPECT_EQ(errors_of(rig.axis(9)), errors);
    }
}

TEST(OtherSoftware, ContributesItsAxesOnlyWhenItsManagerTakesPart) {
    struct Case {
        uint16_t version;
        uint16_t flags;
        Texts names;
    };
    // 0x1000 is the lowest version accepted here, with 0x0FFF just below it. Flag 1 excludes the
    // other software even at that version.
    for (const Case& c : {Case{0x1000, 0, {"Real", "Computed"}}, Case{0x0FFF, 0, {}}, Case{0x1000, 1, {}}}) {
        DeploymentRig rig;
        rig.plant.modules().install_library("zebinman", c.version);
        rig.plant.project.configuration.flags = c.flags;
        // Rules for the manager's own objects are relaxed here: NcManCtrl on an axis is passed
        // over without an entry. Of the virtual interface names only the one starting with "HVL:"
        // counts, and the last three objects are left out silently.
        rig.deploy_for_other_software({
            NcObject::axis("Real").with("NcManCtrl", "ignored"),
            NcObject::axis("Computed", {.interface = "HVL:V1", .interface_type = "Virtual"}),
            NcObject::axis("NotOurs", {.interface = "V1", .interface_type = "Virtual"}),
            NcObject::axis("OtherBus", {.interface_type = "CAN"}),
            NcObject::virtual_axis("Virtual"),
        });
        rig.plant.open_manager().init(0);

        EXPECT_THAT(rig.plant.error_log(), IsEmpty());
        EXPECT_EQ(rig.deployed_names(), c.names);
        // Without deployed names there is no record for node 1 to look up, as the configuration
        // lists only node 9.
        if (!c.names.empty()) {
            EXPECT_EQ(rig.drive_record(1).axis(0).software_id, krx::NcSoftwareId::Cnc);
        }
    }
}

TEST(ProcessVariable, OfTheRightSizeBecomesTheApplicationStructure) {
    for (const bool looked_up : {true, false}) {
        // Both variables are declared before the rig and so outlive it, since the manager may hold
        // pointers to them until it is destroyed.
        krx::NcAxisStruct fitting{};
        // 306 × 4 = 1224 bytes, four fewer than the 1228 that the structure reports as its size.
        std::array<uint32_t, 306> too_small{};
        DriveRig rig;
        // The variables are registered under the names of the two drives before loading, as the
        // manager finds them by name.
        rig.plant.service<sim::Variables>().add("Axis1", fitting);
        rig.plant.service<sim::Variables>().add("Axis2", too_small);
        rig.plant.project.configuration.structures_in_variables = looked_up;
        rig.plant.load_manager({.drives = 2});

        EXPECT_EQ(&*rig.library().axis("Axis1").value() == &fitting, looked_up);
        // The size is entered in the variable only when it has become the axis's structure; with
        // the lookup off it stays 0.
        EXPECT_EQ(fitting.header.size, looked_up ? 1228 : 0);
        // Stays zero in both passes: a variable of the wrong size is not written to, even when
        // lookup is on.
        EXPECT_EQ(too_small[0], 0U);
    }
}

}  // namespace
}  // namespace test
