// QvTraceConfigLoad, called by a PLC program.
#include "tests/trace/support/FrontEndRig.h"

namespace test {
namespace {

using sim::ConfigMember;
using testing::ElementsAre;
using testing::FieldsAre;
using Members = std::vector<ConfigMember>;

// Numbers start at 1 and become part of the key. The type is in lower case here and "STRING" in
// other members, so these loads also show that the block takes a type in either case.
ConfigMember point(int number, const char* name) {
    return {"TrcDataPointList/TrcDataPoint[" + std::to_string(number) + "]", "string", name};
}

ConfigMember reaction(const char* text) {
    return {"TrcErrorHandlingSettings/TrcErrorReactionSelection", "STRING", text};
}

ConfigMember taskClass(const char* text) {
    return {"TrcTimingSettings/TrcPVTaskClass", "", text};
}

// The four trigger members go in front of the rest, so a trigger stands before the data points and
// the error reaction in the element; the cases below rely on that to show that position doesn't
// decide the order of work. One key is in lower case, and the types differ: REAL for the
// threshold, LREAL for the window.
Members withTrigger(Members rest, const char* name, const char* condition, const char* threshold, const char* window) {
    const std::string key = "TrcTriggerSettings/TrcTriggerCondition[7]/";
    rest.insert(rest.begin(), {{key + "trctriggerdatapoint", "STRING", name},
                               {key + "TrcTriggerConditionSelection", "", condition},
                               {key + "TrcTriggerConditionSelection/TrcThreshold", "REAL", threshold},
                               {key + "TrcTriggerConditionSelection/TrcWindow", "LREAL", window}});
    return rest;
}

class ConfigLoad : public FrontEndTest {
protected:
    /// Calls a block in every cycle from now on, and waits for its result.
    QvTraceConfigLoadType& loadElement(const std::string& name) {
        // The cyclic call below captures this instance by reference and goes on after this method
        // returns, so it must not be a local object.
        QvTraceConfigLoadType& instance = keep(QvTraceConfigLoadType{.Execute = 1});
        // copy() adds no terminator. A shorter name ends at the zeros of the initialised struct,
        // but one as long as the array leaves no zero behind it.
        name.copy(instance.Name, sizeof instance.Name);
        everyCycle([&instance, block = QVTRACE_EXPORT(*this, QvTraceConfigLoad)] {
            block(&instance);
            // Failure codes such as 0x81600002 have the top bit set and are negative as a signed
            // number. Done must not appear with one in any cycle, not just in the last.
            EXPECT_FALSE(instance.Done && instance.StatusID < 0);
        });
        controller.await([&] { return instance.Done || instance.Error; });
        return instance;
    }

    QvTraceConfigLoadType& loadMembers(Members members) {
        // Replaces the element of the previous call, so one test can load many configurations
        // under one name. The type is in mixed case here and "tracecfg" in other tests; both are
        // accepted.
        database().elements["voskQuarvel/TraceCfg/Mine"] = {"TraceCfg", std::move(members)};
        return loadElement("Mine");
    }

    /// What has been logged since the last call.
    std::vector<std::string> news() {
        const auto& entries = controller.service<sim::Logbooks>().at("$diag").entries;
        std::vector<std::string> texts;
        // The position survives the call, so each entry is returned once and a test case sees just
        // its own messages.
        for (; seen_ < entries.size(); ++seen_) texts.push_back(entries[seen_].text());
        return texts;
    }

