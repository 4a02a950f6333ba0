// The jobs that need no drive-module object: the network trace, data modules on request, and the hardware reading.
#include "tests/drive/transfers/transfer_rig.h"

namespace test {
namespace {

using krx::NcDataObjectType;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

class NetworkTraceJobs : public TransferTest {
protected:
    Errors save(uint16_t type, std::string_view name, uint16_t format = 0) {
        krx::NcDataObject& request = object->net_trace.save;
        request = {.device = {"DATA"}, .type = NcDataObjectType{type}, .format = krx::NcDataObjectFormat{format}};
        set_text(request.name, name);
        EXPECT_EQ(act(object, 404, kSave), 0);
        plant.await([&] { return request.done != 0 || request.error != 0; }, 1s);
        const Errors errors = take_errors(object);
        EXPECT_EQ(request.done + 2 * request.error, errors.empty() ? 1 : 2);
        return errors;
    }

    motion::Axis axis = boot_axis();
    motion::ManagerObject object = library().manager_object().value();
};

TEST_F(NetworkTraceJobs, ASavedTraceIsItsHeaderAndTheWholeBuffer) {
    Blob expected = sim::blob_of("MTrcBinDat01");
    sim::put_bytes(expected, 16, Blob{0, 0x80, 48, 0, 0, 0x10, 1, 0, 1, 0});
    ASSERT_EQ(act(object, 404, 259), 0);
    sim::put_bytes(expected, 48, manager().trace.buffer());
    ASSERT_EQ(act(object, 404, 258), 0);

    EXPECT_THAT(save(0, "net"), IsEmpty());
    EXPECT_EQ(plant.modules().section("net"), expected);
    EXPECT_EQ(info_of("net"), (Blob{30, 0x80, 0, 0, 0, 2, 0, 0, 0x10, 0, 0, 0}));
    EXPECT_EQ(object->net_trace.save.ident, plant.modules().find("net")->ident);
    EXPECT_TRUE(manager().trace.active());

    EXPECT_THAT(save(1, "net"), IsEmpty());
    EXPECT_EQ(file("net.bin"), text_of(expected));

    object->net_trace.enabled = 0;
    EXPECT_THAT(save(2, "net"), IsEmpty());
    EXPECT_THAT(files().list("DATA"), ElementsAre("net.bin", MatchesRegex(R"(net_20240517_1200[0-9]{4}\.bin)")));
    EXPECT_FALSE(manager().trace.active());
}

TEST_F(NetworkTraceJobs, AFailedSaveLeavesTheTraceRunning) {
    EXPECT_THAT(save(3, "net"), ElementsAre(ErrorRecord{32410}));
    EXPECT_THAT(save(1, "net", 1), ElementsAre(ErrorRecord{32428}));
    EXPECT_THAT(save(1, ""), ElementsAre(ErrorRecord{32401}));
    EXPECT_THAT(save(0, "krx10cfg"), ElementsAre(ErrorRecord{32133, 30 * 256 + 11}));
    plant.faults().fail("FileWrite", 2);
    EXPECT_THAT(save(1, "net"), ElementsAre(ErrorRecord{32407, 904}));
    EXPECT_EQ(ErrorRecord::of(object->net_trace.save_status), (ErrorRecord{32407, 904}));
    EXPECT_EQ(net_trace(183).back().word(), 32407);

    EXPECT_THAT(save(1, "net"), IsEmpty());
    EXPECT_FALSE(object->net_trace.save_status.failed());
}

TEST_F(NetworkTraceJobs, AResetEmptiesTheTraceAndSwitchesItAsWanted) {
    for (const uint8_t wanted : {0, 1}) {
        ASSERT_EQ(act(object, 404, 4437), 0);
        object->net_trace.enabled = wanted;
        ASSERT_EQ(act(object, 404, 320), 0);
        plant.await([&] { return object->net_trace.reset_pending == 0; }, 1s);
        EXPECT_THAT(net_trace(), IsEmpty());
        EXPECT_EQ(manager().trace.restart_index(), 0U);
        EXPECT_EQ(object->net_trace.startup_kept + object->net_trace.kept_by_application, 0);

        run(axis, 2, 512);
        EXPECT_EQ(net_trace(119).size(), 2U * wanted);
    }
}

// ---- Data modules on request ----

class ModuleRequests : public TransferTest {
protected:
    void await(const krx::NcDataModuleRequest& request) {
        plant.await([&] { return request.done != 0 || request.error != 0; }, 1s);
    }

