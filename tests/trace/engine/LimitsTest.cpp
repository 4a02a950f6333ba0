// The engine's stated limits met on both sides, one table per area, and what a recording takes when a setting is left
// unset.
#include <cstring>

#include "sim/peers/drive_driver.h"
#include "tests/trace/support/CaseName.h"
#include "tests/trace/support/TraceRig.h"
#include "trace/engine/TraceSrvcs.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

/// The two REAL values of a typed entry.
std::pair<float, float> realsOf(const sim::LogEntry& entry) {
    // The values start as NAN, so an entry of the wrong shape also fails the caller's comparisons:
    // NAN equals no expected value.
    std::pair<float, float> values{NAN, NAN};
    EXPECT_EQ(entry.data.size(), 10U);
    // An entry is ten bytes: a marker, the four bytes of the first value, the marker again and the
    // four bytes of the second. Leaving here on a wrong size keeps the copies below from reading
    // past a shorter entry.
    if (entry.data.size() != 10 || entry.data[0] != '\x5C' || entry.data[5] != '\x5C') return values;
    // The values begin at offsets 1 and 6, where a float need not be aligned, so their bytes are
    // copied.
    std::memcpy(&values.first, &entry.data[1], 4);
    std::memcpy(&values.second, &entry.data[6], 4);
    return values;
}

// ---- How often the process variables are sampled, in task class 1 at 1 ms ----

struct SampleTimeCase {
    const char* name;
    int values;  ///< LREAL data points, so that a record takes 16 + 8 × values bytes.
    // Recording time in seconds.
    float total;
    // Empty leaves parameter 5 unset, and the engine then chooses the sample time by itself.
    std::optional<float> sampleTime;
    Code logged;  ///< 0 for no entry.
    // What the entry must hold. For 0x41600008 it is the wished sample time and the one used
    // instead; for 0x81600025 it is the sample time used and the cycle of the task class. Both are
    // in seconds.
    std::pair<float, float> reals;
    int spacing;  ///< Milliseconds between two recorded samples; 0 when the case records nothing.
};

// GoogleTest finds this overload by the type of its argument and prints a failing case by its name
// instead of as raw bytes.
void PrintTo(const SampleTimeCase& each, std::ostream* out) {
    *out << each.name;
}

class SampleTimeLimits : public TraceTest, public testing::WithParamInterface<SampleTimeCase> {};

// A wished sample time is rounded up to whole cycles. Entry 0x41600008 follows when the result is
// off by more than half a cycle or by more than a tenth of the wish. 20.49 ms becomes 21 ms, off
// by 0.51 ms, and is logged; 20.51 ms is off by 0.49 ms and is not. 4.53 ms becomes 5 ms, off by
// 0.47 ms: less than half a cycle, but more than a tenth of the wish, 0.453 ms, so it is logged
// too.
TEST_P(SampleTimeLimits, DecideTheDividerAndTheEntry) {
    const SampleTimeCase& each = GetParam();
    std::vector<std::string> names;
    for (int index = 0; index < each.values; ++index) variable<double>(names.emplace_back("v" + std::to_string(index)));
    const uint32_t trace = configure(names, each.total);
    // Without a wish the buffer decides. 500.1 s are 500,100 records of 32 bytes, or 16,003,200
    // bytes, which is too much for every cycle. Every second cycle is sampled instead, and the
    // entry holds 0.002 and 0.001.
    if (each.sampleTime) {
        ASSERT_EQ(setParameter(trace, 5, *each.sampleTime), 0U);
    }
    QvTraceRecorderType& recorder = activate(trace);
    ASSERT_TRUE(recorder.Active) << std::hex << recorder.StatusID;

    // Both entries are looked for in each case, so a case that expects one also proves that the
    // other is missing. With `logged` at 0 neither id matches, and both lists must be empty.
    for (const Code id : {0x41600008U, 0x81600025U}) {
        const std::vector<sim::LogEntry> entries = logged(id);
        if (id != each.logged) {
            EXPECT_THAT(entries, IsEmpty()) << std::hex << id;
            continue;
        }
        ASSERT_THAT(entries, SizeIs(1)) << std::hex << id;
        const auto [first, second] = realsOf(entries[0]);
        EXPECT_FLOAT_EQ(first, each.reals.first);
        EXPECT_FLOAT_EQ(second, each.reals.second);
    }
    // Cases without a spacing end with the activation, so the recordings of 500 s are not run.
    if (each.spacing == 0) return;
    forceStart(recorder);
    await(recorder, DATA_AVAILABLE);
    const std::vector<int> times = millisecondsOf(readAll(trace));
    ASSERT_GE(times.size(), 3U);
    // Measured from the second record on, because the first one comes from the cycle before the
    // start and may lie closer. A sample time of 3 ms gives the times -1, 0, 3, 6, for example.
    EXPECT_EQ(times[2] - times[1], each.spacing);
}

