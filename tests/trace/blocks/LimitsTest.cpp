// The configuration blocks at the limits of their values, the same block record run again after a result, and jobs
// of one kind that wait in the queue together.
#include <cmath>

#include "tests/trace/support/CaseName.h"
#include "tests/trace/support/TraceRig.h"

namespace test {
namespace {

using testing::ElementsAre;

// Tries the blocks just inside and just outside their limits, then again with an instance that has
// already had a result, and then with several jobs queued in one cycle. `below` and `above` give
// the neighbouring float, so a limit is tested with no gap between the accepted and the refused
// value. The two tables run as parameterized tests on a fresh object for each row. The queue tests
// keep calling all their instances in every cycle, since a block shows its result only when it is
// called.
float below(float value) {
    return std::nextafter(value, -INFINITY);
}

// Near a million, neighbouring floats are 0.0625 apart, so above(-1e6F) is -999999.9375, the
// lowest offset that the table expects to be accepted.
float above(float value) {
    return std::nextafter(value, INFINITY);
}

// The status for a known parameter with a value out of range. An unknown parameter id gives
// 0x81600018 instead.
constexpr Code Refused = 0x81600002;

// One row of the table: the values in `before` prepare the object, then `value` is set for
// `parameter` and has to return `status`, where 0 means accepted.
struct ParameterCase {
    const char* name;
    std::vector<std::pair<int32_t, float>> before;  ///< Set first, and accepted.
    int32_t parameter;
    float value;
    Code status;
};

// GoogleTest finds this through the namespace of its argument, so it must stay beside the type.
// Failures then show the row's name in place of its raw bytes.
void PrintTo(const ParameterCase& each, std::ostream* out) {
    *out << each.name;
}

class ParameterLimits : public TraceTest, public testing::WithParamInterface<ParameterCase> {};

TEST_P(ParameterLimits, TakeOnlyValuesInRange) {
    const uint32_t trace = create();
    // An assertion, because the last check would say nothing about the limit if the preparation
    // had been refused.
    for (const auto& [parameter, value] : GetParam().before) ASSERT_EQ(setParameter(trace, parameter, value), 0U);
    EXPECT_EQ(setParameter(trace, GetParam().parameter, GetParam().value), GetParam().status);
}

// Most limits come as a pair, the last accepted value and its refused neighbour. Task class,
// buffer factor and sample times include their limits, while 1e6 is itself refused for total and
// offset. A negative offset is history and may be as long as the total: with a total of 2, an
// offset of -2 passes and below(-2) does not, and the check works in either order of setting. A
// positive offset has no such bond. A sample time of 0 is accepted although it lies under the
// shortest one.
INSTANTIATE_TEST_SUITE_P(
    Trace, ParameterLimits,
    testing::Values(
        ParameterCase{"TaskClassLowest", {}, 1, 1, 0}, ParameterCase{"TaskClassBelowLowest", {}, 1, 0, Refused},
        ParameterCase{"TaskClassHighest", {}, 1, 8, 0}, ParameterCase{"TaskClassAboveHighest", {}, 1, 9, Refused},
        ParameterCase{"TaskClassNotWhole", {}, 1, 7.5F, Refused}, ParameterCase{"TotalShortest", {}, 2, 0.001F, 0},
        ParameterCase{"TotalBelowShortest", {}, 2, below(0.001F), Refused},
        ParameterCase{"TotalLongest", {}, 2, below(1e6F), 0}, ParameterCase{"TotalAtTheLimit", {}, 2, 1e6F, Refused},
        ParameterCase{"TotalAsLongAsTheHistory", {{3, -2}}, 2, 2, 0},
        ParameterCase{"TotalShorterThanTheHistory", {{3, -2}}, 2, below(2), Refused},
        ParameterCase{"OffsetLowest", {}, 3, above(-1e6F), 0},
        ParameterCase{"OffsetAtTheLowLimit", {}, 3, -1e6F, Refused},
        ParameterCase{"OffsetHighest", {}, 3, below(1e6F), 0},
        ParameterCase{"OffsetAtTheHighLimit", {}, 3, 1e6F, Refused},
        ParameterCase{"HistoryAsLongAsTheTotal", {{2, 2}}, 3, -2, 0},
        ParameterCase{"HistoryLongerThanTheTotal", {{2, 2}}, 3, below(-2), Refused},
        ParameterCase{"DelayLongerThanTheTotal", {{2, 2}}, 3, 5, 0}, ParameterCase{"PvSampleTimeNone", {}, 5, 0, 0},
        ParameterCase{"PvSampleTimeShortest", {}, 5, 0.00005F, 0},
        ParameterCase{"PvSampleTimeBelowShortest", {}, 5, below(0.00005F), Refused},
        ParameterCase{"PvSampleTimeLongest", {}, 5, 100000, 0},
        ParameterCase{"PvSampleTimeAboveLongest", {}, 5, above(100000), Refused},
        ParameterCase{"DriveSampleTimeNone", {}, 11, 0, 0},
        ParameterCase{"DriveSampleTimeShortest", {}, 11, 0.00005F, 0},
        ParameterCase{"DriveSampleTimeBelowShortest", {}, 11, below(0.00005F), Refused},
        ParameterCase{"DriveSampleTimeLongest", {}, 11, 100000, 0},
        ParameterCase{"DriveSampleTimeAboveLongest", {}, 11, above(100000), Refused},
        ParameterCase{"BufferFactorLowest", {}, 10, 1, 0}, ParameterCase{"BufferFactorBelowLowest", {}, 10, 0, Refused},
        ParameterCase{"BufferFactorHighest", {}, 10, 65536, 0},
        ParameterCase{"BufferFactorAboveHighest", {}, 10, 65537, Refused},
        ParameterCase{"BufferFactorNotWhole", {}, 10, 1.5F, Refused},
        ParameterCase{"IdBelowTheFirst", {}, 0, 1, 0x81600018}, ParameterCase{"IdBetweenTwo", {}, 4, 1, 0x81600018},
        ParameterCase{"IdAboveTheLast", {}, 12, 1, 0x81600018}),
    CaseName());

// ---- Job idents: 9 + 8 × (n mod 8190) ----

struct IdentCase {
    const char* name;
    // The distance in jobs from the first ident to the last, so the test starts one job more than
    // this: 8191 for a distance of 8190.
    int jobsBetween;
    int step;  ///< From the first ident to the last one, modulo 65520.
};

void PrintTo(const IdentCase& each, std::ostream* out) {
    *out << each.name;
}

class JobIdentLimits : public TraceTest, public testing::WithParamInterface<IdentCase> {};

TEST_P(JobIdentLimits, ComeBackAfter8190Jobs) {
    auto* const setTiming = QVTRACE_EXPORT(*this, QvTraceConfigSetTiming);
    QvTraceConfigSetTimingType timing{.Ident = create(), .TotalRecordingTime = 1};
    std::vector<int> idents;
    // A hundred jobs a cycle, so that no cycle overruns.
    int job = 0;
    // At a hundred jobs a cycle, both rows need 82 cycles. This works only because the timing
    // block finishes within its call and needs no cycle of waiting.
    ASSERT_TRUE(controller.cycle_until(
        1,
        [&] {
            for (int inCycle = 0; inCycle < 100 && job <= GetParam().jobsBetween; ++inCycle, ++job) {
                timing.Execute = 1;
                setTiming(&timing);
                // The ident has to be read between the two calls: the second one, with Execute
                // low, sets it back to 0 and makes the next edge possible.
                idents.push_back(timing.Internal.JobIdent);
                timing.Execute = 0;
                setTiming(&timing);
            }
            return job > GetParam().jobsBetween;
        },
        10s));
    ASSERT_EQ(idents.size(), GetParam().jobsBetween + 1U);
    // 8190 jobs advance the ident by 8190 * 8 = 65520, which is 0 in this modulus, and 8189 jobs
    // by 65512. Adding 65520 first keeps the remainder from turning negative.
    EXPECT_EQ((idents.back() - idents.front() + 65520) % 65520, GetParam().step);
    // The largest ident is 9 + 8 * 8189 = 65521. Zero is never handed out, so it can stand for an
    // instance without a job.
    EXPECT_TRUE(std::ranges::all_of(idents, [](int ident) { return ident >= 9 && ident <= 65521 && ident % 8 == 1; }));
    EXPECT_EQ(timing.Internal.JobIdent, 0);
}

INSTANTIATE_TEST_SUITE_P(Trace, JobIdentLimits,
                         testing::Values(IdentCase{"AFullCycleOfJobs", 8190, 0}, IdentCase{"OneJobLess", 8189, 65512}),
                         CaseName());

// ---- A block record that is started again ----

using SecondRun = TraceTest;

TEST_F(SecondRun, AfterARefusalTheSameRecordTakesTheCorrectedInput) {
    variable<int32_t>("x");
    const uint32_t trace = create();
    QvTraceConfigAddDataPointType point{.Ident = trace, .DataPointName = "x y"};
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceConfigAddDataPoint), point), 0x81600012U);
    setText(point.DataPointName, "x");
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceConfigAddDataPoint), point), 0U);

    // Half a millisecond is below the shortest total of 0.001 s. Only the input changes before the
    // second run; the rest of the instance stays as the refusal left it.
    QvTraceConfigSetTimingType timing{.Ident = trace, .TotalRecordingTime = 0.0005F};
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceConfigSetTiming), timing), Refused);
    timing.TotalRecordingTime = 0.002F;
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceConfigSetTiming), timing), 0U);

    // The export is refused while there is no recording, and the same instance succeeds once there
    // is one.
    QvTraceDataSaveCsvType save{.Ident = trace, .DeviceName = "USER", .FileName = "early"};
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceDataSaveCsv), save), 0x81600018U);
    record(trace);
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceDataSaveCsv), save), 0U);
    EXPECT_NE(file("early_001.csv"), "(missing)");
}

