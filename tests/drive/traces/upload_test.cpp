// What becomes of a multi-axis recording: a data module, a binary file or a chart text.
#include <limits>
#include <sstream>

#include "tests/drive/traces/drive_trace_rig.h"

namespace test {
namespace {

using sim::wire::append;
using sim::wire::Bytes;
using sim::wire::pack;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using namespace std::string_literals;

// Describes one column of a block. A type of 0 marks an unused entry, which is what the padding in
// block() produces.
struct Column {
    uint16_t par_id;
    uint8_t type;
};

// The defaults suit a block that starts at time zero and has no samples before it.
// bytes_before_zero counts bytes and not rows, so it has to be a multiple of the row size to meet
// a row.
struct Head {
    uint32_t rows;
    float sampling_time = 0.001F;
    uint32_t first_usec = 0;
    uint32_t bytes_before_zero = 0;
};

// Builds a block as a drive would deliver it: 20 bytes of head, ten column entries of 4 bytes
// each, then the samples. The samples therefore start at byte 60, whatever number of columns is
// given.
Bytes block(const Head& head, std::vector<Column> columns, const Bytes& samples) {
    Bytes bytes = pack(head.rows, head.sampling_time, 0.0F, head.first_usec, head.bytes_before_zero);
    // Taken by value, so the list can be filled up with zeroed entries here. More than ten would
    // be cut off.
    columns.resize(10);
    for (const Column& column : columns) append(bytes, column.par_id, column.type, uint8_t{0});
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Header and names each fill 48 bytes in a binary result. The resize adds zero bytes to a shorter
// text and cuts a longer one.
std::string padded(std::string text) {
    text.resize(48);
    return text;
}

class TraceUpload : public DriveTraceTest {
protected:
    void SetUp() override {
        boot({.drives = 3});
        plant.run_for(2s - plant.now());  // The export's date is 12:00:02.
    }

    std::string in_drive(uint8_t node) { return text_of(plant.drive(node).channel().trace.block()); }

    // Saves to the given target and returns the errors. Type 0 is a data module, 1 a file, 2 a
    // file with a dated name and 65535 a module with a dated name. Format 0 is binary, 1 is
    // comma-separated text and 2 is tab-separated text. Whatever the outcome, exactly one of done
    // and error has to be set.
    std::vector<ErrorRecord> save(uint16_t type, uint16_t format, const std::string& name = "result") {
        data_object(type, format, name);
        std::vector<ErrorRecord> errors = run(trace(), 304, 341);
        EXPECT_EQ(trace()->data_object.done, errors.empty());
        EXPECT_EQ(trace()->data_object.error, !errors.empty());
        return errors;
    }

    // Leaves 200 rows in drive 1, as 0.2 s are sampled every 1 ms. A failed ASSERT ends only this
    // helper, and the calling test goes on.
    void record_one_drive() {
        configure({{axis(1), kCycles}}).recording_time = 0.2F;
        ASSERT_THAT(run(trace(), 304, 260), IsEmpty());
        ASSERT_THAT(finish(), IsEmpty());
    }

    /// The lines of a text export that are not header lines.
    std::string rows_of(const std::string& name) {
        // Skips to the line after the last header. In a text without headers both searches give
        // npos, and npos + 1 is 0, so the whole text comes back.
        const std::string text = file(name);
        return text.substr(text.find('\n', text.rfind("% TYPE")) + 1);
    }
};

TEST_F(TraceUpload, StoresTheBlocksBehindHeaderAndNamesWithTheTriggersLast) {
    // Axis 1 is named first but carries the trigger, so its block is expected last, after those of
    // drives 3 and 2. Drive 3 appears twice in the list and still gives one block with two
    // columns.
    configure({{axis(1), kCycles}, {axis(3), kCycles}, {axis(2), kPlain}, {axis(3), kPlain}}).recording_time = 0.1F;
    trigger_on({axis(1), kPlain}, 20, 0, 1);
    // An empty name has to be replaced by one made from the drive's place in the network. A name
    // without a terminating zero has to be cut to 47 characters, so that its field still ends in
    // one.
    axis(2).header.name = {};
    axis(3).header.name.fill('x');
    data_object(0, 0, "result");
    ASSERT_THAT(record_and_save(), IsEmpty());

    const auto version = pack(manager().version);
    // The s suffix keeps the zero bytes, where a plain literal would end at the first. The 3 at
    // byte 24 is the number of blocks.
    const std::string expected = padded("MTrcBinDat01\0\0\0\0\0\x80\xC0\0"s + text_of(version) + "\2\0\3"s) +
                                 padded(std::string(47, 'x')) + padded("IF3.ST2_Axis1") + padded("Axis1") +
                                 in_drive(3) + in_drive(2) + in_drive(1);
    // Header and three names take 4 * 48 = 192 bytes. Each block has 60 bytes of head and 100
    // rows, of 8 bytes for the two columns of drive 3 and of 4 bytes for the others: 860, 460 and
    // 460.
    ASSERT_EQ(expected.size(), 192U + 860 + 460 + 460);
    EXPECT_EQ(text_of(plant.modules().section("result")), expected);

    const ModuleObject& module = *plant.modules().find("result");
    EXPECT_THAT(module.sections[0].subspan(28), ElementsAre(31, 0x80, 0, 0, 0, 2, 0, 0, version[1], version[0], 0, 0));
    EXPECT_EQ(module.memory_type, 65);
    EXPECT_EQ(trace()->data_object.ident, module.ident);
    EXPECT_EQ(trace()->data_object.done, 1);

    // The count runs on over the whole test, so only the difference shows that this file was
    // written in a single call.
    const uint32_t writes = plant.faults().calls("FileWrite");
    EXPECT_THAT(save(1, 0), IsEmpty());
    EXPECT_EQ(file("result.bin"), expected);
    EXPECT_EQ(plant.faults().calls("FileWrite") - writes, 1U);
}

TEST_F(TraceUpload, NamesDatedResults) {
    record_one_drive();
    EXPECT_THAT(save(65535, 0, ""), IsEmpty());
    // The manager has written the name it made up back into the data object, which is how the
    // application finds the module. The last digit of the seconds is left open, as time has passed
    // since the start.
    const std::string name = trace()->data_object.name.data();
    EXPECT_THAT(name, MatchesRegex("1712000.\\$j"));
    EXPECT_NE(plant.modules().find(name), nullptr);

    EXPECT_THAT(save(2, 0), IsEmpty());
    EXPECT_THAT(save(2, 2), IsEmpty());
    EXPECT_THAT(files().list(kDevice), ElementsAre(MatchesRegex("result_20240517_12000...\\.bin"),
                                                   MatchesRegex("result_20240517_12000...\\.txt")));
}

TEST_F(TraceUpload, ExportsBothTextsOnTheTriggersTimeAxis) {
    configure({{axis(2), 1}, {axis(1), 1}});
    trigger_on({axis(2), 1}, 20);
    const auto hand_out_both = [&] {
        // The network time wraps between the two first samples.
        hand_out(1, block({2, 0.002F, 0xFFFFFE0C}, {{}, {11, 8}, {12, 17}, {13, 9}, {}, {14, 4}},
                          pack(1.5F, -0.1, 0, -2.0F, 1e20, 0)));
        // Rows of 8 bytes and 16 bytes before zero put time zero at the third row, 100 + 2 * 400 =
        // 900 us. The other drive starts at 0xFFFFFE0C, which is -500 across the wrap, so its
        // first row is at -500 - 900 = -1400 us and its second, 2000 us later, at 600 us.
        hand_out(2, block({3, 0.0004F, 100, 16}, {{21, 2}, {22, 7}}, pack(-1, -1, 2, 2, 3, 3)));
    };
    const auto header = [](const std::string& title, int rows, const std::string& end) {
        return "% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"" + title +
               ", 05/17/24, 12:00:02\" XUNIT=\"time/s\" YUNIT=\" \" FORMULA=\"DO_NOT_CHANGE_ORIGINAL_DATA\" ROWS=" +
               std::to_string(rows) + " COLS=2 " + end + "\r\n";
    };
    // Each column has a header line of its own, with the row count of its own drive. The unused
    // entry before 11 is passed over, and parameter 14, behind the second gap, has no header.
    const auto headers = [&](const std::string& end) {
        return header("Axis1: ParID=11", 2, end) + header("Axis1: ParID=12", 2, end) +
               header("Axis1: ParID=13", 2, end) + header("Axis2: ParID=21", 3, end) +
               header("Axis2: ParID=22", 3, end);
    };

    hand_out_both();
    ASSERT_THAT(save(1, 1), IsEmpty());
    // Drive 1 has two rows and drive 2 has three, so in the last line the six cells of drive 1 are
    // blank but keep their width. The same bits, -1, print as -1.0 for type 2 and as 4294967295.0
    // for type 7.
    EXPECT_EQ(file("result.csv"),
              headers("COLSEP=\"COMMA\" ,") +
                  "-0.001400,1.5000000000000000,-0.001400,-0.1000000000000000,-0.001400,000000,"
                  "-0.000800,-1.0,-0.000800,4294967295.0,\r\n"
                  "0.000600,-2.0000000000000000,0.000600,100000000000000000000.0000000000000000,0.000600,000000,"
                  "-0.000400,2.0,-0.000400,2.0,\r\n"
                  "       ,       ,       ,       ,       ,       ,0.000000,3.0,0.000000,3.0,\r\n");

    hand_out_both();
    ASSERT_THAT(save(1, 2), IsEmpty());
    // One blank pair of time and value; drive 1 needs three of them for its three columns.
    const std::string blank = "       \t       \t";
    EXPECT_THAT(file("result.txt"),
                testing::StartsWith(headers("") + "-0.001400 \t 1.5000000000000000 \t-0.001400 \t"));
    EXPECT_THAT(file("result.txt"),
                testing::EndsWith("2.0 \r\n" + blank + blank + blank + "0.000000 \t 3.0 \t0.000000 \t 3.0 \r\n"));
}

TEST_F(TraceUpload, ExportsWhatTheDrivesSampled) {
    const double now = sim::wire::get<uint32_t>(plant.drive(1).channel().serve({.id = kCycles}).data);
    krx::NcTraceConfig& config = configure({{axis(2), kCycles}, {axis(1), kCycles}});
    config.recording_time = 1;
    config.delay = -0.1F;
    // The threshold lies 500 cycles ahead, which leaves time for the 100 rows before the trigger.
    // The condition is met above the threshold and not at it, hence now + 501 in row 100.
    trigger_on({axis(1), kCycles}, 44, static_cast<float>(now + 500));
    data_object(1, 1, "result");
    const uint32_t writes = plant.faults().calls("FileWrite");
    ASSERT_THAT(record_and_save(), IsEmpty());
    // Each write but the last passes on a full staging buffer of 20000 bytes, less at most one line of 6400.
    const size_t size = file("result.csv").size();
    ASSERT_GT(size, 30000U);
    EXPECT_LE(plant.faults().calls("FileWrite") - writes, size / (20000 - 6400) + 1);

    const auto& other = plant.drive(2).channel().trace.samples();
    const auto& trigger = plant.drive(1).channel().trace.samples();
    ASSERT_EQ(trigger.at(100).values[0], now + 501);
    std::istringstream rows(rows_of("result.csv"));
    for (size_t row = 0; row < 1000; ++row) {
        // The trigger's drive comes last in each line, so drive 2 is read first.
        for (const sim::DriveTrace::Sample& sample : {other.at(row), trigger.at(row)}) {
            double time = 0;
            double value = 0;
            char comma = 0;
            ASSERT_TRUE(rows >> time >> comma >> value >> comma);
            // The times count from the trigger's sample. The cast makes the unsigned difference
            // negative for the rows before it.
            ASSERT_NEAR(time * 1e6, static_cast<int32_t>(sample.time_us - trigger.at(100).time_us), kJitterUsec);
            ASSERT_EQ(value, sample.values[0]);
        }
    }
    // Nothing but the last line end may follow the 1000 rows.
    EXPECT_TRUE((rows >> std::ws).eof());
}

TEST_F(TraceUpload, ExportsNoMoreThanADriveDelivered) {
    configure({{axis(1), 1}, {axis(2), 1}});
    const float no_number = std::numeric_limits<float>::quiet_NaN();
    // The rows exported are the smaller of the number claimed and the whole rows delivered. In the
    // first case 10 bytes at 4 a row give 2 rows, and the odd 2 bytes are dropped. The last case
    // is one byte short of the 60-byte head, so that drive is left out and the other is still
    // exported.
    const std::pair<Bytes, const char*> cases[] = {
        {block({0xFFFFFFFF}, {{1, 4}}, pack(1, 2, uint16_t{3})),
         "0.000000,1.0,0.000000,7.0,\r\n0.001000,2.0,       ,       ,\r\n"},
        {block({1}, {{1, 4}}, pack(1, 2)), "0.000000,1.0,0.000000,7.0,\r\n"},
        {block({0xFFFFFFFF, no_number, 0, 8}, {}, pack(1, 2)), "0.000000,7.0,\r\n"},
        {Bytes(59, 0xFF), "0.000000,7.0,\r\n"},
    };
    for (const auto& [first, rows] : cases) {
        hand_out(1, first);
        hand_out(2, block({1}, {{2, 4}}, pack(7)));
        ASSERT_THAT(save(1, 1), IsEmpty());
        EXPECT_EQ(rows_of("result.csv"), rows);
    }

    // Columns without a single whole row are no error: the file is made, but holds not even a
    // header.
    hand_out(1, block({5}, {{1, 4}}, {}));
    ASSERT_THAT(save(1, 1), IsEmpty());
    EXPECT_EQ(file("result.csv"), "");
}

TEST_F(TraceUpload, ExportsALineThatIsLongerThanItsBuffer) {
    configure({{axis(1), 1}, {axis(2), 1}, {axis(3), 1}});
    Bytes row;
    // The lowest double prints with 309 digits, more than other finite values, and thirty such
    // columns exceed the 6400 bytes of a line.
    for (int i = 0; i < 10; ++i) append(row, std::numeric_limits<double>::lowest());
    for (const uint8_t node : {1, 2, 3}) hand_out(node, block({1}, std::vector<Column>(10, {1, 17}), row));
    ASSERT_THAT(save(1, 1), IsEmpty());
    EXPECT_THAT(rows_of("result.csv"), MatchesRegex("(0\\.000000,-17976931348623157[0-9]+\\.0{16},){30}\r\n"));
    // The pattern leaves the number of digits open, so the size settles it: 9 for the time and its
    // comma, 1 for the sign, 309 digits, 17 for the fraction and 1 comma, thirty times, plus the
    // line end.
    EXPECT_EQ(rows_of("result.csv").size(), 30U * (9 + 1 + 309 + 17 + 1) + 2);
}

TEST_F(TraceUpload, LeavesOutADriveWithoutData) {
    configure({{axis(1), 1}, {axis(2), 1}});
    EXPECT_THAT(save(0, 0), ElementsAre(ErrorRecord{32259}));
    EXPECT_EQ(plant.modules().find("result"), nullptr);

    const Bytes second = block({1}, {{2, 4}}, pack(7));
    hand_out(2, second);
    EXPECT_THAT(save(1, 0), IsEmpty());
    // Only the drive with data is counted and named, so its name follows the header directly.
    EXPECT_EQ(file("result.bin").at(24), 1);
    EXPECT_EQ(file("result.bin").substr(48), padded("Axis2") + text_of(second));
}

TEST_F(TraceUpload, LetsAQueuedTransferPass) {
    record_one_drive();
    data_object(1, 0, "result");
    // Starts the upload without waiting for its end, so that the cam download can be queued while
    // it runs.
    ASSERT_EQ(trace().action(krx::NcSubject{304}, krx::NcAction{341}), krx::NcIfResult::Ok);
    plant.await([&] { return !plant.drive(1).requests_for(1100).empty(); });

    const Bytes cam(300, 7);
    krx::NcDataBlockRequest request{.length = 300, .data = cam.data(), .index = 1};
    ASSERT_EQ(use_axis(1).request(krx::NcSubject::Cam, krx::NcAction::Download, &request), krx::NcIfResult::Ok);
    // The request and its data are locals that the transfer works on, so the test has to wait for
    // done before they go out of scope. That the upload is still unfinished then shows that the
    // download did not have to wait for it.
    plant.await([&] { return request.done != 0; });
    EXPECT_EQ(trace()->data_object.done, 0);

    plant.await([&] { return trace()->data_object.done != 0; });
    // The block starts behind the header and one name, 2 * 48 bytes.
    EXPECT_EQ(file("result.bin").substr(96), in_drive(1));
}

TEST_F(TraceUpload, RefusesABadDataObject) {
    record_one_drive();
    plant.install({.name = "network", .nc_type = 30, .data = {1, 2, 3, 4}});
    EXPECT_THAT(save(3, 0), ElementsAre(ErrorRecord{32410}));
    EXPECT_THAT(save(0, 1), ElementsAre(ErrorRecord{32428}));
    EXPECT_THAT(save(65535, 1), ElementsAre(ErrorRecord{32428}));
    EXPECT_THAT(save(1, 3), ElementsAre(ErrorRecord{32428}));
    EXPECT_THAT(save(1, 1, ""), ElementsAre(ErrorRecord{32401}));
    // A module of another type under the same name is not replaced. The error's info holds the
    // type wanted, 31, in the high byte and the type found, 30, in the low one.
    EXPECT_THAT(save(0, 0, "network"), ElementsAre(ErrorRecord{32133, 31 * 256 + 30}));
    EXPECT_THAT(files().list(kDevice), IsEmpty());

    // The drive announces a block too large for the memory, and the error carries that size.
    plant.drive(1).faults.answer_with(1100, pack(0xFFFFFFF0U));
    EXPECT_THAT(save(1, 1), ElementsAre(ErrorRecord{32173, 0xFFFFFFF0}));
}

TEST_F(TraceUpload, ReportsEachFailureAndKeepsNothingButTheStagingBuffer) {
    record_one_drive();
    plant.faults().fail("SM_malloc");  // The staging buffer can be done without.
    ASSERT_THAT(save(1, 0, "direct"), IsEmpty());
    ASSERT_THAT(save(1, 0, "staged"), IsEmpty());
    EXPECT_EQ(file("direct.bin"), file("staged.bin"));
    // Counted only after a save that could allocate the staging buffer. That buffer is kept, so an
    // earlier count would make the comparison at the end fail.
    const size_t blocks = plant.heap().blocks();

    const struct {
        const char* function;
        uint16_t type, format, error;
    } cases[] = {
        {"KxmAllocModuleMemory", 0, 0, 32173},
        {"ncda_wr", 0, 0, 32417},
        {"FileCreate", 1, 0, 32406},
        {"FileWrite", 1, 0, 32407},
        {"SM_malloc", 1, 1, 32173},
        {"FileCreate", 1, 1, 32406},
        {"FileWrite", 1, 2, 32407},
    };
    // Each injected failure is used up by the save that follows it, and has to give exactly one
    // error.
    for (const auto& each : cases) {
        plant.faults().fail(each.function);
        EXPECT_THAT(save(each.type, each.format), ElementsAre(testing::Field(&ErrorRecord::number, each.error)));
    }
    // The first read passes and the second is refused, so the upload breaks off part way. No file
    // may remain under that name.
    plant.drive(1).faults.refuse(1060, 40000, 0, {.skip = 1});
    EXPECT_THAT(save(1, 1, "cut"), ElementsAre(ErrorRecord{40000, 0, 1060}));
    EXPECT_EQ(file("cut.csv"), "(missing)");

    // After all those failures a save under the same name has to succeed, with no memory block,
    // open file or unfinished module left over.
    EXPECT_THAT(save(1, 1), IsEmpty());
    EXPECT_THAT(file("result.csv"), HasSubstr("ROWS=200"));
    EXPECT_EQ(plant.heap().blocks(), blocks);
    EXPECT_EQ(files().open_files(), 0U);
    EXPECT_EQ(plant.modules().loose_blocks(), 0U);
}

}  // namespace
}  // namespace test
