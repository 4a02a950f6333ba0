// Recording process variables: triggers, offsets, sample times, value types and failures.
#include <cstring>
#include <numeric>

#include "tests/trace/support/TraceRig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

using Recording = TraceTest;

// Builds the ten data bytes of a log entry with two REAL values: a marker at 0 and 5, the values
// at 1 and 6.
std::string realsEntry(float first, float second) {
    std::string bytes(10, '\x5C');
    std::memcpy(&bytes[1], &first, 4);
    std::memcpy(&bytes[6], &second, 4);
    return bytes;
}

TEST_F(Recording, EachConditionFiresOnItsOwnSample) {
    // The window is 4 to 6. Each signal holds its first value until the recording waits.
    const std::vector<float> fromInside{5, 6, 7, 8, 6, 4, 3, 2, 5, 9, 1, 1, 1, 1};
    const std::vector<float> fromAbove{9, 8, 6, 7, 3, 5, 2, 2, 2, 2};
    const std::vector<float> fromBelow{1, 2, 8, 5, 3, 3, 3, 3, 3};
    const struct {
        // The numbers ending in 0 test where a sample lies and those ending in 4 test a change
        // between two samples. `fromInside` starts in the window, so 20 fires at once, but 24
        // waits for step 4, when the signal comes back from 8 to 6. A jump across the window, from
        // 2 to 8, neither enters nor leaves it, so 24 and 34 do not fire there.
        int condition;
        const std::vector<float>& signal;
        int step;  // 0: in the very first cycle, so that no record comes before it.
    } cases[] = {
        {20, fromInside, 0}, {20, fromAbove, 2},  {24, fromInside, 4}, {24, fromBelow, 3},
        {30, fromAbove, 0},  {30, fromInside, 2}, {34, fromAbove, 3},  {34, fromBelow, 4},
        {40, fromAbove, 0},  {40, fromInside, 2}, {44, fromAbove, 3},  {44, fromBelow, 2},
        {50, fromBelow, 0},  {50, fromInside, 6}, {54, fromBelow, 4},  {54, fromAbove, 4},
    };
    float& value = variable<float>("Task:value");
    int32_t& step = variable<int32_t>("Task:step");
    const std::vector<float>* playing = nullptr;
    everyCycle([&] {
        // Step and value change in the same cycle, so the recorded step tells which value the
        // trigger saw. At the end of the signal both stand still.
        if (playing != nullptr && step + 1 < std::ssize(*playing)) value = (*playing)[++step];
    });

    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << "condition " << each.condition << " from " << each.signal[0]);
        // The signal is stopped before its values are set back, or the next cycle would move them
        // on.
        playing = nullptr;
        step = 0;
        value = each.signal[0];
        // The trigger uses a variable that is not recorded itself.
        const uint32_t trace = configure({"Task:step"}, 0.002F);
        ASSERT_EQ(addTrigger(trace, "Task:value", each.condition, 5, 1), 0U);
        const QvTraceRecorderType& recorder = activate(trace);
        // Started after the activation, so no change of the signal is missed. Cases with step 0
        // must fire on the first value alone, and their step stays 0.
        if (each.step != 0) playing = &each.signal;
        await(recorder, DATA_AVAILABLE);

        const std::vector<Record> records = readAll(trace);
        const int s = each.step;
        // A recording of 2 ms has four records: one before the trigger, the trigger and two after
        // it. For step 3 that is 2, 3, 4, 5.
        EXPECT_EQ(column(records), s == 0 ? std::vector<double>(4, 0) : (std::vector{s - 1., s + 0., s + 1., s + 2.}));
        EXPECT_EQ(records.at(s == 0 ? 0 : 1).relativeTime, 0);
    }
}

