// Parameter tables and init parameters to and from an axis, and the set-ups that start from them or end in them.
#include "tests/drive/transfers/transfer_rig.h"

namespace test {
namespace {

using krx::NcDataBlockRequest;
using sim::parameter_xml;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Parameters = std::vector<sim::XmlParameter>;
using Index = sim::ParameterStore::Index;

// Moves parameter tables and init parameters between a simulated plant's modules or files and a
// booted axis, then compares drive values, stored contents and errors. A test puts its source in
// place, names it in the axis structure or in a request, starts the action and waits for its end.
// The helpers then take the axis's errors, which also acknowledges them, so the next job starts
// without old ones. The set-ups build on the table fixture, since they can start from a table or
// save their results in one.
constexpr uint16_t kTable = 563;
// Takes its source from the request that is passed along, while kTable reads the name and type in
// axis->data_block. That is why a null request is an error here (32137) and normal with kTable.
constexpr uint16_t kTableRequest = 566;

class Tables : public TransferTest {
protected:
    void install(const std::string& name, const Parameters& parameters) {
        plant.install(sim::parameter_xml_module(name, parameter_xml(parameters)));
    }

    /// Without the bytes that pad the module.
    std::string table(std::string_view name) { return text_of(plant.modules().section(name)).c_str(); }

    sim::ParameterStore& values() { return drive().parameters(); }

