// Recording drive parameters through the drive driver, alone and beside process variables.
#include "sim/peers/drive_driver.h"
#include "sim/services/module_store.h"
#include "tests/trace/support/DriveTraceSection.h"
#include "tests/trace/support/TraceRig.h"

namespace test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using namespace std::string_literals;

// The simulated drives count their cycles in parameter 1704.
constexpr const char* Cycles = "*KRX:Left:1704";

// Sets up two drives for each test: Left with one axis and Twin_Drive with two. In requests they
// appear as 1 and 2, in the order they are added here.
class DriveRecording : public TraceTest {
protected:
    explicit DriveRecording(const sim::Config& config = {}) : TraceTest(config) {
        driver.install();
        driver.add_drive("Left");
        driver.add_drive("Twin_Drive", 2);
    }

    // Picks one side or one drive out of a mixed recording by its first channel. The name must be
    // the full one that records carry, with the axis: "*KRX:Left_Axis1:1704" even if
    // "*KRX:Left:1704" was asked for.
    std::vector<Record> recordsOf(uint32_t trace, const std::string& firstName) {
        std::vector<Record> records = readAll(trace);
        std::erase_if(records, [&](const Record& record) { return record.names[0] != firstName; });
        return records;
    }

    sim::DriveDriver& driver = controller.service<sim::DriveDriver>();
};

TEST_F(DriveRecording, NamesBecomeOneRequest) {
    const uint32_t trace = create();
    // Order matters: the second name is the first one in another spelling and is reported as
    // already there. An axis may be left out just for a drive that has one, which is why
    // Twin_Drive alone is refused. Parameters run from 1 to 65535, and 4294967297 is 2^32 + 1,
    // which would pass as 1 if it were cut to 32 bits.
    const std::pair<const char*, Code> cases[] = {
        {"*KRX:Left:100", 0},
        {"*Krx:Left_Axis1:100", 0x41600014},
        {"*KRX::Twin_Drive_2:65535x", 0},
        {"*KRX:Twin_Drive:5", 0x81600012},
        {"*KRX:Left_Axis0:5", 0x81600012},
        {"*KRX:Left_Axis100:5", 0x81600012},
        {"*KRX:Left:0", 0x81600012},
        {"*KRX:Left:65536", 0x81600012},
        {"*KRX:Left:4294967297", 0x81600012},
        {"*KRX:Left", 0x81600012},
        {"*KRX:_1:5", 0x81600002},
        {"*KRX:Right:5", 0x81600017},
    };
    for (const auto& [name, status] : cases) EXPECT_EQ(addDataPoint(trace, name), status) << name;
    EXPECT_EQ(addTrigger(trace, "*KRX:Twin_Drive_Axis2:7", 44, 2.5, 0.5), 0U);
    // Differs from the trigger before it just in the window and still counts as the same trigger;
    // the request below shows that the first window, 0.5, stays.
    EXPECT_EQ(addTrigger(trace, "*KRX:Twin_Drive_Axis2:7", 44, 2.5, 9), 0x41600014U);
    ASSERT_EQ(setTiming(trace, 2, -0.5F), 0U);

    await(activate(trace), WAIT_START_TRIGGER);
    // Axes count from 1 in a name and from 0 in the request, so axis 2 of Twin_Drive becomes drive
    // 2, index 1.
    EXPECT_THAT(driver.request.data_points, ElementsAre(FieldsAre(1, 0, 0, 100), FieldsAre(2, 1, 0, 65535)));
    EXPECT_THAT(driver.request.triggers, ElementsAre(FieldsAre(FieldsAre(2, 1, 0, 7), 44, Each(0), 2.5F, 0.5F)));
    EXPECT_EQ(driver.request.total_time, 2);
    EXPECT_EQ(driver.request.trigger_offset, -0.5F);
    EXPECT_EQ(driver.request.module_name, "KrxTrcDat");
    EXPECT_THAT(dynamicPrograms(), SizeIs(1));
    EXPECT_EQ(dynamicPrograms().at(0).position, 250U);
    // The data points can't be changed while the recording is active.
    EXPECT_EQ(addDataPoint(trace, "*KRX:Left:101"), 0x81600010U);
}