TEST_F(Recording, OffsetAndSampleTimeChooseTheRecords) {
    const struct {
        float total, offset, sampleTime;
        std::vector<int> times;  // Milliseconds from the trigger, in which the counter is 100.
    } cases[] = {
        {0.004F, 0, 0, {-1, 0, 1, 2, 3, 4}},
        {0.004F, -0.002F, 0, {-3, -2, -1, 0, 1, 2}},
        {0.003F, -0.003F, 0, {-3, -2, -1, 0}},
        {0.004F, 0.0001F, 0, {0, 1, 2, 3, 4, 5}},
        {0.004F, 0.02F, 0, {18, 19, 20, 21, 22, 23}},
        {0.012F, 0, 0.003F, {-1, 0, 3, 6, 9, 12}},
        {0.012F, 0.01F, 0.003F, {8, 11, 14, 17, 20, 23}},
    };
    int32_t& count = counter("count");
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.total << " s from " << each.offset << " s every " << each.sampleTime);
        const uint32_t trace = configure({"count"}, each.total, each.offset);
        // A sample time of 0 stands for every cycle, as the first five cases show. With 3 ms the
        // record at -1 is kept, and the spacing counts from 0 on.
        ASSERT_EQ(setParameter(trace, 5, each.sampleTime), 0U);
        ASSERT_EQ(addTrigger(trace, "count", 20, 100), 0U);
        // The trigger fires at the value 100, which the counter has already passed when a new case
        // begins.
        count = 0;
        await(activate(trace), DATA_AVAILABLE);

        const std::vector<Record> records = readAll(trace);
        EXPECT_EQ(millisecondsOf(records), each.times);
        // Counter and time both advance by one per millisecond, so a record at time t must hold
        // 100 + t. This ties each time to the sample it belongs to.
        std::vector<double> counts(each.times.begin(), each.times.end());
        for (double& value : counts) value += 100;
        EXPECT_EQ(column(records), counts);
    }
}

TEST_F(Recording, SlowHistoryKeepsItsSpacingAcrossTheTrigger) {
    counter("count");
    const uint32_t trace = configure({"count"}, 0.02F, -0.01F);
    ASSERT_EQ(setParameter(trace, 5, 0.005F), 0U);
    ASSERT_EQ(addTrigger(trace, "count", 20, 200), 0U);
    await(activate(trace), DATA_AVAILABLE);

    const std::vector<int> times = millisecondsOf(readAll(trace));
    ASSERT_THAT(times, SizeIs(6));
    // The trigger may fall anywhere between two samples 5 ms apart, so the signs around it are
    // checked and not exact times.
    EXPECT_TRUE(times[2] < 0 && times[3] >= 0);
    // The step from the third to the fourth record crosses the trigger and must be 5 ms like the
    // others.
    for (size_t index = 1; index < times.size(); ++index) EXPECT_EQ(times[index] - times[index - 1], 5);
}

