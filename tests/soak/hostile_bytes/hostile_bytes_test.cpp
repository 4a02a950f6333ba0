// Hostile bytes: damaged copies of everything that the two modules read from outside. Whatever comes, a module refuses
// it or takes it, and neither a sanitizer nor the stand-in has anything to report, and nothing waits for ever.
//
// Each row of the table makes sound samples, has the case's mutator damage them, and feeds them to the module: to the
// loaded module where a load is cheap enough, else to the module's own reader, as the module's own tests do. The sound
// samples of every row are fed once undamaged, and must be taken, so that the damage starts from what is valid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drive/core/config/error_text_modules.h"
#include "drive/core/support/parameter_xml.h"
#include "drive/include/diagnostics.h"
#include "sim/project/error_text_module.h"
#include "sim/services/logbook.h"
#include "tests/drive/support/drive_rig.h"
#include "tests/soak/hostile_bytes/mutation.h"
#include "tests/soak/support/drive_limits.h"
#include "tests/soak/support/jobs.h"
#include "tests/soak/support/soak.h"
#include "tests/trace/support/DriveTraceSection.h"
#include "tests/trace/support/FrontEndRig.h"
#include "trace/config/QvalTraceConfig.h"
#include "trace/engine/DriveTraceModule.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using sim::Blob;
using sim::NcObject;

// ---- The drive manager at its start ----

/// Two networks, a second channel and a drive with a parameter table.
sim::ConfigurationDesign configuration() {
    return {.powerlink = {{.name = "IF3", .nodes = {1, 2}}, {.name = "IF4", .nodes = {7}}},
            .parameter_tables = {{.node = 1, .parameters = {{.id = 1101, .data = {0, 0, 0x20, 0x41}}}}}};
}

/// Phase 0 reads the configuration and the deployment; a phase that logs nothing publishes the manager.
bool first_phase_is_clean(DriveRig& rig, sim::Module& manager) {
    const bool clean = manager.init(0) == 0 && rig.plant.error_log().empty();
    if (clean) {
        EXPECT_TRUE(rig.published());
    }
    if (rig.published()) (void)manager.init(1);
    return clean;
}

void feed_configuration(Inputs& inputs) {
    DriveRig rig;
    rig.plant.modules().install(module_image(inputs, sim::configuration_module(configuration())));
    sim::Module& manager = rig.plant.open_manager();
    inputs.judge(first_phase_is_clean(rig, manager));
}

void feed_deployment(Inputs& inputs) {
    DriveRig rig;
    rig.plant.add_drives({.drives = 2, .channels = 2});
    rig.plant.project.objects.push_back(NcObject::virtual_axis("Spare", {.node = 1, .channel = 3}));
    rig.plant.project.object("Axis1").with("InitParameterModule", "ipar").with("PLCopen_ModPos", "1");
    const std::string xml = deployment_xml(rig.plant.project.objects);
    rig.plant.modules().install(module_image(inputs, sim::deployment_module(xml), Form::Text));
    sim::Module& manager = rig.plant.open_manager();
    inputs.judge(first_phase_is_clean(rig, manager));
}

void feed_init_parameters(Inputs& inputs) {
    DriveRig rig;
    rig.plant.add_drives({.drives = 1});
    rig.plant.project.object("Axis1").with("InitParameterModule", "ipar");
    const sim::InitParameterDesign design{.name = "ipar", .records = {{376, {0x44, 0x33, 0x22, 0x11}}, {1226, {1, 2}}}};
    rig.plant.modules().install(module_image(inputs, sim::init_parameter_module(design)));
    rig.plant.load_manager();
    // The module may write over the header of the structure, which links it to its object, so the errors are read
    // from the object.
    inputs.judge(error_records_of(rig.drive_record(1).axis(0)).empty() && rig.axis(1).limits.par119 == 0x11223344);
}

/// The first line of the text of an error, from the table of this name.
std::string first_text_line(DriveRig& rig, const std::string& table) {
    constexpr uint16_t kColumns = 80;
    std::vector<char> buffer(3 * kColumns, '?');
    krx::NcMsgBlock block{};
    block.record = {krx::DrvParId{1100}, krx::NcErrorNumber{32269}, 10};
    block.text = {.lines = 3, .format = 1, .columns = kColumns, .buffer_size = buffer.size(), .buffer = buffer.data()};
    table.copy(block.text.table.data(), block.text.table.size());
    const auto entry = rig.library().entry<krx::NcMessageTextEntry>(krx::NcPseudoIndex::MessageText);
    entry(rig.library().record(), &block, krx::NcTextMode::AtOnce);
    return std::string(buffer.data(), strnlen(buffer.data(), kColumns));
}