    const Blob data = pattern(12);
    const krx::NcDataModuleRequest good{
        .name = {"mine"}, .module_type = 40, .version = 0x0203, .length = data.size(), .data = data.data()};
    motion::Axis axis = boot_axis();
};

TEST_F(ModuleRequests, MakeAModuleOfTheApplicationsData) {
    krx::NcDataModuleRequest request = good;
    start(axis, 466, kSave, &request);
    await(request);
    const ModuleObject& module = *plant.modules().find("mine");
    EXPECT_EQ(request.ident, module.ident);
    EXPECT_EQ(module.version() << 8 | module.revision(), 0x0203);
    EXPECT_EQ(plant.modules().section("mine"), data);
    EXPECT_EQ(info_of("mine"), (Blob{40, 0x80, 0, 0, 0, 2, 0, 0, 0x10, 0, 0, 0}));

    request.flags = 0x1234;
    const auto entry = library().entry<krx::NcParStructActionEntry>(krx::NcPseudoIndex::ParStructAction);
    entry(library().record(), &request, nullptr, krx::NcSubject{301}, krx::NcAction{kSave}, 0);
    await(request);
    EXPECT_EQ(info_of("mine")[1], 0x12);
}

TEST_F(ModuleRequests, TellOfAFailureInTheRequestAndInTheNetworkTrace) {
    std::pair<krx::NcDataModuleRequest, ErrorRecord> rows[] = {
        {good, {32412}}, {good, {32413}}, {good, {32414}}, {good, {32132}}, {good, {32133, 40 * 256 + 11}}};
    rows[0].first.name = {};
    rows[1].first.data = nullptr;
    rows[2].first.length = 0;
    rows[3].first.name = {"krx10man"};
    rows[4].first.name = {"krx10cfg"};
    for (auto& [request, error] : rows) {
        start(axis, 466, kSave, &request);
        await(request);
        EXPECT_EQ(request.done, 0);
        EXPECT_EQ(ErrorRecord::of(request.status), error);
        EXPECT_EQ(net_trace(183).back().word(), error.number);
    }
    EXPECT_THAT(take_errors(axis), IsEmpty());
}

// ---- The hardware ----

using HardwareReading = TransferTest;

TEST_F(HardwareReading, PutsDrivesAndCardsIntoTheNetworkTraceAndPassesOverThoseThatFail) {
    plant.add_drives({.drives = 1});
    sim::StationDesign station = plant.station(2);
    station.drive.eprom.product_type = 0x0107;
    station.drive.slots = {{.product_code = 42, .revision = 'B' << 8 | '1'},
                           sim::Eprom::empty_slot(),
                           {.product_code = 0xABCD, .revision = 0xFFFF}};
    plant.add_drive(station);
    plant.add_simulated_drive(3);
    const motion::Axis axis = boot_axis({});
    plant.drive(2).clear_requests();
    plant.simulated_drive(3).clear_requests();
    manager().trace.clear(manager().now());
    manager().trace.set_active(true);

    drive().faults.refuse(10280, 1);
    ASSERT_EQ(act(axis, 403, 322), 0);
    plant.run_for(200ms);
    EXPECT_THAT(acyclic_ids(), ElementsAre(10240, 10280));
    EXPECT_THAT(plant.simulated_drive(3).requests(), IsEmpty());
    EXPECT_EQ(plant.drive(2).requested_ids(), (Ids{10240, 10280, 10264, 10272, 1162, 1170, 10240, 10280, 10264, 10272,
                                                   10288, 10240, 10280, 10240, 10280, 10264, 10272, 10288}));

    using Note = std::pair<uint16_t, std::array<uint8_t, 6>>;
    std::vector<Note> notes;
    for (const TraceRecord& record : net_trace()) {
        if (record.ident == drive_record(2).idents.ident_info) notes.emplace_back(record.code, record.data);
    }
    EXPECT_THAT(notes, ElementsAre(Note{65475, {4}}, Note{65474, {0}}, Note{65464, {7}}, Note{65460, {1}},
                                   Note{65458, {'0', '0', '4', '2'}}, Note{65457, {'B', '1'}}, Note{65460, {2}},
                                   Note{65460, {3}}, Note{65458, {'A', 'B', 'C', 'D'}}));
    EXPECT_THAT(take_errors(axis), IsEmpty());
}

// Only drives on the network are asked; one computed inside the controller is passed over as a simulated one is.
TEST_F(HardwareReading, AsksNoDriveInsideTheController) {
    plant.add_drives({.drives = 1});
    plant.add_hvl_drive(2);
    const motion::Axis axis = boot_axis({});
    plant.hvl_drive(2).clear_requests();

    ASSERT_EQ(act(axis, 403, 322), 0);
    plant.run_for(200ms);
    EXPECT_THAT(acyclic_ids(), ElementsAre(10240, 10280, 10264, 10272, 1162, 1170));
    EXPECT_THAT(plant.hvl_drive(2).requests(), IsEmpty());
    EXPECT_THAT(take_errors(axis), IsEmpty());
}

}  // namespace
}  // namespace test
