// What the library does not export: the unlock queue, removals, and the writers on sample blocks made by hand.
// These tests link the engine into the test program.
#include <gmock/gmock.h>

#include <cstring>
#include <memory>

#include "sim/kernel/controller.h"
#include "sim/peers/drive_driver.h"
#include "sim/services/files.h"
#include "sim/services/logbook.h"
#include "sim/services/variables.h"
#include "trace/engine/QvTraceDynDpApi.h"
#include "trace/engine/TraceConfig.h"
#include "trace/export/CsvExport.h"
#include "trace/export/LegacyChart.h"

DynDpLibraryTable RtvLibraryTable;

// The tracker needs a controller, so here it is only storage, in which each test constructs its own.
alignas(CManager) std::byte trackerStorage[sizeof(CManager)] asm("Resources");

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

class LinkedEngine : public testing::Test {
protected:
    LinkedEngine() {
        // The controller is a member and therefore exists before this body runs, as the tracker
        // requires.
        std::construct_at(&Resources);
        files.add_device("D");
    }

    ~LinkedEngine() override {
        // The tracker goes while the controller still lives, since members are destroyed after
        // this body. The hashed strings follow, and then the heap must be empty, so each test of
        // this fixture is also a check for leaks.
        std::destroy_at(&Resources);
        DestroyHashedStrings();
        EXPECT_EQ(controller.heap().blocks(), 0U);
    }

    /// Records 1 ms apart from `firstTime` on. Each row holds the 32-bit words of a record's values.
    static void addBlock(TraceConfig& trace, const std::vector<Trace::ValueDescriptor>& values, int64_t triggerTime,
                         int64_t firstTime, const std::vector<std::vector<uint32_t>>& rows) {
        auto block = Trace::SampleBlock::Create(trace, rows.size(), values, triggerTime);
        for (uint32_t index = 0; index < rows.size(); ++index) {
            Trace::SampleRecord& record = block->record(index);
            // The counter has 32 bits and wraps between the first and the second record:
            // 4,294,968,000 - 4,294,967,296 = 704, the value the CSV test expects.
            record.siosTime = 4'294'967'000 + 1000 * index;
            record.time = firstTime + 1000 * index;
            // The words are copied as they are, so a row must follow the layout of the
            // descriptors: a value of 8 bytes takes two words.
            std::memcpy(record.values(), rows[index].data(), 4 * rows[index].size());
        }
        // The block is handed over to the trace.
        trace.addSampleBlock(std::move(block));
    }

    // The block added first has the later trigger, by 2000 us, so a writer that took the first
    // block's trigger as time zero would give wrong relative times.
    static TraceConfig& twoBlocks() {
        constexpr int64_t Trigger = 1'715'947'200'000'500;
        TraceConfig& trace = *TraceConfig::CreateObject();
        addBlock(trace, {{"speed", 8, 4}, {nullptr, 3, 2}}, Trigger + 2000, Trigger - 1000,
                 {{0x3FC00000, 0xFFFF}, {0, 7}});
        // The words 1 and 2 belong to "wide", whose type is written as an empty field. The last
        // word belongs to "on", a BOOL holding 2, which must come out as 1.
        addBlock(trace, {{"wide", 23, 8}, {"on", 1, 1}}, Trigger, Trigger + 250, {{1, 2, 2}});
        return trace;
    }

    sim::Controller controller;
    sim::Files& files = controller.service<sim::Files>();
};

/// Notes its requests, and deletes itself on the value 0.
struct Tracked final : ITraceSrvc {
    explicit Tracked(std::vector<uint32_t>& log) : log(log) {}
    bool isClassOrDerived(uint32_t) const override { return false; }
    void do_unlock(uint32_t value) override {
        // A request that runs in a cyclic task is noted as UINT32_MAX, so the comparison of the
        // list also proves where the requests ran. The note is made before the object may delete
        // itself.
        log.push_back(sim::in_cyclic_context() ? UINT32_MAX : value);
        if (value == 0) delete this;
    }

    std::vector<uint32_t>& log;
};

