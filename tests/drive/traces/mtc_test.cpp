// Saving and loading the configuration of a multi-axis trace.
#include "drive/services/trace/mtc_text.h"
#include "tests/drive/traces/drive_trace_rig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

class TraceConfiguration : public DriveTraceTest {
protected:
    void SetUp() override { boot({.drives = 2, .virtual_axes = true}); }

    // Each transfer sets up the data object anew, so the flags checked here belong to this action.
    // Success has to set done and failure error, never both, and neither outcome may leave a loose
    // memory block behind.
    std::vector<ErrorRecord> transfer(uint16_t action, uint16_t type, const std::string& name) {
        data_object(type, 0, name);
        std::vector<ErrorRecord> errors = run(trace(), 305, action);
        EXPECT_EQ(trace()->data_object.done, errors.empty());
        EXPECT_EQ(trace()->data_object.error, !errors.empty());
        EXPECT_EQ(plant.modules().loose_blocks(), 0U);
        return errors;
    }
    // Type 1 goes to the file cfg.mtc on the test's device, type 0 to a data module named cfg.
    std::vector<ErrorRecord> save(uint16_t type = 1, const std::string& name = "cfg") {
        return transfer(341, type, name);
    }
    std::vector<ErrorRecord> load(uint16_t type = 1, const std::string& name = "cfg") {
        return transfer(276, type, name);
    }

    std::vector<ErrorRecord> load_text(const std::string& text) {
        files().write(kDevice, "cfg.mtc", text);
        return load();
    }

    // A copy of the whole structure, so a comparison also covers the handles, the status and the
    // data points that are not in use.
    std::vector<uint8_t> config_bytes() {
        const krx::Bytes bytes = krx::bytes_of(trace()->config);
        return {bytes.begin(), bytes.end()};
    }
};

// The content is pasted in as it is, so a case can close the element early and open a second
// configuration.
std::string in_configuration(const std::string& content) {
    return "<Trace><Configuration Type='PARID' Active='True'>" + content + "</Configuration></Trace>";
}

// The empty Sampling element is needed, since a configuration without one is refused with 32419.
std::string with_channels(const std::string& channels) {
    return in_configuration("<Sampling/><Channels>" + channels + "</Channels>");
}

// The point with parameter 0 gets no Channel element. The trigger's parameter 92 is not recorded,
// so it is listed as an untraced channel ahead of the traced ones.
TEST_F(TraceConfiguration, IsWrittenAsAFileOrAsADataModule) {
    krx::NcTraceConfig& config = configure({{axis(2), 111}, {axis(1), 0}, {virtual_axis(1), 65535}});
    config.delay = -0.005F;
    config.network_trigger_delay = 1e-5F;
    trigger_on({axis(1), 92}, 44, 1500, 0.25F);
    const std::string rest =
        "<Configuration Type=\"PARID\" Active=\"true\">\n"
        "<Sampling SamplingTime=\"0.001\" TracingTime=\"0.02\">\n"
        "<Trigger Delay=\"-0.005\" Threshold=\"1500\" Window=\"0.25\" Condition=\"ncABOVE_WINDOW+ncENTRY\" "
        "NetTriggerDelay=\"1e-05\" NcObject=\"Axis1\" ID=\"92\" />\n"
        "</Sampling>\n<Channels>\n"
        "<Channel Traced=\"False\" NcObject=\"Axis1\" ID=\"92\" />\n"
        "<Channel Traced=\"True\" NcObject=\"Axis2\" ID=\"111\" />\n"
        "<Channel Traced=\"True\" NcObject=\"VirtualAxis1\" ID=\"65535\" />\n"
        "</Channels>\n</Configuration>\n</Trace>";

    ASSERT_THAT(save(), IsEmpty());
    EXPECT_EQ(file("cfg.mtc"), "<Trace>\n" + rest);

    // The data module holds the same text as the file, with a FileDescription element added after
    // the opening tag.
    ASSERT_THAT(save(0), IsEmpty());
    const ModuleObject& module = *plant.modules().find("cfg");
    EXPECT_EQ(trace()->data_object.ident, module.ident);
    EXPECT_THAT(module.sections[0].subspan(28), ElementsAre(32, 0x80, 0, 0, 0, 2, 0, 0, 0x10, 0, 0, 0));
    EXPECT_THAT(std::string(krx::as_text(module.sections[2])),
                testing::StartsWith("<Trace>\n<FileDescription Name=\"\" />\n" + rest));

    // The trigger now uses a parameter that is recorded anyway, so no untraced channel is written
    // for it.
    trigger_on({axis(2), 111}, 20);
    ASSERT_THAT(save(), IsEmpty());
    EXPECT_THAT(file("cfg.mtc"), Not(HasSubstr("False")));

    // Without an object the trigger is written as ncOFF, although its condition is still 20, and
    // the NcObject and ID attributes are left out.
    config.trigger.handle = nullptr;
    ASSERT_THAT(save(), IsEmpty());
    EXPECT_THAT(file("cfg.mtc"), HasSubstr("Condition=\"ncOFF\" NetTriggerDelay=\"1e-05\" />"));
}