/// Several modules at once, for a start takes long beside the reading of one.
constexpr size_t kErrorTextModules = 6;

/// Built once: they are large, and the sanitizer's allocator has been seen to fail on the churn of rebuilding them
/// in every case.
const std::array<sim::NcModuleDesign, kErrorTextModules>& error_text_modules() {
    static const auto modules = [] {
        std::array<sim::NcModuleDesign, kErrorTextModules> all;
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = sim::error_text_module(german_texts("etx" + std::to_string(i)));
        return all;
    }();
    return modules;
}

void feed_error_texts(Inputs& inputs) {
    DriveRig rig;
    for (const sim::NcModuleDesign& module : error_text_modules()) {
        rig.plant.modules().install(module_image(inputs, module, Form::Text));
    }
    rig.plant.load_manager({.drives = 1});
    for (const sim::NcModuleDesign& module : error_text_modules()) {
        inputs.judge(first_text_line(rig, module.name) == "Parameter 1100");
    }
}

// ---- The drive manager with drives ----

/// The start-up: the longest waits that it states (45 s for the cyclic communication, 150 s for the drive's system
/// parameters, 90 s for burning a system module) one after the other, with room for the requests between them.
constexpr sim::Duration kStartUp = 600s;

/// About as many as a drive answers from its start to the end of its homing.
constexpr uint32_t kRequestsToHome = 120;

/// A drive whose system is older than the project's, so that the start-up reads and sends the project's.
void feed_firmware(Inputs& inputs) {
    DriveRig rig;
    sim::StationDesign station = rig.plant.station(1);
    station.drive.system = sim::build_firmware({.version = 0x0FF0});
    rig.plant.add_drive(station);

    const Blob general = sim::build_firmware({.version = sim::kManagerVersion, .hardware_types = {1, 9}});
    const Blob other = sim::build_firmware({.version = sim::kManagerVersion, .hardware_types = {18, 18}});
    const std::array<Blob, 3> systems{general, sim::build_firmware_container({other, general}),
                                      sim::wrap_firmware(sim::build_firmware_container({general, other}))};
    const Blob& system = systems[inputs.below(systems.size())];
    const char* const damaged = inputs.below(4) == 0 ? "krx10bsl" : "krx10sys";
    rig.plant.modules().install(system);
    sim::Module& manager = rig.plant.open_manager();
    Blob& image = rig.plant.modules().find(damaged)->image;
    inputs.change_in_place(image);
    if (inputs.below(2) == 0 && sim::is_valid_module(image)) (void)sim::seal_module(image);

    // The start-up reads the firmware; a start that fails before is just as well.
    if (manager.init(0) != 0 || manager.init(1) != 0) return;
    const krx::NcManagerStartup& startup = rig.plant.manager_status().startup;
    soak::await_end(rig.plant, "the start-up", "drive 1", kStartUp, [&] { return startup.done != 0; });
    rig.plant.run_for(100ms);
    inputs.judge(rig.plant.drive(1).firmware.system() == general && rig.axis(1).network.initialised == 1);
}

/// The start-up sends a drive what the parameter modules of its axis list.
void feed_parameter_modules(Inputs& inputs) {
    DriveRig rig;
    rig.plant.add_drives({.drives = 1});
    rig.plant.project.object("Axis1").with("KorvexParameterModule", "first, second");
    const std::string first = sim::parameter_xml({{100, "14"}, {103, "15", 0x1001}});
    const std::string second = sim::parameter_xml({{104, "0x10"}, {100, "-7"}});
    rig.plant.modules().install(module_image(inputs, sim::parameter_xml_module("first", first), Form::Text));
    rig.plant.modules().install(module_image(inputs, sim::parameter_xml_module("second", second), Form::Text));
    rig.plant.boot();
    inputs.judge(errors_of(rig.axis(1)).empty() && rig.axis(1).network.initialised == 1 &&
                 rig.plant.drive(1).parameters().get<int32_t>(104) == 16);
}

