// Error records and the network trace, as a motion library and a front end see them.
#include "drive/core/model/net_trace_ring.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::NcIfResult;
using krx::NcPseudoIndex;
using testing::ElementsAre;
using testing::IsEmpty;

// Fixture of the tests that enter error records through the manager's own entry points and then
// look at the object's shown record and counts, at the network trace or at the telegrams sent. A
// plant must be loaded or booted before an axis is taken from it, and configuration set beforehand
// so that the load sees it.
class Records : public DriveTest {
protected:
    void load() {
        plant.project.configuration.start_mode = 3;
        plant.load_manager({.drives = 2, .virtual_axes = true});
    }

    // Calls the entry with the raw pointers and hands back its result, so that a test can also
    // pass null or incomplete arguments.
    NcIfResult enter(krx::NcStructHeader* handle, const krx::err_rec* record) const {
        return library().entry<krx::NcEnterErrorEntry>(NcPseudoIndex::EnterError)(library().record(), handle, record);
    }

    // Each record names parameter 7, which is why expected records end in 7. A failed assertion
    // leaves only this helper; the calling test runs on.
    void enter(const motion::Axis& object, uint16_t number, uint32_t info = 0) const {
        const krx::err_rec record{krx::DrvParId{7}, krx::NcErrorNumber{number}, info};
        ASSERT_EQ(enter(object.handle(), &record), NcIfResult::Ok);
    }

    // The order is errors, warnings, function-block errors, as in the expected triples of the
    // tests.
    static std::vector<int> counts(const motion::Axis& object) {
        const krx::NcErrorCounts& count = object->message.count;
        return {count.errors, count.warnings, count.function_block};
    }
};

TEST_F(Records, AreShownOneAtATimeAndCountedByKind) {
    load();
    const motion::Axis object = use_axis(2);
    // The info is the number plus one, so a record paired with another's info would be noticed.
    for (const uint16_t number : {29300, 32100, 64003, 10500}) enter(object, number, number + 1U);

    // The counts include the record being shown. With 29300 in front, 32100 and 10500 are the two
    // errors, 64003 the warning and 29300 itself the function-block error.
    for (const auto& [number, pending] : std::vector<std::pair<uint16_t, std::vector<int>>>{
             {29300, {2, 1, 1}}, {32100, {2, 1, 0}}, {64003, {1, 1, 0}}, {10500, {1, 0, 0}}}) {
        EXPECT_EQ(ErrorRecord::of(object->message.record), (ErrorRecord{number, number + 1U, 7}));
        EXPECT_EQ(counts(object), pending);
        object.acknowledge();
    }
    // The fourth acknowledgement has nothing left to bring forward, so the shown record is back at
    // its defaults.
    EXPECT_EQ(ErrorRecord::of(object->message.record), ErrorRecord{});
    EXPECT_THAT(counts(object), ElementsAre(0, 0, 0));

    // Only the manager's own numbers are traced, under the drive's error ident.
    const auto traced = net_trace(183);
    ASSERT_EQ(traced.size(), 2U);
    EXPECT_EQ(traced[0].ident, 1'006'256U);
    // Number and info lie low byte first: 32100 is 0x7D64, giving 64 7D, and its info 32101 is
    // 0x7D65, giving 65 7D 0 0.
    EXPECT_THAT(traced[0].data, ElementsAre(0x64, 0x7D, 0x65, 0x7D, 0, 0));
    EXPECT_EQ(traced[0].extra, 1);
    EXPECT_EQ(traced[1].word(), 64003);
}

TEST_F(Records, AreTracedAndCountedByTheEdgesOfTheirRanges) {
    load();
    const motion::Axis object = use_axis(1);
    // Pending errors, warnings and function-block errors after entering the number alone.
    const std::pair<uint16_t, std::vector<int>> cases[] = {
        {29199, {1, 0, 0}}, {29200, {0, 0, 1}}, {29699, {0, 0, 1}}, {29700, {1, 0, 0}},
        {31999, {1, 0, 0}}, {32000, {1, 0, 0}}, {32767, {1, 0, 0}}, {32768, {0, 1, 0}},
        {63999, {0, 1, 0}}, {64000, {0, 1, 0}}, {64499, {0, 1, 0}}, {64500, {0, 1, 0}},
    };
    for (const auto& [number, pending] : cases) {
        enter(object, number);
        EXPECT_EQ(counts(object), pending) << number;
        // Empties the object again, so that the next row's counts come from its number alone.
        object.acknowledge();
    }

    std::vector<uint16_t> traced;
    for (const TraceRecord& record : net_trace(183)) traced.push_back(record.word());
    // Of the twelve numbers just these are traced, the ends of 32000 to 32767 and of 64000 to
    // 64499. Their neighbours 31999, 32768, 63999 and 64500 stay out, although they are counted.
    EXPECT_THAT(traced, ElementsAre(32000, 32767, 64000, 64499));
}

