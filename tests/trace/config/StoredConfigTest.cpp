// The stored configuration: its element and its JSON text, called directly on the stand-in.
#include "sim/services/host_program.h"
#include "tests/trace/support/FrontEndRig.h"
#include "trace/config/ConfigJson.h"
#include "trace/config/FileDevice.h"

namespace test {
namespace {

using QvTrace2::QvalTraceConfig;
using sim::ConfigMember;
using testing::FieldsAre;
using testing::IsSupersetOf;

const std::string Point = "TrcDataPointList/TrcDataPoint[";
const std::string Trigger1 = "TrcTriggerSettings/TrcTriggerCondition[1]";
const std::string Trigger2 = "TrcTriggerSettings/TrcTriggerCondition[2]";

class StoredConfig : public testing::Test, public FrontEndRig {
protected:
    // Runs after each test, including the one in which every step of a save fails in turn, so an
    // error path that leaves an element open is noticed there.
    void TearDown() override { EXPECT_EQ(database().open_elements(), 0U); }
    // Looking the element up creates it if it is missing. A test that expects an empty database
    // must therefore not call this.
    sim::ConfigElement& element() { return database().elements[OwnElement]; }
};

// The values are picked for their texts: a float with more digits than are written, a third that
// never ends, a very small sample time, and a first trigger left at its defaults so that the
// second one shows its own number.
QvalTraceConfig example() {
    return {.typeIdent = "Other",
            .dataPoints = {"a", "*KRX:Left:1"},
            .triggerOffsetTime = -1.2345678F,
            .taskClass = TrcCyclic_3,
            .plcSampleTime = 0.00001F,
            .startTriggers = {{{}, {ABOVE_THRESHOLD, 0.1, 1.0 / 3, "b[1,2]"}}},
            .errorReaction = TrcarSTOP,
            .recordedDataName = "Run1"};
}

TEST_F(StoredConfig, IsWrittenWithTheseKeysAndTexts) {
    ASSERT_TRUE(example().save());

    std::vector<ConfigMember> expected{{"voskQuarvelTypeID", "STRING", "TraceCfg"},
                                       {"TrcDataPointList"},
                                       {Point + "1]", "STRING", "a"},
                                       {Point + "2]", "STRING", "*KRX:Left:1"}};
    // All 32 places are written, the unused ones as empty texts. That is what lets a later save
    // with fewer names clear those of an earlier one.
    for (int number = 3; number <= 32; ++number)
        expected.push_back({Point + std::to_string(number) + "]", "STRING", ""});
    expected.insert(expected.end(),
                    {{Trigger1},
                     {Trigger1 + "/TrcTriggerConditionSelection", "", "qvTRACE_IN_WINDOW_EVENT"},
                     {Trigger1 + "/TrcTriggerDataPoint", "STRING", ""},
                     {Trigger1 + "/TrcTriggerConditionSelection/TrcWindow", "LREAL", "0"},
                     {Trigger1 + "/TrcTriggerConditionSelection/TrcThreshold", "LREAL", "0"},
                     {Trigger2},
                     {Trigger2 + "/TrcTriggerConditionSelection", "", "qvTRACE_ABOVE_THRESHOLD_EVENT"},
                     {Trigger2 + "/TrcTriggerDataPoint", "STRING", "b[1,2]"},
                     {Trigger2 + "/TrcTriggerConditionSelection/TrcWindow", "LREAL", "0.333333333333333"},
                     {Trigger2 + "/TrcTriggerConditionSelection/TrcThreshold", "LREAL", "0.1"},
                     {"TrcTimingSettings"},
                     {"TrcTimingSettings/TrcPVTaskClass", "", "TrcCyclic_3"},
                     {"TrcTimingSettings/TrcTotalRecordingTime", "REAL", "5"},
                     {"TrcTimingSettings/TrcTriggerOffsetTime", "REAL", "-1.23457"},
                     {"TrcTimingSettings/TrcPVTaskClass/TrcPLCSampleTime", "REAL", "1e-05"},
                     {"TrcTimingSettings/TrcKORVEXSampleTime", "REAL", "0.0004"},
                     {"TrcErrorHandlingSettings"},
                     {"TrcErrorHandlingSettings/TrcErrorReactionSelection", "STRING", "TrcarSTOP"},
                     {"TrcRecordedSettings"},
                     {"TrcRecordedSettings/TrcRecordedDataName", "STRING", "Run1"}});
    // The list is compared in order, so a group has to come before its members. Floats are written
    // with six significant digits, -1.2345678 as -1.23457, and doubles with fifteen. The element's
    // type is in lower case although the member voskQuarvelTypeID keeps its capitals.
    EXPECT_THAT(element(), FieldsAre("tracecfg", expected, "5.22.5552", "voskQuarvel"));
}

TEST_F(StoredConfig, ASecondSaveReplacesEveryValueAlsoWithOnesThatHaveNoText) {
    ASSERT_TRUE(example().save());
    // None of these enum values has a text. The task class falls back to TrcCyclic_1, while the
    // reaction and the condition are written as "unknown".
    QvalTraceConfig odd{.taskClass = QvTraceTaskClassEnum{9}, .errorReaction = QvTraceErrorReactionEnum{7}};
    odd.startTriggers[1].condition = QvTraceTriggerConditionEnum{21};
    ASSERT_TRUE(odd.save());

    // The first name was "a" after the first save and must now be empty, so nothing of the old
    // element shines through.
    EXPECT_THAT(element().members, IsSupersetOf<ConfigMember>(
                                       {{Point + "1]", "STRING", ""},
                                        {Trigger2 + "/TrcTriggerConditionSelection", "", "unknown"},
                                        {"TrcTimingSettings/TrcPVTaskClass", "", "TrcCyclic_1"},
                                        {"TrcErrorHandlingSettings/TrcErrorReactionSelection", "STRING", "unknown"}}));
    // "unknown" is no reaction the reader knows, so it keeps its default, 10. Such a value does
    // not survive a save and a load.
    EXPECT_EQ(QvalTraceConfig::Stored().errorReaction, 10);
}

TEST_F(StoredConfig, EveryConditionAndTheLongestNumbersComeBack) {
    const std::pair<int, const char*> conditions[] = {
        {20, "IN_WINDOW"},    {30, "OUT_OF_WINDOW"}, {40, "ABOVE_THRESHOLD"},   {50, "BELOW_THRESHOLD"},
        {24, "ENTER_WINDOW"}, {34, "LEAVE_WINDOW"},  {44, "GOES_ABOVE_WINDOW"}, {54, "GOES_BELOW_WINDOW"}};
    for (const auto& [condition, name] : conditions) {
        QvalTraceConfig config;
        // With fifteen significant digits, a sign and a three-digit negative exponent, the
        // threshold takes 22 characters, the longest text this format gives. It has to come back
        // as exactly the same double.
        config.startTriggers[0] = {QvTraceTriggerConditionEnum{condition}, -1.23456789012345e-105, 1e300, "x"};
        ASSERT_TRUE(config.save());
        EXPECT_EQ(element().find(Trigger1 + "/TrcTriggerConditionSelection")->value,
                  "qvTRACE_" + std::string(name) + "_EVENT");
        EXPECT_THAT(QvalTraceConfig::Stored().startTriggers[0],
                    FieldsAre(condition, -1.23456789012345e-105, 1e300, "x"));
    }
}

TEST_F(StoredConfig, LoadingClosesGapsAndKeepsTheDefaultForWhatItCannotUse) {
    // The reader looks neither at the element's type nor at the type name it holds, which it
    // simply takes over. This differs from the block QvTraceConfigLoad, which refuses an element
    // of another type.
    element() = {"anything",
                 {{"voskQuarvelTypeID", "STRING", "Other"},
                  {Point + "1]", "STRING", "a"},
                  {Point + "2]", "STRING", ""},
                  {Point + "3]", "STRING", "a"},
                  {Point + "4]", "REAL", "1"},
                  {Point + "32]", "STRING", "b"},
                  {Point + "33]", "STRING", "c"},
                  {Trigger1 + "/TrcTriggerConditionSelection", "", "QVTRACE_OUT_OF_WINDOW_EVENT"},
                  {Trigger1 + "/TrcTriggerConditionSelection/TrcThreshold", "REAL", " +1.5x"},
                  {"TrcTimingSettings/TrcPVTaskClass"},
                  {"TrcTimingSettings/TrcTotalRecordingTime", "LREAL", "9"},
                  {"TrcTimingSettings/TrcTriggerOffsetTime", "REAL", "-0.25"},
                  {"TrcTimingSettings/TrcKORVEXSampleTime", "REAL", ""},
                  {"TrcErrorHandlingSettings/TrcErrorReactionSelection", "STRING", "trcarstop"},
                  {"TrcRecordedSettings/TrcRecordedDataName", "STRING", ""}}};

    // Of the names, the empty one, the second "a", the one of type REAL and number 33 drop out,
    // and "b" moves from place 32 to 2. Upper case in the condition and lower case in the reaction
    // are not recognised here, so both keep their defaults, 20 and 10. The threshold " +1.5x" is
    // read as far as it is a number, and a total time of type LREAL is left at 5.
    EXPECT_THAT(
        QvalTraceConfig::Stored(),
        FieldsAre("Other", std::array<std::string, 32>{"a", "b"}, 5.0F, -0.25F, 0.0004F, 1, 0.0F,
                  testing::ElementsAre(FieldsAre(20, 1.5, 0, ""), FieldsAre(20, 0, 0, "")), 10, "RecordedData"));
}

TEST_F(StoredConfig, AFailingStepFailsTheSaveAndStoresNothing) {
    // The counts are the calls one save makes. The 45 properties are the type name, 32 data
    // points, three for each of two triggers, four times, the reaction and the recorded name; the
    // three group values are two conditions and the task class. A new member in the configuration
    // needs its count raised here, or its failure goes untested.
    const std::pair<const char*, uint32_t> steps[] = {
        {"cosyCreateElement", 1}, {"cosySetProperty", 45}, {"cosySetGroupValue", 3}, {"cosySaveElement", 1}};
    for (const auto& [function, calls] : steps) {
        for (uint32_t nth = 1; nth <= calls; ++nth) {
            controller.faults().fail(function, nth);
            EXPECT_FALSE(example().save()) << function << ' ' << nth;
        }
    }
    // No failed save may leave an element behind, not even a partly filled one.
    EXPECT_TRUE(database().elements.empty());
}

TEST(ConfigJson, HasThisLayout) {
    EXPECT_EQ(JsonOf({}), R"({ "TypeID":"TraceCfg", "Timing":{ "TotalRecordingTime":"5", "TriggerOffsetTime":"0", )"
                          R"("KORVEXSampleTime":"0.0004", "PVTaskClass":"1", "PlcSampleTime":"0" }, )"
                          R"("DataPoints":[], "Triggers":[] })");
    // Numbers of settings are written as texts, IDs and events as numbers. The first trigger has
    // no data point and is left out, yet the second keeps ID 2, so an ID is the place in the
    // configuration and not in this list.
    EXPECT_EQ(JsonOf(example()),
              R"({ "TypeID":"Other", "Timing":{ "TotalRecordingTime":"5", "TriggerOffsetTime":"-1.23457", )"
              R"("KORVEXSampleTime":"0.0004", "PVTaskClass":"3", "PlcSampleTime":"1e-05" }, )"
              R"("DataPoints":[{"ID":1,"Name":"a"},{"ID":2,"Name":"*KRX:Left:1"}], "Triggers":[{"ID":2,)"
              R"("DataPoint":"b[1,2]","Event":40,"Threshold":"0.1","Window":"0.333333333333333"}] })");
}

TEST(ConfigJson, ParsesWhateverTheNamesHold) {
    // A two-byte UTF-8 character followed by the codes 1 to 127, among them the quote, the
    // backslash and the control characters that JSON must escape.
    std::string name = "\xC3\xA4";
    for (int c = 1; c < 128; ++c) name += static_cast<char>(c);
    QvalTraceConfig config = example();
    // Naming the first trigger's data point also brings that trigger into the list, so the one
    // with event 40 is now at index 1.
    config.typeIdent = config.dataPoints[1] = config.startTriggers[0].dataPoint = name;

    // jq parses the text independently of the code that wrote it, and -j prints the results with
    // nothing between them, so the output is the name three times and then 40.
    const char* const filter = "$config | .TypeID, .DataPoints[1].Name, .Triggers[0].DataPoint, .Triggers[1].Event";
    EXPECT_EQ(sim::run_host_program({"jq", "-nj", "--argjson", "config", JsonOf(config), filter}),
              name + name + name + "40");
}

TEST_F(StoredConfig, TheFileDeviceComesFromTheSettingsOrElseTheFirstElementThatNamesOne) {
    const auto naming = [](const char* type, const char* device) {
        return sim::ConfigElement{type, {{"FileDeviceName", "STRING", device}}};
    };
    EXPECT_EQ(GetDefaultFileDevice(), "");
    // One entry for each reason to go on searching: a device under another type, the right type
    // without a device, and settings whose device is empty. Of the two that remain, C comes first
    // in the order of the names.
    database().elements = {{"a/Other", naming("other", "NO")},
                           {"b/None", {"vqvcfg"}},
                           {"c/First", naming("vqvcfg", "C")},
                           {"d/Second", naming("vqvcfg", "D")},
                           {"voskQuarvel/Settings", naming("", "")}};
    EXPECT_EQ(GetDefaultFileDevice(), "C");
    controller.faults().fail("cosyIterateElements");
    EXPECT_EQ(GetDefaultFileDevice(), "");
    // The settings are asked before the other elements are searched, and their type doesn't
    // matter.
    database().elements["voskQuarvel/Settings"] = naming("", "USER");
    EXPECT_EQ(GetDefaultFileDevice(), "USER");
}

}  // namespace
}  // namespace test