/// Answers of a drive, acyclic and cyclic, damaged on their way from the start-up to an axis that has homed.
void feed_drive_answers(Inputs& inputs) {
    DriveRig rig;
    rig.plant.add_drives({.drives = 1, .channels = 2});
    sim::ServoDrive& drive = rig.plant.drive(1);
    for (uint32_t rules = 1 + inputs.below(3); rules > 0; --rules) {
        const sim::When when{.skip = inputs.below(kRequestsToHome), .times = 1 + inputs.below(3)};
        drive.faults.corrupt(
            sim::kAnyParameter, [&](sim::wire::Bytes& answer) { inputs.change(answer); }, when);
    }
    rig.plant.boot();
    const motion::Axis axis = rig.use_axis(1);
    const krx::NcObj& object = *axis.handle()->object;
    const struct {
        const char* name;
        std::function<krx::NcIfResult()> start;
        unsigned requests;
    } actions[] = {
        {"the init", [&] { return axis.init(); }, soak::limits::kGlobalInit},
        {"switching on", [&] { return axis.switch_on(); }, soak::limits::kSwitchOn},
        {"homing", [&] { return axis.home(100); }, soak::limits::kHoming},
        {"reading a text", [&] { return axis.read_parameter_text(krx::DrvParId{1101}); }, soak::limits::kService},
    };
    for (const auto& action : actions) {
        // Whatever the damage, a command that the manager has taken ends.
        if (action.start() == krx::NcIfResult::Ok) {
            soak::await_end(rig.plant, action.name, "axis 1", soak::limits::command(*object.drive, action.requests),
                            [&] { return object.command.busy == 0; });
        }
        rig.plant.run_for(500ms);
    }
    inputs.judge(axis->homing.done && errors_of(*axis).empty());
}

// ---- The safety logbook ----

/// Entries of the safety logbook, as a safety module writes them: an origin that names a drive channel, and a record
/// with an event code, a channel and an information. Half the cases read them through the older interface.
void feed_safety_records(Inputs& inputs) {
    constexpr int kEntries = 10;
    constexpr int32_t kSafetyEvent = 0x1C400;
    DriveRig rig({.os_version = inputs.below(2) == 0 ? "A490" : "A450"});
    rig.plant.project.configuration.safety_logger = 1;
    sim::StationDesign station = rig.plant.station(1, 2);
    station.named_entries = {{".Vigilax1", "SafeIN", 240, 61, pl::Access::Input}};
    rig.plant.add_drive(station);
    rig.plant.boot();
    EXPECT_TRUE(rig.manager().safety.active);

    auto& logbook = rig.plant.service<sim::Logbooks>().at(sim::Logbooks::kSafety);
    for (int entry = 0; entry < kEntries; ++entry) {
        Blob record(21, 0);
        krx::store_le(&record[13], uint16_t{0xC40C});
        krx::store_le(&record[17], uint32_t{7});
        inputs.change(record);
        const std::string origin = inputs.change(std::string("IF3.ST1.SS1:"));
        const size_t before = error_records_of(rig.drive_record(1).axis(0)).size();
        logbook.append({.event_id = kSafetyEvent,
                        .severity = LogSeverity::Error,
                        .format = LogDataFormat::Binary,
                        .data = std::string(record.begin(), record.end()),
                        .origin = origin});
        rig.plant.run_for(20ms);
        inputs.judge(error_records_of(rig.drive_record(1).axis(0)).size() == before + 1);
    }
}

// ---- Diagnostics ----

/// A document of two drives, or a configuration of a few lines, made by the diagnostics task.
constexpr sim::Duration kDiagnosticsAction = 5s;

/// Acts as the controller's diagnostics manager towards two running drives.
class Diagnostics {
public:
    Diagnostics() { rig.plant.boot({.drives = 2}); }

    /// The status of the action, 0 when it is done.
    int32_t ask(uint32_t action, const std::string& input) {
        if (entry_ == nullptr) {
            entry_ = rig.library().ncalloc(0x8FFF, 0xFFFF, 0xFFFF, 0xE000).as<krx::VdgActionEntry>();
        }
        // Without a terminator, so that the sanitizer sees a read beyond the length.
        const std::vector<char> bytes(input.begin(), input.end());
        krx::VdgMotionActionRec record{.input = {bytes.data(), static_cast<uint32_t>(bytes.size())}};
        EXPECT_EQ(entry_(0, krx::VdgAction{action}, &record), 0U);
        soak::await_end(rig.plant, "diagnostics action " + std::to_string(action), "two drives", kDiagnosticsAction,
                        [&] { return record.status != krx::VdgStatus::Busy; });
        return static_cast<int32_t>(record.status);
    }

    /// Stores a configuration of a parameter trace in a data module, and takes it from there. The caller's pointer
    /// and length are not its to damage, and the text that they point to is.
    int32_t create_and_load(const std::string& head, const std::string& text, const std::string& load) {
        std::array<char, 40> place{};
        std::snprintf(place.data(), place.size(), " DataLen='%zu' DataAddress='0x%08X'/>", text.size(),
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(text.data())));
        const int32_t created = ask(kCreate, head + place.data());
        const int32_t loaded = ask(kLoad, load);
        return created != 0 ? created : loaded;
    }

    static constexpr uint32_t kCreate = 6;
    static constexpr uint32_t kLoad = 7;

    DriveRig rig;