// Two LREAL values make records of 32 bytes: 500 s of 1 ms cycles fill the 16,000,000 bytes exactly.
INSTANTIATE_TEST_SUITE_P(
    Trace, SampleTimeLimits,
    testing::Values(SampleTimeCase{"BufferFilledExactly", 2, 500, {}, 0, {}, 0},
                    SampleTimeCase{"BufferOverfilled", 2, 500.1F, {}, 0x81600025, {0.002F, 0.001F}, 0},
                    SampleTimeCase{"OneCycle", 1, 0.05F, 0.001F, 0, {}, 1},
                    SampleTimeCase{"JustAboveOneCycle", 1, 0.05F, 0.001005F, 0x41600008, {0.001005F, 0.002F}, 2},
                    SampleTimeCase{"OffByLessThanHalfACycle", 1, 0.05F, 0.02051F, 0, {}, 21},
                    SampleTimeCase{"OffByMoreThanHalfACycle", 1, 0.05F, 0.02049F, 0x41600008, {0.02049F, 0.021F}, 21},
                    SampleTimeCase{"OffByLessThanATenth", 1, 0.05F, 0.00456F, 0, {}, 5},
                    SampleTimeCase{"OffByMoreThanATenth", 1, 0.05F, 0.00453F, 0x41600008, {0.00453F, 0.005F}, 5}),
    CaseName());

// ---- The pause between two looks at the providers while a trace is activated ----

struct WaitCase {
    const char* name;
    // Cycle of task class 1.
    sim::Duration cycle;
    bool simulated;
    unsigned interval;  ///< Microseconds.
};

void PrintTo(const WaitCase& each, std::ostream* out) {
    *out << each.name;
}

// The controller has to be built from the case's own configuration, so this suite does without the
// common fixture and its controller.
class WaitLimits : public testing::TestWithParam<WaitCase> {};

// The pause is half the cycle, held between 400 us and 1000 us: 802 us give 401, while 2002 us
// would give 1001 and are cut to 1000. On a simulated target it is 1000 whatever the cycle, so 802
// us do not give 401 there.
TEST_P(WaitLimits, FollowHalfTheFirstClassesCycle) {
    const WaitCase& each = GetParam();
    sim::Config config{.simulation_target = each.simulated};
    config.task_class(1) = {each.cycle};
    // The call below takes no argument. The cycle and the kind of target reach it through the
    // controller that exists at that moment, so this object must be alive although nothing else
    // uses it.
    const sim::Controller controller(config);
    EXPECT_EQ(ITraceSrvc::GetMinimumWaitIntervall(), each.interval);
}

// The cycles beside a limit differ from it by 2 us, so that half of them is still a whole number
// of microseconds.
INSTANTIATE_TEST_SUITE_P(Trace, WaitLimits,
                         testing::Values(WaitCase{"AtTheFloor", 800us, false, 400},
                                         WaitCase{"JustAboveTheFloor", 802us, false, 401},
                                         WaitCase{"JustBelowTheCeiling", 1998us, false, 999},
                                         WaitCase{"AtTheCeiling", 2000us, false, 1000},
                                         WaitCase{"JustAboveTheCeiling", 2002us, false, 1000},
                                         WaitCase{"SimulatedBelowTheCeiling", 802us, true, 1000}),
                         CaseName());