// All hundred data points are in use, and the delay, threshold and window are values that survive
// being written with six digits. That is why the bytes can be compared exactly.
TEST_F(TraceConfiguration, LoadsBackUnchanged) {
    std::vector<Point> points;
    for (uint16_t i = 0; i < 100; ++i) points.push_back({i % 3 ? axis(2) : virtual_axis(1), uint16_t(60000 + i)});
    uint16_t type = 0;
    for (const uint8_t condition : {20, 24, 30, 34, 40, 44, 50, 54}) {
        configure(points).delay = -0.125F;
        trigger_on({axis(1), 92}, condition, 123456, 1.5e-38F);
        const std::vector<uint8_t> saved = config_bytes();
        // Alternates between file and data module, beginning with type 1. The eighth and last
        // condition therefore uses type 0, which is why the ident at the end is that of the
        // module.
        type ^= 1;
        ASSERT_THAT(save(type), IsEmpty());

        // Overwrites the configuration, status included, so that equal bytes afterwards can only
        // come from the load.
        configure({{axis(1), 1}}).status = krx::NcTraceStatus::Done;
        ASSERT_THAT(load(type), IsEmpty());
        EXPECT_EQ(config_bytes(), saved);
    }
    EXPECT_EQ(trace()->data_object.ident, plant.modules().find("cfg")->ident);
}

TEST_F(TraceConfiguration, WritesNumbersWithSixDigitsAndReadsLongerOnes) {
    krx::NcTraceConfig& config = configure({{axis(1), 1}});
    config.delay = -1.0F / 3;
    config.network_trigger_delay = 1e-5F;
    trigger_on({axis(1), 1}, 40, 1234567, 1.17549435e-38F);
    ASSERT_THAT(save(), IsEmpty());
    EXPECT_THAT(file("cfg.mtc"),
                HasSubstr("<Trigger Delay=\"-0.333333\" Threshold=\"1.23457e+06\" Window=\"1.17549e-38\" "
                          "Condition=\"ncABOVE_WINDOW\" NetTriggerDelay=\"1e-05\""));

    // Nine digits are enough to identify a float, so these values come back exactly although
    // saving would have shortened them. The recording time shows that leading blanks, a plus sign
    // and trailing text are accepted: it reads as 15.
    ASSERT_THAT(load_text(in_configuration("<Sampling SamplingTime='0.00200000009' TracingTime='  +1.5e1s'>"
                                           "<Trigger Delay='-0.333333343' Threshold='1234567' Window='1.17549435e-38'/>"
                                           "</Sampling><Channels/>")),
                IsEmpty());
    EXPECT_EQ(config.sampling_time, 0.002F);
    EXPECT_EQ(config.recording_time, 15.0F);
    EXPECT_EQ(config.delay, -1.0F / 3);
    EXPECT_EQ(config.trigger.threshold, 1234567.0F);
    EXPECT_EQ(config.trigger.window, 1.17549435e-38F);
}

