// The properties, methods and event lists of "NewTraceConfig".
#include "sim/services/event_descriptions.h"
#include "sim/services/host_program.h"
#include "tests/trace/support/FrontEndRig.h"

namespace test {
namespace {

using sim::Value;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using namespace std::string_literals;

// Reads and writes properties and calls methods of the configuration object by name, as a client
// of the front end would, and compares the results with the "$diag" logbook. A call is judged in
// two ways, since its returned status and the code of its log entry can differ. The fixture
// provides the variables a, b and c and helpers that gather several properties into one value to
// compare. Most tests are one sequence on one object, so each step depends on the data points,
// triggers and timing that the earlier steps left. Reset brings back the stored configuration, or
// the defaults where none is stored.
class ConfigObject : public FrontEndTest {
protected:
    ConfigObject() {
        for (const char* name : {"a", "b", "c"}) variable<float>(name);
    }

    // The order is that of the inputs of SetStartTrigger, so one vector can serve as the input of
    // a call and as the expected slot.
    static std::vector<Value> trigger(int slot) {
        const std::string name = "StartTrigger" + std::to_string(slot);
        return {get(name + "_Condition"), get(name + "_DataPoint"), get(name + "_Threshold"), get(name + "_Window")};
    }

    /// Every property that is not an event list.
    static std::map<std::string, Value> snapshot() {
        std::map<std::string, Value> values;
        for (const sim::Declaration& member : config().type().members()) {
            if (member.attribute(1) == 40) values[member.name()] = get(member.name());
        }
        return values;
    }

    sim::Logbook& logbook() { return controller.service<sim::Logbooks>().at("$diag"); }
    // Needs at least one entry in the logbook. The library's start writes one, so this holds once
    // the object is running.
    std::pair<Code, std::string> lastEntry() {
        return {code(logbook().entries.back().event_id), logbook().entries.back().data};
    }

    /// Calls `method` once for each allocation that it makes, failing that one, until a call needs no more; after each,
    /// the same call without failures must work. Gives the status of each failing call, then that of the last one.
    std::vector<Code> failEachAllocation(const char* method, const std::vector<Value>& inputs) {
        std::vector<Code> statuses;
        for (bool failed = true; failed;) {
            const auto nth = static_cast<uint32_t>(statuses.size() + 1);
            // Without the reset a data point or trigger from the pass before would still be there,
            // and the method would end early with "already there" before reaching the allocation
            // in question.
            if (invoke("Reset") != 0U) {
                ADD_FAILURE() << "Reset before allocation " << nth;
                break;
            }
            const size_t injected = controller.faults().injected().size();
            controller.faults().fail("tlsf_malloc", nth);
            statuses.push_back(invoke(method, inputs));
            // The list of injected failures grows only if the call really made that many
            // allocations. A pass that leaves it unchanged was undisturbed and ends the loop, so
            // the result has one status more than there were allocations to fail.
            failed = controller.faults().injected().size() > injected;
            controller.faults().clear();
            // 0x41600014 means that the entry is already there, which is right if the disturbed
            // call got its work done in spite of the failure.
            EXPECT_THAT(invoke(method, inputs), testing::AnyOf(0U, 0x41600014U)) << "after allocation " << nth;
        }
        return statuses;
    }