// ---- Names of drive parameters ----

struct DriveNameCase {
    const char* name;
    std::string dataPoint;
    // Result of adding the data point; 0 when the name is accepted.
    Code status;
};

void PrintTo(const DriveNameCase& each, std::ostream* out) {
    *out << each.name;
}

// A drive with 99 axes, and two whose names bring a data-point name to 260 and 261 characters.
const std::string Long253 = "L" + std::string(252, 'x');
// The prefix "*KRX:" has 5 characters and ":7" has 2, so 5 + 253 + 2 makes 260 and 5 + 254 + 2
// makes 261.
const std::string Long254 = "L" + std::string(253, 'x');

class DriveNameLimits : public TraceTest, public testing::WithParamInterface<DriveNameCase> {
protected:
    DriveNameLimits() {
        driver.install();
        driver.add_drive("Big", 99);
        driver.add_drive(Long253);
        // This drive exists as well, so the name of 261 characters is refused for its length and
        // not because its drive is missing.
        driver.add_drive(Long254);
    }

    // Initialised before the body of the constructor runs, which already uses it.
    sim::DriveDriver& driver = controller.service<sim::DriveDriver>();
};

// Nothing is activated: the name alone decides. Each case adds its name to a new trace, so no
// duplicate can come into play.
TEST_P(DriveNameLimits, AreCheckedWhenTheNameIsAdded) {
    EXPECT_EQ(addDataPoint(create(), GetParam().dataPoint), GetParam().status);
}

// Axes go from 1 to 99, the number given to the drive, and parameters from 1 to 65535. A number
// outside its range and a name that is too long get the same code, 0x81600012.
INSTANTIATE_TEST_SUITE_P(Trace, DriveNameLimits,
                         testing::Values(DriveNameCase{"AxisLowest", "*KRX:Big_Axis1:7", 0},
                                         DriveNameCase{"AxisBelowLowest", "*KRX:Big_Axis0:7", 0x81600012},
                                         DriveNameCase{"AxisHighest", "*KRX:Big_Axis99:7", 0},
                                         DriveNameCase{"AxisAboveHighest", "*KRX:Big_Axis100:7", 0x81600012},
                                         DriveNameCase{"ParameterLowest", "*KRX:Big:1", 0},
                                         DriveNameCase{"ParameterBelowLowest", "*KRX:Big:0", 0x81600012},
                                         DriveNameCase{"ParameterHighest", "*KRX:Big:65535", 0},
                                         DriveNameCase{"ParameterAboveHighest", "*KRX:Big:65536", 0x81600012},
                                         DriveNameCase{"NameOfTheLongestLength", "*KRX:" + Long253 + ":7", 0},
                                         DriveNameCase{"NameLongerThanThat", "*KRX:" + Long254 + ":7", 0x81600012}),
                         CaseName());

// ---- Drive sample time worked out from the drives' buffer: one parameter, factor 32, a period of 400 us ----

struct DriveSampleCase {
    const char* name;
    float total;
    // Sample time in seconds that the drives must be asked for.
    float sampleTime;
    bool simulated = false;  ///< Where the period is the cycle of task class 1, 1 ms.
};

void PrintTo(const DriveSampleCase& each, std::ostream* out) {
    *out << each.name;
}

class DriveSampleLimits : public TraceTest, public testing::WithParamInterface<DriveSampleCase> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so the case can already
    // choose the configuration of the base class here.
    DriveSampleLimits() : TraceTest(sim::Config{.simulation_target = GetParam().simulated}) {
        driver.install();
        driver.add_drive("Left");
    }

    sim::DriveDriver& driver = controller.service<sim::DriveDriver>();
};

TEST_P(DriveSampleLimits, RiseByWholePeriods) {
    const uint32_t trace = configure({"*KRX:Left:1"}, GetParam().total);
    // The request is made during the activation and can still be read from the driver after the
    // trace is disabled.
    disable(activate(trace));
    EXPECT_FLOAT_EQ(driver.request.sample_time, GetParam().sampleTime);
}

