// The errors that safety modules write into the safety logbook, as the axes and the network trace come to show them.
#include "sim/services/logbook.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

/// Channels 1 and 2 of the drive carry safety data, channel 3 none.
const std::vector<sim::NamedEntry> kSafetyOfTwoChannels = {{".Vigilax1", "SafeIN", 240, 61, pl::Access::Input}};

/// A record as a safety module writes it: its event code, the channel of the second form of origin, an information.
std::string safety_record(uint16_t event_code, uint32_t info, uint16_t channel = 0) {
    // The last field starts at 17 and has four bytes, which makes 21 in all. The bytes that are
    // not set here stay zero.
    std::string record(21, '\0');
    krx::store_le(&record[13], event_code);
    krx::store_le(&record[15], channel);
    krx::store_le(&record[17], info);
    return record;
}

// The event id that write() uses unless told otherwise. Entries with another id, such as 0x1C500,
// are passed over.
constexpr int32_t kSafetyEvent = 0x1C400;

// Two drives with three channels each, and a way to put entries into the safety logbook. An entry
// takes effect only as simulated time passes, so a test writes, calls settle(), and then looks at
// the errors of the axes and at the trace. The class is no fixture itself, so that tests with a
// configuration or a boot of their own can build it as a plain object.
class SafetyLog : public DriveRig {
public:
    explicit SafetyLog(const sim::Config& config = {}) : DriveRig(config) {}

    void boot() {
        // Has to be set before the boot. With 0 the logger stays inactive, as the last test shows.
        plant.project.configuration.safety_logger = 1;
        for (uint8_t node : {1, 2}) {
            sim::StationDesign station = plant.station(node, 3);
            station.named_entries = kSafetyOfTwoChannels;
            plant.add_drive(station);
        }
        plant.boot();
    }

    /// As the older interface writes it: a code of the entry's own, and the origin in front of the record.
    void write_with_code(uint32_t code, const std::string& origin, const std::string& record) {
        // The added '\0' is a single character that ends the origin. The record contains zero
        // bytes too, which a std::string keeps, as it carries its length.
        plant.service<sim::Logbooks>()
            .at(sim::Logbooks::kSafety)
            .append({.code = code,
                     .severity = LogSeverity::Error,
                     .format = LogDataFormat::Binary,
                     .data = origin + '\0' + record});
    }

    void write(const std::string& origin, const std::string& record, int32_t event_id = kSafetyEvent) {
        plant.service<sim::Logbooks>()
            .at(sim::Logbooks::kSafety)
            .append({.event_id = event_id,
                     .severity = LogSeverity::Error,
                     .format = LogDataFormat::Binary,
                     .data = record,
                     .origin = origin});
    }

    /// Lets the manager notice the entries and read them.
    void settle() { plant.run_for(50ms); }

    // One list for each axis, so a test can also check that an event has stayed out of the
    // neighbouring ones.
    std::vector<ErrorRecord> errors(uint8_t node, uint8_t channel) { return error_records_of(axis(node, channel)); }
};

class SafetyLogger : public testing::Test, public SafetyLog {};

TEST_F(SafetyLogger, ReportsAnEventIntoTheAxisThatItNamesAndIntoTheTrace) {
    // The key is made of 12, the low byte of event code 0xC40C, and 5, the low half of the
    // information 0x20005. The row turns the event into 35000 + 100, while the information is
    // reported whole.
    const krx::SafetyTranslation table[] = {{krx::safety_key(12, 5), 100}};
    boot();
    manager().safety.table = table;
    EXPECT_THAT(log_texts(), Contains("Tutelar Logger errors into axis structure = Yes (EventLogRecId=0)"));

    write("IF3.ST2.SS2:", safety_record(0xC40C, 0x20005));
    settle();
    EXPECT_THAT(errors(2, 2), ElementsAre(ErrorRecord{35100, 0x20005}));
    EXPECT_THAT(errors(2, 1), IsEmpty());
    EXPECT_THAT(errors(1, 2), IsEmpty());

    // The trace shows the same event once: the number in the first two bytes, the information
    // right behind it.
    const std::vector<TraceRecord> traced = net_trace(183);
    ASSERT_EQ(traced.size(), 1U);
    EXPECT_EQ(traced[0].ident, 1'006'256U);
    EXPECT_EQ(traced[0].word(0), 35100);
    EXPECT_EQ(krx::load_le<uint32_t>(&traced[0].data[2]), 0x20005U);
    EXPECT_EQ(traced[0].extra, 1);
    EXPECT_EQ(traced[0].channel, 1);
}