TEST_F(DriveRecording, SampleTimeFitsTheDrivesBuffer) {
    // Unset, the factor is 32 and the drives' sample time is worked out.
    const struct {
        float total;
        std::optional<float> factor, wish;
        float expected;
    } cases[] = {{10, {}, {}, 0.0052F},  {10, 32, 0, 0.0052F},       {10, 64, 0, 0.0028F},
                 {0.5F, 32, 0, 0.0004F}, {10, 32, 0.0008F, 0.0008F}, {10, {}, 0.0008F, 0.0008F}};
    for (const auto& each : cases) {
        const uint32_t trace =
            configure({"*KRX:Left:1", "*KRX:Left:2", "*KRX:Left:3", "*KRX:Twin_Drive_1:1"}, each.total);
        ASSERT_EQ(addTrigger(trace, "*KRX:Left:4", 40, 1), 0U);
        if (each.factor) {
            ASSERT_EQ(setParameter(trace, 10, *each.factor), 0U);
        }
        if (each.wish) {
            ASSERT_EQ(setParameter(trace, 11, *each.wish), 0U);
        }
        // The request has reached the driver once the activation returns, so the recording can be
        // ended at once and need not run for its 10 s.
        disable(activate(trace));
        EXPECT_FLOAT_EQ(driver.request.sample_time, each.expected);
        dispose(trace);
    }
}

