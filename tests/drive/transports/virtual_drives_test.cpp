// What only simulated drives and drives in the controller have: modes, libraries, node records and mailboxes.
#include "drive/core/network/acyclic_channel.h"
#include "tests/drive/transports/transport_rig.h"

namespace test {
namespace {

using sim::NcObject;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using Kind = sim::VirtualDriveLibraries::Kind;
using VirtualDrives = TransportTest;

NcObject simulated(NcObject object, const char* mode) {
    return object.with("KorvexSimulation", mode);
}

TEST_F(VirtualDrives, EachChannelOfASimulatedDriveGetsItsModeBesideARealDrive) {
    plant.add_drive(plant.station(1));
    plant.project.objects.push_back(simulated(NcObject::axis("Second", {.node = 2, .channel = 2}), "COMPLETE"));
    plant.project.objects.push_back(NcObject::axis("Third", {.node = 2, .channel = 3}));
    boot();

    EXPECT_EQ(axis(1).network.initialised, 1);
    for (const uint8_t channel : {2, 3}) {
        EXPECT_EQ(axis(2, channel).network.initialised, 1);
        EXPECT_EQ(static_cast<int>(virtual_axis(2, channel).simulation.mode), 2);
        EXPECT_EQ(axis(2, channel).simulation.on, 1);
        EXPECT_EQ(plant.simulated_drive(2).parameters(channel - 1).get<uint16_t>(110), 2);
    }
    EXPECT_EQ(axis(2, 1).network.initialised, 0);
    EXPECT_EQ(axis(1).simulation.on, 0);
}

TEST(Simulation, ConflictingModesKeepOnlyThatDriveFromStarting) {
    const struct {
        NcObject other;
        ErrorRecord error;
    } rows[] = {
        {simulated(NcObject::virtual_axis("Other", {.node = 2}), "COMPLETE"), {32495, 1}},
        {simulated(NcObject::virtual_axis("Other", {.node = 2}), "OFF"), {32495, 1}},
        {simulated(NcObject::axis("Other", {.node = 2, .channel = 2}), "OFF"), {32494, 2}},
        {NcObject::virtual_axis("Other", {.node = 2}).with("PLCopen_CyclicData_TaskClass", "1"), {32492}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.other.xml());
        TransportRig rig;
        rig.plant.add_simulated_drive(1);
        rig.plant.add_simulated_drive(2);
        rig.plant.project.objects.push_back(row.other);
        rig.boot();
        EXPECT_THAT(error_records_of(rig.axis(2)), Contains(row.error));
        EXPECT_EQ(rig.axis(2).network.initialised, 0);
        EXPECT_EQ(rig.axis(1).network.initialised, 1);
    }
}

TEST(Simulation, ASimulationTargetSimulatesEveryAxisAndAWrittenModeWins) {
    TransportRig rig({.simulation_target = true});
    rig.plant.add_drives({.drives = 2, .virtual_axes = true});
    rig.plant.project.object("VirtualAxis2").with("KorvexSimulation", "COMPLETE");
    rig.boot();
    for (const uint8_t node : {1, 2}) {
        EXPECT_EQ(rig.axis(node).network.initialised, 1);
        EXPECT_EQ(static_cast<int>(rig.axis(node).simulation.mode), node);
        EXPECT_THAT(rig.plant.drive(node).requests(), IsEmpty());
    }
}

TEST(Libraries, OneThatIsMissingOrFailsTakesOutOnlyItsOwnDrives) {
    const struct {
        void (*damage)(sim::Plant& plant);
        const char* log;
        std::array<uint16_t, 3> errors;  // Of the first library's drive, the second's and the simulated one.
    } rows[] = {
        {[](sim::Plant& plant) { plant.modules().remove("krx10hvl"); },
         "HVL object 'krx10hvl' does not exist",
         {32229}},
        {[](sim::Plant& plant) { plant.modules().remove("krx10hvl2"); },
         "Library krx10hvl2 does not exist",
         {0, 32230}},
        {[](sim::Plant& plant) { plant.modules().remove("krx10sim"); },
         "SIM object 'krx10sim' does not exist",
         {0, 0, 32232}},
        {[](sim::Plant& plant) { plant.modules().install_library("krx10sim"); },
         "KRX10SIM StartFunction missing",
         {0, 0, 32230}},
        {[](sim::Plant& plant) { plant.libraries().start_result = 7; },
         "KRX10HVL2 StartFunction error",
         {32230, 32230, 32230}},
        {[](sim::Plant& plant) { plant.driver().name_results["%ID.SYSTIME"] = 20903; },
         "plCECreate(%ID.SYSTIME)=20903 for tc_no=1",
         {0, 32230}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.log);
        TransportRig rig;
        rig.plant.add_hvl_drive(1, 0);
        rig.plant.add_hvl_drive(1, 1);
        rig.plant.project.configuration.hvl[1].task_class = 1;
        rig.plant.add_simulated_drive(1);
        rig.plant.load_manager();
        row.damage(rig.plant);
        rig.plant.await([&] { return rig.plant.manager_status().startup.done != 0; });
        rig.plant.run_for(20ms);

        EXPECT_THAT(rig.log_texts(), Contains(row.log));
        auto error = row.errors.begin();
        for (const char* name : {"HVL1_Axis1", "HVL2_Axis1", "Axis1"}) {
            const motion::Axis axis = rig.named(name);
            EXPECT_EQ(errors_of(*axis), *error != 0 ? std::vector{*error} : std::vector<uint16_t>{}) << name;
            EXPECT_EQ(axis->network.initialised, *error++ == 0) << name;
        }
    }
}

TEST_F(VirtualDrives, ANodeIsNamedAfterItsHardwareOrItsAxis) {
    for (const uint8_t node : {1, 2, 3}) plant.add_hvl_drive(node);
    plant.project.object("HVL1_Axis2").with("HVL_AX_HwPv", std::string(35, 'p'));
    plant.project.object("HVL1_Axis3").with("HVL_AX_HwPv", std::string(36, 'p'));
    boot();

    const auto name_of = [&](uint8_t node) -> std::string {
        return plant.libraries().node_record(Kind::InController, 0, node).hardware_name.data();
    };
    EXPECT_EQ(name_of(1), "HVL1_Axis1_HW");
    EXPECT_EQ(name_of(2), std::string(35, 'p'));
    EXPECT_EQ(name_of(3), "");
    EXPECT_THAT(error_records_of(*named("HVL1_Axis3")), ElementsAre(ErrorRecord{64016, 35}));
}

TEST_F(VirtualDrives, EveryVirtualInterfaceTracesTheDriveInControllerTaskClass) {
    plant.project.configuration.task_class = 2;
    plant.add_hvl_drive(1, 0);
    plant.add_hvl_drive(1, 1);
    plant.project.configuration.hvl[1].task_class = 1;
    plant.add_simulated_drive(1);
    boot();

    // The manager writes its own task class under the same codes, with a global ident.
    const uint32_t global = net_trace(65429).at(0).ident;
    const auto traced = [&](uint16_t code) {
        std::vector<uint32_t> values;
        for (const TraceRecord& record : net_trace(code)) {
            if (record.ident != global) values.push_back(code == 65486 ? record.data[0] : record.value());
        }
        return values;
    };
    EXPECT_THAT(traced(65486), ElementsAre(1, 1, 1));
    EXPECT_THAT(traced(65485), ElementsAre(1000, 1000, 1000));
    EXPECT_THAT(traced(65484), ElementsAre(2000, 2000, 2000));
}

TEST(Libraries, TimeOutsAreTheUsualOnesOrThoseThatAnotherModuleSets) {
    const struct {
        uint32_t acyclic_set, cyclic_set, acyclic, cyclic;
    } rows[] = {{0, 0, 30'000, 40'000}, {100'000, 50'000, 100'000, 50'000}};
    for (const auto& row : rows) {
        TransportRig rig;
        rig.plant.add_simulated_drive(1);
        rig.plant.add_simulated_drive(2);
        rig.plant.load_manager();
        auto& library = *rig.library().ncalloc(0x8000, 0xFFFF, 0xFFF1, 1).as<vdrive::Configuration*>();
        library.acyclic_timeout_us = row.acyclic_set;
        library.cyclic_timeout_us = row.cyclic_set;
        rig.plant.await([&] { return library.cycle != nullptr; });
        rig.plant.simulated_drive(2).faults.drop(1072, sim::kAlways);
        rig.plant.await([&] { return rig.axis(1).network.initialised != 0; });
        EXPECT_EQ(std::ranges::count(rig.log_texts(), "SIM CFG timeout_acyc_resp_usec"), row.acyclic_set != 0);

        const motion::Axis axis = rig.use_axis(1);
        rig.plant.simulated_drive(1).faults.drop(101);
        int32_t value = 0;
        ASSERT_TRUE(rig.perform([&] { return axis.read_parameter(krx::DrvParId{101}, &value); },
                                [&] { return axis.service_ended(); }));
        EXPECT_THAT(error_records_of(*axis), ElementsAre(ErrorRecord{32010, row.cyclic, 101}));
        EXPECT_THAT(error_records_of(rig.axis(2)), ElementsAre(ErrorRecord{32205, row.acyclic, 1072}));
    }
}

TEST_F(VirtualDrives, AwaitAnAcyclicAnswerForTheirTimeOutInCyclesAndNoLonger) {
    plant.add_simulated_drive(1);
    boot();
    sim::ServoDrive& drive = plant.simulated_drive(1);
    drive.parameters().set(1720, 77);
    krx::err_rec status;
    const auto read = [&] {
        return plant.call([&] {
            return krx::AcycAccess(drive_record(1), status).without_repetition().read<int32_t>(krx::DrvParId{1720});
        });
    };

    // 30 ms are 15 cycles of the manager's task class.
    drive.faults.delay(1720, 15);
    EXPECT_EQ(read(), 77);
    EXPECT_EQ(ErrorRecord::of(status), ErrorRecord{});

    plant.run_for(100ms);
    drive.faults.delay(1720, 16);
    const sim::Duration start = plant.now();
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(ErrorRecord::of(status), (ErrorRecord{32204, 30'000, 1720}));
    EXPECT_THAT(plant.now() - start, testing::AllOf(testing::Ge(30ms), testing::Lt(34ms)));
}

TEST_F(VirtualDrives, AnAnswerThatClaimsToBeLongerThanItsSlotIsCut) {
    plant.add_hvl_drive(1);
    boot();
    const motion::Axis axis = named("HVL1_Axis1");
    sim::ServoDrive& drive = plant.hvl_drive(1);
    drive.faults.corrupt(
        sim::kAnyParameter, [](sim::wire::Bytes& telegram) { telegram.resize(5000, 0xEE); }, sim::kAlways);
    drive.clear_requests();
    ASSERT_TRUE(perform([&] { return axis.action(krx::NcSubject{403}, krx::NcAction{832}); },
                        [&] { return !drive.requests_for(1051).empty() && axis->network.initialised != 0; }));
    EXPECT_THAT(errors_of(*axis), IsEmpty());
}

TEST_F(VirtualDrives, ARestartBringsBackADriveOfEachKind) {
    plant.add_drive(plant.station(2));
    plant.add_hvl_drive(1);
    plant.add_simulated_drive(3);
    boot();
    for (const char* name : {"Axis2", "HVL1_Axis1", "Axis3"}) {
        SCOPED_TRACE(name);
        const motion::Axis axis = named(name);
        ASSERT_EQ(axis->network.initialised, 1);
        ASSERT_TRUE(plant.cycle_until(
            kManagerClass,
            [&] { return axis.action(krx::NcSubject::Network, krx::NcAction::ResetAndInit) == krx::NcIfResult::Ok; },
            100ms));
        EXPECT_TRUE(plant.run_until([&] { return axis->network.initialised == 0; }, 100ms));
        EXPECT_TRUE(plant.run_until([&] { return axis->network.initialised == 1; }, 20s));
        EXPECT_THAT(errors_of(*axis), IsEmpty());
        for (const char* other : {"Axis2", "HVL1_Axis1", "Axis3"}) EXPECT_EQ(named(other)->network.initialised, 1);
    }
    EXPECT_EQ(plant.drive(2).requests_for(1050).size(), 1U);
}

}  // namespace
}  // namespace test