TEST(RecordingTimes, RunOnAcrossTheWrapOfTheCounterAndASetClock) {
    // The counter reaches 0 again after 100,000 us. The trigger at 98 ms and the offset of -5 ms
    // therefore put the wrap inside the recording, which runs from 92 to 103 ms.
    TraceRig rig({.microsecond_counter = UINT32_MAX - 99'999});
    rig.load();
    int32_t& count = rig.variable<int32_t>("ms");
    rig.everyCycle([&] { count = static_cast<int32_t>(sim::now() / 1ms); });
    const uint32_t trace = rig.configure({"ms"}, 0.01F, -0.005F);
    ASSERT_EQ(rig.addTrigger(trace, "ms", 20, 98), 0U);
    const QvTraceRecorderType& recorder = rig.activate(trace);
    rig.await(recorder, WAIT_STOP_EVENT);
    // The clock is set back after the trigger and before the data are ready. The epoch times must
    // still follow the clock as it ran before.
    rig.controller.clock().set_real_time(0s);
    rig.await(recorder, DATA_AVAILABLE);

    const std::vector<Record> records = rig.readAll(trace);
    EXPECT_THAT(column(records), ElementsAre(92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103));
    for (const Record& record : records) {
        const int64_t sinceStart = record.epochUsecs - 1'715'947'200'000'000;
        EXPECT_EQ(sinceStart / 1000, record.values[0]);
        // Read as a signed number, the counter starts at -100,000. A record at 92 ms has -8000 and
        // one at 103 ms has 3000, give or take 1 us.
        EXPECT_NEAR(static_cast<int32_t>(record.siosTime), sinceStart - 100'000, 1);
    }
}

TEST_F(Recording, KeepsEveryTypeInTheOrderAdded) {
    enum class Mode : int32_t { Auto = 7 };
    variable<bool>("bool", true);
    variable<double>("lreal", -2.5e100);
    variable<int16_t>("int", -300);
    variable<int8_t>("sint", -3);
    variable<uint64_t>("ulint", uint64_t{1} << 40);
    variable<uint32_t>("udint", 4'000'000'000);
    variable<Mode>("enum", Mode::Auto);
    // Derived twice, so the engine has to follow the chain down to REAL, recorded as type 8. The
    // enumeration of 32 bits is recorded as type 4.
    variables().add("derived", keep(1.5F), variables().derive(variables().derive(IEC_REAL)));
    const uint32_t trace = configure({"bool", "::lreal", "int", "sint", "ulint", "udint", "enum", "derived"}, 0.001F);
    record(trace);

    const Record last = readAll(trace).back();
    // The leading "::" is not part of the recorded name.
    EXPECT_THAT(last.names, ElementsAre("bool", "lreal", "int", "sint", "ulint", "udint", "enum", "derived"));
    EXPECT_THAT(last.types, ElementsAre(1, 14, 3, 2, 10, 7, 4, 8));
    EXPECT_THAT(last.values, ElementsAre(1, -2.5e100, -300, -3, 1099511627776., 4e9, 7, 1.5));
}

TEST_F(Recording, RefusesWhatCannotBeRecorded) {
    enum class Small : int16_t {};
    variable<int32_t>("fine");
    variable<Small>("smallEnum");
    variable<std::array<int16_t, 2>>("structure");
    variables().add("array", keep(int32_t{}), IEC_INT).count = 2;
    variables().add("derivedArray", keep(int32_t{}), variables().derive(variables().derive(IEC_INT, 2)));
    variables().add("string", keep(int32_t{}), IEC_STRING);
    variables().add("indirect", keep(int32_t{})).indirect = 1;
    // Four bytes of storage for a type of eight.
    variables().add("tooShort", keep(int32_t{}), IEC_LREAL);
    // A variable without an address gets the code of a missing one, not that of an unsuitable
    // type.
    variables().add("unplaced", keep(int32_t{})).address = nullptr;
    // The order matters: "::fine" names the same variable as "fine", so it is reported as a
    // duplicate because "fine" was added before it.
    const std::pair<const char*, Code> cases[] = {
        {"fine", 0},
        {"::fine", 0x41600014},
        {"smallEnum", 0x81600015},
        {"structure", 0x81600015},
        {"array", 0x81600015},
        {"derivedArray", 0x81600015},
        {"string", 0x81600015},
        {"indirect", 0x81600015},
        {"tooShort", 0x81600015},
        {"unplaced", 0x81600012},
        {"missing", 0x81600012},
        {"fine..x", 0x81600012},
        {"", 0x81600012},
        {"*DDP:missing", 0x81600012},
        {"*XYZ:fine", 0x81600011},
        {"*krx:Drive:1", 0x81600011},
        {"*Krx:Drive:1", 0x81600013},
    };
    const uint32_t trace = create();
    for (const auto& [name, status] : cases) EXPECT_EQ(addDataPoint(trace, name), status) << name;

    ASSERT_EQ(setTiming(trace, 0.001F), 0U);
    // The refused names must leave the trace usable, with its one good data point.
    record(trace);
    EXPECT_THAT(readAll(trace).back().names, ElementsAre("fine"));
}

TEST_F(Recording, TriggersAreToldApartByVariableConditionAndThreshold) {
    variable<int32_t>("a");
    int32_t& b = variable<int32_t>("b");
    const uint32_t trace = configure({"a"}, 0.002F);
    EXPECT_EQ(addTrigger(trace, "a", 40, 1, -0.1), 0x81600002U);
    EXPECT_EQ(addTrigger(trace, "a", 40, 1, 0), 0U);
    // The same trigger as the one before: neither the "::" nor another window makes it different.
    EXPECT_EQ(addTrigger(trace, "::a", 40, 1, 5), 0x41600014U);
    EXPECT_EQ(addTrigger(trace, "a", 40, 2), 0U);
    EXPECT_EQ(addTrigger(trace, "a", 21, 0), 0U);  // No such condition: it never fires.
    QvTraceConfigAddStartTriggerType real{
        .Ident = trace, .DataPointName = "b", .Condition = BELOW_THRESHOLD, .Threshold = -1.5F, .Window = 1};
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceConfigAddStartTrigger), real), 0U);

    const QvTraceRecorderType& recorder = activate(trace);
    // The threshold of -1.5 less the window of 1 puts the edge at -2.5, so -2 must not fire and -3
    // must. One trigger is enough: those on "a" do not hold.
    b = -2;
    controller.run_for(50ms);
    EXPECT_TRUE(recorder.WaitingForTrigger);
    b = -3;
    await(recorder, DATA_AVAILABLE);
}

TEST_F(Recording, SamplesInTheChosenClassWithoutLocksOrMemory) {
    counter("count", 3);
    const uint32_t trace = configure({"count"}, 10);
    ASSERT_EQ(setParameter(trace, 1, 3), 0U);
    ASSERT_EQ(addTrigger(trace, "count", 40, 50), 0U);
    const QvTraceRecorderType& recorder = activate(trace);
    ASSERT_THAT(dynamicPrograms(), SizeIs(1));
    EXPECT_EQ(dynamicPrograms()[0].task_class, 3U);
    EXPECT_EQ(dynamicPrograms()[0].position, 254U);

    // The difference covers 2 s of sampling, before and after the trigger, which comes at about
    // 0.5 s.
    const sim::Usage before = controller.dynamic_program_usage();
    controller.run_for(2s);
    const sim::Usage used = controller.dynamic_program_usage() - before;
    EXPECT_TRUE(recorder.WaitingForStop);
    EXPECT_EQ(used.locks, 0U);

    await(recorder, DATA_AVAILABLE);
    // The counts are unsigned, so a sum of 0 means that both are 0. This covers the program's
    // whole life, including the end of the recording.
    EXPECT_EQ(controller.dynamic_program_usage().allocations + controller.dynamic_program_usage().frees, 0U);
    EXPECT_THAT(dynamicPrograms(), IsEmpty());
    // 10 s with a cycle of 10 ms make 1000 records and two more, from 50, the sample before the
    // trigger, to 1051.
    std::vector<double> counts(1002);
    std::iota(counts.begin(), counts.end(), 50);
    EXPECT_EQ(column(readAll(trace)), counts);
}

TEST_F(Recording, LogsASampleTimeThatDiffersFromTheWish) {
    variable<double>("x");
    const uint32_t adjusted = configure({"x"}, 1);
    // 2.2 ms are rounded up to 3 ms, off by more than half a cycle, so the entry holds the wish
    // and the time used.
    ASSERT_EQ(setParameter(adjusted, 5, 0.0022F), 0U);
    activate(adjusted);
    ASSERT_THAT(logged(0x41600008), SizeIs(1));
    EXPECT_EQ(logged(0x41600008)[0].data, realsEntry(0.0022F, 0.003F));

    // 2000 s of 1 ms cycles with records of 24 bytes need 48,000,000 bytes, three times the
    // buffer, so every third cycle is sampled.
    activate(configure({"x"}, 2000));
    ASSERT_THAT(logged(0x81600025), SizeIs(1));
    EXPECT_EQ(logged(0x81600025)[0].data, realsEntry(0.003F, 0.001F));
    // The buffer may take 16,000,000 bytes, which leaves 100,000 for everything else.
    EXPECT_LT(controller.heap().peak_bytes(), 16'100'000U);
}

TEST_F(Recording, StartAndStopBetweenTwoSlowCyclesStillHaveATimeZero) {
    counter("count", 7);
    const uint32_t trace = configure({"count"}, 10, -1);
    ASSERT_EQ(setParameter(trace, 1, 7), 0U);
    QvTraceRecorderType& recorder = activate(trace);
    forceStart(recorder);
    // Set before the next cycle of class 7, so start and stop are both met without a sample in
    // between.
    recorder.ForceStop = 1;
    await(recorder, DATA_AVAILABLE);
    // The one record comes from the history that the offset of -1 s keeps, and its time is still
    // counted from the start.
    EXPECT_THAT(millisecondsOf(readAll(trace)), ElementsAre(-200));
}

TEST_F(Recording, ActivationFailsWithoutSomethingToRecordOrTheMeansToDoIt) {
    variable<int32_t>("x");
    const uint32_t trace = create();
    EXPECT_EQ(code(activate(trace).StatusID), 0x81600016U);
    ASSERT_EQ(addDataPoint(trace, "x"), 0U);
    // A data point without a recording time gives the same code as a trace without data points.
    EXPECT_EQ(code(activate(trace).StatusID), 0x81600016U);
    ASSERT_EQ(setTiming(trace, 1), 0U);

    controller.faults().fail("tlsf_calloc");
    EXPECT_EQ(code(activate(trace).StatusID), 0xC1600001U);
    // Counted after the first failure and compared after the second, so a failed activation must
    // give back what it had taken.
    const size_t blocks = controller.heap().blocks();
    controller.faults().fail("cypCreateDynamicProgEx");
    EXPECT_EQ(code(activate(trace).StatusID), 0xC1600003U);
    EXPECT_THAT(loggedTexts(0xC1600003), ElementsAre("Starting PV trace-processing failed"));
    EXPECT_EQ(controller.heap().blocks(), blocks);
}

TEST_F(Recording, FailsWhenTheResultCannotBeTaken) {
    variable<int32_t>("x");
    QvTraceRecorderType& noMemory = activate(configure({"x"}, 0.01F));
    // Set after the activation, which needs memory itself, so that the failure meets the recording
    // instead.
    controller.faults().fail("tlsf_calloc");
    forceStart(noMemory);
    await(noMemory, RECORD_FAILURE);
    EXPECT_FALSE(noMemory.DataAvailable);

    // The recording would begin 5 s after the start, but it is stopped at once and has no record
    // to deliver.
    QvTraceRecorderType& noRecords = activate(configure({"x"}, 1, 5));
    forceStart(noRecords);
    noRecords.ForceStop = 1;
    await(noRecords, RECORD_FAILURE);
}

TEST(RecordingInAFastClass, MayBeOverBeforeTheActivationLooks) {
    sim::Config config{.system_tick = 100us, .simulation_target = true};
    config.task_class(1) = {100us, 10ms};
    TraceRig rig(config);
    rig.load();
    rig.variable<int32_t>("x");
    const uint32_t trace = rig.configure({"x"}, 0.001F);
    ASSERT_EQ(rig.setParameter(trace, 5, 0.001F), 0U);
    // The variable stands at 0, so the trigger holds from the first sample on.
    ASSERT_EQ(rig.addTrigger(trace, "x", 20, 0), 0U);
    // The first look comes after the whole recording.
    QvTraceRecorderType recorder{.Ident = trace, .Enable = 1};
    // Waits until the sampling program exists and then keeps the processor for 20 ms, while the
    // cyclic task completes the recording of 1 ms.
    rig.controller.spawn("hog", 60, [&] {
        while (rig.dynamicPrograms().empty()) sim::sleep(10us);
        sim::spend(20ms);
    });
    // The function is called just once, so the state after this one call must already be the final
    // one, without the waiting states in between.
    rig.controller.call([&] { QVTRACE_EXPORT(rig, QvTraceRecorder)(&recorder); });
    EXPECT_EQ(code(recorder.StatusID), 0U);
    EXPECT_TRUE(recorder.DataAvailable);
}

}  // namespace
}  // namespace test