TEST_F(LinkedEngine, UnlockRequestsRunOldestFirstAndOutsideTheCycle) {
    std::vector<uint32_t> log;
    auto* const a = new Tracked(log);
    auto* const b = new Tracked(log);
    a->triggerUnlock(1, true);  // No unlock task yet.
    EXPECT_TRUE(log.empty());
    // With false the queue is worked off at once as long as there is no unlock task. That includes
    // the older request 1, which had been left waiting.
    b->triggerUnlock(2, false);
    EXPECT_THAT(log, ElementsAre(1, 2));

    ASSERT_EQ(SetupUnlockProcessor(), 0);
    controller.run_for(100s);
    // Runs in task class 1, where the requests may only be queued. That is why `a` still exists
    // when its request 4 is made after request 0.
    controller.call_in(1, [&] {
        b->triggerUnlock(3, false);
        a->triggerUnlock(0, false);
        a->triggerUnlock(4, false);
        b->triggerUnlock(5, false);
    });
    controller.run_for(10ms);
    // Request 0 deletes `a`, so its request 4, still in the queue, must be dropped with it, while
    // 5 for `b` still runs.
    EXPECT_THAT(log, ElementsAre(1, 2, 3, 0, 5));
}

TEST_F(LinkedEngine, TheLastReferenceMayGoWhileTheSamplerWaitsForTheMutex) {
    int32_t value = 0;
    controller.service<sim::Variables>().add("x", value);
    ASSERT_EQ(SetupUnlockProcessor(), 0);
    controller.call([] {
        TraceConfig& trace = *TraceConfig::CreateObject();
        ASSERT_EQ(trace.addDataPoint("x"), TRC_OK);
        ASSERT_EQ(trace.setRecordTiming(1, 0), TRC_OK);
        ASSERT_EQ(trace.activateTrace(), TRC_OK);
        // Held to the end of the block, so the last reference is given up while the sampler stands
        // at this lock.
        const TraceLock lock;
        ASSERT_EQ(trace.forceStart(), TRC_OK);
        ASSERT_EQ(trace.forceStop(), TRC_OK);
        // Gives the sampler time to find the recording stopped and to run into the lock.
        sim::spend(1ms);
        trace.release();
    });
    controller.run_for(5ms);
    // Proves that the sampler did wait; without that the test would not have met the case it is
    // about.
    EXPECT_EQ(controller.dynamic_program_usage().waits, 1U);
    EXPECT_TRUE(controller.programs().empty());
}

TEST(WaitInterval, IsHalfACycleWithinLimits) {
    // Half of 400 us is 200 and is raised to 400; half of 1200 us is 600 and stays; half of 4000
    // us is 2000 and is cut to 1000. The simulated target gives 1000 even for the shortest cycle.
    for (const auto& [cycle, simulated, interval] :
         {std::tuple{400us, false, 400U}, {1200us, false, 600}, {4000us, false, 1000}, {400us, true, 1000}}) {
        sim::Config config{.system_tick = 400us, .simulation_target = simulated};
        config.task_classes.fill(sim::TaskClassConfig{cycle, cycle});
        const sim::Controller controller(config);
        EXPECT_EQ(ITraceSrvc::GetMinimumWaitIntervall(), interval);
    }
}

TEST_F(LinkedEngine, DataPointsAndTriggersCanBeRemoved) {
    int32_t value = 0;
    controller.service<sim::Variables>().add("x", value);
    controller.service<sim::DriveDriver>().install();
    controller.service<sim::DriveDriver>().add_drive("Left");

    for (const char* name : {"::x", "*KRX:Left:7"}) {
        SCOPED_TRACE(name);
        // The reference owns the trace and gives it up at the end of each round, also when an
        // assertion leaves the test early.
        const TraceRef trace(TraceConfig::CreateObject());
        EXPECT_EQ(trace->removeDataPoint(name), TRC_E_NOT_FOUND);
        EXPECT_EQ(trace->addDataPoint(name), TRC_OK);
        EXPECT_EQ(trace->removeDataPoint(name), TRC_OK);
        EXPECT_EQ(trace->removeDataPoint(name), TRC_E_NOT_FOUND);

        EXPECT_EQ(trace->addStartTrigger(name, {IN_WINDOW, 1, 2}), TRC_OK);
        EXPECT_EQ(trace->removeStartTrigger(name, {IN_WINDOW, 2, 2}), TRC_E_NOT_FOUND);
        EXPECT_EQ(trace->removeStartTrigger(name, {ENTER_WINDOW, 1, 2}), TRC_E_NOT_FOUND);
        // A trigger is found by name, condition and threshold. The window does not count, so 9
        // removes the trigger added with 2.
        EXPECT_EQ(trace->removeStartTrigger(name, {IN_WINDOW, 1, 9}), TRC_OK);
        EXPECT_EQ(trace->removeStartTrigger(name, {IN_WINDOW, 1, 2}), TRC_E_NOT_FOUND);

        // Without data points the variables' provider still runs; the drives' does not.
        ASSERT_EQ(trace->setRecordTiming(1, 0), TRC_OK);
        const bool drive = name[0] == '*';
        EXPECT_EQ(trace->activateTrace(), drive ? TRC_E_NOTHING_TO_RECORD : TRC_OK);
        // The data point is gone in both rounds. The active trace refuses before it looks for the
        // name; the drive's trace did not become active, so it searches and finds nothing.
        EXPECT_EQ(trace->removeDataPoint(name), drive ? TRC_E_NOT_FOUND : TRC_E_INVALID_STATE);
    }
}