// The name fills its whole array without a terminating zero, each number takes the long form
// -1.23457e-20, and parameter 65534 is not recorded, so it adds an untraced channel to the hundred
// traced ones.
TEST_F(TraceConfiguration, TheLongestNamesAndNumbersFitTheBuffer) {
    axis(1).header.name.fill('x');
    for (const size_t count : {1, 100}) {
        constexpr float kLong = -1.23456795e-20F;
        krx::NcTraceConfig& config = configure(std::vector<Point>(count, {axis(1), 65535}));
        config.recording_time = config.sampling_time = config.delay = config.network_trigger_delay = kLong;
        trigger_on({axis(1), 65534}, 44, kLong, kLong);
        EXPECT_THAT(save(0), IsEmpty());
    }
    EXPECT_EQ(krx::mtc_buffer_size(trace()->config), 10600U);

    // Text that does not fit gives a length of 0 and error 32173, not a shortened document.
    std::vector<char> small(300);
    krx::err_rec status;
    EXPECT_EQ(krx::write_mutrc_cfg_to_mtc(manager(), trace()->config, {}, small, status), 0U);
    EXPECT_EQ(ErrorRecord::of(status), ErrorRecord{32173});
}

TEST_F(TraceConfiguration, ABadOneIsNotSaved) {
    // A drive module passed off as an axis: its header is genuine, but its object is of another
    // type.
    auto& module = reinterpret_cast<krx::NcAxisStruct&>(drive_module(1));
    const Point good{axis(1), 1};
    // The trigger's object is checked even with condition 0, while a parameter of 0 is an error
    // once there is a condition. For a bad data point the error also carries its index, here 1 for
    // the second point.
    const struct {
        std::vector<Point> points;
        Point trigger;
        uint8_t condition;
        ErrorRecord error;
    } cases[] = {
        {{good}, good, 21, {32426}},         {{good}, {module, 1}, 0, {32261}},
        {{good}, {axis(1), 0}, 20, {32427}}, {{good, {module, 1}}, good, 20, {32262, 1}},
        {{{axis(1), 0}}, good, 20, {32260}},
    };
    for (const auto& each : cases) {
        configure(each.points);
        trigger_on(each.trigger, each.condition);
        EXPECT_THAT(save(), ElementsAre(each.error));
    }
    configure({good});
    EXPECT_THAT(save(2), ElementsAre(ErrorRecord{32410}));
    EXPECT_THAT(save(1, ""), ElementsAre(ErrorRecord{32401}));
    EXPECT_THAT(save(0, "krx10cfg"), ElementsAre(ErrorRecord{32133, 32 * 256 + 11}));
    // A failed allocation is reported with the same number as a buffer that is too small, and no
    // file is begun.
    plant.faults().fail("KxmAllocModuleMemory");
    EXPECT_THAT(save(), ElementsAre(ErrorRecord{32173, 0}));
    EXPECT_THAT(files().list(kDevice), IsEmpty());
}

// Type and Active match in any case and the attributes in any order, while the PV configuration is
// passed over although it is active. A channel without NcObject takes the name from the channel
// before it, even from one that is not recorded: ID 0x10 becomes parameter 16 of Axis2, ID 5
// belongs to Axis1. The unknown name Nobody does no harm on an untraced channel.
TEST_F(TraceConfiguration, LoadsTheActiveOneOfAToolsDocument) {
    ASSERT_THAT(load_text(R"(<?xml version="1.0"?>
        <Trace>
          <Configuration Type="PV" Active="true"><Channels><Other/></Channels></Configuration>
          <Configuration Active="TRUE" Type="ParId">
            <Sampling TracingTime="2"></Sampling>
            <Channels>
              <Channel Traced="false" NcObject="Nobody" ID="1" />
              <Channel Traced="False" NcObject="Axis2" ID="2" />
              <Channel Traced="true" ID="0x10"><Style Colour="red"/></Channel>
              <Channel Traced="true" NcObject="Axis1" ID="0" />
              <Channel Traced="true" ID="5" />
            </Channels>
          </Configuration>
          <Configuration Type="PARID" Active="false" />
        </Trace>)"),
                IsEmpty());
    // Has to be copied first, because configure() builds the expected values in the same
    // structure.
    const std::vector<uint8_t> loaded = config_bytes();
    krx::NcTraceConfig& expected = configure({{axis(2), 16}, {axis(1), 5}});
    expected.recording_time = 2;
    expected.sampling_time = 0;
    EXPECT_EQ(loaded, config_bytes());
}