private:
    krx::VdgActionEntry entry_ = nullptr;
};

const std::string kTraceConfiguration =
    "<?xml version=\"1.0\"?>\n<Trace><Configuration Type='PARID' Active='true'>"
    "<Sampling SamplingTime='0.001' TracingTime='0.02'><Trigger Delay='-0.005' Threshold='1500' Window='0.25' "
    "Condition='ncABOVE_WINDOW+ncENTRY' NcObject='Axis1' ID='92'/></Sampling><Channels>"
    "<Channel Traced='True' NcObject='Axis1' ID='1704'/><Channel Traced='False' NcObject='Axis2' ID='111'/>"
    "<Channel Traced='True' NcObject='Axis2' ID='1704'/></Channels></Configuration></Trace>";
const std::string kCreateHead = "<VDG_Motion_CreateParTraceConfig FileName='a.mtc' KxModName='cfg'";
const std::string kLoadInput = "<VDG_Motion_LoadParTraceConfig KxModName='cfg'/>";

/// A start takes long beside an action, so a case asks for several.
constexpr size_t kRequestsPerCase = 12;

void feed_mtc(Inputs& inputs) {
    Diagnostics diagnostics;
    for (size_t i = 0; i < kRequestsPerCase; ++i) {
        const std::string text = inputs.change(kTraceConfiguration);
        inputs.judge(diagnostics.create_and_load(kCreateHead, text, kLoadInput) == 0);
    }
}

void feed_diagnostics_input(Inputs& inputs) {
    Diagnostics diagnostics;
    EXPECT_EQ(diagnostics.create_and_load(kCreateHead, kTraceConfiguration, kLoadInput), 0);
    for (size_t i = 0; i < kRequestsPerCase; ++i) {
        const int32_t status = inputs.below(2) == 0 ? diagnostics.ask(Diagnostics::kLoad, inputs.change(kLoadInput))
                                                    : diagnostics.create_and_load(inputs.change(kCreateHead),
                                                                                  kTraceConfiguration, kLoadInput);
        inputs.judge(status == 0);
    }
}

// ---- Readers, called directly ----

const std::string kParameterXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KorvexParameters><Group Name='Loop'>"
    "<Parameter ID='1101' Value='25.5' VersionFrom='0x0100'/><Parameter ID='9' Disabled='True'/>"
    "<Group Name='Inner'><Parameter ID='0x1f' Value='-3'></Parameter></Group></Group>"
    "<Parameter ID='376' Value='123456'/></KorvexParameters>";

void feed_parameter_xml(Inputs& inputs) {
    const std::string document = inputs.change(kParameterXml);
    // Exactly as long as the document, so that the sanitizer sees a read beyond it.
    const std::vector<char> copy(document.begin(), document.end());
    krx::KrxParReader reader{{copy.data(), copy.size()}};
    krx::err_rec status;
    size_t parameters = 0;
    for (size_t turns = 0; rd_next_xml_krx_par(reader, status) == krx::KrxParResult::Parameter; ++turns) {
        ASSERT_LT(turns, copy.size()) << "more parameters than characters";
        ++parameters;
    }
    inputs.judge(parameters == 3 && !status.failed());
}

void feed_drive_trace_result(Inputs& inputs) {
    Blob section = driveTraceSection({
        {.name = "Empty_Axis1", .samples = 0, .words = {}, .sampleTime = 0},
        {.slots = {{0, 0}, {0, 0}, {100, 4}, {0, 0}, {200, 4}}, .sampleTime = 0.000123F},
        {.name = "Feed_Axis3",
         .slots = {{1, 1}, {2, 17}, {3, 9}, {4, 3}},
         .samples = 1,
         .words = {1, 2, 3, 4, 5},
         .offset = -0.002F},
    });
    inputs.change(section);
    auto reader = DriveTrace::Reader::Open(std::as_bytes(std::span(section)));
    size_t blocks = 0;
    bool whole = reader.has_value();
    while (whole && !reader->atEnd()) {
        const auto block = reader->next();
        whole = block.has_value();
        if (!whole) break;
        ++blocks;
        // Every byte that a block claims must lie in the section.
        unsigned sum = 0;
        for (const std::byte byte : block->rows) sum += std::to_integer<unsigned>(byte);
        EXPECT_GE(block->rows.size(), size_t{block->sampleCount} * block->rowSize) << sum;
        if (block->sampleCount > 0) (void)block->timeOfFirstSample({0x1234'5678, 1'715'947'200'000'000});
    }
    inputs.judge(whole && blocks == 3);
}