TEST_F(SecondRun, ARefusedRecorderActivatesOnItsNextEnable) {
    counter("count");
    const uint32_t trace = create();
    // The object has no data point yet, so the activation fails.
    QvTraceRecorderType& recorder = activate(trace);
    EXPECT_EQ(code(recorder.StatusID), 0x81600016U);
    EXPECT_EQ(recorder.State, RECORD_FAILURE);
    disable(recorder);
    EXPECT_EQ(recorder.State, DISABLED);
    EXPECT_FALSE(recorder.Error);

    // A refused activation does not close the object to configuration, unlike a successful one,
    // and does not use up its single recording.
    ASSERT_EQ(addDataPoint(trace, "count"), 0U);
    ASSERT_EQ(setTiming(trace, 0.002F), 0U);
    recorder.Enable = 1;
    await(recorder, WAIT_START_TRIGGER);
    EXPECT_EQ(code(recorder.StatusID), 0U);
    forceStart(recorder);
    await(recorder, DATA_AVAILABLE);
    // With no offset, a total of 2 ms gives four records, the first of them 1 ms before the start.
    EXPECT_THAT(millisecondsOf(readAll(trace)), ElementsAre(-1, 0, 1, 2));
}

TEST_F(SecondRun, AfterASuccessTheSameExportWritesItsFilesAfresh) {
    counter("count");
    const uint32_t trace = configure({"count"}, 0.002F);
    record(trace);
    QvTraceDataSaveCsvType save{.Ident = trace, .DeviceName = "USER", .FileName = "t"};
    ASSERT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceDataSaveCsv), save), 0U);
    const std::string index = file("t.csv");
    const std::string data = file("t_001.csv");
    // One header line and the four records at -1, 0, 1 and 2 ms. If the second export appended to
    // the file, the comparison below would find ten lines.
    EXPECT_EQ(std::ranges::count(data, '\n'), 5);
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceDataSaveCsv), save), 0U);
    EXPECT_EQ(file("t.csv"), index);
    EXPECT_EQ(file("t_001.csv"), data);
}