TEST_F(Records, OnlyTheManagersOwnAreSentOnTheErrorChannel) {
    plant.boot({.drives = 2});
    const motion::Axis object = use_axis(2, 2);
    // Telegrams may already have been sent while booting, so only those behind this position are
    // compared.
    const size_t before = plant.network().error_telegrams.size();
    enter(object, 32100, 0x01020304);
    enter(object, 10500, 5);
    enter(object, 64003, 6);

    const std::vector<sim::wire::Bytes> sent(plant.network().error_telegrams.begin() + before,
                                             plant.network().error_telegrams.end());
    std::optional<uint8_t> last_counter;
    for (const sim::wire::Request& request : plant.drive(2).requests()) {
        if (request.road == sim::wire::Road::Acyclic) last_counter = request.counter;
    }
    ASSERT_TRUE(last_counter);
    // The telegrams carry one less than the counter of the last acyclic request. The cast keeps
    // this in eight bits, so a counter of 0 gives 255.
    const auto quoted = static_cast<uint8_t>(*last_counter - 1);
    // Bytes 4 and 5 hold the number and the next four the info, low byte first: 32100 becomes 64
    // 7D and 0x01020304 becomes 4 3 2 1. Number 10500 has no telegram.
    EXPECT_THAT(sent, ElementsAre(ElementsAre(quoted, 0, 0xFF, 0xFF, 0x64, 0x7D, 4, 3, 2, 1, 2, 1),
                                  ElementsAre(quoted, 0, 0xFF, 0xFF, 0x03, 0xFA, 6, 0, 0, 0, 2, 1)));
}

TEST_F(Records, AnOverflowIsReportedOnceAndLosesOnlyTheNewest) {
    load();
    const motion::Axis object = use_axis(1);
    for (uint16_t number = 1; number <= 25; ++number) enter(object, number);

    std::vector<uint16_t> seen;
    for (const krx::err_rec& record : object.take_errors()) seen.push_back(ErrorRecord::of(record).number);
    // Record 1 is the one shown, 32037 reports the overflow right behind it, and 2 to 21 are the
    // twenty that still found room. 22 to 25 are lost without a second report.
    EXPECT_THAT(seen, ElementsAre(1, 32037, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21));

    // Taking the errors has emptied the object, so a new record is accepted and shown without a
    // trace of the overflow.
    enter(object, 99);
    EXPECT_THAT(errors_of(*object), ElementsAre(99));
}

TEST_F(Records, BadArgumentsEnterNothing) {
    load();
    const motion::Axis object = use_axis(1);
    const krx::err_rec good{.number = krx::NcErrorNumber{1}};
    const krx::err_rec empty{};
    krx::NcStructHeader without_object{};

    // Each bad argument has its own result, so a caller can tell a missing handle, a handle
    // without object, a missing record and an empty record apart.
    EXPECT_EQ(enter(nullptr, &good), NcIfResult{10721});
    EXPECT_EQ(enter(&without_object, &good), NcIfResult{10731});
    EXPECT_EQ(enter(object.handle(), nullptr), NcIfResult{10729});
    EXPECT_EQ(enter(object.handle(), &empty), NcIfResult{10730});
    EXPECT_THAT(errors_of(*object), IsEmpty());
}

TEST_F(Records, LibrariesWriteIntoTheNetworkTraceUnderTheIdentThatTheySelect) {
    plant.project.configuration.trace_mc_actions = 1;
    load();
    krx::NcStructHeader* handle = use_virtual_axis(2).handle();
    const std::array<uint8_t, 6> data{1, 2, 3, 4, 5, 6};
    for (const uint8_t selector : {0, 1, 2, 3}) {
        library().entry<krx::NcNetTraceInfoEntry>(NcPseudoIndex::NetTraceInfo)(handle, selector, 9, 9, 500,
                                                                               data.data());
        // The three words, stored low byte first, give the bytes 1 to 6. Both entries thus leave
        // the same data, and one comparison serves for both codes.
        library().entry<krx::NcNetTraceBlockEntry>(NcPseudoIndex::NetTraceBlock)(library().record(), handle, selector,
                                                                                 501, 0x0201, 0x0403, 0x0605);
    }
    // Without a handle the record is still written, under ident 6000 and with the 9 that was
    // passed as its extra.
    library().entry<krx::NcNetTraceInfoEntry>(NcPseudoIndex::NetTraceInfo)(nullptr, 0, 9, 9, 500, data.data());

    const auto idents_and_extras = [&](uint16_t code) {
        std::vector<std::pair<uint32_t, int>> result;
        for (const TraceRecord& record : net_trace(code)) {
            EXPECT_EQ(record.data, data);
            result.emplace_back(record.ident, record.extra);
        }
        return result;
    };
    using testing::Pair;
    // Selector 3 is treated like 0 here, whereas the block entry below writes nothing for it and
    // so leaves three records.
    EXPECT_THAT(idents_and_extras(500),
                ElementsAre(Pair(1'006'002, 4), Pair(1'006'000, 4), Pair(6000, 4), Pair(1'006'002, 4), Pair(6000, 9)));
    EXPECT_THAT(idents_and_extras(501), ElementsAre(Pair(1'006'002, 4), Pair(1'006'000, 0), Pair(6000, 0)));
}

