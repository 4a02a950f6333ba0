// The CSV files: their cells, their bytes, and what happens when the file system or the caller does not play along.
#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <random>

#include "tests/trace/support/TraceRig.h"
#include "trace/export/CsvLine.h"

namespace test {
namespace {

using testing::IsEmpty;

// Formats single values through CsvLine and whole exports through the save block, then compares
// the bytes. The cell tests need no rig: this helper writes one value, finishes the line and cuts
// off the two characters of its "\r\n". The tests on the Csv fixture make a recording first, since
// an export needs a trace with samples, and then read the written files back from the simulated
// device. Failures come from the controller's fault list, which counts calls by name, so those
// tests depend on the order in which an export makes its calls.
template <typename T>
std::string cell(IEC_TYPE type, T value, CsvFormat format = {}) {
    CsvLine line(format);
    line.value(type, &value);
    const std::string_view text = line.finish();
    return std::string(text.substr(0, text.size() - 2));
}

TEST(CsvCells, ShowAValueByItsType) {
    // One pattern serves every type because a value is read from its lowest bytes: one byte gives
    // 254 or -2, two give 65534, four give 4294967294. With all exponent bits and the sign set it
    // is "-nan" as a float and as a double.
    const uint64_t bits = 0xFFFFFFFF'FFFFFFFE;
    const std::vector<std::string> byType{
        "",      "1",          "-2",         "-2", "-2",         "254",  "65534", "4294967294", "-nan",
        "",      "",           "4294967294", "-2", "4294967294", "-nan", "",      "4294967294", "254",
        "65534", "4294967294", "",           "",   "",           "",     ""};
    // The position in the list is the type number, so an entry put in the middle shifts the
    // expectations of all types after it. Types with an empty text give an empty cell.
    for (IEC_TYPE type = 0; type < std::ssize(byType); ++type) EXPECT_EQ(cell(type, bits), byType[type]) << type;
    EXPECT_EQ(cell(8, 0.1F), "0.1");
    // A float has eight significant digits and a double fifteen: the float nearest to 1/3 is
    // 0.33333334327, hence the final 4. The decimal mark of the format replaces the point.
    EXPECT_EQ(cell(8, 1.0F / 3, {';', ','}), "0,33333334");
    EXPECT_EQ(cell(8, -INFINITY), "-inf");
    EXPECT_EQ(cell(14, -1.5e-300, {';', ','}), "-1,5e-300");
    EXPECT_EQ(cell(14, 1.0 / 3), "0.333333333333333");
}

TEST(CsvCells, ReadLikePrintfs) {
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(cLocale, locale_t{});
    std::mt19937_64 random(1);
    for (int round = 0; round < 3000; ++round) {
        const uint64_t bits = random();
        // The shift runs from 14 to 63, so the times go from about 2^49 microseconds of either
        // sign down to 0 and -1. A shift by 64 would be undefined, which is why the remainder is
        // taken by 50.
        const int64_t usecs = static_cast<int64_t>(bits) >> (14 + round % 50);
        char expected[100];
        // printf's text in the "C" locale, whatever locale the run has set.
        const locale_t before = uselocale(cLocale);
        // The float comes from the low 32 bits, the same four bytes that CsvLine reads at the
        // address of bits for type 8.
        std::snprintf(expected, sizeof expected, "%.8g,%.15g,%f\r\n", std::bit_cast<float>(static_cast<uint32_t>(bits)),
                      std::bit_cast<double>(bits), static_cast<double>(usecs) / 1e6);
        // Restored before CsvLine runs, so that its text is made under the locale of the run and
        // not under the "C" locale.
        uselocale(before);
        CsvLine line({});
        line.value(8, &bits);
        line.value(14, &bits);
        line.seconds(usecs);
        ASSERT_EQ(line.finish(), expected);
    }
    freelocale(cLocale);
}

TEST(CsvFormats, KeepSeparatorAndDecimalMarkApart) {
    // Each pair is the wished separator and mark, then the result. A separator that is not
    // accepted becomes ',', and a mark that is not accepted or equals the separator becomes '.'.
    // So "x," first gets ',' as separator, then its mark collides with that and turns into '.'.
    const std::pair<const char*, const char*> cases[] = {{";,", ";,"}, {"\t,", "\t,"}, {"|x", "|."}, {" .", " ."},
                                                         {":,", ":,"}, {",,", ",."},   {"x,", ",."}, {"\0,", ",."}};
    for (const auto& [wish, result] : cases) {
        // The characters are taken by index because the last wish begins with a zero character and
        // would be empty as a C string.
        EXPECT_EQ(CsvFormat::From(wish[0], wish[1]), (CsvFormat{result[0], result[1]})) << wish;
    }
}

class Csv : public TraceTest {
protected:
    using TraceTest::TraceTest;

