// The services that the rest of the library builds on, called directly on the stand-in.
#include <gmock/gmock.h>

#include "sim/kernel/controller.h"
#include "sim/services/files.h"
#include "sim/services/logbook.h"
#include "trace/support/DevFile.h"
#include "trace/support/EpochClock.h"
#include "trace/support/Exception.h"
#include "trace/support/HashedString.h"
#include "trace/support/Logbook.h"
#include "trace/support/Mutex.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::ElementsAre;

TEST(Interner, SharesTextsAndCountsTheirReferences) {
    sim::Controller controller;
    const std::string text = "Task:value";
    const char* const shared = AddHashedString(text.c_str());
    EXPECT_EQ(AddHashedString("Task:value"), shared);
    // Only the shared pointer counts as a reference. Of the two taken above, this call gives back
    // none and the next one gives back one, so the text is still found.
    FreeHashedString(text.c_str());  // Not the shared text itself.
    FreeHashedString(shared);
    EXPECT_EQ(_FindHashedString(text.c_str()), shared);
    FreeHashedString(shared);
    FreeHashedString(shared);
    EXPECT_EQ(_FindHashedString(text.c_str()), nullptr);
    EXPECT_EQ(AddHashedString(text.c_str()), shared);

    EXPECT_EQ(_CalculateHashValue("A"), 0x8BFB0001);
    // These two have the same hash, so telling them apart takes a comparison of the texts.
    ASSERT_EQ(_CalculateHashValue("Aa"), _CalculateHashValue("BB"));
    EXPECT_NE(AddHashedString("Aa"), AddHashedString("BB"));
    EXPECT_EQ(AddHashedString(""), nullptr);
    controller.faults().fail("tlsf_malloc");
    EXPECT_EQ(AddHashedString("new"), nullptr);

    // Releases the texts whatever references are left: several are still held here, and the heap
    // must end up empty.
    DestroyHashedStrings();
    EXPECT_EQ(controller.heap().blocks(), 0U);
}

TEST(Interner, GivesRacingTasksTheSameText) {
    sim::Controller controller;
    constexpr int Texts = 2000;
    std::vector<const char*> slow;
    std::vector<const char*> fast(Texts);
    // The program interrupts the task while that allocates the very text.
    controller.add_program(1, [&] {
        // slow.size() is the number that the interrupted task is working on, so both ask for the
        // same new text. The program may get nullptr; the text must then come from the task alone.
        if (slow.size() < Texts) fast[slow.size()] = AddHashedString(std::to_string(slow.size()).c_str());
    });
    controller.call([&] {
        while (slow.size() < Texts) slow.push_back(AddHashedString(std::to_string(slow.size()).c_str()));
    });
    ASSERT_LT(std::ranges::count(fast, nullptr), Texts);
    for (int index = 0; index < Texts; ++index) EXPECT_TRUE(fast[index] == nullptr || fast[index] == slow[index]);
    // One block per text: a race has left no second copy behind.
    EXPECT_EQ(controller.heap().blocks(), 2000U);
    DestroyHashedStrings();
}