    // What an empty slot shows: condition 20, not 0, with an empty name and zeros.
    const std::vector<Value> NoTrigger{20, "", 0.0, 0.0};
};

std::pair<Code, std::string> entry(Code id, std::string data) {
    return {id, std::move(data)};
}

TEST_F(ConfigObject, StartsWithTheDefaults) {
    const std::pair<const char*, Value> defaults[] = {
        {"TraceStatus", 1},
        {"TriggerTime", int64_t{0}},
        {"DataPoint32", ""},
        {"Timing_KorvexSampleTime", 0.0004F},
        {"Timing_PlcTaskClass", 1},
        {"Timing_TotalRecordingTime", 5.0F},
        {"Timing_TriggerOffsetTime", 0.0F},
        {"Timing_PlcSampleTime", 0.0F},
        {"Timing_ConfiguredPlcCycleTime", 0.001F},
        {"RecordedDataName", "RecordedData"},
        {"ErrorReaction", 10},
    };
    for (const auto& [name, value] : defaults) EXPECT_EQ(get(name), value) << name;
    EXPECT_EQ(trigger(2), NoTrigger);
}

TEST_F(ConfigObject, RefusesUnknownAndReadOnlyProperties) {
    // The two codes are those for reading and for writing. Names are case-sensitive, and a method
    // name is no property. DataPoint4294967297 is 2^32 + 1 and would become DataPoint1 if its
    // number were cut to 32 bits, so it has to be treated like DataPoint33.
    const std::tuple<const char*, Code, Code> cases[] = {
        {"tracestatus", 0x816000FB, 0x816000FB}, {"DataPoint0", 0x816000FB, 0x816000FB},
        {"Activate", 0x816000FB, 0x816000FB},    {"DataPoint-2147483648", 0x816000FB, 0x816000FB},
        {"DataPoint33", 0x816000CB, 0x816000FC}, {"DataPoint4294967297", 0x816000CB, 0x816000FC},
        {"DataPoint1", 0, 0x816000FC},           {"TraceStatus", 0, 0x816000FC},
        {"strArrayTime", 0, 0x816000FC},         {"StartTrigger1_Window", 0, 0x816000FC},
    };
    for (const auto& [name, read, written] : cases) {
        EXPECT_EQ(config().read(name).status, read) << name;
        EXPECT_EQ(set(name, 1), written) << name;
    }
    controller.faults().fail("qvalVarAttachString");
    EXPECT_EQ(config().read("CurrentTrcConfig").status, 0xC16000CAU);
}

TEST_F(ConfigObject, AWrittenPropertyShowsWhatTheTraceObjectMadeOfIt) {
    // The rows build on each other: a refused value leaves what the last accepted one set, so
    // 0.0005 still shows 2.0. An accepted value can change too: 0.0001234 shows as 0.000125,
    // 0x10003 keeps its low 16 bits and shows as 3, and an empty name or a number as name gives
    // the default name.
    const std::tuple<const char*, Value, Code, Value> writes[] = {
        {"Timing_TotalRecordingTime", 2.0F, 0, 2.0F},
        {"Timing_TotalRecordingTime", 0.0005F, 0x81600002, 2.0F},
        {"Timing_TriggerOffsetTime", -1.0F, 0, -1.0F},
        {"Timing_TriggerOffsetTime", -3.0F, 0x81600002, -1.0F},
        {"Timing_PlcSampleTime", 0.0001234F, 0, 0.000125F},
        {"Timing_KorvexSampleTime", 0.0008F, 0, 0.0008F},
        {"Timing_PlcTaskClass", 0x10003, 0, 3},
        {"Timing_PlcTaskClass", int16_t{9}, 0x81600002, 3},
        {"RecordedDataName", "Run1", 0, "Run1"},
        {"RecordedDataName", "", 0, "RecordedData"},
        {"RecordedDataName", 7, 0, "RecordedData"},
        {"ErrorReaction", 77, 0, 77},
    };
    for (const auto& [name, value, status, shown] : writes) {
        EXPECT_EQ(set(name, value), status) << name;
        EXPECT_EQ(get(name), shown) << name;
    }
    // Follows from task class 3, the last one accepted above. Class 1 showed 0.001 among the
    // defaults.
    EXPECT_EQ(get("Timing_ConfiguredPlcCycleTime"), 0.01F);
}

TEST_F(ConfigObject, ListsEachDataPointOnceAndClosesGaps) {
    EXPECT_EQ(invoke("RemoveDataPoint", {"a"}), 0x8160001FU);
    // The s suffix is needed because the data contains zero bytes. As a plain C string it would
    // end at the first of them and the comparison would miss the rest.
    EXPECT_EQ(lastEntry(), entry(0x8160001F, "\x45\x20\0\0\0"s));
    EXPECT_EQ(invoke("AddDataPoint"), 0x81600020U);
    EXPECT_EQ(lastEntry(), entry(0x81600020, "\x64\0\0\0\0"s));
    EXPECT_EQ(invoke("AddDataPoint", {5}), 0x81600020U);
    EXPECT_EQ(invoke("AddDataPoint", {"gone"}), 0x81600012U);
    EXPECT_EQ(lastEntry(), entry(0x81600012, "AddDataPoint('gone') failed (see EventID).\0"s));

    // The name is kept as it was written, with its "::", but compared without it. That is why
    // adding "a" below finds it already there and removing "a" takes out "::a".
    for (const char* name : {"::a", "b", "c"}) EXPECT_EQ(invoke("AddDataPoint", {name}), 0U);
    // The octal escape ends after three digits, so the c is a character of its own. After \x it
    // would be read as another hexadecimal digit.
    EXPECT_EQ(lastEntry(), entry(0x41600001, "\001c\0"s));
    EXPECT_EQ(invoke("AddDataPoint", {"a"}), 0x41600014U);
    // The log entry has a code of its own here, 0x41600002, while the caller gets 0x41600014.
    EXPECT_EQ(lastEntry(), entry(0x41600002, "\001a\0"s));
    EXPECT_THAT(dataPoints(), ElementsAre("::a", "b", "c"));

    EXPECT_EQ(invoke("RemoveDataPoint", {""}), 0x81600020U);
    EXPECT_EQ(invoke("RemoveDataPoint", {"A"}), 0x81600017U);
    EXPECT_EQ(invoke("RemoveDataPoint", {"a"}), 0U);
    EXPECT_EQ(lastEntry(), entry(0x41600003, "\001a\0"s));
    EXPECT_THAT(dataPoints(), ElementsAre("b", "c"));
    // With an empty list the recording uses the points that are already configured. The first name
    // in the recorded data shows that the trace object closed the gap too, and not just the
    // displayed list.
    recordNow({}, 0.002F);
    EXPECT_EQ(recorded().get("RecordedDataPointName1"), "b");
}

TEST_F(ConfigObject, HoldsThirtyTwoDataPoints) {
    for (int number = 1; number <= 32; ++number) {
        const std::string name = "v" + std::to_string(number);
        variable<float>(name);
        ASSERT_EQ(invoke("AddDataPoint", {name}), 0U);
    }
    // The 33rd point is refused although the variable exists. Removing the first one then moves
    // all others down by one, so v32 goes from place 32 to 31 and the last place is empty.
    EXPECT_EQ(invoke("AddDataPoint", {"a"}), 0x8160001EU);
    EXPECT_EQ(invoke("RemoveDataPoint", {"v1"}), 0U);
    EXPECT_EQ(get("DataPoint31"), "v32");
    EXPECT_EQ(get("DataPoint32"), "");
}

TEST_F(ConfigObject, FillsItsTwoTriggerSlotsFromTheFirst) {
    const std::vector<Value> first{40, "a", 1.5, 0.25};
    const std::vector<Value> second{54, "b", -2.0, 0.0};
    // Each row starts from the slots that the row before left, so rows cannot be reordered or
    // removed alone. A trigger is recognised by condition, data point and threshold: a threshold
    // of 1.6 instead of 1.5 is not found, while a window of 9.0 instead of 0.25 makes no
    // difference. When slot 1 is cleared, the trigger in slot 2 moves up.
    const struct {
        const char* method;
        std::vector<Value> inputs;
        Code status, logged;
        std::vector<Value> slot1, slot2;
    } steps[] = {
        {"RemoveStartTrigger1", {}, 0x81600022, 0x81600022, NoTrigger, NoTrigger},
        {"SetStartTrigger", {40}, 0x81600023, 0x81600023, NoTrigger, NoTrigger},
        {"SetStartTrigger", {0, "a"}, 0x81600024, 0x81600024, NoTrigger, NoTrigger},
        {"SetStartTrigger", {40, "a", 1.0, -1.0}, 0x81600002, 0x81600002, NoTrigger, NoTrigger},
        {"SetStartTrigger", first, 0, 0x41600004, first, NoTrigger},
        {"SetStartTrigger", {40, "::a", 1.5}, 0x41600014, 0x41600005, first, NoTrigger},
        {"RemoveStartTrigger2", {}, 0x81600023, 0x81600023, first, NoTrigger},
        {"SetStartTrigger", second, 0, 0x41600004, first, second},
        {"SetStartTrigger", {20, "c"}, 0x81600021, 0x81600021, first, second},
        {"RemoveStartTrigger", {-1, "a"}, 0x81600024, 0x81600024, first, second},
        {"RemoveStartTrigger", {40, "a", 1.6, 0.25}, 0x81600017, 0x81600017, first, second},
        {"RemoveStartTrigger", {40, "::a", 1.5, 9.0}, 0, 0x41600006, second, NoTrigger},
        {"SetStartTrigger", first, 0, 0x41600004, second, first},
        {"RemoveStartTrigger2", {}, 0, 0x41600006, second, NoTrigger},
        {"RemoveStartTrigger1", {}, 0, 0x41600006, NoTrigger, NoTrigger},
    };
    for (const auto& step : steps) {
        // The distance from the start of the array is the row number, counted from 0.
        SCOPED_TRACE(testing::Message() << "step " << &step - steps);
        EXPECT_EQ(invoke(step.method, step.inputs), step.status);
        EXPECT_EQ(lastEntry().first, step.logged);
        EXPECT_EQ(trigger(1), step.slot1);
        EXPECT_EQ(trigger(2), step.slot2);
    }
    // The last row clears slot 1, which by then holds the second trigger, so the entry names b.
    EXPECT_EQ(lastEntry().second, "\001b\0"s);
}

TEST_F(ConfigObject, ActivatesForcesAndResets) {
    // There is no data point yet, so the activation itself fails, and the status property shows it
    // until the reset.
    EXPECT_EQ(invoke("Activate"), 0x81600016U);
    EXPECT_EQ(lastEntry(), entry(0x81600016, "Activate: failed (see EventID).\0"s));
    EXPECT_EQ(get("TraceStatus"), 82);

    // The second round shows that the force inputs of the first are gone.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(invoke("Reset"), 0U);
        EXPECT_EQ(get("TraceStatus"), 1);
        EXPECT_EQ(invoke("ForceStart"), 0x81600010U);
        ASSERT_EQ(invoke("AddDataPoint", {"a"}), 0U);
        EXPECT_EQ(invoke("Activate"), 0U);
        EXPECT_EQ(lastEntry(), entry(0x41600000, "Activate: succeeded.\0"s));
        EXPECT_EQ(invoke("Activate"), 0x41600014U);
        EXPECT_EQ(lastEntry(), entry(0x41600014, "Activate: already done\0"s));
        // An active configuration is locked, so the timing cannot be changed until the next reset.
        EXPECT_EQ(set("Timing_TotalRecordingTime", 1.0F), 0x81600010U);
        // A stop is refused as long as the recording has not been started. The later one, after
        // ForceStart, succeeds.
        EXPECT_EQ(invoke("ForceStop"), 0x81600010U);
        controller.run_for(10ms);
        EXPECT_EQ(get("TraceStatus"), 20);

        const int64_t forced = controller.clock().real_time() / 1us;
        EXPECT_EQ(invoke("ForceStart"), 0U);
        controller.run_for(10ms);
        EXPECT_EQ(get("TraceStatus"), 21);
        EXPECT_EQ(invoke("ForceStop"), 0U);
        controller.run_for(10ms);
        EXPECT_EQ(get("TraceStatus"), 23);
        // The trigger time may lie from 0 to 3000 us after the moment of the call: not before it,
        // and no more than a few cycles later.
        EXPECT_NEAR(get("TriggerTime").integer() - forced, 1500, 1500);
        EXPECT_EQ(recorded().get("TriggerTime"), get("TriggerTime"));
    }
}

TEST_F(ConfigObject, ResetEndsARunningRecordingAndLeavesAFinishedOneReadable) {
    recordNow({"a"}, 0.002F);
    ASSERT_EQ(invoke("Reset"), 0U);
    // The reset clears the configuration object's own trigger time, while the recorded data keeps
    // its names until the next activation empties it.
    EXPECT_EQ(get("TriggerTime"), int64_t{0});
    EXPECT_EQ(recorded().get("RecordedDataPointName1"), "a");

    ASSERT_EQ(invoke("AddDataPoint", {"b"}), 0U);
    ASSERT_EQ(invoke("Activate"), 0U);
    EXPECT_EQ(recorded().get("RecordedDataPointName1"), "");
    // The program exists while the recording is active, and the reset has to remove it as well.
    EXPECT_THAT(dynamicPrograms(), SizeIs(1));
    ASSERT_EQ(invoke("Reset"), 0U);
    EXPECT_THAT(dynamicPrograms(), IsEmpty());
}

TEST_F(ConfigObject, ASavedConfigurationComesBackAfterAResetAndAReload) {
    for (const char* name : {"c", "a"}) ASSERT_EQ(invoke("AddDataPoint", {name}), 0U);
    // The threshold has fifteen significant digits, to show that none is lost on the way through
    // the stored text.
    ASSERT_EQ(invoke("SetStartTrigger", {44, "b", -1.23456789012345e-5, 0.1}), 0U);
    const std::pair<const char*, Value> settings[] = {{"Timing_KorvexSampleTime", 0.0012F},
                                                      {"Timing_PlcTaskClass", int16_t{2}},
                                                      {"Timing_TotalRecordingTime", 20.0F},
                                                      {"Timing_TriggerOffsetTime", -7.5F},
                                                      {"Timing_PlcSampleTime", 0.004F},
                                                      {"RecordedDataName", "Run1"},
                                                      {"ErrorReaction", 20}};
    for (const auto& [name, value] : settings) ASSERT_EQ(set(name, value), 0U);
    controller.faults().fail("cosySaveElement");
    EXPECT_EQ(invoke("SaveTraceConfig"), 0xC1600003U);
    // The property gives the saved configuration, not the current one. After the failed save it
    // therefore still lists no data points, although two have been added.
    EXPECT_THAT(get("CurrentTrcConfig").text(), testing::HasSubstr(R"("DataPoints":[])"));
    ASSERT_EQ(invoke("SaveTraceConfig"), 0U);
    EXPECT_THAT(get("CurrentTrcConfig").text(), testing::HasSubstr(R"({"ID":2,"Name":"a"})"));
    const auto saved = snapshot();

    // A change that is not saved. The reset has to undo it by loading the stored element again.
    ASSERT_EQ(invoke("RemoveDataPoint", {"c"}), 0U);
    ASSERT_EQ(invoke("Reset"), 0U);
    EXPECT_EQ(snapshot(), saved);
    // After the restart nothing is left in the library's memory, so equal values must come from
    // the stored element.
    unload();
    start();
    EXPECT_EQ(snapshot(), saved);
    EXPECT_EQ(invoke("AddDataPoint", {"c"}), 0x41600014U);  // The trace object has it too.

    // A JSON parser reads the same from the text that the reloaded library makes.
    EXPECT_EQ(sim::run_host_program({"jq", "-cjn", "--argjson", "config", get("CurrentTrcConfig").text(), "$config"}),
              R"({"TypeID":"TraceCfg","Timing":{"TotalRecordingTime":"20","TriggerOffsetTime":"-7.5",)"
              R"("KORVEXSampleTime":"0.0012","PVTaskClass":"2","PlcSampleTime":"0.004"},)"
              R"("DataPoints":[{"ID":1,"Name":"c"},{"ID":2,"Name":"a"}],"Triggers":[{"ID":1,"DataPoint":"b",)"
              R"("Event":44,"Threshold":"-1.23456789012345e-05","Window":"0.1"}]})");
}

TEST_F(ConfigObject, ReloadsWhenTheSystemLoadsItsElement) {
    database().elements[OwnElement] = {
        "tracecfg",
        {{"TrcDataPointList/TrcDataPoint[1]", "STRING", "gone"},
         {"TrcDataPointList/TrcDataPoint[2]", "STRING", "a"},
         {"TrcDataPointList/TrcDataPoint[3]", "STRING", "::gone"},
         {"TrcTriggerSettings/TrcTriggerCondition[1]/TrcTriggerDataPoint", "STRING", "gone"},
         {"TrcTriggerSettings/TrcTriggerCondition[2]/TrcTriggerDataPoint", "STRING", "b"},
         {"TrcTimingSettings/TrcTotalRecordingTime", "REAL", "-1"}}};
    // Neither a load without a name nor that of another element may reload the object, and the
    // data points are still empty after both. The third call names its own element in other letter
    // case, which must count as the same.
    EXPECT_THAT(database().announce_load(nullptr), ElementsAre(0));
    EXPECT_THAT(database().announce_load("voskQuarvel/TraceCfg/Other"), ElementsAre(1));
    EXPECT_THAT(dataPoints(), IsEmpty());
    EXPECT_THAT(database().announce_load("VOSKQUARVEL/TraceCfg/newtraceconfig"), ElementsAre(0));

    // Names without a variable stay in the list after loading, but a trigger on such a name does
    // not: slot 1 is empty while b keeps slot 2. The next trigger then fills the gap in slot 1.
    // Fields that were not stored show the values of an empty slot.
    EXPECT_THAT(dataPoints(), ElementsAre("gone", "a", "::gone"));
    EXPECT_EQ(get("Timing_TotalRecordingTime"), 0.0F);
    EXPECT_EQ(trigger(1), NoTrigger);
    EXPECT_EQ(invoke("SetStartTrigger", {30, "c"}), 0U);
    EXPECT_THAT(trigger(1), ElementsAre(30, "c", 0.0, 0.0));
    EXPECT_THAT(trigger(2), ElementsAre(20, "b", 0.0, 0.0));
    // The call fails, yet it brings the list in line with the trace object, which has just "a".
    // Both names without a variable disappear with it.
    EXPECT_EQ(invoke("RemoveDataPoint", {"gone"}), 0x81600017U);
    EXPECT_THAT(dataPoints(), ElementsAre("a"));
}

TEST_F(ConfigObject, ReadsAStoredNumberAsFarAsTheCLibraryDoes) {
    // The second sign ends the number before its exponent.
    database().elements[OwnElement] = {"tracecfg", {{"TrcTimingSettings/TrcTriggerOffsetTime", "REAL", "-0x1p+-1"}}};
    ASSERT_EQ(invoke("Reset"), 0U);
    EXPECT_EQ(get("Timing_TriggerOffsetTime"), -1.0F);
}

TEST_F(ConfigObject, CannotBeActivatedWithoutATraceObject) {
    // Hits the first allocation of the reset. The reset still reports success, so the lack of a
    // trace object shows only in the calls that follow.
    controller.faults().fail("tlsf_malloc");
    ASSERT_EQ(invoke("Reset"), 0U);
    EXPECT_EQ(invoke("AddDataPoint", {"a"}), 0x81600005U);
    EXPECT_EQ(invoke("Activate"), 0x81600010U);
    EXPECT_EQ(lastEntry(), entry(0x81600010, "Activate: currently not possible\0"s));
}

TEST_F(ConfigObject, RunningOutOfMemoryInAMethodEndsItWithAStatus) {
    // Every allocation of adding a data point and a trigger is failed in turn; the call then answers, and works again.
    const std::pair<const char*, std::vector<Value>> calls[] = {{"AddDataPoint", {"a"}},
                                                                {"SetStartTrigger", {30, "b"}}};
    for (const auto& [method, inputs] : calls) {
        SCOPED_TRACE(method);
        const std::vector<Code> statuses = failEachAllocation(method, inputs);
        // The last status belongs to the undisturbed pass, so more than one means that at least
        // one allocation was failed.
        EXPECT_GT(statuses.size(), 1U) << "nothing was allocated";
        EXPECT_EQ(statuses.back(), 0U);
    }
    // Left by the last call in the loop, as no reset follows it.
    EXPECT_THAT(trigger(1), ElementsAre(30, "b", 0.0, 0.0));
}

TEST_F(ConfigObject, RunningOutOfMemoryForALongNameEndsTheMethodWithAStatus) {
    // A name longer than a string holds in itself needs memory of its own, in the method's copies too.
    const char* const name = "aNameLongerThanAStringHoldsInItself";
    variable<float>(name);
    // Each call brings its own check, which runs after the last repetition and shows that the long
    // name arrived complete.
    const std::tuple<const char*, std::vector<Value>, std::function<void()>> calls[] = {
        {"AddDataPoint", {name}, [&] { EXPECT_THAT(dataPoints(), ElementsAre(name)); }},
        {"SetStartTrigger", {30, name}, [&] { EXPECT_THAT(trigger(1), ElementsAre(30, name, 0.0, 0.0)); }},
    };
    for (const auto& [method, inputs, check] : calls) {
        SCOPED_TRACE(method);
        const std::vector<Code> statuses = failEachAllocation(method, inputs);
        for (size_t nth = 1; nth <= statuses.size(); ++nth) {
            // Stricter than the test before: besides success, just the status for exhausted memory
            // is accepted.
            EXPECT_THAT(statuses[nth - 1], testing::AnyOf(0U, 0xC1600001U)) << "allocation " << nth;
        }
        check();
    }
}

TEST_F(ConfigObject, ServesOneTaskAtATime) {
    ASSERT_EQ(invoke("AddDataPoint", {"a"}), 0U);
    ASSERT_EQ(set("Timing_PlcTaskClass", int16_t{6}), 0U);  // Activating takes until its next cycle, at 100 ms.
    // Stands for a call that has not returned yet, since success would be 0.
    Code activated = 1;
    controller.spawn("first", 50, [&] { activated = config().invoke("Activate").status; });
    controller.run_for(5ms);
    // The first task is still inside Activate, so the reset below meets a method in progress.
    ASSERT_EQ(activated, 1U);

    EXPECT_EQ(invoke("Reset"), 0U);
    // The reset had to wait until the activation was over at 100 ms. It then ended the recording
    // just activated, so no program is left.
    EXPECT_GE(controller.now(), 100ms);
    EXPECT_EQ(activated, 0U);
    EXPECT_THAT(dynamicPrograms(), IsEmpty());
}

TEST_F(ConfigObject, RefusesACyclicCallerWhatCannotBeDoneAtOnce) {
    for (const char* method : {"AddDataPoint", "SaveData"}) {
        // The call comes from a cyclic task class, which must not be made to wait. Both methods
        // need longer than one call and are refused at once.
        EXPECT_EQ(controller.call_in(3, [&] { return config().invoke(method, {"a"}).status; }), 0x81600010U) << method;
    }
}

// Event lists

TEST_F(ConfigObject, ListsTheLatestEventsNewestFirst) {
    auto& descriptions = controller.service<sim::EventDescriptions>();
    // Two codes get a description with places to fill in. The 90 dots make the second one too long
    // on purpose: the list cuts a text after 80 characters, here "a " and 78 dots.
    descriptions.texts = {{0x41600007, "Version {}.{}.{}"}, {0x41600001, "{} " + std::string(90, '.')}};
    invoke("AddDataPoint", {"a"});
    invoke("AddDataPoint", {"gone"});
    invoke("RemoveDataPoint", {"a"});
    auto& entries = logbook().entries;
    // Entry 0 is the version entry from the start, the next three come from the calls above. The
    // times test the rounding to microseconds: 1499 ns gives 1 and 1500 ns gives 2, and half a
    // microsecond before the new year carries through to 2025-01-01 00:00:00.
    entries[0].time = 951'782'400s + 1'499ns;
    entries[1].time = 951'782'400s + 1'500ns;
    entries[2].time = 1'735'689'599s + 999'999'500ns;
    entries[3].time = 4'102'444'861s + 120ms;
    // A severity without a name shows as an empty text.
    entries[3].severity = LogSeverity{5};

    EXPECT_THAT(get("strArraySeverity").texts(), ElementsAre("", "Warning", "Information", "Information"));
    // The codes appear as signed 32-bit numbers: 0x81600012 is 2170552338, less 2^32 gives
    // -2124414958.
    EXPECT_THAT(get("strArrayEventID").texts(), ElementsAre("1096810499", "-2124414958", "1096810497", "1096810503"));
    EXPECT_THAT(get("strArrayDescription").texts(), ElementsAre("", "AddDataPoint('gone') failed (see EventID).",
                                                                "a " + std::string(78, '.'), "Version 5.22.5552"));
    EXPECT_THAT(get("strArrayTime").texts(), ElementsAre("2100-01-01 00:01:01.120000", "2025-01-01 00:00:00.000000",
                                                         "2000-02-29 00:00:00.000002", "2000-02-29 00:00:00.000001"));
    EXPECT_EQ(descriptions.open_providers, 0);

    controller.faults().fail("eventLogRead", 2);
    // The second entry read is the second newest. It is left out, the older ones move up, and the
    // list keeps its length with an empty text at the end.
    EXPECT_THAT(get("strArrayEventID").texts(), ElementsAre("1096810499", "1096810497", "1096810503", ""));
    for (const char* function : {"qvalInitTypeArrayVar", "qvalStringAttachCopy", "tlsf_malloc"}) {
        controller.faults().fail(function);
        // Unlike an unreadable entry, a failure while the list itself is being built fails the
        // whole read.
        EXPECT_THAT(config().read("strArrayDescription"), testing::FieldsAre(0xC16000CA, ElementsAre(Value())))
            << function;
    }

    for (int call = 0; call < 20; ++call) invoke("AddDataPoint", {"gone" + std::to_string(call)});
    const std::vector<std::string> latest = get("strArrayDescription").texts();
    ASSERT_THAT(latest, SizeIs(10));
    // The list holds ten entries. Of gone0 to gone19 these are gone19 down to gone10, so the
    // oldest shown is gone10.
    EXPECT_EQ(latest.back(), "AddDataPoint('gone10') failed (see EventID).");
}

TEST(EventLists, HoldOneEmptyTextWhenThereIsNoEvent) {
    FrontEndRig rig;
    // Set before the start, so that it hits the version entry, the one entry that would otherwise
    // be there.
    rig.controller.faults().fail("eventLogWrite");
    rig.start();
    EXPECT_THAT(rig.get("strArraySeverity").texts(), ElementsAre(""));
    rig.unload();
}

}  // namespace
}  // namespace test