// 256 × 32 samples of one parameter fit: up to 3.2768 s one period does.
INSTANTIATE_TEST_SUITE_P(Trace, DriveSampleLimits,
                         testing::Values(DriveSampleCase{"WithinOnePeriod", 3.27F, 0.0004F},
                                         DriveSampleCase{"JustBeyondOnePeriod", 3.28F, 0.0008F},
                                         DriveSampleCase{"WithinTwoPeriods", 6.55F, 0.0008F},
                                         DriveSampleCase{"JustBeyondTwoPeriods", 6.56F, 0.0012F},
                                         DriveSampleCase{"SimulatedWithinOnePeriod", 8.19F, 0.001F, true},
                                         DriveSampleCase{"SimulatedJustBeyondOnePeriod", 8.2F, 0.002F, true}),
                         CaseName());

// ---- The trigger offset: a lead of 100 us before the cycle in which the trigger fires ----

struct OffsetCase {
    const char* name;
    // Seconds from the trigger to the start of the recording; a negative offset asks for records
    // from before the trigger.
    float offset;
    std::vector<int> times;  ///< Milliseconds from the trigger, of a recording of 4 ms.
};

void PrintTo(const OffsetCase& each, std::ostream* out) {
    *out << each.name;
}

class OffsetLimits : public TraceTest, public testing::WithParamInterface<OffsetCase> {};

// In these cases the recording starts at the offset less the lead of 0.1 ms, and the first record
// is the last one not later than that. An offset of -1.9 ms starts at -2.0 ms and the record at -2
// is enough; -1.91 ms starts at -2.01 ms and needs the one at -3. An offset of 0.1 ms cancels the
// lead, so the first record is the one at 0.
TEST_P(OffsetLimits, DecideTheFirstRecord) {
    int32_t& count = counter("count");
    const uint32_t trace = configure({"count"}, 0.004F, GetParam().offset);
    ASSERT_EQ(addTrigger(trace, "count", IN_WINDOW, 100), 0U);
    // Counting from 0 leaves about 100 cycles before the trigger, so the history asked for exists
    // when it fires.
    count = 0;
    await(activate(trace), DATA_AVAILABLE);
    EXPECT_EQ(millisecondsOf(readAll(trace)), GetParam().times);
}

INSTANTIATE_TEST_SUITE_P(Trace, OffsetLimits,
                         testing::Values(OffsetCase{"DelayWithinTheLead", 0.00009F, {-1, 0, 1, 2, 3, 4}},
                                         OffsetCase{"DelayOfTheLead", 0.0001F, {0, 1, 2, 3, 4, 5}},
                                         OffsetCase{"HistoryOfTwoCyclesWithTheLead", -0.0019F, {-2, -1, 0, 1, 2, 3}},
                                         OffsetCase{"HistoryJustBeyondTwoCycles", -0.00191F, {-3, -2, -1, 0, 1, 2}}),
                         CaseName());

// ---- Start triggers at the edges of their window ----

struct TriggerCase {
    const char* name;
    int condition;
    // The window is a distance to either side of the threshold: 5 and 1 span 4 to 6.
    double threshold, window;
    double start;  ///< Where the condition does not hold.
    double value;  ///< Set once the recording waits.
    bool fires;
};

void PrintTo(const TriggerCase& each, std::ostream* out) {
    *out << each.name;
}

class TriggerLimits : public TraceTest, public testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerLimits, FireOnlyBeyondOrWithinTheirEdge) {
    const TriggerCase& each = GetParam();
    double& value = variable<double>("v", each.start);
    const uint32_t trace = configure({"v"}, 0.002F);
    ASSERT_EQ(addTrigger(trace, "v", each.condition, each.threshold, each.window), 0U);
    const QvTraceRecorderType& recorder = activate(trace);
    await(recorder, WAIT_START_TRIGGER);
    // Some cycles pass with the start value first, because a condition such as ENTER_WINDOW needs
    // an earlier sample on the other side of the edge.
    controller.run_for(5ms);
    value = each.value;
    controller.run_for(20ms);
    // The recording takes 2 ms and may be over after these 20 ms, so any state other than waiting
    // counts as fired.
    EXPECT_EQ(recorder.State != WAIT_START_TRIGGER, each.fires) << recorder.State;
}