TEST_F(TraceConfiguration, ABadDocumentChangesNothing) {
    const std::string channel = "<Channel Traced='True' NcObject='Axis1' ID='1'/>";
    std::string too_many;
    for (int i = 0; i < 101; ++i) too_many += channel;
    const std::string good = with_channels(channel);

    // The two cases for 32422 close the wrapper's configuration and open another active one, so
    // the document has two. Object names have to match in full and in case: neither axis1 nor Axis
    // finds Axis1. A first traced channel without a name has none before it to take over.
    const std::pair<std::string, ErrorRecord> cases[] = {
        {"no elements", {32418}},
        {"<Other/>", {32419}},
        {good.substr(0, good.find("</Channels>")), {32419}},
        {in_configuration("<Channels/>"), {32419}},
        {in_configuration("<Sampling><Other/></Sampling><Channels/>"), {32419}},
        {in_configuration("<Sampling/>"), {32419}},
        {with_channels("<Other/>"), {32419}},
        {with_channels("<Channel Traced=True />"), {32419}},
        {"<Trace><Configuration Type='PV'/></Trace>", {32420}},
        {"<Trace><Configuration Type='PARID' Active='false'/></Trace>", {32421}},
        {in_configuration("</Configuration><Configuration Type='PARID' Active='true'>"), {32422}},
        {in_configuration("</Configuration><Configuration Type='parid' Active='true'>"), {32422}},
        {in_configuration("<Sampling><Trigger NcObject='axis1'/></Sampling>"), {32423}},
        {in_configuration("<Sampling><Trigger Condition='ncON'/></Sampling>"), {32424}},
        {with_channels("<Channel Traced='True' NcObject='Axis' ID='1'/>"), {32425}},
        {with_channels("<Channel Traced='True' ID='1'/>"), {32425}},
        {with_channels(too_many), {32429, 100}},
    };
    // Drive 2 and parameter 7 occur in none of the documents, so a load that got through even
    // partly would show in the bytes.
    configure({{axis(2), 7}});
    const std::vector<uint8_t> before = config_bytes();
    for (const auto& [text, error] : cases) EXPECT_THAT(load_text(text), ElementsAre(error)) << text;
    EXPECT_THAT(load(1, "missing"), ElementsAre(ErrorRecord{32402}));
    EXPECT_THAT(load(0, "krx10cfg"), ElementsAre(ErrorRecord{32133, 32 * 256 + 11}));
    EXPECT_THAT(load(65535), ElementsAre(ErrorRecord{32410}));
    EXPECT_EQ(config_bytes(), before);
}

// The entry flag adds 4 to the code of its level, so 50 becomes 54. It may stand before or after
// the level, with blanks around either, but not alone, twice or with ncOFF.
TEST(TraceCondition, IsALevelWithOrWithoutEntry) {
    const std::pair<std::string, int> cases[] = {
        {"ncOFF", 0},
        {" ncOUT_WINDOW ", 30},
        {"ncBELOW_WINDOW+ncENTRY", 54},
        {"  ncENTRY + ncABOVE_WINDOW  ", 44},
        {"", -1},
        {"ncENTRY", -1},
        {"ncOFF+ncENTRY", -1},
        {"ncENTRY+ncOFF", -1},
        {"ncENTRY+ncENTRY", -1},
        {"ncIN_WINDOW+", -1},
        {"ncIN_WINDOW ncENTRY", -1},
        {"ncIN_WINDOW+ncENTRY+", -1},
        {"ncIN_WINDOW+ncOUT_WINDOW", -1},
        {"ncIN_WINDOW" + std::string(200, 'x'), -1},
    };
    for (const auto& [text, code] : cases) {
        // A text that is not understood gives no value, shown here as -1, which no condition uses.
        const auto condition = krx::ParIDTraceTrigger_EventValue_for_ConditionText(text);
        EXPECT_EQ(condition ? static_cast<int>(*condition) : -1, code) << text;
    }
}

}  // namespace
}  // namespace test