TEST_F(SafetyLogger, NumbersEventsByTheirGroupOrAboveTheGroups) {
    const krx::SafetyTranslation table[] = {{krx::safety_key(7, 3), 241}};
    boot();
    manager().safety.table = table;
    // Without a row in the table, the number is 35000 plus the low byte of the event code: 0xC40C
    // gives 35012. For a code that does not begin with 0xC4, 256 is added: 0xC512 gives 35000 +
    // 256 + 18 = 35274.
    const struct {
        uint16_t event_code;
        uint32_t info;
        std::vector<ErrorRecord> reported;
    } cases[] = {
        {0xC40C, 5, {{35012, 5}}},  // No row: the group.
        {0xC512, 9, {{35274, 9}}},  // Above the groups.
        {0xC407, 0x10003, {}},      // Translated into the number that is not reported.
        {0xC4FF, 0xFFFF0000, {{35255, 0xFFFF0000}}},
    };
    for (const auto& [event_code, info, reported] : cases) {
        // The trace grows from row to row, so the comparison is made on what this row has added.
        const size_t traced = net_trace(183).size();
        write("IF3.ST1.SS1:", safety_record(event_code, info));
        settle();
        EXPECT_EQ(errors(1, 1), reported) << std::hex << event_code;
        EXPECT_EQ(net_trace(183).size() - traced, reported.size());
        // Empties the axis, so that the next row finds its own errors alone.
        use_axis(1).take_errors();
    }
}

TEST_F(SafetyLogger, ReportsAnEventOfTheWholeDriveIntoItsAxesWithSafetyData) {
    boot();
    // Channel 0 names no single axis, so the event goes to channels 1 and 2, which have safety
    // data, and not to channel 3.
    write("IF3.ST1.SS0:", safety_record(0xC40C, 1));
    // This form of origin names no channel, so the record's own one counts: 0 again means the axes
    // with safety data, as error 35013 shows.
    write("IF3.ST2.Vigilax1:", safety_record(0xC40D, 2, 0));
    // A channel given in the record is taken as it is, even one without safety data.
    write("IF3.ST2.Vigilax1:", safety_record(0xC40E, 3, 3));
    settle();
    EXPECT_THAT(errors(1, 1), ElementsAre(ErrorRecord{35012, 1}));
    EXPECT_THAT(errors(1, 2), ElementsAre(ErrorRecord{35012, 1}));
    EXPECT_THAT(errors(1, 3), IsEmpty());
    EXPECT_THAT(errors(2, 1), ElementsAre(ErrorRecord{35013, 2}));
    EXPECT_THAT(errors(2, 3), ElementsAre(ErrorRecord{35014, 3}));
    // One trace record for each event, although the first one went into two axes.
    EXPECT_EQ(net_trace(183).size(), 3U);
}

TEST_F(SafetyLogger, AsksTheIdleTaskAgainAfterAFullFifo) {
    boot();
    // Set after the boot, so that the three refusals meet the requests made for the event below.
    plant.faults().fail("RtkWriteFifo", 1, 3);
    write("IF3.ST1.SS1:", safety_record(0xC40C, 1));
    settle();
    EXPECT_EQ(plant.faults().injected().size(), 3U);
    EXPECT_THAT(errors(1, 1), ElementsAre(ErrorRecord{35012, 1}));
    // The repeated attempts must not report the event a second time.
    EXPECT_EQ(net_trace(183).size(), 1U);
}

TEST_F(SafetyLogger, SkipsWhatItCannotUnderstandAndGoesOn) {
    boot();
    // Valid as it stands, so that an entry below is skipped for its origin, its id or its length,
    // and not for its content.
    const std::string good = safety_record(0xC40C, 7);
    write("IF3.ST1.SS1:", good, 0x1C500);       // Not a safety event.
    write("IF4.ST1.SS1:", good);                // No such interface.
    write("IF3.ST9.SS1:", good);                // No such drive.
    write("IF3.ST1.SS4:", good);                // No such channel.
    write("IF3.ST1.SS1", good);                 // No colon.
    write("IF3.ST1234.SS1:", good);             // Too many digits.
    write("IF3.ST1.SS1:", good.substr(0, 20));  // Too short.
    write(std::string(1100, 'I'), good);        // An origin that the buffer cannot hold.
    // With the older form, the code of the entry itself decides whether it is a safety event:
    // 0xC500 is not, 0xC800 further down is.
    write_with_code(0xC500, "IF3.ST1.SS1:", good);
    // The entries above must not stop the reading, so this one has to arrive, and as the only one
    // in its axis.
    write("IF3.ST1.SS1:", good);
    write_with_code(0xC800, "IF3.ST1.SS2:", safety_record(0xC80D, 8));
    settle();
    EXPECT_THAT(errors(1, 1), ElementsAre(ErrorRecord{35012, 7}));
    EXPECT_THAT(errors(1, 2), ElementsAre(ErrorRecord{35269, 8}));  // Above the groups.
    EXPECT_EQ(net_trace(183).size(), 2U);
}