// Small against the window of 1, but far above the rounding of a double near 6, so 6 + Hair really
// differs from 6.
constexpr double Hair = 1e-6;

// The edge belongs to the window. At 4 or 6 the conditions for being in the window or entering it
// hold, while those for being outside, above or below it need a value beyond the edge. With a
// window of 0 the edge is the threshold itself: 5 is in the window but not above it.
INSTANTIATE_TEST_SUITE_P(
    Trace, TriggerLimits,
    testing::Values(TriggerCase{"InWindowAtItsUpperEdge", IN_WINDOW, 5, 1, 100, 6, true},
                    TriggerCase{"InWindowJustAboveIt", IN_WINDOW, 5, 1, 100, 6 + Hair, false},
                    TriggerCase{"InWindowAtItsLowerEdge", IN_WINDOW, 5, 1, 100, 4, true},
                    TriggerCase{"InWindowJustBelowIt", IN_WINDOW, 5, 1, 100, 4 - Hair, false},
                    TriggerCase{"InAWindowOfNoneAtTheThreshold", IN_WINDOW, 5, 0, 100, 5, true},
                    TriggerCase{"InAWindowOfNoneJustOff", IN_WINDOW, 5, 0, 100, 5 + Hair, false},
                    TriggerCase{"OutOfWindowAtItsEdge", OUT_OF_WINDOW, 5, 1, 5, 6, false},
                    TriggerCase{"OutOfWindowJustBeyond", OUT_OF_WINDOW, 5, 1, 5, 6 + Hair, true},
                    TriggerCase{"AboveAtTheWindowsEdge", ABOVE_THRESHOLD, 5, 1, 0, 6, false},
                    TriggerCase{"AboveJustBeyond", ABOVE_THRESHOLD, 5, 1, 0, 6 + Hair, true},
                    TriggerCase{"AboveAtTheThresholdWithoutWindow", ABOVE_THRESHOLD, 5, 0, 0, 5, false},
                    TriggerCase{"AboveJustBeyondTheThreshold", ABOVE_THRESHOLD, 5, 0, 0, 5 + Hair, true},
                    TriggerCase{"BelowAtTheWindowsEdge", BELOW_THRESHOLD, 5, 1, 10, 4, false},
                    TriggerCase{"BelowJustBeyond", BELOW_THRESHOLD, 5, 1, 10, 4 - Hair, true},
                    TriggerCase{"GoingAboveToTheEdge", GOES_ABOVE_WINDOW, 5, 1, 0, 6, false},
                    TriggerCase{"GoingAboveJustBeyond", GOES_ABOVE_WINDOW, 5, 1, 0, 6 + Hair, true},
                    TriggerCase{"EnteringAtTheEdge", ENTER_WINDOW, 5, 1, 100, 4, true},
                    TriggerCase{"EnteringNotQuite", ENTER_WINDOW, 5, 1, 100, 4 - Hair, false}),
    CaseName());

// ---- IEC type codes 1 to 23, as variables and as registered data points ----

struct TypeCase {
    const char* name;
    // True for a data point registered through a library under "*DDP:", false for an ordinary
    // variable.
    bool registered;
    int type;
    Code status;
};

void PrintTo(const TypeCase& each, std::ostream* out) {
    *out << each.name;
}

class TypeLimits : public TraceTest, public testing::WithParamInterface<TypeCase> {};