// Lays a trace out over its own words, so that tests can check the raw layout at byte offsets. The
// trace works on that memory, so the two must stay together.
class Ring {
public:
    explicit Ring(uint32_t records) : words_(krx::net_trace::buffer_size(0, records) / 4) {
        trace.lay_out({reinterpret_cast<uint8_t*>(words_.data()), words_.size() * 4}, 0, records, 0);
    }

    krx::net_trace trace;

    // Both ends are included. Idents should start at 1, because 0 is what an empty place shows.
    void write(uint32_t first_ident, uint32_t last_ident) {
        for (uint32_t ident = first_ident; ident <= last_ident; ++ident)
            trace.append({.ident = ident}, [] { return 0U; });
    }

    // Takes a byte offset that is a multiple of 4; one behind the buffer throws.
    uint32_t word_at(size_t offset) const { return words_.at(offset / 4); }

    /// Of a ring in the short form.
    std::vector<uint32_t> idents() const {
        std::vector<uint32_t> result;
        // Records of 20 bytes start at offset 40, and the ident is 4 bytes into each, hence 44.
        for (size_t offset = 44; offset < words_.size() * 4; offset += 20) result.push_back(word_at(offset));
        return result;
    }

private:
    std::vector<uint32_t> words_;
};

TEST(NetworkTraceRing, WrapsToItsRestartIndex) {
    Ring ring(5);
    ring.write(1, 7);
    EXPECT_THAT(ring.idents(), ElementsAre(6, 7, 3, 4, 5));
    EXPECT_TRUE(ring.trace.wrapped());

    ring.trace.set_restart_index(2);
    ring.write(8, 12);
    // Writing goes on at place 2: 8, 9 and 10 fill places 2 to 4, then 11 and 12 restart at 2 and
    // overwrite 8 and 9.
    EXPECT_THAT(ring.idents(), ElementsAre(6, 7, 11, 12, 10));

    // An index behind the last record would lead the writer out of the ring.
    ring.trace.set_restart_index(5);
    ring.write(13, 15);
    // The index is held at the last place, 4, so 13, 14 and 15 all land there, each over the one
    // before.
    EXPECT_THAT(ring.idents(), ElementsAre(6, 7, 11, 12, 15));

    // Clearing also switches the trace off: 16 is dropped, and 17, written after switching on,
    // takes the first place.
    ring.trace.clear(0);
    ring.write(16, 16);
    ring.trace.set_active(true);
    ring.write(17, 17);
    EXPECT_THAT(ring.idents(), ElementsAre(17, 0, 0, 0, 0));
}

TEST(NetworkTraceRing, CountsInThirtyTwoBitsFrom65536Records) {
    Ring ring(65536);
    ring.trace.set_restart_index(3);
    // One more than the ring holds, so 65537 wraps to place 3 and the next index is 4.
    ring.write(1, 65537);
    // A count of 65536 does not fit in 16 bits. The short fields stay 0, and next index, count and
    // restart index follow as full words at 40, 44 and 48.
    EXPECT_EQ(ring.word_at(24), 0U) << "the short index and count";
    EXPECT_EQ(ring.word_at(24 + 16), 4U);
    EXPECT_EQ(ring.word_at(24 + 20), 65536U);
    EXPECT_EQ(ring.word_at(24 + 24), 3U);
    // In this form the records begin at 52, so the ident in place 3 is at 52 + 60 + 4 = 116.
    EXPECT_EQ(ring.word_at(24 + 28 + 3 * 20 + 4), 65537U);
}

TEST(NetworkTraceRing, WithoutRecordsCannotBeSwitchedOn) {
    Ring ring(0);
    // The request is ignored, as an active ring without places would leave the writer nowhere to
    // put a record.
    ring.trace.set_active(true);
    ring.write(1, 1);
    EXPECT_FALSE(ring.trace.active());
}

}  // namespace
}  // namespace test