    // Leaves a finished recording of one counter behind and returns its trace. It also sets
    // recorder_, which is null until then, so a test that disables the recorder has to call this
    // first.
    uint32_t recorded(float total = 0.002F) {
        counter("count");
        const uint32_t trace = configure({"count"}, total);
        recorder_ = &record(trace);
        return trace;
    }

    /// Starts an export from a PLC program, and runs until some lines are written.
    QvTraceDataSaveCsvType& startExport(uint32_t trace) {
        // The block is called again in every cycle after this method has returned, so the saver
        // must be kept by the rig and cannot be a local variable.
        auto& saver = keep(QvTraceDataSaveCsvType{.Ident = trace, .DeviceName = "USER", .FileName = "t", .Execute = 1});
        everyCycle([&] { QVTRACE_EXPORT(*this, QvTraceDataSaveCsv)(&saver); });
        // The call count covers everything since the controller started, so the wait shows a
        // running export only if no earlier one has already written ten times.
        controller.await([&] { return controller.faults().calls("FileWrite") >= 10; });
        return saver;
    }

    size_t lines(const std::string& name) { return std::ranges::count(file(name), '\n'); }

    QvTraceRecorderType* recorder_ = nullptr;
};

TEST_F(Csv, HoldsExactlyTheRecords) {
    int32_t& count = variable<int32_t>("Task:count");
    float& half = variable<float>("a[1,2]");
    variable<int64_t>("wide", 5);
    variable<bool>("flag", true);
    // The float follows the counter at half its value, so each line proves that both cells come
    // from the same cycle: 99 goes with 49,5.
    everyCycle([&] { half = static_cast<float>(++count) / 2; });
    const uint32_t trace = configure({"Task:count", "a[1,2]", "wide", "flag"}, 0.002F);
    ASSERT_EQ(addTrigger(trace, "Task:count", 20, 100), 0U);
    await(activate(trace), DATA_AVAILABLE);

    // The stamps depend on how long the stand-in's calls take, so they come from the record reader.
    std::vector<std::string> stamps;
    for (const Record& record : readAll(trace)) {
        char text[80];
        // The microseconds are padded to six digits, because 42 must read as ",000042" behind the
        // seconds. The seconds are fixed, so the recording has to fall within the first second of
        // the simulated clock.
        std::snprintf(text, sizeof text, "1715947200,%06d;%u;%f", static_cast<int>(record.epochUsecs % 1'000'000),
                      record.siosTime, record.relativeTime);
        stamps.emplace_back(text);
        std::ranges::replace(stamps.back(), '.', ',');
    }
    // Must hold before the four stamps are used by index below.
    ASSERT_EQ(stamps.size(), 4U);
    // An older data file, longer than the new one, is put in the way. If the export did not
    // replace it as a whole, some of its 1000 characters would remain behind the last record.
    files().write(Device, "out/run_001.csv", std::string(1000, 'x'));
    ASSERT_EQ(saveCsv(trace, "out/run", ';', ','), 0U);
    const std::string header = "EpochTimestamp;SiosTimeUsec;RelativeTime;Task:count;a[1,2];wide;flag\r\n";
    // The first file holds one line: the name of the data file with its path, then the same header
    // as in the data file. The 64-bit integer has a column, but its cells stay empty.
    EXPECT_EQ(file("out/run.csv"), "out/run_001.csv;" + header);
    EXPECT_EQ(file("out/run_001.csv"), header + stamps[0] + ";99;49,5;;1\r\n" + stamps[1] + ";100;50;;1\r\n" +
                                           stamps[2] + ";101;50,5;;1\r\n" + stamps[3] + ";102;51;;1\r\n");

    ASSERT_EQ(saveCsv(trace, "comma"), 0U);
    // With ',' as separator the name a[1,2] is put in quotes, or it would split into two columns.
    // With ';' above it needs none.
    EXPECT_EQ(file("comma.csv"),
              "comma_001.csv,EpochTimestamp,SiosTimeUsec,RelativeTime,Task:count,\"a[1,2]\",wide,flag\r\n");
}

class CsvIn2040 : public Csv {
protected:
    // 2208988800 s is the start of 2040. It is above 2147483647, so seconds held in a signed
    // 32-bit number would come out negative.
    CsvIn2040() : Csv({.real_time = 2'208'988'800s}) {}
};

TEST_F(CsvIn2040, HasTheRightSeconds) {
    ASSERT_EQ(saveCsv(recorded(), "t"), 0U);
    EXPECT_THAT(file("t_001.csv"), testing::HasSubstr("count\r\n2208988800.0"));
}

TEST_F(Csv, BadInputTouchesNoFile) {
    // A trace without a recording has its own status. An empty name, a name with a leading space
    // and a missing device share another, and the device must still be empty after all four.
    EXPECT_EQ(saveCsv(create(), "t"), 0x81600018U);
    const uint32_t trace = recorded();
    EXPECT_EQ(saveCsv(trace, ""), 0x81600002U);
    EXPECT_EQ(saveCsv(trace, " t"), 0x81600002U);
    QvTraceDataSaveCsvType noDevice{.Ident = trace, .FileName = "t"};
    EXPECT_EQ(execute(QVTRACE_EXPORT(*this, QvTraceDataSaveCsv), noDevice), 0x81600002U);
    EXPECT_THAT(files().list(Device), IsEmpty());
}

TEST_F(Csv, WaitsForABusyFileSystem) {
    const uint32_t trace = recorded();
    ASSERT_EQ(saveCsv(trace, "t"), 0U);
    const std::string quick = file("t_001.csv");
    files().set_busy_calls(3);
    QvTraceDataSaveCsvType saver{.Ident = trace, .DeviceName = "USER", .FileName = "t", .Execute = 1};
    // Counted before the call, because the library has created tasks of its own by then.
    const uint32_t tasks = controller.faults().calls("RtkCreateTask");
    // A single call has to be enough here: Done is expected right after it, although the file
    // system is busy.
    controller.call([&] { QVTRACE_EXPORT(*this, QvTraceDataSaveCsv)(&saver); });

    EXPECT_TRUE(saver.Done);  // A caller that may wait writes the files itself.
    EXPECT_EQ(controller.faults().calls("RtkCreateTask"), tasks);
    EXPECT_EQ(file("t_001.csv"), quick);
    EXPECT_EQ(files().open_files(), 0U);
}

TEST_F(Csv, EveryFailureFailsTheExportAndIsLogged) {
    // The rows rely on the order of an export: it opens 't.csv' and then 't_001.csv', writes and
    // closes the data file, and then writes and closes 't.csv'. So the fourth write still belongs
    // to the data file and the sixth to the other one. Changing the number of writes moves these
    // rows.
    const struct {
        const char* call;
        uint32_t nth;
        Code status;
        const char* text;
    } cases[] = {
        {"FileCreate", 1, 0x8160001A, "QvTraceDataSaveCsv: Opening 't.csv' failed (error=904)"},
        {"FileCreate", 2, 0x8160001A, "QvTraceDataSaveCsv: Opening 't_001.csv' failed (error=904)"},
        {"FileWrite", 1, 0x8160001A, "QvTraceDataSaveCsv: Writing 't_001.csv' failed (error=904)"},
        {"FileWrite", 4, 0x8160001A, "QvTraceDataSaveCsv: Writing 't_001.csv' failed (error=904)"},
        {"FileWrite", 6, 0x8160001A, "QvTraceDataSaveCsv: Writing 't.csv' failed (error=904)"},
        {"FileClose", 1, 0x8160001A, "QvTraceDataSaveCsv: Writing 't_001.csv' failed (error=904)"},
        {"FileClose", 2, 0x8160001A, "QvTraceDataSaveCsv: Writing 't.csv' failed (error=904)"},
        {"RtkCreateSemaphoreEx", 1, 0xC1600003, "Unexpected error in 'DelegateWriteCsv'"},
        {"RtkCreateTask", 1, 0xC1600003, "Unexpected error in 'DelegateWriteCsv'"},
    };
    const uint32_t trace = recorded();
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.call << " " << each.nth);
        const size_t entries = logged(each.status).size();
        controller.faults().fail(each.call, each.nth);
        EXPECT_EQ(saveCsv(trace, "t"), each.status);
        // Exactly one new entry is allowed, so a failure must not be logged again while the export
        // is being ended. It also makes sure that there is a last text to compare.
        ASSERT_EQ(logged(each.status).size(), entries + 1);
        EXPECT_EQ(loggedTexts(each.status).back(), each.text);
        EXPECT_EQ(files().open_files(), 0U);
    }
}

TEST_F(Csv, RunningOutOfMemoryEndsTheExportOfAPlcProgramWithAStatus) {
    // Each allocation from the block's call to the end of its writer task is failed in turn, until an export no longer
    // allocates. A name longer than a string holds in itself needs memory of its own, in each copy.
    const std::string name = "aNameLongerThanAStringHoldsInItself";
    const uint32_t trace = recorded();
    ASSERT_EQ(saveCsv(trace, name), 0U);
    const std::string whole = file(name + "_001.csv");
    // The baseline is taken after one complete export, so that memory the library keeps from its
    // first export is not counted as lost.
    const size_t blocks = controller.heap().blocks();
    const std::vector<std::string> objects = controller.kernel_objects();
    std::vector<Code> statuses;
    // If an export makes seven allocations, passes one to seven fail one each and pass eight fails
    // none. That last pass ends the loop, so the last status belongs to an undisturbed export.
    for (bool failed = true; failed;) {
        const auto nth = static_cast<uint32_t>(statuses.size() + 1);
        SCOPED_TRACE(testing::Message() << "allocation " << nth);
        const size_t injected = controller.faults().injected().size();
        controller.faults().fail("tlsf_malloc", nth);
        statuses.push_back(saveCsv(trace, name));
        failed = controller.faults().injected().size() > injected;
        // Without this a failure that was not reached would stay armed and hit the checking export
        // below.
        controller.faults().clear();
        // A zero is accepted as well, since the export may get along without the allocation that
        // failed.
        EXPECT_THAT(statuses.back(), testing::AnyOf(0U, 0xC1600001U));
        EXPECT_EQ(files().open_files(), 0U);
        for (const sim::ProgramInfo& program : controller.programs()) EXPECT_EQ(program.attachments, 0U);

        ASSERT_EQ(saveCsv(trace, name), 0U);
        EXPECT_EQ(file(name + "_001.csv"), whole);
        EXPECT_EQ(controller.heap().blocks(), blocks) << controller.heap().describe();
        EXPECT_EQ(controller.kernel_objects(), objects);
    }
    EXPECT_GT(std::ranges::count(statuses, 0xC1600001U), 3) << "little was allocated";
    EXPECT_EQ(statuses.back(), 0U);
}

TEST_F(Csv, RunningOutOfMemoryWhileItsWriterTaskIsTrackedEndsTheExportWithAStatus) {
    // The library's list of its objects grows now and then when a writer task joins it, depending on how many there
    // are. So each new trace object is followed by an export whose allocation after the writer's own fails; the
    // writer's is the first of an export that a PLC program starts.
    const uint32_t trace = recorded();
    for (int added = 1; added <= 24; ++added) {
        SCOPED_TRACE(testing::Message() << added << " more trace objects");
        create();
        // Counting starts here, after create(), so the allocations of the new trace object do not
        // shift the number.
        controller.faults().fail("tlsf_malloc", 2);
        EXPECT_THAT(saveCsv(trace, "t"), testing::AnyOf(0U, 0xC1600001U));
        controller.faults().clear();
        ASSERT_EQ(saveCsv(trace, "t"), 0U);
    }
}

TEST_F(Csv, IsWrittenByATaskThatKeepsItsSamples) {
    const uint32_t trace = recorded(1);
    files().set_busy_calls(1);
    // Taken before the export, so that the end of the writer task can be seen as a return to this
    // number.
    const size_t tasks = controller.tasks().size();
    const QvTraceDataSaveCsvType& saver = startExport(trace);
    EXPECT_EQ(controller.tasks().back().priority, 60U);
    EXPECT_EQ(controller.programs().back().attachments, 1U);

    // Another activation drops the samples, and then everybody lets the object go.
    disable(*recorder_);
    EXPECT_EQ(code(activate(trace).StatusID), 0x81600004U);
    EXPECT_THAT(readAll(trace), IsEmpty());
    dispose(trace);
    ASSERT_TRUE(saver.Busy);

    controller.await([&] { return !saver.Busy; });
    EXPECT_TRUE(saver.Done);
    // One header line and 1002 records.
    EXPECT_EQ(lines("t_001.csv"), 1003U);
    // Done may be reported before the writer task has ended, so the task gets a little time before
    // the tasks are counted.
    controller.run_for(10ms);
    EXPECT_EQ(controller.tasks().size(), tasks);
    // The trace object is gone once the export has let go of it, so its Ident is no longer known.
    EXPECT_EQ(setTiming(trace, 1), 0x81600005U);
}

TEST_F(Csv, UnloadingEndsARunningExport) {
    const uint32_t trace = recorded(1);
    // The busy file system slows the export down, so that the unload meets it in the middle.
    files().set_busy_calls(50);
    const QvTraceDataSaveCsvType& saver = startExport(trace);
    unload();
    EXPECT_EQ(code(saver.Internal.Status), 0x8160001AU);
    // The whole file of such a recording has 1003 lines, so fewer than 20 show that the unload did
    // not wait for the rest.
    EXPECT_LT(lines("t_001.csv"), 20U);
}

}  // namespace
}  // namespace test