// A start value of UINT32_MAX - 199999 reaches 0 after 200000 µs, and 500 drive cycles of 400 µs
// take just as long, so a trigger near 500 puts samples on both sides of the wrap.
class DriveRecordingAtTheWrap : public DriveRecording {
protected:
    // The counter wraps 200 ms after the start, when the drives count 500.
    DriveRecordingAtTheWrap() : DriveRecording({.microsecond_counter = UINT32_MAX - 199'999}) {}
};

// Follows samples through the wrap of the 32-bit microsecond counter, where an epoch or relative
// time worked out from plain differences would jump by more than an hour.
TEST_F(DriveRecordingAtTheWrap, DeliversWhatTheDrivesSampled) {
    auto& parameters = driver.axis("Twin_Drive", 2).parameters;
    parameters.declare(50, {.type = sim::wire::DataType::LongReal});
    parameters.declare(51, {.type = sim::wire::DataType::Int16});
    parameters.set(50, 0.1);
    parameters.set<int16_t>(51, -7);
    const uint32_t trace = configure({Cycles, "*KRX:Twin_Drive_2:50", "*KRX:Twin_Drive_2:51"}, 0.002F, -0.0012F);
    // The value has to rise above 500, so it fires at 501.
    ASSERT_EQ(addTrigger(trace, Cycles, 44, 500), 0U);
    await(activate(trace), DATA_AVAILABLE);

    ASSERT_EQ(saveCsv(trace, "axes"), 0U);
    // Each drive's data goes to a file of its own, and the file with the plain name lists these
    // files with their columns.
    EXPECT_EQ(
        file("axes.csv"),
        "axes_001.csv,EpochTimestamp,SiosTimeUsec,RelativeTime,*KRX:Left_Axis1:1704\r\n"
        "axes_002.csv,EpochTimestamp,SiosTimeUsec,RelativeTime,*KRX:Twin_Drive_Axis2:50,*KRX:Twin_Drive_Axis2:51\r\n");
    const std::vector<Record> left = recordsOf(trace, "*KRX:Left_Axis1:1704");
    const std::vector<Record> twin = recordsOf(trace, "*KRX:Twin_Drive_Axis2:50");
    // 2 ms at 0.4 ms a sample are five samples, and the offset of -1.2 ms puts three of them
    // before the trigger: 498, 499 and 500, then 501 at time zero.
    EXPECT_THAT(column(left), ElementsAre(498, 499, 500, 501, 502));
    ASSERT_THAT(twin, SizeIs(5));
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(left[index].siosTime, driver.samples(0).at(index).time_us);
        EXPECT_DOUBLE_EQ(left[index].relativeTime, (index - 3) * 0.0004);
        // Sample 498 was taken 498 * 400 = 199200 µs after the start of the run, and each further
        // one 400 µs later.
        EXPECT_NEAR(left[index].epochUsecs - 1'715'947'200'000'000, 199'200 + 400 * index, 1);
        EXPECT_EQ(twin[index].epochUsecs, left[index].epochUsecs);
        EXPECT_THAT(twin[index].values, ElementsAre(0.1, -7));
    }
    EXPECT_EQ(controller.dynamic_program_usage().allocations, 0U);
    // Once the data is there, neither the cyclic program nor an attachment to the driver's data
    // module may remain, or repeated recordings would use them up.
    EXPECT_EQ(controller.service<sim::ModuleStore>().find("KrxTrcDat")->attachments, 0U);
}

// Runs the same recording twice, triggered once by a variable and once by a drive parameter, to
// show that each side starts the other.
TEST_F(DriveRecording, EitherSidesTriggerStartsBoth) {
    int32_t& count = counter("count");
    for (const bool byDrive : {false, true}) {
        SCOPED_TRACE(byDrive);
        // The driver's list goes on growing, so the first pass has to be removed before the second
        // is compared.
        driver.trace_actions.clear();
        const uint32_t trace = configure({"count", Cycles}, 0.02F);
        // The parameter counts 400 µs cycles, so dividing the time 50 ms from now by 400 µs gives
        // the value it will have then.
        ASSERT_EQ(byDrive ? addTrigger(trace, Cycles, 40, (sim::now() + 50ms) / 400us)
                          : addTrigger(trace, "count", 40, count + 50),
                  0U);
        QvTraceRecorderType& recorder = activate(trace);
        await(recorder, WAIT_START_TRIGGER);
        if (!byDrive) {
            // The drives get a trigger even if the configuration has none for them, so that they
            // wait for the variable's side in place of recording at once.
            EXPECT_THAT(driver.request.triggers, ElementsAre(FieldsAre(FieldsAre(1, 0, 0, 292), 40, Each(0), 1, 1)));
        }
        await(recorder, DATA_AVAILABLE);

        // Action 30 begins the drives' trace and 32 sets it off. A trigger of their own needs no
        // 32.
        EXPECT_EQ(driver.trace_actions, byDrive ? std::vector{30} : (std::vector{30, 32}));
        const std::vector<Record> local = recordsOf(trace, "count");
        const std::vector<Record> drive = recordsOf(trace, "*KRX:Left_Axis1:1704");
        // 20 ms in cycles of 1 ms are 21 records with both ends, and the one before the trigger
        // makes 22. The drives deliver 20 / 0.4 = 50.
        ASSERT_THAT(local, SizeIs(22));
        ASSERT_THAT(drive, SizeIs(50));
        // The earlier of the two triggers is time zero, and the other side follows within its cycle.
        EXPECT_EQ((byDrive ? drive[0] : local[1]).relativeTime, 0);
        EXPECT_NEAR((byDrive ? local[1] : drive[0]).relativeTime, 0.0005, 0.0006);

        disable(recorder);
        // A recording with drives that has run to its end is not taken again as it is; compare the
        // aborted one further down, which is.
        EXPECT_EQ(code(activate(trace).StatusID), 0x81600004U);
    }
}

TEST_F(DriveRecording, ATriggerDuringTheDrivesSetUpIsNotLost) {
    driver.setup_cycles = 100;
    // The condition holds from the first cycle on, so the trigger fires while the drives are still
    // busy with their 100 cycles of set-up and must be remembered until they are ready.
    variable<bool>("go", true);
    const uint32_t trace = configure({Cycles}, 0.01F);
    ASSERT_EQ(addTrigger(trace, "go", 40, 0), 0U);
    await(activate(trace), DATA_AVAILABLE);
    EXPECT_THAT(readAll(trace), SizeIs(25));  // The records without values are passed over.

    ASSERT_EQ(saveCsv(trace, "t"), 0U);
    // The variables' block holds nothing but time stamps, so its file stays empty and is not
    // listed. The drive's file keeps the number 002 all the same.
    EXPECT_EQ(file("t.csv"), "t_002.csv,EpochTimestamp,SiosTimeUsec,RelativeTime,*KRX:Left_Axis1:1704\r\n");
    EXPECT_EQ(file("t_001.csv"), "");
}

TEST_F(DriveRecording, ForceStopEndsBothSidesEarly) {
    counter("count");
    const uint32_t trace = configure({"count", Cycles}, 3);
    QvTraceRecorderType& recorder = activate(trace);
    forceStart(recorder);
    controller.run_for(20ms);
    recorder.ForceStop = 1;
    await(recorder, DATA_AVAILABLE);
    EXPECT_THAT(driver.trace_actions, testing::IsSupersetOf({30, 32, 31}));
    // The recording was set up for 3 s, so an end near 20 ms can come just from the stop.
    EXPECT_NEAR(recordsOf(trace, "count").back().relativeTime, 0.02, 0.005);
    EXPECT_NEAR(recordsOf(trace, "*KRX:Left_Axis1:1704").back().relativeTime, 0.02, 0.005);
}

TEST_F(DriveRecording, AnOldDriverIsNotStoppedEarlyAndCannotAbort) {
    // A driver without a version is treated as an old one. It is not sent the early stop, so the
    // recording runs its full 0.1 s, 250 samples of 0.4 ms.
    driver.version.reset();
    const uint32_t stopped = configure({Cycles}, 0.1F);
    QvTraceRecorderType& recorder = activate(stopped);
    forceStart(recorder);
    recorder.ForceStop = 1;
    await(recorder, DATA_AVAILABLE);
    EXPECT_THAT(readAll(stopped), SizeIs(250));

    const uint32_t dropped = configure({Cycles}, 0.1F);
    disable(activate(dropped));
    dispose(dropped);
    // The first 30 and 32 belong to the recording that ran to its end. The second is dropped
    // before it was triggered, and an old driver gets the stop, 31, where a newer one gets the
    // abort, 34.
    EXPECT_THAT(driver.trace_actions, ElementsAre(30, 32, 30, 31));
    EXPECT_THAT(dynamicPrograms(), IsEmpty());
}

TEST_F(DriveRecording, ADriveErrorFailsTheWholeRecordingForGood) {
    counter("count");
    const uint32_t trace = configure({"count", Cycles}, 1);
    QvTraceRecorderType& recorder = activate(trace);
    forceStart(recorder);
    // The number becomes the low half of the logged event, 0xC0611234, and the info ends the
    // entry's data with its lowest byte first.
    driver.error = {.par_id = 135, .number = 0x1234, .info = 0x0A0B0C0D};
    driver.end_trace(KRXDRV_TRACE_ERROR);
    controller.run_for(20ms);

    EXPECT_EQ(recorder.State, RECORD_FAILURE);
    EXPECT_FALSE(recorder.DataAvailable);
    EXPECT_THAT(dynamicPrograms(), IsEmpty());
    ASSERT_THAT(logged(0xC0611234), SizeIs(1));
    // The s suffix matters: the data holds a zero byte, at which a plain literal would end the
    // comparison.
    EXPECT_EQ(logged(0xC0611234)[0].data, "\x01; ParID: 135\0\x45\x0D\x0C\x0B\x0A"s);
    EXPECT_EQ(code(activate(trace).StatusID), 0x81600010U);
}

// The drive ends the first run before its trigger at a count above 200. The object may be
// activated again and does record, but its State still shows the abort, so a caller can't wait for
// DATA_AVAILABLE here.
TEST_F(DriveRecording, AnAbortedTraceRecordsAgainButKeepsItsState) {
    counter("count");
    const uint32_t trace = configure({"count", Cycles}, 0.01F);
    ASSERT_EQ(addTrigger(trace, "count", 40, 200), 0U);
    QvTraceRecorderType& first = activate(trace);
    driver.end_trace(KRXDRV_TRACE_ABORTED);
    await(first, RECORD_ABORTED);
    disable(first);

    const QvTraceRecorderType& second = activate(trace);
    EXPECT_EQ(code(second.StatusID), 0U);
    // Long enough for the count to pass 200 and for the 10 ms after it.
    controller.run_for(300ms);
    EXPECT_EQ(second.State, RECORD_ABORTED);
    EXPECT_THAT(recordsOf(trace, "count"), SizeIs(12));
}

TEST_F(DriveRecording, AStartThatGoesWrongLeavesNothingRunning) {
    const struct {
        const char* failingCall;
        // The state the drives' trace takes right after its start; empty for the cases in which a
        // call fails instead.
        std::optional<KrxDrvTraceState> end;
        Code status;
    } cases[] = {
        {"lvtKrxDrv_action", {}, 0x81600004},        {"cypCreateDynamicProgEx", {}, 0xC1600003},
        {nullptr, KRXDRV_TRACE_STOPPED, 0x81600018}, {nullptr, KRXDRV_TRACE_ABORTED, 0x81600018},
        {nullptr, KRXDRV_TRACE_ERROR, 0xC1600003},
    };
    for (const auto& each : cases) {
        const uint32_t trace = configure({Cycles}, 1);
        if (each.failingCall != nullptr) controller.faults().fail(each.failingCall);
        driver.ends_at_once = each.end;
        EXPECT_EQ(code(activate(trace).StatusID), each.status);
        // Each case has to clean up before the next, and the two checks after this show that
        // neither a drive trace nor a cyclic program was left behind by a failed start.
        dispose(trace);
        EXPECT_FALSE(driver.tracing());
        EXPECT_THAT(dynamicPrograms(), IsEmpty());
    }
    EXPECT_THAT(loggedTexts(0x81600004), ElementsAre("Applying KORVEX trace-configuration failed"));
    EXPECT_THAT(loggedTexts(0xC1600003), ElementsAre("Starting KORVEX trace-processing failed"));

    // Back to a driver that behaves normally, so that the last refusal is due to the missing axis
    // alone.
    driver.ends_at_once.reset();
    EXPECT_EQ(code(activate(configure({"*KRX:Left_2:1"}, 1)).StatusID), 0xC1600003U);  // The drive has one axis.
}

TEST_F(DriveRecording, ADriveThatRefusesToStartKeepsTheVariablesFromRecordingUntilTheNextActivation) {
    counter("count");
    const uint32_t trace = configure({"count", Cycles}, 0.01F);
    // The failure hits one call, so the next activation finds a working driver.
    controller.faults().fail("lvtKrxDrv_action");
    QvTraceRecorderType& refused = activate(trace);
    EXPECT_EQ(code(refused.StatusID), 0x81600004U);
    EXPECT_TRUE(refused.Error);
    EXPECT_EQ(refused.State, RECORD_FAILURE);
    // Time in which the variables' side would begin to record if it had been started before the
    // drive refused.
    controller.run_for(50ms);
    EXPECT_THAT(dynamicPrograms(), IsEmpty());
    EXPECT_FALSE(driver.tracing());
    disable(refused);

    QvTraceRecorderType& accepted = activate(trace);
    EXPECT_EQ(code(accepted.StatusID), 0U);
    // No trigger was configured, so the recording is set off by hand.
    forceStart(accepted);
    await(accepted, DATA_AVAILABLE);
    EXPECT_THAT(recordsOf(trace, "count"), SizeIs(12));
    EXPECT_THAT(recordsOf(trace, "*KRX:Left_Axis1:1704"), Not(IsEmpty()));
}

TEST_F(DriveRecording, AVariableThatCannotStartLeavesNoDriveTraceBehind) {
    counter("count");
    const uint32_t trace = configure({"count", Cycles}, 0.01F);
    // The count soon lies above 0, so a side left running would be seen recording without any
    // help.
    ASSERT_EQ(addTrigger(trace, "count", ABOVE_THRESHOLD, 0), 0U);
    controller.faults().fail("tlsf_calloc");  // The variables' ring.
    QvTraceRecorderType& failed = activate(trace);
    EXPECT_EQ(code(failed.StatusID), 0xC1600001U);
    EXPECT_EQ(failed.State, RECORD_FAILURE);
    controller.run_for(50ms);
    // The drive's side had already been started when the ring could not be allocated, so the
    // failure has to take it back.
    EXPECT_FALSE(driver.tracing());
    EXPECT_THAT(dynamicPrograms(), IsEmpty());
    disable(failed);

    // The drive's side was aborted, and the object keeps that state; both sides can be applied again all the same.
    EXPECT_EQ(code(activate(trace).StatusID), 0U);
    controller.run_for(100ms);
    EXPECT_TRUE(driver.tracing());
    EXPECT_THAT(recordsOf(trace, "count"), SizeIs(12));
}

TEST_F(DriveRecording, AnEdgeTriggerAfterAnAbortedRunWaitsToSeeItsConditionFalse) {
    int32_t& value = variable<int32_t>("value");
    const int32_t& count = counter("count");
    const uint32_t trace = configure({"count", Cycles}, 0.002F);
    // GOES_ABOVE_WINDOW is an edge: the condition must be seen false before it can fire. That
    // memory belongs to one run and must not be carried into the next.
    ASSERT_EQ(addTrigger(trace, "value", GOES_ABOVE_WINDOW, 5), 0U);
    // The first run sees the condition false, which arms its trigger, and is aborted by the drive.
    QvTraceRecorderType& first = activate(trace);
    await(first, WAIT_START_TRIGGER);
    controller.run_for(5ms);
    driver.end_trace(KRXDRV_TRACE_ABORTED);
    await(first, RECORD_ABORTED);
    disable(first);

    // The second starts while the condition holds.
    value = 9;
    ASSERT_EQ(code(activate(trace).StatusID), 0U);
    controller.run_for(20ms);
    EXPECT_THAT(recordsOf(trace, "count"), IsEmpty()) << "fired without having seen the condition false";
    value = 0;
    // Lets the recorder see the value below the limit, which arms the trigger of this run.
    controller.run_for(2ms);
    const int32_t rise = count;
    value = 9;
    controller.run_for(20ms);
    const std::vector<Record> records = recordsOf(trace, "count");
    ASSERT_THAT(records, Not(IsEmpty()));
    // The value was raised between two cycles, so the trigger fires in the next one, at rise + 1.
    // The first record is the one before the trigger, which holds rise itself.
    EXPECT_EQ(records.front().values.at(0), rise);
}

TEST_F(DriveRecording, RunningOutOfMemoryForANameEndsTheBlockWithAStatus) {
    // Every allocation that naming a parameter makes is failed in turn, for a data point and for a trigger.
    for (const bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger" : "data point");
        const auto add = [&](uint32_t trace) {
            return trigger ? addTrigger(trace, "*KRX:Twin_Drive_2:7", 40, 1) : addDataPoint(trace, "*KRX:Left:100");
        };
        bool failed = true;
        // Fails the first allocation, then the second, and so on until a pass needs fewer than
        // nth; that pass has to succeed and ends the loop, so no count has to be kept up to date
        // here.
        for (uint32_t nth = 1; failed; ++nth) {
            // A new object each time, as a name added in an earlier pass would be reported as
            // already there.
            const uint32_t trace = trigger ? configure({Cycles}, 1) : create();
            const size_t injected = controller.faults().injected().size();
            controller.faults().fail("tlsf_malloc", nth);
            const Code status = add(trace);
            failed = controller.faults().injected().size() > injected;
            // In the last pass the failure was never used up and would otherwise strike some later
            // allocation.
            controller.faults().clear();
            if (failed) {
                EXPECT_THAT(status, testing::AnyOf(0xC1600001U, 0xC1600003U)) << "allocation " << nth;
                // A plain 0, and not the status for something already there, shows that the failed
                // attempt left no half-made entry.
                EXPECT_EQ(add(trace), 0U) << "again after allocation " << nth;
            } else {
                EXPECT_EQ(status, 0U);
                // Guards the test itself: if the first pass already went through, no failure was
                // tried.
                EXPECT_GT(nth, 1U) << "nothing was allocated";
            }
            if (trigger && failed) {
                QvTraceRecorderType& recorder = activate(trace);
                await(recorder, WAIT_START_TRIGGER);
                // After a failure and a second attempt there is exactly one trigger in the
                // request, with its complete parameter.
                EXPECT_THAT(driver.request.triggers, ElementsAre(FieldsAre(FieldsAre(2, 1, 0, 7), 40, Each(0), 1, 0)));
                disable(recorder);
            }
            dispose(trace);
        }
    }
}

TEST_F(DriveRecording, NamesWhatItCanOfAResultAndFailsOnABadOne) {
    driver.ends_at_once = KRXDRV_TRACE_FINISHED;
    // The slots put a known type, a slot without a parameter and an unknown type side by side. The
    // unknown one still takes up its word: the value is NaN, and the next slot reads 4 and not 3.
    // Other_Axis1 belongs to no drive here, so its values come without a name.
    driver.result = driveTraceSection({
        {.name = "Left_Axis1", .slots = {{9, 5}, {0xFFFF, 4}, {10, 99}, {11, 4}}, .samples = 1, .words = {1, 2, 3, 4}},
        {.name = "Other_Axis1", .slots = {{9, 4}}, .samples = 1, .words = {5}},
    });
    const uint32_t trace = configure({Cycles}, 1);
    await(activate(trace), DATA_AVAILABLE);
    const std::vector<Record> records = readAll(trace);
    ASSERT_THAT(records, SizeIs(2));
    EXPECT_THAT(records[0].names, ElementsAre("*KRX:Left_Axis1:9", "", "*KRX:Left_Axis1:10", "*KRX:Left_Axis1:11"));
    EXPECT_THAT(records[0].values, ElementsAre(1, 2, testing::IsNan(), 4));
    EXPECT_THAT(records[1].names, ElementsAre(""));
    EXPECT_NEAR(records[0].epochUsecs, 1'715'947'200'000'000, 1);

    // The last word is cut off, so the block promises more data than there is, and the recording
    // must fail in place of reading past the end.
    driver.result->resize(driver.result->size() - 4);
    await(activate(configure({Cycles}, 1)), RECORD_FAILURE);

    driver.ends_at_once.reset();
    const QvTraceRecorderType& recorder = activate(configure({Cycles}, 1));
    // Takes the data module away between the moment the driver finishes and the moment the
    // recorder reads it, a gap that a normal run passes through unseen.
    sim::Timer thief([&] { controller.service<sim::ModuleStore>().remove("KrxTrcDat"); });
    thief.start_every(400us, 1us);  // Right behind the driver's cycle.
    driver.end_trace(KRXDRV_TRACE_FINISHED);
    await(recorder, RECORD_FAILURE);
    EXPECT_THAT(loggedTexts(0xC1600003), ElementsAre("Data-Module 'KrxTrcDat' doesn't exist or of wrong type (0)"));
}

TEST_F(DriveRecording, ReadsEachBlockOfAResultIntoOneAllocation) {
    driver.ends_at_once = KRXDRV_TRACE_FINISHED;
    // Blocks of no channel of the provider, whose values need no names.
    const DriveBlock small{.name = "Other_Axis1", .samples = 1, .words = {1}};
    const DriveBlock large{.name = "Other_Axis2", .samples = 300, .words = std::vector<uint32_t>(300, 7)};
    // The sum covers each way to get memory from this heap, so a change from one function to
    // another doesn't hide an allocation.
    const auto heapCalls = [&] {
        return controller.faults().calls("tlsf_malloc") + controller.faults().calls("tlsf_calloc") +
               controller.faults().calls("tlsf_realloc");
    };
    const auto allocationsFor = [&](const std::vector<DriveBlock>& blocks, size_t records) {
        driver.result = driveTraceSection(blocks);
        const uint32_t trace = configure({Cycles}, 1);
        // Taken after the configuration and compared before the records are read, so just the
        // recording itself is counted.
        const uint32_t before = heapCalls();
        await(activate(trace), DATA_AVAILABLE);
        const uint32_t allocations = heapCalls() - before;
        EXPECT_THAT(readAll(trace), SizeIs(records));
        dispose(trace);
        return allocations;
    };
    std::ignore = allocationsFor({small}, 1);  // Whatever a first recording sets up for good.
    const uint32_t one = allocationsFor({small}, 1);
    // The large block has 300 samples but costs one allocation more, the same as a further small
    // one. Memory taken per sample would show up here as hundreds.
    EXPECT_EQ(allocationsFor({small, large}, 301), one + 1);
    EXPECT_EQ(allocationsFor({small, small, large}, 302), one + 2);
}

TEST_F(DriveRecording, UnloadingGivesUpOnAnActivationThatHangs) {
    // The drives never finish their set-up, so the activation stays inside its call.
    driver.setup_cycles = UINT32_MAX;
    auto& recorder = keep(QvTraceRecorderType{.Ident = configure({Cycles}, 1), .Enable = 1});
    auto& queued = keep(QvTraceConfigCreateType{.Execute = 1});
    // Both blocks are called one after the other in the same task, so the second is not reached
    // until the first returns.
    controller.call_in(1, [&] {
        QVTRACE_EXPORT(*this, QvTraceRecorder)(&recorder);
        QVTRACE_EXPORT(*this, QvTraceConfigCreate)(&queued);
    });
    controller.await([&] { return driver.tracing(); });
    // Has to come back although a call is still waiting inside the library, and must end the
    // drive's trace on the way.
    unload();
    EXPECT_FALSE(driver.tracing());
}

TEST_F(DriveRecording, UnloadingEndsTheDrivesTrace) {
    counter("count");
    // Ten seconds of recording make sure that the trace is still running when the library is
    // unloaded.
    forceStart(activate(configure({"count", Cycles}, 10)));
    unload();
    EXPECT_FALSE(driver.tracing());
    // The last thing the driver hears is the abort, 34; without it the drives would go on
    // recording for a library that is no longer there.
    EXPECT_EQ(driver.trace_actions.back(), 34);
}

}  // namespace
}  // namespace test
