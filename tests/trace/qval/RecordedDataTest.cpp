// Reading a recording through "NewTraceRecord", and exporting it with "SaveData".
#include "sim/peers/drive_driver.h"
#include "sim/services/host_program.h"
#include "tests/trace/support/FrontEndRig.h"

namespace test {
namespace {

using sim::Value;
using testing::_;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

enum Action { First = 1, Next = 2, Previous = 3, Last = 4 };
constexpr Code NoValue = 0x81600102;

class RecordedData : public FrontEndTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the drive is in place when the
    // library is loaded and "*KRX:Left:..." can be recorded.
    RecordedData() {
        driver.install();
        driver.add_drive("Left");
    }

    // Takes up to `count` samples newer than `above`. The bound itself is left out, so the last
    // time of one piece starts the next. The reply has the values in values[0] and their times in
    // values[1].
    static sim::Reply readArray(const Value& name, const Value& count, int64_t above = 0) {
        return recorded().invoke("GetRecordedDataArray", {name, count, above}, 2);
    }

    sim::DriveDriver& driver = controller.service<sim::DriveDriver>();
};

TEST_F(RecordedData, IsEmptyAndReadOnlyAtFirst) {
    EXPECT_EQ(recorded().get("TriggerTime"), int64_t{0});
    EXPECT_EQ(recorded().get("RecordedDataPointName1"), "");
    EXPECT_EQ(recorded().read("RecordedDataPoint1").status, 0x816000FBU);
    EXPECT_EQ(recorded().set("TriggerTime", int64_t{1}), 0x816000D0U);
    EXPECT_EQ(recorded().invoke("Reset").status, 0x816000FFU);
    // With nothing to read, the time passed in comes back untouched: 7 stays 7.
    EXPECT_THAT(recorded().history("RecordedDataPoint1")->read(Last, 7), FieldsAre(NoValue, 7, Value()));
}

TEST_F(RecordedData, WalksAHistoryInBothDirections) {
    counter("count");
    const auto history = recorded().history("RecordedDataPoint1");  // Older than the recording.
    recordNow({"count"}, 0.011F);
    const sim::Reply all = readArray("count", uint16_t{100});
    const std::vector<double> values = all.values[0].reals();
    const std::vector<int64_t> times = all.values[1].integers();
    ASSERT_GE(times.size(), 11U);
    EXPECT_EQ(times[1], recorded().get("TriggerTime").integer());

    // The expected answer for a sample index. The counter rises by one per sample, hence values[0]
    // + index. An index from times.size() on means no sample, and so does index 0 minus 1, which
    // wraps to the largest size_t.
    const auto is = [&](size_t index) -> testing::Matcher<sim::History::Sample> {
        if (index >= times.size()) return FieldsAre(NoValue, _, Value());
        return FieldsAre(0, times[index], Value(values[0] + index));
    };
    // Compared again after the loop: reading a history must not allocate, however often it is
    // done.
    const uint32_t allocations = controller.faults().calls("tlsf_malloc");
    EXPECT_THAT(history->read(First), is(0));
    EXPECT_THAT(history->read(Last), is(times.size() - 1));
    EXPECT_THAT(history->read(Previous, UINT64_MAX), is(times.size() - 1));
    EXPECT_EQ(history->read(5).status, NoValue);
    for (size_t index = 0; index < times.size(); ++index) {
        // Both directions leave out the given time. Just before sample 3, Next finds 3; exactly at
        // 3 it finds 4. Previous mirrors this, so at sample 0 it finds nothing, as Next does at
        // the last one.
        EXPECT_THAT(history->read(Next, times[index] - 1), is(index));
        EXPECT_THAT(history->read(Next, times[index]), is(index + 1));
        EXPECT_THAT(history->read(Previous, times[index] + 1), is(index));
        EXPECT_THAT(history->read(Previous, times[index]), is(index - 1));
    }
    EXPECT_EQ(controller.faults().calls("tlsf_malloc"), allocations);

    uint64_t time = 0;
    // Through the bare interface a caller may pass no place for the value and still gets the time.
    EXPECT_EQ(history->raw()->operations->ReadHdaValue(history->raw(), QVAL_HDA_LAST, &time, nullptr), 0);
    EXPECT_EQ(time, static_cast<uint64_t>(times.back()));
}

TEST_F(RecordedData, NumbersTheValuesAcrossBlocksAndReadsEachByItsType) {
    variables().add("flag", keep(uint8_t{2}), IEC_BOOL);
    variable<int8_t>("small", -5);
    variable<int64_t>("wide", -5'000'000'000);
    variable<uint64_t>("wider", 1ULL << 63);
    variable<float>("real", 1.5F);
    // Keyed by name, so the order in which the blocks are numbered does not matter. The drive's
    // data point comes back with "Left_Axis1" where "Left" was added.
    const std::map<std::string, double> expected{{"flag", 1},       {"small", -5}, {"wide", -5e9},
                                                 {"wider", 0x1p63}, {"real", 1.5}, {"*KRX:Left_Axis1:1700", 0}};
    recordNow({"flag", "small", "*KRX:Left:1700", "wide", "wider", "real"}, 0.01F);

    std::map<std::string, double> found;
    for (const std::string number : {"1", "2", "3", "4", "5", "6"}) {
        const std::string name = recorded().get("RecordedDataPointName" + number).text();
        const std::string member = "RecordedDataPoint" + number;
        found[name] = recorded().history(member.c_str())->read(Last).value.real();
        EXPECT_EQ(readArray(name, uint16_t{99}).values, readArray(member, uint16_t{99}).values) << name;
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(recorded().get("RecordedDataPointName7"), "");
    EXPECT_EQ(recorded().history("RecordedDataPoint7")->read(First).status, NoValue);
}

TEST_F(RecordedData, ReadsArraysInPieces) {
    counter("count");
    recordNow({"count"}, 0.01F);
    const sim::Reply all = readArray("count", uint16_t{16384});
    const std::vector<int64_t> times = all.values[1].integers();
    const double last = all.values[0].reals().back();
    EXPECT_EQ(all.values[1].type, 10);

    // If the last four values are 9, 10, 11 and 12, the bound is the time of 9, so a piece of two
    // gives 10 and 11. The read that continues from 11 gives 12 alone, and that short piece still
    // has status 0.
    const sim::Reply piece = readArray("count", uint16_t{2}, times.end()[-4]);
    EXPECT_THAT(piece.values[0].reals(), ElementsAre(last - 2, last - 1));
    const sim::Reply rest = readArray("count", uint16_t{2}, piece.values[1].integers().back());
    EXPECT_EQ(rest.status, 0U);
    EXPECT_THAT(rest.values[0].reals(), ElementsAre(last));
    const sim::Reply beyond = readArray("count", uint16_t{2}, times.back());
    EXPECT_EQ(beyond.status, NoValue);
    EXPECT_THAT(beyond.values[1].integers(), IsEmpty());

    // The low 32 bits of 1 << 32 | 1 are 1, so a count cut to 32 bits would slip through. "Count"
    // is well formed but differs in case from the data point, and gets another status than the
    // malformed arguments.
    const std::tuple<Value, Value, Code> refused[] = {{"count", uint16_t{0}, 0x816000CB},
                                                      {"count", uint16_t{16385}, 0x816000CB},
                                                      {"count", int64_t{1} << 32 | 1, 0x816000CB},
                                                      {"", uint16_t{1}, 0x816000CB},
                                                      {1, uint16_t{1}, 0x816000CB},
                                                      {"Count", uint16_t{1}, 0x816000FB}};
    for (const auto& [name, count, status] : refused) EXPECT_EQ(readArray(name, count).status, status);
    EXPECT_EQ(recorded().invoke("GetRecordedDataArray", {"count", 1}, 2).status, 0x816000CBU);
    EXPECT_EQ(recorded().invoke("GetRecordedDataArray", {"count", 1, 0}, 1).status, 0x816000CBU);
    // The second array, made when the first already exists, cannot be set up; the whole call then
    // reports the failure.
    controller.faults().fail("qvalInitTypeArrayVar", 2);
    EXPECT_EQ(readArray("count", uint16_t{1}).status, 0xC16000CAU);
}

/// The service, but it takes 50 ms to make an array.
void* slowService(uint32_t id) {
    constexpr uint32_t MakeArray = 0xD7BDE25D;
    using Function = qval_result_t(qval_var_container_t*, IEC_TYPE, uint32_t);
    // The lambda captures nothing, which is what lets it become a plain function pointer. It waits
    // before it calls the real function, so that other tasks can run in the middle of a read.
    Function* const slow = [](qval_var_container_t* value, IEC_TYPE type, uint32_t count) {
        sim::sleep(50ms);
        return reinterpret_cast<Function*>(_im_qvalApiGetExport(MakeArray))(value, type, count);
    };
    return id == MakeArray ? reinterpret_cast<void*>(slow) : _im_qvalApiGetExport(id);
}

TEST_F(RecordedData, AReadKeepsItsRecordingWhileAnotherTaskDropsIt) {
    controller.symbols().publish("_im_qvalApiGetExport", slowService);
    counter("count");
    recordNow({"count"}, 0.01F);
    const auto readAllValues = [] { return readArray("count", uint16_t{99}).values; };
    const std::vector<Value> expected = controller.call(readAllValues);

    std::vector<Value> values;
    const RtkIdent reader = controller.spawn("reader", 50, [&] { values = readAllValues(); });
    // Far less than the 50 ms that the first array takes: the reader has begun, and its reply is
    // still to come.
    controller.run_for(10ms);
    // Neither Reset may be refused because of the reader. The empty `values` below shows that the
    // read was still under way.
    for (int time = 0; time < 2; ++time) ASSERT_EQ(invoke("Reset"), 0U);
    EXPECT_EQ(recorded().get("RecordedDataPointName1"), "");
    EXPECT_THAT(values, IsEmpty());
    // Counted while the reader still holds the dropped recording. Once it has finished there must
    // be fewer blocks, since its hold was the last one.
    const size_t blocks = controller.heap().blocks();

    controller.join(reader);
    EXPECT_EQ(values, expected);
    EXPECT_LT(controller.heap().blocks(), blocks);
}

// SaveData

class SaveData : public RecordedData {
protected:
    // The export takes the device for its files from this settings element;
    // ReportsEachFailureInTheLogbook clears it, and the export then fails.
    SaveData() {
        database().elements["voskQuarvel/Settings"] = {"vqvcfg", {{"FileDeviceName", "STRING", Device}}};
        variable<float>("real", 1.5F);
    }

    /// Waits for the writer task's last entry, and returns its event id.
    Code outcome() {
        const auto& entries = controller.service<sim::Logbooks>().at("$diag").entries;
        // The closing entry is the one that ends in a full stop. "SaveData: currently not
        // possible" and "SaveData: IO-function ... failed (error=904)" have none, so they do not
        // end the wait.
        const auto ended = [&] {
            return entries.size() > seen_ && entries.back().text().starts_with("SaveData: ") &&
                   entries.back().text().ends_with('.');
        };
        controller.await(ended);
        // Marks these entries as used. Without it the next export would be taken as ended at once,
        // by the entry of this one.
        seen_ = entries.size();
        return code(entries.back().event_id);
    }

    Code save(const std::vector<Value>& inputs = {}) {
        // 0x9000FFFF only says that the writer task has been started; how the export ended is in
        // the logbook.
        EXPECT_EQ(invoke("SaveData", inputs), 0x9000FFFFU);
        return outcome();
    }

    // Runs the host's own tar on the archive. With the default member ".", "-xzOf" prints all
    // files one after the other. A failed run gives "(failed)", which matches no expectation here.
    std::string tar(const char* command, const std::string& archive, const char* member = ".") {
        return sim::run_host_program({"tar", command, *files().resolve(Device, archive.c_str()), member})
            .value_or("(failed)");
    }

private:
    size_t seen_ = 0;
};

/// A bridge factory is the one way to learn the Ident of the component object's trace object.
uint32_t latestIdent;
// dynamic_cast to void* gives the address of the complete object, which differs from that of its
// Connector part if that part is not at the start.
ITraceBridge* noteIdent(ITraceBridge::Connector& connector) {
    latestIdent = reinterpret_cast<uintptr_t>(dynamic_cast<void*>(&connector));
    return nullptr;
}

TEST_F(SaveData, PacksTheFilesThatTheFunctionBlockWrites) {
    QVTRACE_EXPORT(*this, _im_RegisterQvTraceBridge)(noteIdent);
    ASSERT_EQ(invoke("Reset"), 0U);
    recordNow({"real", "*KRX:Left:1704"}, 0.02F);
    ASSERT_EQ(set("RecordedDataName", "Run1"), 0U);
    // Left in the work folder on purpose: it must appear neither on the device nor in the archive
    // afterwards.
    files().write(Device, "tmp/Run1/stale.csv", "old");
    files().set_busy_calls(2);

    EXPECT_EQ(save({";", ","}), 0x41600000U);
    EXPECT_THAT(loggedTexts(0x41600000), testing::Contains("SaveData: succeeded."));
    EXPECT_THAT(files().list(Device), ElementsAre("Run1.tar.gz", "Run1_wq.csv"));
    EXPECT_THAT(file("Run1_wq.csv"), testing::StartsWith("% TYPE=CHART-DATA-ASCII V=2.0"));
    EXPECT_EQ(tar("-tzf", "Run1.tar.gz"), "./\n./Run1.csv\n./Run1_001.csv\n./Run1_002.csv\n");

    // The export has removed its work folder. This file brings the folder back, so that saveCsv
    // can write the same CSV files there for comparison with the packed ones.
    files().write(Device, "tmp/Run1/folder", "");
    ASSERT_EQ(saveCsv(latestIdent, "tmp/Run1/Run1", ';', ','), 0U);
    for (const std::string name : {"Run1.csv", "Run1_001.csv", "Run1_002.csv"}) {
        EXPECT_EQ(tar("-xzOf", "Run1.tar.gz", ("./" + name).c_str()), file("tmp/Run1/" + name)) << name;
    }
    EXPECT_THAT(tar("-xzOf", "Run1.tar.gz"), HasSubstr(";1,5\r\n"));
}

TEST_F(SaveData, TakesTheDefaultForAnArgumentThatIsNoText) {
    recordNow({"real"}, 0.002F);
    // 59 and 44 are the character codes of ';' and ',', but they are numbers and not text, so the
    // defaults ',' and '.' apply. In the last case only the second argument falls back.
    const std::pair<std::vector<Value>, const char*> cases[] = {
        {{}, ",1.5\r\n"}, {{59, 44}, ",1.5\r\n"}, {{"|", 44}, "|1.5\r\n"}};
    for (const auto& [inputs, cell] : cases) {
        EXPECT_EQ(save(inputs), 0x41600000U);
        EXPECT_THAT(tar("-xzOf", "RecordedData.tar.gz"), HasSubstr(cell));
    }
}

TEST_F(SaveData, RefusesANameThatLeadsElsewhere) {
    recordNow({"real"}, 0.002F);
    files().write(Device, "tmp/kept", "");
    // With 123 characters, "tmp/" and the name and "/" fill the CSV block's file name: the files would lie outside.
    for (const std::string& name : std::vector<std::string>{"../x", "a/b", "a\\b", ".", "..", std::string(123, 'n')}) {
        ASSERT_EQ(set("RecordedDataName", name), 0U);
        EXPECT_EQ(invoke("SaveData"), 0x81600002U) << name;
        EXPECT_EQ(outcome(), 0x81600002U);
    }
    EXPECT_THAT(files().list(Device), ElementsAre("tmp/", "tmp/kept"));
}

TEST_F(SaveData, CutsTheCsvFileNamesOfALongNameTo128Characters) {
    recordNow({"real"}, 0.002F);
    // "tmp/" + name + "/" + CSV name is cut to 128 characters before the endings are added. Length
    // 61 needs 4 + 61 + 1 + 61 = 127 and fits; 62 would need 129 and loses one character; 122
    // leaves 128 - 127 = 1. The archive and the "_wq.csv" file keep the whole name.
    const std::pair<size_t, size_t> cases[] = {{61, 61}, {62, 61}, {122, 1}};
    for (const auto& [length, kept] : cases) {
        const std::string name(length, 'n');
        ASSERT_EQ(set("RecordedDataName", name), 0U);
        EXPECT_EQ(save(), 0x41600000U) << length;
        const std::string csv(kept, 'n');
        EXPECT_EQ(tar("-tzf", name + ".tar.gz"), "./\n./" + csv + ".csv\n./" + csv + "_001.csv\n") << length;
        EXPECT_THAT(files().list(Device), testing::Contains(name + "_wq.csv"));
    }
}

TEST_F(SaveData, ExcludesResetAndAnotherExportButNoRead) {
    recordNow({"real"}, 0.05F);
    files().set_busy_calls(5);
    ASSERT_EQ(invoke("SaveData"), 0x9000FFFFU);
    controller.run_for(20ms);
    EXPECT_EQ(invoke("SaveData"), 0x81600010U);
    EXPECT_EQ(invoke("Reset"), 0x81600010U);
    // Reads go on during the export, and so does a change of the name, though the running export
    // keeps the name it began with: its files are still called "RecordedData".
    EXPECT_EQ(controller.call([] { return get("TraceStatus"); }), 23);
    EXPECT_EQ(controller.call([] { return set("RecordedDataName", "Later"); }), 0U);
    EXPECT_THAT(loggedTexts(0x81600010),
                ElementsAre("SaveData: currently not possible", "Reset: currently not possible"));

    // The refusals just logged do not end in a full stop, so outcome() waits past them for the
    // entry of the export itself.
    EXPECT_EQ(outcome(), 0x41600000U);
    EXPECT_THAT(files().list(Device), ElementsAre("RecordedData.tar.gz", "RecordedData_wq.csv"));
    EXPECT_EQ(invoke("Reset"), 0U);
}

TEST_F(SaveData, ReportsEachFailureInTheLogbook) {
    EXPECT_EQ(save(), 0x81600010U);
    EXPECT_THAT(loggedTexts(0x81600010), ElementsAre("SaveData: failed (see EventID)."));
    EXPECT_THAT(files().list(Device), IsEmpty());

    recordNow({"real"}, 0.002F);
    // Function to fail, which of its calls, the logged cause, and what is left on the device. The
    // third FileCreate is the one for "RecordedData_wq.csv", after the two CSV files in the work
    // folder.
    const std::tuple<const char*, uint32_t, std::string, std::vector<std::string>> cases[] = {
        {"DirCreate", 2, "SaveData: IO-function 'DirCreate' failed (error=904)", {"tmp/"}},
        // The work folder that remains from before cannot be cleared away, so it stops the export before it could
        // pack a stale file.
        {"DirDeleteEx", 1, "SaveData: IO-function 'DirCreate' failed (error=903)", {"tmp/"}},
        {"FileCreate", 1, "QvTraceDataSaveCsv: Opening 'tmp/RecordedData/RecordedData.csv' failed (error=904)", {}},
        {"FileCreate", 3, "QvTraceDataSaveLegacyCsv: Opening 'RecordedData_wq.csv' failed (error=904)", {}},
        {"zipArchive", 1, "SaveData: IO-function 'zipArchive' failed (error=904)", {"RecordedData_wq.csv"}},
    };
    for (const auto& [function, nth, text, left] : cases) {
        controller.faults().fail(function, nth);
        EXPECT_EQ(save(), 0x8160001AU) << text;
        // The last entry is the general "failed (see EventID)."; the cause stands just before it
        // under the same id.
        EXPECT_EQ(loggedTexts(0x8160001A).end()[-2], text);
        EXPECT_EQ(files().list(Device), left) << text;
    }
    EXPECT_EQ(save(), 0x41600000U);
    EXPECT_THAT(files().list(Device), ElementsAre("RecordedData.tar.gz", "RecordedData_wq.csv"));
    // Here the call itself fails, before a writer task runs, so the answer comes from invoke() and
    // not from outcome().
    for (const char* function : {"RtkCreateSemaphoreEx", "RtkCreateTask"}) {
        controller.faults().fail(function);
        EXPECT_EQ(invoke("SaveData"), 0xC1600003U);
    }
    EXPECT_THAT(loggedTexts(0xC1600003), SizeIs(2));
    database().elements.clear();
    EXPECT_EQ(save(), 0xC1600003U);
}

TEST_F(SaveData, ReportsACompleteExportAsDoneThoughItsWorkFolderStays) {
    recordNow({"real"}, 0.002F);
    const std::string csvFiles = "./\n./RecordedData.csv\n./RecordedData_001.csv\n";
    // The first DirDeleteEx clears an old work folder, the second removes the folder once
    // everything is packed. By then the result is complete, so the failure is logged but the
    // export counts as done.
    controller.faults().fail("DirDeleteEx", 2);
    EXPECT_EQ(save(), 0x41600000U);
    EXPECT_EQ(loggedTexts(0x41600000).back(), "SaveData: succeeded.");
    EXPECT_THAT(loggedTexts(0x8160001A), ElementsAre("SaveData: IO-function 'DirDeleteEx' failed (error=904)"));
    EXPECT_EQ(tar("-tzf", "RecordedData.tar.gz"), csvFiles);
    EXPECT_THAT(file("RecordedData_wq.csv"), testing::StartsWith("% TYPE=CHART-DATA-ASCII V=2.0"));
    EXPECT_THAT(files().list(Device),
                ElementsAre("RecordedData.tar.gz", "RecordedData_wq.csv", "tmp/", "tmp/RecordedData/",
                            "tmp/RecordedData/RecordedData.csv", "tmp/RecordedData/RecordedData_001.csv"));

    // The next export clears the stray folder away first, so that nothing of it gets into the new archive.
    files().write(Device, "tmp/RecordedData/stale.csv", "old");
    EXPECT_EQ(save(), 0x41600000U);
    EXPECT_EQ(tar("-tzf", "RecordedData.tar.gz"), csvFiles);
    EXPECT_THAT(files().list(Device), ElementsAre("RecordedData.tar.gz", "RecordedData_wq.csv"));
    EXPECT_THAT(loggedTexts(0x8160001A), SizeIs(1));
}

TEST_F(SaveData, TakesTheNextExportWhenTheLogbookHasRefusedTheReport) {
    recordNow({"real"}, 0.002F);
    const std::vector<sim::LogEntry>& refused = controller.service<sim::Logbooks>().at("$diag").refused;
    // The writer's closing entry is refused, so outcome() would wait for it in vain; the refused
    // entries are watched instead.
    controller.faults().fail("eventLogWrite");
    ASSERT_EQ(invoke("SaveData"), 0x9000FFFFU);
    controller.await([&] { return !refused.empty(); });
    EXPECT_EQ(refused.back().text(), "SaveData: succeeded.");
    EXPECT_THAT(files().list(Device), ElementsAre("RecordedData.tar.gz", "RecordedData_wq.csv"));

    EXPECT_EQ(save(), 0x41600000U);
    EXPECT_EQ(invoke("Reset"), 0U);
}

TEST_F(SaveData, RunningOutOfMemoryEndsTheExportForItsCaller) {
    // Each allocation from the call to the end of its writer task is failed in turn, until an export no longer
    // allocates. Either the call answers, or its writer logs how the export ended; the next export works in any case.
    recordNow({"real"}, 0.002F);
    ASSERT_EQ(save(), 0x41600000U);
    const size_t blocks = controller.heap().blocks();
    const std::vector<std::string> objects = controller.kernel_objects();
    std::vector<Code> answers;
    std::vector<Code> outcomes;
    for (bool failed = true; failed;) {
        const auto nth = static_cast<uint32_t>(answers.size() + 1);
        SCOPED_TRACE(testing::Message() << "allocation " << nth);
        const size_t injected = controller.faults().injected().size();
        controller.faults().fail("tlsf_malloc", nth);
        answers.push_back(invoke("SaveData"));
        // Only an accepted call has a writer whose closing entry can be awaited.
        if (answers.back() == 0x9000FFFFU) outcomes.push_back(outcome());
        // False once the export has ended before its nth allocation came: nothing was injected,
        // and this run is the last.
        failed = controller.faults().injected().size() > injected;
        // A fault that was not reached is still armed and would otherwise hit the next export.
        controller.faults().clear();
        EXPECT_THAT(answers.back(), testing::AnyOf(0x9000FFFFU, 0xC1600001U));
        EXPECT_EQ(files().open_files(), 0U);

        ASSERT_EQ(invoke("SaveData"), 0x9000FFFFU);
        EXPECT_EQ(outcome(), 0x41600000U);
        EXPECT_THAT(files().list(Device), ElementsAre("RecordedData.tar.gz", "RecordedData_wq.csv"));
        // The writer logs how the export ended before it gives back what it holds, and a request that it queued for
        // the unlock task may still wait for its turn: what was taken must come back soon, never stay.
        EXPECT_TRUE(controller.run_until([&] { return controller.heap().blocks() == blocks; }, 100ms))
            << controller.heap().describe();
        EXPECT_EQ(controller.kernel_objects(), objects);
    }
    EXPECT_THAT(outcomes, testing::Each(testing::AnyOf(0x41600000U, 0xC1600001U)));
    EXPECT_GT(std::ranges::count(answers, 0xC1600001U), 0) << "the call allocated nothing";
    EXPECT_GT(std::ranges::count(outcomes, 0xC1600001U), 3) << "the writer allocated little";
    EXPECT_EQ(outcomes.back(), 0x41600000U);
    EXPECT_THAT(loggedTexts(0xC1600001), testing::Each(std::string("SaveData: failed (see EventID).")));
    EXPECT_EQ(invoke("Reset"), 0U);
}

TEST_F(SaveData, RunningOutOfMemoryWhileItsWriterTaskIsTrackedLeavesTheObjectFree) {
    // The library's list of its objects grows now and then when a writer task joins it, depending on how many there
    // are. So each new trace object is followed by an export whose allocation after the writer's own fails. The
    // allocations of the call end with the writer's.
    recordNow({"real"}, 0.002F);
    uint32_t afterWriter = 0;  // The first allocation that fails in the writer task rather than in the call.
    // If the call allocates three times, failing 1, 2 and 3 makes it answer with an error, and at
    // 4 it is accepted: afterWriter is then 4.
    for (Code answer = 0; answer != 0x9000FFFFU;) {
        controller.faults().fail("tlsf_malloc", ++afterWriter);
        answer = invoke("SaveData");
        controller.faults().clear();
        // This answer would mean that the call that failed before still keeps the object busy.
        ASSERT_NE(answer, 0x81600010U) << "refused once allocation " << afterWriter - 1 << " had failed";
    }
    outcome();
    for (int added = 1; added <= 24; ++added) {
        SCOPED_TRACE(testing::Message() << added << " more trace objects");
        create();
        controller.faults().fail("tlsf_malloc", afterWriter);
        const Code answer = invoke("SaveData");
        EXPECT_THAT(answer == 0x9000FFFFU ? outcome() : answer, testing::AnyOf(0x41600000U, 0xC1600001U));
        controller.faults().clear();
        ASSERT_EQ(invoke("SaveData"), 0x9000FFFFU);
        EXPECT_EQ(outcome(), 0x41600000U);
    }
    EXPECT_EQ(invoke("Reset"), 0U);
}

TEST_F(SaveData, IsCancelledByExit) {
    recordNow({"real"}, 0.5F);
    // Together with the longer recording this keeps the writer at work beyond the 50 ms after
    // which exit() is called.
    files().set_busy_calls(5);
    ASSERT_EQ(invoke("SaveData"), 0x9000FFFFU);
    controller.run_for(50ms);
    module().exit();
    EXPECT_EQ(outcome(), 0x8160001AU);
    EXPECT_THAT(files().list(Device), IsEmpty());
}

}  // namespace
}  // namespace test
