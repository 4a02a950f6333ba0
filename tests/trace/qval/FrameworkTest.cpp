// Registration, the declarations, and the checks of the C operation tables.
#include <bit>
#include <sstream>

#include "sim/services/service_registry.h"
#include "tests/trace/support/FrontEndRig.h"
#include "trace/qval/QvalNames.h"

namespace test {
namespace {

using sim::Declaration;
using testing::IsEmpty;
using testing::SizeIs;

static_assert(CalculateDjbHash(nullptr) == 0 && CalculateDjbHash("ab") == 3299 && CalculateDjbHash("\xFF") == 255);

using Framework = FrontEndTest;

Declaration typeOf(const Declaration& member) {
    return {reinterpret_cast<const qval_typedecl_base_t*>(member.attribute(5002))};
}

/// "name:classifier", then for a typed member its IEC code or enum, its [length] and its direction, or the (members).
std::string describe(const Declaration& decl) {
    std::string text = decl.name() + ':' + std::to_string(decl.attribute(1));
    if (decl.attribute(3) != 0) {
        const bool elementary = typeOf(decl).raw->operations == nullptr;
        text += ' ' + (elementary ? std::to_string(decl.attribute(2) - 0x100) : typeOf(decl).name());
    }
    if (decl.attribute(5001) != 0) text += '[' + std::to_string(decl.attribute(5001)) + ']';
    text += std::array{"", " in", " out", " ?"}.at(decl.attribute(4));
    if (decl.attribute(5) != 0) text += " history";
    for (const Declaration& member : decl.members()) {
        EXPECT_EQ(member.raw->parent, decl.raw) << member.name();
        text += " (" + describe(member) + ')';
    }
    return text;
}

std::vector<std::string> describeMembers(const Declaration& type) {
    std::vector<std::string> lines;
    for (const Declaration& member : type.members()) lines.push_back(describe(member));
    return lines;
}

std::string itemsOf(const Declaration& enumeration) {
    EXPECT_EQ(enumeration.attribute(1), 16U);
    std::string text;
    for (const Declaration& item : enumeration.members()) {
        EXPECT_EQ(item.attribute(1), 17U);
        EXPECT_EQ(item.attribute(2), 0x104U);
        text += item.name() + '=' + std::to_string(item.attribute(5002)) + ' ';
    }
    return text;
}

TEST_F(Framework, RegistersBothObjectsUntilExit) {
    const auto& services = controller.service<sim::ServiceRegistry>().services();
    ASSERT_THAT(services, SizeIs(2));
    for (const auto& [entry, object] : {std::pair(services[0], config()), std::pair(services[1], recorded())}) {
        EXPECT_EQ(entry->getInstanceName(), (std::ostringstream() << "Qval@" << object.raw).str());
        EXPECT_EQ(entry->getClassification(), 591U);
        EXPECT_TRUE(entry->hasInterface({591, 0x32220618}));
        EXPECT_FALSE(entry->hasInterface({590, 0x32220618}) || entry->hasInterface({591, 0x32220619}));
        EXPECT_STREQ(object.raw->category, "vosk/Quarvel/Trace");
    }
    EXPECT_THAT(logged(0x41600007), SizeIs(1));
    module().exit();
    EXPECT_THAT(services, IsEmpty());
}

TEST_F(Framework, DeclaresTheConfigurationObject) {
    const std::string trigger =
        ":33 (Condition:44 QvTraceTriggerConditionEnum in) (DataPoint:44 9 in) (Threshold:44 14 in) (Window:44 14 in)";
    std::vector<std::string> expected;
    for (int number = 1; number <= 32; ++number) expected.push_back("DataPoint" + std::to_string(number) + ":40 9");
    expected.insert(expected.end(), {"TraceStatus:40 QvTraceRecorderStateEnum", "TriggerTime:40 23"});
    for (const std::string slot : {"StartTrigger1", "StartTrigger2"}) {
        expected.insert(expected.end(), {slot + "_Condition:40 QvTraceTriggerConditionEnum", slot + "_DataPoint:40 9",
                                         slot + "_Threshold:40 14", slot + "_Window:40 14"});
    }
    expected.insert(expected.end(), {"Timing_KorvexSampleTime:40 8",
                                     "Timing_PlcTaskClass:40 3",
                                     "Timing_TotalRecordingTime:40 8",
                                     "Timing_TriggerOffsetTime:40 8",
                                     "Timing_PlcSampleTime:40 8",
                                     "Timing_ConfiguredPlcCycleTime:40 8",
                                     "RecordedDataName:40 9",
                                     "ErrorReaction:40 4",
                                     "CurrentTrcConfig:40 9",
                                     "AddDataPoint:33 (DataPointName:44 9 in)",
                                     "RemoveDataPoint:33 (DataPointName:44 9 in)",
                                     "Activate:33",
                                     "ForceStart:33",
                                     "ForceStop:33",
                                     "Reset:33",
                                     "SetStartTrigger" + trigger,
                                     "RemoveStartTrigger" + trigger,
                                     "SaveData:33 (ColumnSeparator:44 9 in) (DecimalMark:44 9 in)",
                                     "SaveTraceConfig:33",
                                     "RemoveStartTrigger1:33",
                                     "RemoveStartTrigger2:33",
                                     "strArraySeverity:42 9[10]",
                                     "strArrayEventID:42 9[10]",
                                     "strArrayDescription:42 9[10]",
                                     "strArrayTime:42 9[10]"});
    const Declaration type = config().type();
    EXPECT_THAT(describe(type), testing::StartsWith("QvTrace2:32 ("));
    EXPECT_EQ(describeMembers(type), expected);
    EXPECT_EQ(itemsOf(typeOf(type.member("TraceStatus"))),
              "DISABLED=1 NOT_CONFIGURED=2 READY_TO_APPLY=3 CONFIG_PROCESSING=10 CONFIG_APPLIED=11 "
              "WAIT_START_TRIGGER=20 WAIT_STOP_EVENT=21 PROCESS_DATA=22 DATA_AVAILABLE=23 CONFIGURE_FAILED=80 "
              "RECORD_ABORTED=81 RECORD_FAILURE=82 ");
    EXPECT_EQ(itemsOf(typeOf(type.member("StartTrigger2_Condition"))),
              "IN_WINDOW=20 OUT_OF_WINDOW=30 ABOVE_THRESHOLD=40 BELOW_THRESHOLD=50 ENTER_WINDOW=24 LEAVE_WINDOW=34 "
              "GOES_ABOVE_WINDOW=44 GOES_BELOW_WINDOW=54 ");
    // Direction 1, a known type with the stand-in's bits 0x109, classifier 44.
    EXPECT_EQ(std::bit_cast<uint32_t>(type.member("SaveData").member("DecimalMark").raw->attributes), 0x0144242CU);
}

TEST_F(Framework, DeclaresTheRecordedDataObject) {
    std::vector<std::string> expected;
    for (int number = 1; number <= 32; ++number) {
        expected.push_back("RecordedDataPointName" + std::to_string(number) + ":40 9");
        expected.push_back("RecordedDataPoint" + std::to_string(number) + ":40 14 history");
    }
    expected.emplace_back(
        "GetRecordedDataArray:33 (DataPointName:44 9 in) (MaxReadCount:44 6 in) (AboveTimestamp:44 23 in) "
        "(DataValues:46 14[8192] out) (TimeValues:46 10[8192] out)");
    expected.emplace_back("TriggerTime:40 23");
    EXPECT_THAT(describe(recorded().type()), testing::StartsWith("TraceHdaRecs:32 ("));
    EXPECT_EQ(describeMembers(recorded().type()), expected);
}

TEST_F(Framework, TheTablesCheckTheirArguments) {
    qval_instance_base_t* const object = config().raw;
    const qval_instance_operations_t& table = *object->operations;
    const auto factory = reinterpret_cast<qval_hda_factory_t>(table.InternalCmd(object, 0x194C6461));
    const auto history = recorded().history("RecordedDataPoint1");
    const qval_hda_iter_operations_t& iterator = *history->raw()->operations;
    const qval_typedecl_base_t* const type = table.GetType(object);
    auto* const nowhere = reinterpret_cast<qval_instance_base_t*>(4);
    qval_var_container_t value{};
    qval_hda_iter_base_t* made = nullptr;

    const std::pair<intptr_t, Code> answers[] = {
        {table.Invoke(nullptr, "Reset", 0, nullptr, 0, nullptr), 0xC16000C9},
        {table.Invoke(object, "", 0, nullptr, 0, nullptr), 0x816000CB},
        {table.Invoke(object, "Reset", 1, nullptr, 0, nullptr), 0x816000CB},
        {table.Invoke(object, "Reset", -1, &value, 0, nullptr), 0x816000CB},
        {table.Invoke(object, "Reset", 0, nullptr, 1, nullptr), 0x816000CB},
        {table.Invoke(object, "reset", 0, nullptr, 0, nullptr), 0x816000FF},
        {table.GetVal(nowhere, "TraceStatus", &value), 0xC16000C9},
        {table.GetVal(object, nullptr, &value), 0x816000CD},
        {table.GetVal(object, "TraceStatus", nullptr), 0x816000CD},
        {table.SetVal(nullptr, "ErrorReaction", &value), 0xC16000C9},
        {table.SetVal(object, "ErrorReaction", nullptr), 0x816000CD},
        {table.InternalCmd(object, 0), 0xFFFFFFFF},
        {table.InternalCmd(nullptr, 0), 0},
        {table.InternalCmd(object, 0x1C289B19, "RecordedDataPoint1"), 0},
        {table.InternalCmd(recorded().raw, 0x1C289B19, "RecordedDataPoint1"), 0x10000004},
        {table.InternalCmd(recorded().raw, 0x1C289B19, "RecordedDataPointName1"), 0x10000001},
        {table.InternalCmd(recorded().raw, 0x1C289B19, ""), 0},
        {factory(nullptr, "x", &made), 0xC16000C9},
        {factory(object, "x", nullptr), 0x816000CD},
        {factory(object, nullptr, &made), 0x816000CD},
        {factory(object, "DataPoint1", &made), 0x816000D0},
        {factory(recorded().raw, "", &made), 0x816000CB},
        {factory(recorded().raw, "RecordedDataPointName1", &made), 0x816000FB},
        {iterator.InternalCmd(history->raw(), 0), 0xFFFFFFFF},
        {iterator.ReadHdaValue(nullptr, QVAL_HDA_FIRST, nullptr, &value), 0xC16000C9},
        {iterator.ReadHdaValue(history->raw(), QVAL_HDA_FIRST, nullptr, nullptr), 0x816000CB},
        {iterator.ReadHdaValue(history->raw(), QVAL_HDA_NEXT, nullptr, &value), 0x81600102},
        {type->operations->AddRef(type), 0x7FFFFFFE},
        {type->operations->Release(nullptr), 0xFFFFFFFF},
        {type->operations->GetRawMemberArray(nullptr, nullptr), 0xFFFFFFFF},
    };
    for (const auto& answer : answers) EXPECT_EQ(code(answer.first), answer.second) << "row " << &answer - answers;
    EXPECT_EQ(table.GetType(nullptr), nullptr);
    EXPECT_EQ(type->operations->GetRawDeclAttr(nullptr, QVAL_ATTR_CLASSIFIER), 0U);
    iterator.Delete(nullptr);
}

TEST(WithoutTheService, DeclarationsHaveNoTypesAndValuesStayEmpty) {
    FrontEndRig rig;
    rig.controller.symbols().hide("_im_qvalApiGetExport");
    rig.start();
    const Declaration type = rig.config().type();
    EXPECT_EQ(describe(type.member("TriggerTime")), "TriggerTime:40");
    EXPECT_EQ(describe(type.member("TraceStatus")), "TraceStatus:40 QvTraceRecorderStateEnum");
    EXPECT_EQ(rig.get("TraceStatus"), sim::Value());
    EXPECT_EQ(rig.config().read("DataPoint1").status, 0xC16000CAU);
    EXPECT_EQ(rig.config().read("strArrayTime").status, 0xC16000CAU);

    // Only a function that has not been called yet finds a service that came late.
    rig.controller.symbols().reveal("_im_qvalApiGetExport");
    EXPECT_EQ(rig.get("TraceStatus"), sim::Value());
    EXPECT_EQ(rig.get("Timing_TotalRecordingTime"), 5.0F);
    rig.unload();
}

TEST(WithoutARegistry, NothingIsMadeOrLoggedAndTheBlocksWork) {
    FrontEndRig rig;
    rig.controller.service<sim::ServiceRegistry>().present = false;
    rig.load();
    EXPECT_NE(rig.create(), 0U);
    EXPECT_THAT(rig.logged(0x41600007), IsEmpty());
    EXPECT_EQ(rig.database().hooks(), 0U);
    rig.unload();
}

}  // namespace
}  // namespace test