// ---- Jobs of one kind queued in one cycle, before the background task runs ----

using QueuedTogether = TraceTest;

TEST_F(QueuedTogether, DataPointsAreAllAddedAndTheSecondOfOneNameIsAlreadyThere) {
    for (const char* name : {"a", "b"}) variable<int32_t>(name);
    const uint32_t trace = create();
    auto& points = keep(std::vector<QvTraceConfigAddDataPointType>{
        {.Ident = trace, .DataPointName = "a", .Execute = 1},
        {.Ident = trace, .DataPointName = "b", .Execute = 1},
        {.Ident = trace, .DataPointName = "a", .Execute = 1},
    });
    auto* const add = QVTRACE_EXPORT(*this, QvTraceConfigAddDataPoint);
    controller.call_in(1, [&] {
        for (auto& point : points) add(&point);
    });
    // All three are still Busy, which shows that no job ran between the calls and that the queue
    // really held them together.
    for (const auto& point : points) EXPECT_TRUE(point.Busy);
    ASSERT_TRUE(controller.cycle_until(
        1,
        [&] {
            // Every instance is called in each cycle until none is Busy, as a block takes over its
            // job's result only when called.
            for (auto& point : points) add(&point);
            return std::ranges::none_of(points, &QvTraceConfigAddDataPointType::Busy);
        },
        1s));
    std::vector<Code> statuses;
    for (const auto& point : points) statuses.push_back(code(point.StatusID));
    // The jobs run in the order of the calls, so the third finds the "a" of the first. Its status
    // is not 0, yet the recording below works and holds each name once.
    EXPECT_THAT(statuses, ElementsAre(0, 0, 0x41600014));

    ASSERT_EQ(setTiming(trace, 0.001F), 0U);
    record(trace);
    EXPECT_THAT(readAll(trace).back().names, ElementsAre("a", "b"));
}