TEST_F(LinkedEngine, CsvFilesCountFromTheEarliestTrigger) {
    // The two characters are the column separator and the decimal mark.
    ASSERT_EQ(WriteCsvFiles(twoBlocks(), "D", "t", {'\t', ','}), TRC_OK);
    EXPECT_EQ(files.read("D", "t.csv"),
              "t_001.csv\tEpochTimestamp\tSiosTimeUsec\tRelativeTime\tspeed\t\r\n"
              "t_002.csv\tEpochTimestamp\tSiosTimeUsec\tRelativeTime\twide\ton\r\n");
    // Time zero is the second block's trigger, the earlier one. The first record lies 1000 us
    // before it and gets -0,001000, and the second lies exactly on it.
    EXPECT_EQ(files.read("D", "t_001.csv"),
              "EpochTimestamp\tSiosTimeUsec\tRelativeTime\tspeed\t\r\n"
              "1715947199,999500\t4294967000\t-0,001000\t1,5\t-1\r\n"
              "1715947200,000500\t704\t0,000000\t0\t7\r\n");
    EXPECT_EQ(files.read("D", "t_002.csv"),
              "EpochTimestamp\tSiosTimeUsec\tRelativeTime\twide\ton\r\n"
              "1715947200,000750\t4294967000\t0,000250\t\t1\r\n");
}

TEST_F(LinkedEngine, TheLegacyChartPadsShorterBlocks) {
    const auto header = [](const std::string& title, const std::string& rows) {
        return "% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"" + title +
               "\" XUNIT=\"UnitX\" YUNIT=\"UnitY\" FORMULA=\"DO_NOT_CHANGE_ORIGINAL_DATA\" ROWS=" + rows +
               " COLS=2 COLSEP=\"COMMA\" ,\r\n";
    };
    const uint32_t ident = TraceConfig::IdentOf(&twoBlocks());
    ASSERT_EQ(QvTraceDataSaveLegacyCsv(ident, "D", "chart"), TRC_OK);
    // Each value has its own pair of columns, relative time and value. The second block has one
    // record, so its four columns are filled with blanks in the second row.
    EXPECT_EQ(files.read("D", "chart"), header("speed", "2") + header("???", "2") + header("wide", "1") +
                                            header("on", "1") +
                                            "-0.001000,1.5,-0.001000,-1,0.000250,,0.000250,1,\r\n"
                                            "0.000000,0,0.000000,7,       ,       ,       ,       ,\r\n");

    // No trace has this ident. The next call uses a valid ident of a trace without sample blocks
    // and gets a different status.
    EXPECT_EQ(QvTraceDataSaveLegacyCsv(ident + 4, "D", "chart"), TRC_E_INVALID_IDENT);
    EXPECT_EQ(QvTraceDataSaveLegacyCsv(TraceConfig::IdentOf(TraceConfig::CreateObject()), "D", "empty"), TRC_E_NO_DATA);
    // An error on closing must be reported as well, although the writing before it succeeded.
    controller.faults().fail("FileClose");
    EXPECT_EQ(QvTraceDataSaveLegacyCsv(ident, "D", "chart"), TRC_E_FILE_IO);
    EXPECT_EQ(controller.service<sim::Logbooks>().at("$system").entries.back().text(),
              "QvTraceDataSaveLegacyCsv: Writing 'chart' failed (error=904)");
}

}  // namespace