    // Initialised after the base class has added the DATA device, so a test body starts with a
    // booted drive and whatever it installs or sets comes after the boot.
    motion::Axis axis = boot_axis();
};

TEST_F(Tables, AnUploadedTableDownloadsAgainToTheSameValues) {
    values().set<int32_t>(119, -1234);
    // Six bytes that the table shows as three numbers: the first four are one little-endian 9, the
    // last two are the single bytes 5 and 6, hence "9 5 6".
    values().set_bytes(416, {9, 0, 0, 0, 5, 6});
    // The length has to be given because the literal contains zeros: nine characters and five
    // zeros make 14 bytes. The upload drops the zeros from the text, and the download must bring
    // them back.
    values().set_bytes(1710, sim::blob_of(std::string("feed axis\0\0\0\0\0", 14)));
    // The same parameter holds one value per index. In the table an 882 entry selects the index
    // for the 1715 after it, so 12.5 belongs to "1" and -0.25 to "0x2".
    values().set_bytes(1715, sim::wire::pack(12.5F), Index{1, 0});
    values().set_bytes(1715, sim::wire::pack(-0.25F), Index{2, 0});
    // The values are placeholders that the upload replaces, whether the new text is longer or
    // shorter. The 882 entries keep their text, even the hexadecimal one, and so does 120, whose
    // version 0x2000 is above the drive's.
    install("table", {{119, "12"},
                      {416, ""},
                      {1710, "a text that is far too long"},
                      {882, "1"},
                      {1715, "0"},
                      {882, "0x2"},
                      {1715, "0"},
                      {120, "77", 0x2000}});

    name_module(axis->data_block, "table");
    EXPECT_THAT(transfer(axis, kTable, kUpload), IsEmpty());
    EXPECT_EQ(table("table"), parameter_xml({{119, "-1234"},
                                             {416, "9 5 6"},
                                             {1710, "feed axis"},
                                             {882, "1"},
                                             {1715, "12.5"},
                                             {882, "0x2"},
                                             {1715, "-0.25"},
                                             {120, "77", 0x2000}}));
    const ModuleObject& module = *plant.modules().find("table");
    EXPECT_EQ(info_of("table"), (Blob{16, 0, 0, 0, 0, 2, 0, 0, 0x10, 0, 0, 0}));
    EXPECT_EQ(module.memory_type, 2);
    // The length counts table entries, not bytes, and includes the skipped 120: eight entries,
    // although only seven of them are later sent.
    EXPECT_EQ(std::pair(axis->data_block.length, axis->data_block.module_ident), std::pair(8U, module.ident));
    // Compares addresses, not contents: the record must point into the module's own third section.
    EXPECT_EQ(axis->data_block.module_data, module.sections[2].data());

    // Empties the drive, so that the values checked below can only have come from the download.
    values().clear();
    NcDataBlockRequest request{.module_name = {"table"}};
    EXPECT_THAT(transfer(axis, kTableRequest, kDownload, &request), IsEmpty());
    // The order matters, since each 882 must reach the drive before the 1715 it selects for. 1071
    // is not in the table; it is an extra request that follows the text 1710. 120 is missing
    // because of its version.
    EXPECT_THAT(acyclic_ids(), ElementsAre(119, 416, 1710, 1071, 882, 1715, 882, 1715));
    EXPECT_EQ(std::pair(request.done, request.transferred), std::pair(uint8_t{1}, 8U));
    EXPECT_EQ(values().get<int32_t>(119), -1234);
    EXPECT_EQ(values().bytes(416), (Blob{9, 0, 0, 0, 5, 6}));
    EXPECT_EQ(text_of(values().bytes(1710)), std::string("feed axis\0\0\0\0\0", 14));
    EXPECT_EQ(values().get<float>(1715, Index{1, 0}), 12.5F);
    EXPECT_EQ(values().get<float>(1715, Index{2, 0}), -0.25F);
}

TEST_F(Tables, MayBeFilesOrLieInMemoryAndGrowWithTheirValues) {
    // The drive holds this text in two pieces of 16 and 32 characters, and 1547 reads them as one.
    // With 30 empty entries the document grows by 30 * 48 = 1440 characters, so the upload cannot
    // write into the old space.
    const std::string motor(48, 'm');
    drive().design.motors[0] = {motor.substr(0, 16), motor.substr(16)};
    files().write("DATA", "motor.xml", parameter_xml(Parameters(30, {1547, ""})));
    name_file(axis->data_block, "motor.xml");
    EXPECT_THAT(transfer(axis, kTable, kUpload), IsEmpty());
    EXPECT_EQ(file("motor.xml"), parameter_xml(Parameters(30, {1547, motor})));
    // A file has no module ident, so the record must show 0.
    EXPECT_EQ(axis->data_block.module_ident, 0U);

    files().write("DATA", "motor.xml", parameter_xml({{119, "5"}}));
    // The record still names motor.xml as a file from the upload above, so it needs no new name.
    transfer(axis, kTable, kDownload);
    EXPECT_EQ(values().get<int32_t>(119), 5);

    // Must stay alive until the transfer ends, because the request carries only a pointer to these
    // bytes. With 0x800 in the action 0x8400 is accepted; a plain download of it ends with 32191
    // in the next test.
    const Blob document = sim::blob_of(parameter_xml({{0x8400, "6"}}));
    NcDataBlockRequest request = request_for(document, 0);
    EXPECT_THAT(transfer(axis, kTableRequest, kDownload | 0x800, &request), IsEmpty());
    EXPECT_EQ(values().get<int32_t>(0x8400), 6);
}

TEST_F(Tables, TheFirstFailureEndsATransferAndLeavesTheTableAlone) {
    // Written into the table as it is, the first quote would close the Value attribute and the
    // rest would read as another ID. The upload must therefore fail with 32156 instead of writing
    // it.
    values().set_bytes(1710, sim::blob_of("1\" ID=\"93\"    "));
    // Refuses reads as well as writes, and has to last, because both a download row and an upload
    // row run into it. Without kAlways a refusal is used up by one request.
    drive().faults.refuse(121, 40'000, 0, sim::kAlways);
    const std::tuple<uint16_t, sim::XmlParameter, ErrorRecord> rows[] = {
        {kDownload, {0x8400, "1"}, {32191, 3, 0x8400}}, {kDownload, {120, "x"}, {32156, 120, 120}},
        {kDownload, {121, "1"}, {40'000, 0, 121}},      {kUpload, {121, "1"}, {40'000, 0, 121}},
        {kUpload, {2500, "1"}, {32156, 2500, 2500}},    {kUpload, {882, "x"}, {32156, 882, 882}},
        {kUpload, {1710, ""}, {32156, 1710, 1710}},
    };
    for (const auto& [action, parameter, error] : rows) {
        // The faulty entry stands between two good ones: 119 shows that the transfer began at the
        // top, and 122 must never be requested once the entry before it has failed.
        const Parameters parameters{{119, "1"}, parameter, {122, "1"}};
        install("table", parameters);
        name_module(axis->data_block, "table");
        EXPECT_THAT(transfer(axis, kTable, action), ElementsAre(error));
        // Folds two flags into one number: 1 is done alone, 2 is error alone, 0 is neither and 3
        // is both. A failed transfer must give exactly 2.
        EXPECT_EQ(axis->data_block.done + 2 * axis->data_block.error, 2) << error;
        EXPECT_EQ(acyclic_ids().at(0), 119);
        EXPECT_THAT(drive().requests_for(122), IsEmpty());
        EXPECT_EQ(table("table"), parameter_xml(parameters));
    }
}

TEST_F(Tables, NeedAProperSource) {
    plant.install(sim::parameter_xml_module("other", "<Other/>"));
    const char text[] = "x";
    // The rows go from no source at all, through data without a length and data together with a
    // module name, to modules of the wrong kind. An upload into plain memory is refused even with
    // a length. 16 * 256 + 11 is 4107.
    const std::tuple<uint16_t, NcDataBlockRequest, ErrorRecord> rows[] = {
        {kDownload, {}, {32138}},
        {kDownload, {.data = text}, {32139}},
        {kDownload, {.data = text, .module_name = {"other"}}, {32140}},
        {kDownload, {.module_name = {"krx10cfg"}}, {32133, 16 * 256 + 11}},
        {kUpload, {.length = 1, .data = text}, {32170}},
        {kUpload, {.module_name = {"other"}}, {32153}},
    };
    // Copies each row, because the transfer takes the request through a pointer to non-const
    // memory and the rows are const.
    for (auto [action, request, error] : rows) {
        EXPECT_THAT(transfer(axis, kTableRequest, action, &request), ElementsAre(error));
    }
    EXPECT_THAT(transfer(axis, kTableRequest, kUpload, nullptr), ElementsAre(ErrorRecord{32137}));
    // Nothing has named a source in data_block up to here, so this shows the error of an empty
    // record.
    EXPECT_THAT(transfer(axis, kTable, kDownload), ElementsAre(ErrorRecord{32170}));

    install("table", {{119, "123"}});
    name_module(axis->data_block, "table");
    plant.faults().fail("KxmAllocModuleMemory");
    // The upload asks for a new module before it writes. The expected size takes the three
    // characters of "123" out of the present section and puts 20 in their place, so a section of
    // 200 bytes would ask for 217.
    const uint32_t wanted = plant.modules().section("table").size() - 3 + 20;
    EXPECT_THAT(transfer(axis, kTable, kUpload), ElementsAre(ErrorRecord{32173, wanted}));
}

// ---- Init parameters ----

constexpr uint16_t kGlobal = 4;
constexpr uint16_t kLoad = 276;

class InitParameters : public TransferTest {
protected:
    /// Two limits, a third with the one after it, and two values of the position controller.
    static sim::NcModuleDesign module(const std::string& name) {
        // Each entry is an offset and its bytes. The fill value tells which chunk a loaded value
        // came from: par120 lies in the first one and loads as 0x01010101.
        return sim::init_parameter_module(
            {name, {{376, Blob(8, 1)}, {396, Blob(12, 2)}, {444, Blob(8, 3)}}, krx::NcObjType::Axis});
    }

    // The project object and the module it names are both in place before the boot. The virtual
    // axes are there for the test that tries to save from one.
    motion::Axis boot_with_module() {
        plant.add_drives({.drives = 1, .virtual_axes = true});
        plant.project.object("Axis1").with("InitParameterModule", "first");
        plant.install(module("first"));
        return boot_axis({});
    }

    Errors global(const motion::Axis& axis, uint16_t action, std::string_view name) {
        set_text(axis->global.init_par.module_name, name);
        run(axis, kGlobal, action);
        const Errors errors = take_errors(axis);
        // Exactly one flag must be set, and it must agree with the errors: 1 for done without
        // errors, 2 for a failure. The flags are read after the errors have been acknowledged, so
        // they have to outlast that.
        EXPECT_EQ(axis->global.init_par.done + 2 * axis->global.init_par.error, errors.empty() ? 1 : 2);
        return errors;
    }
};

TEST_F(InitParameters, ThatWereSavedLoadBack) {
    const motion::Axis axis = boot_with_module();
    sim::NcModuleDesign longer = module("longer");
    // Gives this module a section more than the others, so that a save also meets a module with
    // content beyond its parameters.
    longer.further_sections = {Blob(600)};
    plant.install(longer);

    int32_t value = 1000;
    // The first module exists since the boot, the second is created by the save, and the third has
    // the additional section.
    for (const char* name : {"first", "new", "longer"}) {
        SCOPED_TRACE(name);
        // A new number each round, 1001 to 1003, so a value left from an earlier round cannot
        // pass. par121 gets it too, but no chunk holds it, so it must still be 0 after the load.
        axis->limits.par120 = axis->limits.par121 = ++value;
        EXPECT_THAT(global(axis, kSave, name), IsEmpty());
        EXPECT_EQ(axis->global.init_par.module_ident, plant.modules().find(name)->ident);

        axis->limits.par120 = axis->limits.par121 = 0;
        EXPECT_THAT(global(axis, kLoad, name), IsEmpty());
        EXPECT_EQ(axis->global.init_par.module_ident, plant.modules().find(name)->ident);
        EXPECT_EQ(axis->limits.par120, value);
        EXPECT_EQ(axis->limits.par121, 0) << "no chunk covers it";
    }
    // A module that the save overwrites and one that it creates differ in two of these twelve
    // bytes, 0 against 255, and in their memory type.
    EXPECT_EQ(part_of(plant.modules().section("first"), 4, 12), (Blob{128, 0, 0x10, 0, 1, 0x80, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(part_of(plant.modules().section("new"), 4, 12), (Blob{128, 0, 0x10, 0, 1, 0x80, 255, 0, 1, 255, 0, 0}));
    EXPECT_EQ(plant.modules().find("first")->memory_type, 2);
    EXPECT_EQ(plant.modules().find("new")->memory_type, 65);
    // 2024-05-17, 12:00.
    EXPECT_EQ(part_of(plant.modules().section("new", 0), 1, 3), (Blob{0xF8, 0xB1, 0x60}));

    // This action sends the module's values on to the drive: 1001 is what the first round saved in
    // "first".
    EXPECT_THAT(global(axis, 788, "first"), IsEmpty());
    EXPECT_EQ(drive().parameters().get<int32_t>(120), 1001);
}

TEST_F(InitParameters, AJobThatARestartOfTheNetworkCancelsEndsFailed) {
    const motion::Axis axis = boot_with_module();
    for (const uint16_t action : {kSave, kLoad}) {
        SCOPED_TRACE(action);
        set_text(axis->global.init_par.module_name, "first");
        // Only starts the job and does not wait as global() would, because the restart has to come
        // while the job is under way.
        ASSERT_EQ(act(axis, kGlobal, action), 0);
        ASSERT_EQ(act(axis, 403, 512), 0);
        plant.await([&] { return axis->global.init_par.done != 0 || axis->global.init_par.error != 0; }, 2s);

        // The axis can take the next job only when its network is up again. Taking the errors
        // first keeps those of the restart out of the result of global().
        plant.await([&] { return axis->network.initialised != 0; }, 10s);
        take_errors(axis);
        EXPECT_THAT(global(axis, action, "first"), IsEmpty());
    }
}

TEST_F(InitParameters, AreNotSavedOverAModuleThatDoesNotFit) {
    const motion::Axis axis = boot_with_module();
    plant.install(sim::init_parameter_module({"virtual", {}, krx::NcObjType::VirtualAxis}));
    plant.install(sim::init_parameter_module({"outside", {{1224, Blob(5)}}}));
    sim::NcModuleDesign foreign = module("foreign");
    // This byte is 128 in a module that fits, and the error reports the value found instead, 144.
    foreign.data[4] = 144;
    plant.install(foreign);
    sim::NcModuleDesign cut = module("cut");
    // The first chunk has its head at 16 and its 8 bytes from 20 to 27, so the second head is at
    // 28 and its 12 bytes would run to 43. Cut at 36, that chunk is incomplete, and the error
    // names its head, 28.
    cut.data.resize(36);
    plant.install(cut);

    const std::pair<const char*, ErrorRecord> rows[] = {
        {"krx10cfg", {32192}},     {"krx10man", {32192}},    {"virtual", {32090, 4}},
        {"foreign", {32089, 144}}, {"outside", {32091, 16}}, {"cut", {32091, 28}},
    };
    for (const auto& [name, error] : rows) {
        // A refused save must leave the whole module as it was, not just its parameters, so the
        // full image is kept for comparison.
        const Blob before = plant.modules().find(name)->image;
        EXPECT_THAT(global(axis, kSave, name), ElementsAre(error));
        EXPECT_EQ(plant.modules().find(name)->image, before);
    }
    EXPECT_THAT(global(axis, kSave, "a_long_name"), ElementsAre(testing::Field(&ErrorRecord::number, 32172)));
    EXPECT_THAT(global(use_virtual_axis(1), kSave, "new"), ElementsAre(ErrorRecord{32193}));
    EXPECT_THAT(global(axis, kLoad, "none"), ElementsAre(ErrorRecord{32131}));
    EXPECT_THAT(global(axis, kLoad, "outside"), ElementsAre(ErrorRecord{32091, 16}));
}

TEST_F(InitParameters, AJobWhoseCommandWasCancelledDoesNothing) {
    const motion::Axis axis = boot_with_module();
    // Keeps the axis busy, so that the load started below is still waiting when the restart
    // cancels it.
    const Blob cam = pattern(10'000);
    NcDataBlockRequest request = request_for(cam, 1);
    start(axis, kCam, kDownload, &request);
    plant.run_for(5ms);

    // Differs from the 0x01010101 in the module, so a load that ran in spite of the cancelling
    // would show.
    axis->limits.par120 = 5;
    ASSERT_EQ(act(axis, kGlobal, kLoad), 0);
    plant.run_for(5ms);
    ASSERT_EQ(act(axis, 403, 512), 0);
    plant.await([&] { return axis->network.initialised != 0; });
    EXPECT_EQ(axis->limits.par120, 5);
    EXPECT_EQ(axis->global.init_par.done, 0);

    EXPECT_THAT(global(axis, kLoad, "first"), IsEmpty());
    EXPECT_EQ(axis->limits.par120, 0x01010101);
}

// ---- Set-ups ----

class Setups : public Tables {
protected:
    Errors setup(uint16_t subject, uint16_t action, std::string_view name) {
        // Forgets earlier requests, so that a test sees only those of this set-up when it looks at
        // what was sent.
        drive().clear_requests();
        set_text(axis->setup.data_object.name, name);
        EXPECT_EQ(act(axis, subject, action), 0);
        plant.await([&] { return axis->setup.active == 0; }, 5s);
        finish(axis);

        const Errors errors = take_errors(axis);
        const krx::NcSetupDataObject& result = axis->setup.data_object;
        EXPECT_EQ(result.done + 2 * result.error, errors.empty() ? 1 : 2);
        EXPECT_EQ(axis->setup.code, krx::NcSetupCode{0});
        if (action == kSave && errors.empty()) {
            EXPECT_EQ(result.ident, plant.modules().find(name)->ident);
        }
        return errors;
    }
};

TEST_F(Setups, TheGeneralOneSendsItsTableBeforeItStarts) {
    install("initial", {{119, "7"}, {120, "8", 0x2000}, {882, "9"}});
    EXPECT_THAT(setup(16384, 260, "initial"), IsEmpty());
    Ids written = drive().written_ids();
    // 189 is also written but is not part of the order under test. 997 starts the procedure, so it
    // has to come after the table's last entry.
    std::erase(written, 189);
    EXPECT_THAT(written, ElementsAre(119, 882, 997));
    EXPECT_EQ(values().get<int32_t>(119), 7);

    // 49 entries are the most that a set-up takes; the faulty tables below include one of 50,
    // which ends with 32329.
    install("initial", Parameters(49, {119, "1"}));
    EXPECT_THAT(setup(16384, 260, "initial"), IsEmpty());
    EXPECT_EQ(drive().requests_for(119).size(), 49U);
}

// The stand-in's drives run a firmware of version 0x1000.
TEST_F(Setups, TheGeneralOneTakesParametersUpToTheDrivesFirmwareVersion) {
    ASSERT_EQ(drive_record(1).identity.system_version, 0x1000);
    // The limit is inclusive: 0x1000 equals the drive's version and is sent, while 0x1001 is left
    // out without an error.
    install("initial", {{119, "7", 0x1000}, {120, "8", 0x1001}});
    EXPECT_THAT(setup(16384, 260, "initial"), IsEmpty());
    Ids written = drive().written_ids();
    std::erase(written, 189);
    EXPECT_THAT(written, ElementsAre(119, 997));
}

TEST_F(Setups, TheGeneralOneDoesNotStartWithAFaultyTable) {
    // A list of numbers such as "1 2 3" is refused here, although a plain table download accepts
    // one for the same parameter.
    const std::pair<Parameters, ErrorRecord> rows[] = {
        {Parameters(50, {119, "1"}), {32329, 49, 119}},
        {{{416, "1 2 3"}}, {32330, 416, 416}},
        {{{0x8400, "1"}}, {32191, 3, 0x8400}},
        {{{119, "x"}}, {32156, 119, 119}},
    };
    for (const auto& [parameters, error] : rows) {
        install("initial", parameters);
        EXPECT_THAT(setup(16384, 260, "initial"), ElementsAre(error));
        EXPECT_THAT(drive().requests_for(997), IsEmpty());
    }
    EXPECT_THAT(setup(16384, 260, ""), ElementsAre(ErrorRecord{32401}));
    EXPECT_THAT(setup(16384, 260, "none"), ElementsAre(ErrorRecord{32145}));
}

TEST_F(Setups, ResultsThatStayInTheDriveAreSavedAsATable) {
    values().set<int32_t>(878, 11);
    values().set<uint16_t>(975, 2);
    values().set<int32_t>(63, 33);
    const std::pair<uint16_t, const char*> built_in[] = {
        {16525, R"(ID="975" Value="2")"}, {16526, R"(ID="975" Value="2")"}, {16528, R"(ID="878" Value="11")"}};
    // No module has these names yet, so the save makes a table with its own choice of parameters.
    // Only that of 16525 includes 990.
    for (const auto& [subject, line] : built_in) {
        const std::string name = "t" + std::to_string(subject);
        EXPECT_THAT(setup(subject, kSave, name), IsEmpty());
        EXPECT_THAT(table(name), HasSubstr(line));
        EXPECT_EQ(table(name).find("ID=\"990\"") != std::string::npos, subject == 16525);
    }
    for (const uint16_t subject : {16384, 16527, 16525}) {
        // Installed anew each round, or the 33 saved in the round before would hide a save that
        // did nothing. An existing table decides what is saved, so 975 does not appear here even
        // for 16525.
        install("own", {{63, "0"}});
        EXPECT_THAT(setup(subject, kSave, "own"), IsEmpty());
        EXPECT_EQ(table("own"), parameter_xml({{63, "33"}}));
    }

    install("empty", {});
    install("reserved", {{0x8400, "0"}});
    EXPECT_THAT(setup(16527, kSave, "none"), ElementsAre(ErrorRecord{32145}));
    EXPECT_THAT(setup(16384, kSave, "none"), ElementsAre(ErrorRecord{32145}));
    EXPECT_THAT(setup(16525, kSave, "krx10cfg"), ElementsAre(ErrorRecord{32147, 16 * 256 + 11}));
    EXPECT_THAT(setup(16525, kSave, "empty"), ElementsAre(ErrorRecord{32154}));
    EXPECT_THAT(setup(16525, kSave, "reserved"), ElementsAre(ErrorRecord{32191, 3, 0x8400}));
    EXPECT_THAT(setup(16525, kSave, ""), ElementsAre(ErrorRecord{32401}));
}

TEST_F(Setups, AWarningAboutAValueFailsTheSaveAndTheNextOneSavesAll) {
    values().set<int32_t>(63, 33);
    install("own", {{63, "0"}, {119, "0"}});
    // Refuses a single request, so the second save can succeed. The first one must stop at 63,
    // neither reading 119 nor changing the table.
    drive().faults.refuse(63, 40'000, 7);
    EXPECT_THAT(setup(16525, kSave, "own"), ElementsAre(ErrorRecord{40'000, 7, 63}));
    EXPECT_THAT(drive().requests_for(119), IsEmpty());
    EXPECT_EQ(table("own"), parameter_xml({{63, "0"}, {119, "0"}}));

    values().set<int32_t>(119, 44);
    EXPECT_THAT(setup(16525, kSave, "own"), IsEmpty());
    EXPECT_EQ(table("own"), parameter_xml({{63, "33"}, {119, "44"}}));
}

TEST_F(Setups, ResultsThatWereReadBackReplaceOnlyTheirOwnInitParameters) {
    plant.install(sim::init_parameter_module({"axis", {{396, Blob(12, 2)}, {436, Blob(4, 3)}, {444, Blob(4, 4)}}}));
    // The 28 bytes after the first chunk's head: its 12 bytes, then twice a head of 4 and a value
    // of 4. A head is length and offset, so 4, 0, 0xB4, 1 means 4 bytes at 0x01B4 = 436.
    const auto chunks = [&] { return part_of(plant.modules().section("axis"), 20, 28); };
    // All four limits change in the axis, but the first save may replace only the 4 bytes at
    // offset 400. The rest must keep their 2s, 3s and 4s, which shows that it does not copy
    // everything the chunks cover.
    axis->limits.par124 = axis->limits.par125 = axis->limits.par150 = axis->limits.par1163 = 0x09090909;
    axis->controller.position.par100 = 0x08080808;

    EXPECT_THAT(setup(16387, kSave, "axis"), IsEmpty());
    EXPECT_EQ(chunks(),
              (Blob{2, 2, 2, 2, 9, 9, 9, 9, 2, 2, 2, 2, 4, 0, 0xB4, 1, 3, 3, 3, 3, 4, 0, 0xBC, 1, 4, 4, 4, 4}));
    EXPECT_THAT(setup(16489, kSave, "axis"), IsEmpty());
    EXPECT_EQ(chunks(),
              (Blob{2, 2, 2, 2, 9, 9, 9, 9, 2, 2, 2, 2, 4, 0, 0xB4, 1, 3, 3, 3, 3, 4, 0, 0xBC, 1, 8, 8, 8, 8}));
    // A missing init parameter module gives 32131, as it does for a load, whereas a missing table
    // gives 32145.
    EXPECT_THAT(setup(16489, kSave, "none"), ElementsAre(ErrorRecord{32131}));
}

TEST_F(Setups, ASaveWaitsForATransferAndOutlastsAStop) {
    const Blob cam = pattern(40'000);
    NcDataBlockRequest request = request_for(cam, 1);
    start(axis, kCam, kDownload, &request);
    set_text(axis->setup.data_object.name, "motor");
    run(axis, 16525, kSave);
    // The save still waits behind the cam transfer, yet it already occupies the set-up, so a
    // second one is refused.
    run(axis, 16527, 260);
    EXPECT_THAT(take_errors(axis), ElementsAre(ErrorRecord{32302}));

    run(axis, 16384, 261);
    plant.await([&] { return !object_of(axis).work.setup.running; });
    // Makes sure of the premise: the stop was over while the cam was still on its way, so the save
    // that completes below must have outlasted it.
    ASSERT_EQ(request.done, 0);
    plant.await([&] { return axis->setup.data_object.done != 0; }, 5s);
    EXPECT_NE(plant.modules().find("motor"), nullptr);
}

}  // namespace
}  // namespace test