TEST_F(QueuedTogether, OfTwoRecordersOnOneObjectTheFirstRecordsAndTheSecondIsRefused) {
    counter("count");
    const uint32_t trace = configure({"count"}, 0.002F);
    auto& recorders =
        keep(std::array<QvTraceRecorderType, 2>{{{.Ident = trace, .Enable = 1}, {.Ident = trace, .Enable = 1}}});
    // Both recorders are called in the same order in every cycle, so the first one's activation is
    // queued ahead of the second's.
    everyCycle([&, block = QVTRACE_EXPORT(*this, QvTraceRecorder)] {
        for (auto& recorder : recorders) block(&recorder);
    });
    controller.await([&] { return recorders[1].Error; });
    EXPECT_EQ(code(recorders[1].StatusID), 0x81600010U);
    EXPECT_EQ(recorders[1].State, RECORD_FAILURE);
    ASSERT_TRUE(recorders[0].Active);
    forceStart(recorders[0]);
    await(recorders[0], DATA_AVAILABLE);
    // The refused recorder stays enabled, and must neither try again nor pick up the data once the
    // first has finished.
    EXPECT_EQ(recorders[1].State, RECORD_FAILURE);
}

TEST_F(QueuedTogether, TwoExportsOfOneRecordingBothWriteTheirFiles) {
    counter("count");
    const uint32_t trace = configure({"count"}, 0.05F);
    record(trace);
    auto& saves = keep(std::array<QvTraceDataSaveCsvType, 2>{{
        {.Ident = trace, .DeviceName = "USER", .FileName = "first", .Execute = 1},
        {.Ident = trace, .DeviceName = "USER", .FileName = "second", .Execute = 1},
    }});
    files().set_busy_calls(1);
    auto* const save = QVTRACE_EXPORT(*this, QvTraceDataSaveCsv);
    controller.call_in(1, [&] {
        for (auto& each : saves) save(&each);
    });
    // Both exports are under way at once, so each needs its own file and position for the results
    // below to come out equal.
    EXPECT_TRUE(saves[0].Busy && saves[1].Busy);
    ASSERT_TRUE(controller.cycle_until(
        1,
        [&] {
            for (auto& each : saves) save(&each);
            return !saves[0].Busy && !saves[1].Busy;
        },
        10s));
    EXPECT_TRUE(saves[0].Done && saves[1].Done);
    EXPECT_EQ(code(saves[0].StatusID), 0U);
    EXPECT_EQ(code(saves[1].StatusID), 0U);
    // One record each millisecond from -1 to 50 makes 52, and the header makes 53.
    EXPECT_EQ(std::ranges::count(file("first_001.csv"), '\n'), 53);
    EXPECT_EQ(file("second_001.csv"), file("first_001.csv"));
}

TEST_F(QueuedTogether, TwoCreatorsGetTwoObjects) {
    auto& creators = keep(std::array<QvTraceConfigCreateType, 2>{{{.Execute = 1}, {.Execute = 1}}});
    auto* const make = QVTRACE_EXPORT(*this, QvTraceConfigCreate);
    controller.call_in(1, [&] {
        for (auto& creator : creators) make(&creator);
    });
    ASSERT_TRUE(controller.cycle_until(
        1,
        [&] {
            for (auto& creator : creators) make(&creator);
            // This waits for Done, because a creator stays Busy for as long as it holds its
            // object.
            return creators[0].Done && creators[1].Done;
        },
        1s));
    EXPECT_NE(creators[0].Ident, 0U);
    EXPECT_NE(creators[1].Ident, 0U);
    EXPECT_NE(creators[0].Ident, creators[1].Ident);
    EXPECT_EQ(setTiming(creators[0].Ident, 1), 0U);
    EXPECT_EQ(setTiming(creators[1].Ident, 1), 0U);
    // One call with Execute low starts the release of each object, and the 10 ms afterwards let
    // those jobs run while the creators still exist.
    for (auto& creator : creators) creator.Execute = 0;
    controller.call_in(1, [&] {
        for (auto& creator : creators) make(&creator);
    });
    controller.run_for(10ms);
}

// ---- Inputs left unset ----

using LeftUnset = TraceTest;

TEST_F(LeftUnset, AnExportSeparatesWithCommasAndMarksDecimalsWithPoints) {
    variable<float>("x", 1.5F);
    const uint32_t trace = configure({"x"}, 0.001F);
    record(trace);
    // Only the object, the device and the file name are set, so separator and decimal mark take
    // the values that the block uses for unset inputs.
    QvTraceDataSaveCsvType save{.Ident = trace, .DeviceName = "USER", .FileName = "t"};
    ASSERT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceDataSaveCsv), save), 0U);
    const std::string data = file("t_001.csv");
    EXPECT_THAT(data, testing::StartsWith("EpochTimestamp,SiosTimeUsec,RelativeTime,x\r\n"));
    // The pattern is tied to the end of the text and so checks the last record. A decimal comma,
    // as a run under TEST_LOCALE could bring in, would turn 1.5 into two columns and fail here.
    EXPECT_THAT(data, testing::ContainsRegex("\n[0-9]+\\.[0-9]{6},[0-9]+,-?[0-9]+\\.[0-9]{6},1\\.5\r\n$"));
}

}  // namespace
}  // namespace test