TEST_F(SafetyLogger, ReadsNodeAndChannelOfUpToThreeDigits) {
    boot();
    // The digits are counted, not just the value: 001 is read as 1, while 0001 is refused although
    // it means the same number.
    const struct {
        const char* origin;
        std::vector<ErrorRecord> first_channel;
    } cases[] = {
        {"IF3.ST001.SS001:", {{35012, 1}}},
        {"IF3.ST0001.SS1:", {}},
        {"IF3.ST1.SS0001:", {}},
        {"IF3.ST001.Vigilax1:", {{35012, 1}}},
    };
    for (const auto& [origin, first_channel] : cases) {
        // The record also names channel 1, which the last row needs, since its origin has no
        // channel.
        write(origin, safety_record(0xC40C, 1, 1));
        settle();
        EXPECT_EQ(errors(1, 1), first_channel) << origin;
        use_axis(1).take_errors();
    }
    EXPECT_THAT(errors(1, 2), IsEmpty());
}

TEST(SafetyLoggerOnAnOlderSystem, ReadsThroughTheOlderInterface) {
    SafetyLog rig({.os_version = "A450"});
    // The plant takes entries before the boot. This one is what makes the logged start index 1
    // instead of 0.
    rig.write("IF3.ST1.SS1:", safety_record(0xC40C, 4));  // From before the start: not reported.
    rig.boot();
    EXPECT_THAT(rig.log_texts(), Contains("Tutelar Logger errors into axis structure = Yes (YtLogIndex=1)"));

    rig.write("IF3.ST1.SS1:", safety_record(0xC40D, 5));
    rig.write("IF3.ST1.Vigilax1:", safety_record(0xC40E, 6, 2));
    // The origin lies behind a record so long that the buffer ends first.
    rig.write("IF3.ST1.SS1:", safety_record(0xC40F, 7) + std::string(1000, '\x01'));
    rig.write("IF3.ST1.SS1:", safety_record(0xC4, 9), 0x1C500);  // Not a safety event.
    rig.settle();
    // Information 5 alone: neither the entry from before the start nor the one with the overlong
    // record may show up.
    EXPECT_THAT(rig.errors(1, 1), ElementsAre(ErrorRecord{35013, 5}));
    EXPECT_THAT(rig.errors(1, 2), ElementsAre(ErrorRecord{35014, 6}));
}

TEST(SafetyLoggerHookUp, FallsBackToTheOlderInterfaceOrStaysOff) {
    {
        SafetyLog rig;
        // One absent function is enough to give up the newer interface. The event still arrives,
        // through the older one.
        rig.plant.symbols().hide("eventLogBinaryDataRead");
        rig.boot();
        EXPECT_THAT(rig.log_texts(), Contains("Not all necessary EventLog functions available"));
        rig.write("IF3.ST1.SS1:", safety_record(0xC40C, 4));
        rig.settle();
        EXPECT_THAT(rig.errors(1, 1), ElementsAre(ErrorRecord{35012, 4}));
    }
    {
        SafetyLog rig;
        // Without this function the logger stays off, even though the functions of the newer
        // interface are still there.
        rig.plant.symbols().hide("YtLogWrite");
        rig.boot();
        EXPECT_THAT(rig.log_texts(), Contains("Not all necessary YtLog functions available"));
        EXPECT_FALSE(rig.manager().safety.active);
    }
    {
        SafetyLog rig;
        // The rig's own boot() would switch the logger on, so the plant is set up by hand here.
        rig.plant.project.configuration.safety_logger = 0;
        rig.plant.add_drive(rig.plant.station(1));
        rig.plant.boot();
        EXPECT_FALSE(rig.manager().safety.active);
    }
}

}  // namespace
}  // namespace test