    int32_t& count = variable<int32_t>("count");

private:
    size_t seen_ = 1;  // The version entry.
};

TEST_F(ConfigLoad, RecordsWhatAFrontEndHasStoredAndHoldsTheObjectUntilExecuteFalls) {
    everyCycle([this] { ++count; }, 2);
    ASSERT_EQ(invoke("AddDataPoint", {"count"}), 0U);
    // The window is added to the threshold: 90 + 9 = 99, so the first count that fires is 100.
    ASSERT_EQ(invoke("SetStartTrigger", {40, "count", 90.0, 9.0}), 0U);
    ASSERT_EQ(set("Timing_PlcTaskClass", int16_t{2}), 0U);
    ASSERT_EQ(set("Timing_TotalRecordingTime", 0.008F), 0U);
    ASSERT_EQ(set("Timing_TriggerOffsetTime", -0.004F), 0U);
    ASSERT_EQ(invoke("SaveTraceConfig"), 0U);

    QvTraceConfigLoadType& loader = loadElement("NewTraceConfig");
    // Copied now because the block sets Ident back to 0 when Execute falls, and the number is
    // needed afterwards to show that the object is gone.
    const uint32_t ident = loader.Ident;
    EXPECT_TRUE(loader.Done && loader.Busy && !loader.Error);
    QvTraceRecorderType& recorder = activate(ident);
    await(recorder, DATA_AVAILABLE);
    disable(recorder);
    const std::vector<Record> records = readAll(ident);
    // The trigger at 100 is time zero. With an offset of -4 ms and a total of 8 ms the span is -4
    // to 4 ms, which is 98 to 102 in steps of 2 ms; the record before the span, 97 at -6 ms, is
    // delivered too.
    EXPECT_THAT(column(records), ElementsAre(97, 98, 99, 100, 101, 102));
    EXPECT_THAT(millisecondsOf(records), ElementsAre(-6, -4, -2, 0, 2, 4));

    loader.Execute = 0;
    controller.run_for(10ms);
    EXPECT_TRUE(!loader.Done && !loader.Busy && loader.Ident == 0);
    EXPECT_EQ(setTiming(ident, 1), 0x81600005U);
}

TEST_F(ConfigLoad, NeedsAnElementOfTheRightType) {
    // These elements exist and have the right type, so their refusal comes from the first
    // character of the name and not from a failed search.
    for (const char* name : {"", " blank", "\xE4"}) {
        database().elements[std::string("voskQuarvel/TraceCfg/") + name] = {"tracecfg", {point(1, "count")}};
    }
    database().elements["voskQuarvel/TraceCfg/Other"] = {"vqvcfg", {point(1, "count")}};
    for (const char* name : {"", " blank", "\xE4", "Other", "Missing"}) {
        EXPECT_EQ(code(loadElement(name).StatusID), 0x81600002U) << name;
    }
    database().elements["voskQuarvel/TraceCfg/" + std::string(35, 'n')] = {"tracecfg", {point(1, "count")}};
    // The name asked for has 36 characters and the element 35: the block uses the first 35 and
    // finds it.
    EXPECT_TRUE(loadElement(std::string(36, 'n')).Done);
    QVTRACE_EXPORT(*this, QvTraceConfigLoad)(nullptr);
}

TEST_F(ConfigLoad, IgnoresAFailingMemberOrStopsAtItAsTheElementSays) {
    const std::string addFailed = "QvTraceConfigLoad: Adding DP 'gone' failed ";
    const std::string triggerFailed = "QvTraceConfigLoad: Set trigger 'count' failed ";
    const char* const above = "QVTRACE_ABOVE_THRESHOLD_EVENT";
    // A failing member is logged and passed over unless the element asks for a stop, which counts
    // even when it stands last. If nothing usable is left, the load ends with 0xC1600003. A
    // repeated data point is no failure. Texts that are not understood, such as "2s" for a REAL or
    // "trccyclic_1" in lower case, are skipped without a message, while TrcCyclic_9 is understood
    // and then refused, so it is logged.
    const struct {
        Members members;
        Code status;
        std::vector<std::string> log;
    } cases[] = {
        {{{"TrcDataPointList"}, point(1, ""), reaction("TrcarCONTINUE")}, 0xC1600003, {}},
        {{point(1, "gone")}, 0xC1600003, {addFailed + "(ignored)"}},
        {{point(1, "count"), point(2, "count"), point(3, "gone")}, 0, {addFailed + "(ignored)"}},
        {{point(1, "count"), point(2, "gone"), point(3, "gone"), reaction("trcarstop")}, 0x81600012, {addFailed + "!"}},
        {{taskClass("TrcCyclic_0"), reaction("TrcarSTOP")}, 0xC1600003, {}},
        {{taskClass("trccyclic_1")}, 0xC1600003, {}},
        {{taskClass("TrcCyclic_9"), reaction("TrcarSTOP")},
         0x81600002,
         {"QvTraceConfigLoad: Setting parameter 'TrcTimingSettings/TrcPVTaskClass' failed !"}},
        {{{"TrcTimingSettings/trctotalrecordingtime", "real", "2"}}, 0, {}},
        {{{"TrcTimingSettings/TrcTotalRecordingTime", "REAL", "2s"}}, 0xC1600003, {}},
        {{{"TrcTimingSettings/TrcTotalRecordingTime", "LREAL", "2"}}, 0xC1600003, {}},
        {withTrigger({}, "count", above, "1.5", "x"), 0, {}},
        {withTrigger({}, "", "unknown", "0", "0"), 0xC1600003, {}},
        {withTrigger({reaction("TrcarSTOP")}, "count", above, "1.5x", "0"), 0x81600016, {triggerFailed + "!"}},
        // Triggers come last, wherever they stand, and not at all after a stop.
        {withTrigger({point(1, "gone")}, "count", "unknown", "1", "0"),
         0xC1600003,
         {addFailed + "(ignored)", triggerFailed + "(ignored)"}},
        {withTrigger({point(1, "gone"), reaction("TrcarSTOP")}, "count", "unknown", "1", "0"),
         0x81600012,
         {addFailed + "!"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::PrintToString(each.members));
        const QvTraceConfigLoadType& loader = loadMembers(each.members);
        // The outputs are read some cycles after the result, so they must also stay as they are
        // while Execute is still set.
        controller.run_cycles(1, 2);
        const bool loaded = each.status == 0;
        // Busy stays set together with Done for as long as the object is held, but falls with an
        // error.
        EXPECT_THAT(std::tuple(code(loader.StatusID), loader.Ident != 0, loader.Done, loader.Busy, loader.Error),
                    FieldsAre(each.status, loaded, loaded, loaded, !loaded));
        EXPECT_EQ(news(), each.log);
    }
}

TEST_F(ConfigLoad, AFailedLoadKeepsNoObject) {
    const Members failing{point(1, "gone"), reaction("TrcarSTOP")};
    loadMembers(failing);
    // Counted after a first failing load, so that whatever that load sets up once is not mistaken
    // for a leak.
    const size_t blocks = controller.heap().blocks();
    loadMembers(failing);
    EXPECT_EQ(controller.heap().blocks(), blocks);

    controller.faults().fail("tlsf_malloc");
    EXPECT_EQ(code(loadMembers({point(1, "count")}).StatusID), 0xC1600001U);
}

TEST_F(ConfigLoad, ANegativeWindowCountsAsNone) {
    everyCycle([this] { ++count; });
    const Members rest{point(1, "count"), {"TrcTimingSettings/TrcTotalRecordingTime", "REAL", "0.002"}};
    // A window of -20 taken as it stands would lower the limit to 79 and fire at 80. Counted as
    // none, it leaves 99, so the trigger comes at 100 and the 2 ms span ends at 102, with 99 as
    // the record before it.
    const uint32_t ident = loadMembers(withTrigger(rest, "count", "qvTRACE_ABOVE_THRESHOLD_EVENT", "99", "-20")).Ident;
    await(activate(ident), DATA_AVAILABLE);
    EXPECT_THAT(column(readAll(ident)), ElementsAre(99, 100, 101, 102));
}

}  // namespace
}  // namespace test
