// The one thing that the two modules share: the trace recorder reads a result that the drive manager has written.
// They never meet on one controller, so the bytes travel from one to the next, where the drive driver delivers them.
#include "sim/peers/drive_driver.h"
#include "tests/drive/traces/drive_trace_rig.h"
#include "tests/trace/support/TraceRig.h"

namespace test {
namespace {

using sim::wire::DataType;
using testing::IsEmpty;
using Samples = std::deque<sim::DriveTrace::Sample>;

// Subtracted from a record's epochUsecs, it leaves the microseconds since the run began, which the
// test compares with a sample's time less the counter's start value.
constexpr int64_t kStartOfRunUsec = 1'715'947'200'000'000;

// Left and right are deques held by value, so the samples of drives 1 and 2 outlive the rig, which
// is gone once written_by_the_manager returns.
struct Result {
    sim::Blob section;
    Samples left;
    Samples right;
};

/// Two drives record from about 1.95 s to 2.05 s of the run.
Result written_by_the_manager(const sim::Config& config) {
    DriveTraceRig rig(config);
    rig.boot({.drives = 2});
    krx::text_string_copy(rig.axis(1).header.name, "Left_Axis1");
    krx::text_string_copy(rig.axis(2).header.name, "Right_Axis1");

    sim::ParameterStore& parameters = rig.plant.drive(2).parameters();
    const auto give = [&](uint16_t id, DataType type, auto value) {
        parameters.declare(id, {.type = type});
        parameters.set(id, value);
    };
    // The types differ in width and kind, so a column read with its neighbour's type or offset
    // gives a wrong value. The -7 would also show a lost sign.
    give(50, DataType::LongReal, 0.1);
    give(51, DataType::Int16, int16_t{-7});
    give(52, DataType::Real, 2.5F);

    krx::NcTraceConfig& settings = rig.configure(
        {{rig.axis(1), kCycles}, {rig.axis(2), 51}, {rig.axis(2), 50}, {rig.axis(2), 52}, {rig.axis(2), kCycles}});
    // The recording starts 40 ms before the trigger and lasts 100 ms. With the trigger at about
    // 1.99 s, that gives the span from 1.95 s to 2.05 s.
    settings.recording_time = 0.1F;
    settings.delay = -0.04F;
    rig.trigger_on({rig.axis(1), kPlain}, 40);
    rig.data_object(0, 0, "KrxTrcDat");
    EXPECT_THAT(rig.run(rig.trace(), 304, 601), IsEmpty());
    // run_for takes a duration, so the time already spent is taken off to reach 1990 ms of the
    // run. Setting kPlain then fires the trigger.
    rig.plant.run_for(1990ms - rig.plant.now());
    rig.plant.drive(1).parameters().set<int32_t>(kPlain, 1);
    EXPECT_THAT(rig.finish(), IsEmpty());

    return {rig.plant.modules().section("KrxTrcDat"), rig.plant.drive(1).channel().trace.samples(),
            rig.plant.drive(2).channel().trace.samples()};
}

std::vector<Record> read_by_the_recorder(const sim::Config& config, const sim::Blob& section) {
    TraceRig rig(config);
    auto& driver = rig.controller.service<sim::DriveDriver>();
    driver.install();
    driver.add_drive("Left");
    driver.add_drive("Right");
    driver.result = section;
    rig.load();

    // One parameter is asked for on each drive, but the test expects each record of the right
    // drive to carry all four that the manager configured, in the manager's order.
    const uint32_t trace = rig.configure({"*KRX:Left:1704", "*KRX:Right:51"}, 0.1F);
    rig.controller.run_for(1990ms - rig.controller.now());
    rig.record(trace);
    std::vector<Record> records = rig.readAll(trace);
    rig.unload();
    return records;
}

TEST(ManagerAndRecorder, AgreeOnEveryValueAndTime) {
    // The second and third values make the 32-bit counter wrap at 2.00 s and 1.97 s, which is
    // after and before the trigger at about 1.99 s. Both lie within the recording.
    for (const uint32_t counter_at_start : {0U, 0U - 2'000'000, 0U - 1'970'000}) {
        SCOPED_TRACE(counter_at_start);
        const sim::Config config{.microsecond_counter = counter_at_start};
        const Result result = written_by_the_manager(config);
        const std::vector<Record> records = read_by_the_recorder(config, result.section);

        const auto expect_same = [&](const Samples& samples, const std::vector<std::string>& names) {
            ASSERT_EQ(samples.size(), 100U);
            EXPECT_EQ(samples.back().time_us < samples.front().time_us, counter_at_start != 0);
            std::vector<Record> its_own = records;
            // The records of both drives arrive in one list, and their names tell them apart.
            std::erase_if(its_own, [&](const Record& record) { return record.names != names; });
            ASSERT_EQ(its_own.size(), samples.size());
            for (size_t i = 0; i < samples.size(); ++i) {
                ASSERT_EQ(its_own[i].values, samples[i].values) << i;
                ASSERT_NEAR(static_cast<int32_t>(its_own[i].siosTime - samples[i].time_us), 0, kJitterUsec) << i;
                // The unsigned subtraction undoes the wrap. With a start of 2^32 - 2000000, a
                // sample stamped 10000 gives 2010000 us since the start.
                ASSERT_NEAR(its_own[i].epochUsecs - kStartOfRunUsec, samples[i].time_us - counter_at_start, kJitterUsec)
                    << i;
            }
        };
        expect_same(result.left, {"*KRX:Left_Axis1:1704"});
        expect_same(result.right,
                    {"*KRX:Right_Axis1:51", "*KRX:Right_Axis1:50", "*KRX:Right_Axis1:52", "*KRX:Right_Axis1:1704"});
    }
}

}  // namespace
}  // namespace test