/// The element's members as one text, so that damage may also cross from one member into the next.
Blob flatten(const std::vector<sim::ConfigMember>& members) {
    std::string text;
    for (const sim::ConfigMember& member : members) {
        text += member.key + '\x1F' + member.type + '\x1F' + (member.value ? "=" + *member.value : "") + '\x1E';
    }
    return sim::blob_of(text);
}

std::vector<sim::ConfigMember> members_of(const Blob& bytes) {
    std::vector<sim::ConfigMember> members;
    std::vector<std::string> fields(1);
    for (const uint8_t byte : bytes) {
        if (byte == 0x1F) {
            fields.emplace_back();
        } else if (byte == 0x1E) {
            fields.resize(3);
            sim::ConfigMember& member = members.emplace_back(sim::ConfigMember{fields[0], fields[1]});
            if (!fields[2].empty()) member.value = fields[2].substr(1);
            fields.assign(1, "");
        } else {
            fields.back() += static_cast<char>(byte);
        }
    }
    return members;
}

void feed_stored_trace_configuration(Inputs& inputs) {
    FrontEndRig rig;
    QvTrace2::QvalTraceConfig sound;
    sound.typeIdent = "Other";
    sound.dataPoints = {"a", "*KRX:Left:1", "b[1,2]"};
    sound.triggerOffsetTime = -1.25F;
    sound.taskClass = TrcCyclic_3;
    sound.startTriggers = {{{}, {ABOVE_THRESHOLD, 0.1, 1.0 / 3, "b[1,2]"}}};
    sound.errorReaction = TrcarSTOP;
    sound.recordedDataName = "Run1";
    ASSERT_TRUE(sound.save());

    sim::ConfigElement& element = rig.database().elements[FrontEndRig::OwnElement];
    Blob members = flatten(element.members);
    inputs.change(members, Form::Text);
    element.members = members_of(members);
    const QvTrace2::QvalTraceConfig loaded = QvTrace2::QvalTraceConfig::Stored();
    inputs.judge(loaded.dataPoints == sound.dataPoints && loaded.startTriggers[1].dataPoint == "b[1,2]" &&
                 loaded.recordedDataName == "Run1");
}

// ---- The table ----

struct InputKind {
    const char* name;
    soak::ByRun cases;
    void (*feed)(Inputs& inputs);
};

std::ostream& operator<<(std::ostream& out, const InputKind& kind) {
    return out << kind.name;
}

// Under the sanitizers every load of a module keeps about a megabyte that its unloading does not return, so the rows
// that load one per case keep their share of a process of the long run modest.
const InputKind kKinds[] = {
    {"Configuration", {40, 1200}, feed_configuration},
    {"Deployment", {40, 1200}, feed_deployment},
    {"InitParameters", {30, 800}, feed_init_parameters},
    {"ErrorTexts", {8, 300}, feed_error_texts},
    {"Firmware", {8, 300}, feed_firmware},
    {"ParameterModules", {8, 300}, feed_parameter_modules},
    {"Mtc", {4, 150}, feed_mtc},
    {"DiagnosticsInput", {4, 150}, feed_diagnostics_input},
    {"DriveAnswers", {8, 400}, feed_drive_answers},
    {"SafetyRecords", {4, 300}, feed_safety_records},
    {"ParameterXml", {3000, 45000}, feed_parameter_xml},
    {"DriveTraceResult", {3000, 45000}, feed_drive_trace_result},
    {"StoredTraceConfiguration", {200, 5000}, feed_stored_trace_configuration},
};

class HostileBytes : public testing::TestWithParam<InputKind> {};

TEST_P(HostileBytes, SoundSamplesAreTaken) {
    Inputs inputs;
    GetParam().feed(inputs);
    EXPECT_GT(inputs.count(), 0U);
    EXPECT_GT(inputs.judged(), 0U);
    EXPECT_EQ(inputs.refused(), 0U);
}

TEST_P(HostileBytes, DamagedOnesAreRefusedOrTakenSafely) {
    const InputKind& kind = GetParam();
    soak::for_each_case(kind.cases, [&](uint32_t number) {
        Inputs inputs(Mutator(kind.name, number));
        kind.feed(inputs);
        soak::tally(std::string("inputs: ") + kind.name, inputs.count());
        soak::tally(std::string("refused: ") + kind.name, inputs.refused());
    });
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileBytes, testing::ValuesIn(kKinds),
                         [](const auto& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace test