TEST_P(TypeLimits, DecideWhatCanBeRecorded) {
    const IEC_TYPE type{GetParam().type};
    // Eight bytes, because a variable shorter than its type is refused with the same code
    // 0x81600015 and would hide the reason under test.
    auto& value = keep(int64_t{1});
    if (!GetParam().registered) {
        variables().add("v", value, type);
        EXPECT_EQ(addDataPoint(create(), "v"), GetParam().status);
        return;
    }
    // A registered data point is already judged when it is registered, so no trace is needed. The
    // library comes first, because its handle is an argument of the registration.
    __qvtrace_dyndp_lib* lib = nullptr;
    ASSERT_EQ(QVTRACE_EXPORT(*this, _im_RegisterDDpTraceLibrary)(&lib, "Lib"), 0);
    EXPECT_EQ(code(QVTRACE_EXPORT(*this, _im_RegisterDDpTraceVariable)(lib, "*DDP:v", type, &value)),
              GetParam().status);
    // The library must be removable after a refused registration too.
    EXPECT_EQ(QVTRACE_EXPORT(*this, _im_UnregisterDDpTraceLibrary)(lib), 0);
}

INSTANTIATE_TEST_SUITE_P(Trace, TypeLimits,
                         testing::Values(TypeCase{"VariableOfTheLastType", false, 23, 0},
                                         TypeCase{"VariableBeyondTheLastType", false, 24, 0x81600015},
                                         TypeCase{"RegisteredOfTheFirstType", true, 1, 0},
                                         TypeCase{"RegisteredBelowTheFirstType", true, 0, 0x81600015},
                                         TypeCase{"RegisteredOfTheLastType", true, 23, 0},
                                         TypeCase{"RegisteredBeyondTheLastType", true, 24, 0x81600015}),
                         CaseName());

// ---- Settings left unset ----

using LeftUnset = TraceTest;

// Set here are the data point, the recording time (parameter 2) and the trigger. Task class,
// offset and sample time keep their defaults.
TEST_F(LeftUnset, AVariableIsSampledInEveryCycleOfTheFirstClassFromOneSampleBeforeTheTrigger) {
    int32_t& count = counter("count");
    const uint32_t trace = create();
    ASSERT_EQ(addDataPoint(trace, "count"), 0U);
    ASSERT_EQ(setParameter(trace, 2, 0.004F), 0U);
    ASSERT_EQ(addTrigger(trace, "count", IN_WINDOW, 100), 0U);
    count = 0;
    const QvTraceRecorderType& recorder = activate(trace);
    // Looked at before the recording ends, because the sampling program is removed once the data
    // are there.
    ASSERT_THAT(dynamicPrograms(), SizeIs(1));
    EXPECT_EQ(dynamicPrograms()[0].task_class, 1U);
    await(recorder, DATA_AVAILABLE);

    const std::vector<Record> records = readAll(trace);
    EXPECT_THAT(millisecondsOf(records), ElementsAre(-1, 0, 1, 2, 3, 4));
    // The trigger fires at 100, so the value 99 is the one sample from before it.
    EXPECT_THAT(column(records), ElementsAre(99, 100, 101, 102, 103, 104));
    EXPECT_THAT(logged(0x41600008), IsEmpty());
    EXPECT_THAT(logged(0x81600025), IsEmpty());
}

TEST_F(LeftUnset, TheDrivesAreAskedForNoOffsetAndAWaitForEver) {
    sim::DriveDriver& driver = controller.service<sim::DriveDriver>();
    driver.install();
    driver.add_drive("Left");
    const uint32_t trace = create();
    ASSERT_EQ(addDataPoint(trace, "*KRX:Left:1"), 0U);
    ASSERT_EQ(setParameter(trace, 2, 1), 0U);
    // With no trigger added and no start forced, the recording stays in this state.
    await(activate(trace), WAIT_START_TRIGGER);
    EXPECT_EQ(driver.request.trigger_offset, 0);
    EXPECT_EQ(driver.request.module_name, "KrxTrcDat");
    // One trigger is sent to the drives although the trace itself has none.
    EXPECT_THAT(driver.request.triggers,
                ElementsAre(testing::FieldsAre(testing::FieldsAre(1, 0, 0, 292), 40, testing::Each(0), 1.0F, 1.0F)));
    // A trace with nothing but drive parameters still gets its cyclic program, in task class 1.
    ASSERT_THAT(dynamicPrograms(), SizeIs(1));
    EXPECT_EQ(dynamicPrograms()[0].task_class, 1U);
}

}  // namespace
}  // namespace test