TEST(EpochClock, CountsTheDaysOfTheCalendar) {
    constexpr int64_t Day = 86'400'000'000;
    EXPECT_EQ(EpochTicksOf({1970, 1, 1}), 0);
    EXPECT_EQ(EpochTicksOf({2000, 2, 29}), 11016 * Day);
    EXPECT_EQ(EpochTicksOf({2000, 3, 1}), 11017 * Day);
    // 2000 has a 29 February and 2100 has none: 1 March 2100 comes 31 + 28 = 59 days after its new
    // year, which is day 47482.
    EXPECT_EQ(EpochTicksOf({2100, 3, 1}), 47541 * Day);
    EXPECT_EQ(EpochTicksOf({2024, 5, 17, 12, 1, 2, 3, 4}), 1'715'947'262'003'004);
}

TEST(EpochClock, FollowsTheCounterUntilTheRealTimeJumps) {
    sim::Controller controller;
    controller.symbols().hide("siosGetClockAndTimeUsec");
    sim::Clock& clock = controller.clock();
    uint32_t sios = 1;
    const int64_t start = GetCurrentEpochTicks(&sios);
    EXPECT_EQ(start, 1'715'947'200'000'000);
    EXPECT_EQ(sios, 0U);

    // Gives how far the epoch time has moved away from the microsecond counter since the start;
    // `sios` is that counter's reading and was 0 then.
    const auto after = [&](sim::Duration drift) {
        controller.run_for(10ms);
        clock.set_real_time(clock.real_time() + drift);
        return GetCurrentEpochTicks(&sios) - start - sios;
    };
    // The small drift is ignored here but not lost: the jump after it takes over the real-time
    // clock, 40 + 200'000 = 200'040.
    EXPECT_EQ(after(40us), 0);
    EXPECT_EQ(after(200ms), 200'040);
    EXPECT_EQ(after(-30ms), 170'040);  // The clock has gone back.
}

struct Blob {
    std::string bytes;
    unsigned errors = 0;
    unsigned used = 0;
};

Blob encode(std::initializer_list<LogArgument> arguments, unsigned capacity = 100) {
    Blob blob{std::string(capacity + 1, '?')};
    const unsigned size =
        _MakeEvLogBlob(blob.bytes.data(), capacity, arguments.size(), arguments.begin(), &blob.errors, &blob.used);
    EXPECT_EQ(blob.bytes.at(size), '\0');
    blob.bytes.resize(size);
    return blob;
}

TEST(LogArguments, AreEncodedByKind) {
    using Kind = LogArgument::Kind;
    const char* const data = "\x01\x02\x03\x04\x05\x06\x07\x08";
    // Kind, length, value and expected bytes. A number of length 3 is stored in 4 bytes, the last
    // one zero. Kind 100 stores the pointer itself, which is why nullptr is a value there, while
    // for kind 64 it leaves a single zero byte, as kind 2 does.
    const std::tuple<uint16_t, uint16_t, const void*, std::string> cases[] = {
        {1, 0xFFFF, "ab", "\001ab\0"s},
        {17, 1, "ab", "\021a\0"s},
        {64, 1, data, "\x40\x01"},
        {65, 2, data, "\x43\x01\x02"},
        {64, 4, data, "\x44\x01\x02\x03\x04"},
        {65, 8, data, "\x47"s + data},
        {65, 3, data, "\x45\x01\x02\x03\0"s},
        {81, 0, data, "\x51\x01"},
        {94, 4, data, "\x5C\x01\x02\x03\x04"},
        {94, 0, data, "\x5E"s + data},
        {96, 0, data, "\x61"},
        {96, 0, "", "\x60"},
        {100, 0, reinterpret_cast<void*>(0x0102), "\x64\x02\x01\0\0"s},
        {100, 0, nullptr, "\x64\0\0\0\0"s},
        {64, 4, nullptr, "\0"s},
        {2, 4, data, "\0"s},
    };
    for (const auto& [kind, length, value, bytes] : cases)
        EXPECT_EQ(encode({{Kind{kind}, length, value}}).bytes, bytes) << kind;
}

TEST(LogArguments, StopWhereTheRoomEnds) {
    const std::string text(200, 'x');
    const Blob cut = encode({LogArgument::Text(text.c_str()), LogArgument::Signed(1)});
    // Of the 100 bytes the kind takes one and the closing zero another, which leaves 98
    // characters. The second argument finds no room and is not counted as used.
    EXPECT_THAT(cut, testing::FieldsAre("\x01" + text.substr(0, 98) + '\0', 0, 1));
    // The first number needs 5 bytes and 4 are there: a zero byte takes its place and one error is
    // counted. The second still fits with 2.
    EXPECT_THAT(encode({LogArgument::Signed(1), LogArgument::Signed(int8_t{2})}, 4),
                testing::FieldsAre("\0\x40\x02"s, 1, 2));
}

TEST(Logbook, WritesToItsOwnOnceItMayAndRemembersTheLatest) {
    sim::Controller controller;
    auto& logbooks = controller.service<sim::Logbooks>();
    std::array<LogRecordId, 20> records{};
    // The library's own logbook may not be created yet, so this goes to "$system", cut to 100
    // characters, and is not remembered.
    LogTraceIssue(TRC_E_FILE_IO, "%s", std::string(150, 'x').c_str());
    EXPECT_EQ(logbooks.at("$system").entries.at(0).data, std::string(100, 'x') + '\0');
    EXPECT_TRUE(GetLatestEventRecords(records).empty());

    EnableQuarvelLogbookCreation = true;
    LogTraceComponentVersionInfo();
    const sim::Logbook& own = logbooks.at("$diag");
    EXPECT_EQ(own.size, 204800U);
    EXPECT_EQ(own.kind, 3U);
    EXPECT_EQ(own.entries.at(0).event_id, 0x41600007);
    EXPECT_EQ(own.entries.at(0).source, "QvTrace");
    EXPECT_EQ(own.entries.at(0).format, LogDataFormat::Binary);
    EXPECT_EQ(own.entries.at(0).data, "\x44\x05\0\0\0\x44\x16\0\0\0\x44\xB0\x15\0\0\x44\x10\x06\0\0"s);

    for (int entry = 2; entry <= 20; ++entry) LogTraceDebug("%d", entry);
    const std::span<LogRecordId> latest = GetLatestEventRecords(records);
    // 20 slots are offered but only the latest 16 records are remembered, newest first: 20 down to
    // 5.
    EXPECT_THAT(std::vector(latest.begin(), latest.end()),
                ElementsAre(20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5));
}

TEST(DevFile, TakesEachOperationInItsOwnStateOnly) {
    sim::Controller controller;
    auto& files = controller.service<sim::Files>();
    files.add_device("D");
    KX::Core::DevFile file("D", "f", 0);
    EXPECT_EQ(file.write("a", 1, nullptr), TRC_E_WRONG_STATE);
    controller.faults().fail("FileCreate");
    // A create that failed may be tried again on the same object, and one that is pending is
    // repeated until it is done.
    EXPECT_EQ(file.create(), Status(0xD0000000 + sim::kFileErrorIo));
    files.set_busy_calls(1);
    EXPECT_EQ(file.create(), TRC_PENDING);
    EXPECT_EQ(file.create(), TRC_OK);
    files.set_busy_calls(0);
    EXPECT_EQ(file.create(), TRC_E_WRONG_STATE);

    unsigned written = 0;
    EXPECT_EQ(file.write(nullptr, 1, &written), TRC_E_NULL_DATA);
    EXPECT_EQ(file.write("a", 0, &written), TRC_E_ZERO_LENGTH);
    EXPECT_EQ(file.write("ab", 2, &written), TRC_OK);
    EXPECT_EQ(written, 2U);
    EXPECT_EQ(file.__close(), TRC_OK);
    EXPECT_EQ(file.__close(), TRC_E_NOT_OPEN);
    EXPECT_EQ(file.create(), TRC_E_WRONG_STATE);
    EXPECT_EQ(files.read("D", "f"), "ab");
}

TEST(Mutex, ThrowsWhenThePlatformHasNone) {
    sim::Controller controller;
    controller.faults().fail("RtkCreateCriticalSection");
    // The platform's error number is added to 0xD0000000, and the text names the mutex that could
    // not be made.
    const auto hasCode = testing::Property(&KX::RuntimeException::code, 0xD0000000 + 25202);
    const auto hasText = testing::Property(&std::exception::what,
                                           testing::StrEq("RtkCreateCriticalSection() <lock> failed (Error 25202)"));
    EXPECT_THAT([] { KX::Core::Mutex("lock"); },
                testing::Throws<KX::RuntimeException>(testing::AllOf(hasCode, hasText)));
}

}  // namespace
