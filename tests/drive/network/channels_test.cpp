// The acyclic and the cyclic parameter channel, used directly on the record of a running drive.
#include <numeric>

#include "drive/core/network/block_transfer.h"
#include "drive/core/network/cyclic_channel.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::Access;
using krx::DrvParId;
using krx::Progress;
using sim::wire::Bytes;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

// A value that fits into a single telegram, unlike kBlock, which is opened first and then
// transferred in segments.
constexpr DrvParId kPlain{1720};
constexpr DrvParId kBlock{1711};

// The idents of node 1 on the first interface.
constexpr uint32_t kStatusIdent = 1'000'254;
// Idents step by 4 for each node and by 10000 for each interface. Node 3 on the second interface
// thus has 1'001'288 + 10'000 + 2 * 4 = 1'011'296 for its cyclic read request, as the table in the
// layout test shows.
constexpr uint32_t kCyclicReadRequest = 1'001'288;
constexpr uint32_t kCyclicReadResponse = 1'001'289;
constexpr uint32_t kReadRequest = 1'002'416;
constexpr uint32_t kReadResponse = 1'002'417;

/// Of a network with a cycle of one millisecond.
constexpr uint32_t kAcyclicTimeoutUsec = 300'000;

// The bytes run 1, 2, 3 and wrap to 0 after 255. Since this period of 256 differs from the 252
// bytes of a segment, segments that are swapped or repeated do not compare equal.
Bytes counting_bytes(size_t length) {
    Bytes bytes(length);
    std::iota(bytes.begin(), bytes.end(), 1);
    return bytes;
}

class Channels : public DriveTest {
protected:
    // Starting the drive causes requests and trace records of its own. Both are discarded after
    // boot, so that the tests can compare complete lists.
    Channels() {
        plant.boot({.drives = 1, .channels = 2});
        drive().clear_requests();
        drive().parameters().set(1720, 77);
        forget_trace();
    }

    sim::ServoDrive& drive() { return plant.drive(1); }
    krx::NcMod& record() { return drive_record(1); }
    // Accesses made here share the fixture's status record, so an error stays there until
    // failure() collects it. Code that runs in parallel needs a record of its own.
    krx::AcycAccess access(uint8_t channel = 0) { return {record(), status, 0, channel}; }
    // Reading the error also resets it. A second call without a new error yields an empty record,
    // which is how the tests check that nothing else went wrong.
    ErrorRecord failure() { return ErrorRecord::of(std::exchange(status, {})); }

    std::optional<int32_t> read(DrvParId id = kPlain) {
        return plant.call([&] { return access().read<int32_t>(id); });
    }

    // Polls until the answer is finished, for at most 5 s. A failed ASSERT returns from this
    // helper only, so the calling test goes on with its next statement.
    void await(const std::function<Progress()>& poll) {
        ASSERT_TRUE(plant.cycle_until(
            1, [&] { return poll() == Progress::Finished; }, 5s));
    }

    void forget_trace() {
        manager().trace.clear(0);
        manager().trace.set_active(true);
    }

    // Returns what was traced since the last call and starts over, so consecutive checks in one
    // test do not see each other's records.
    std::vector<std::pair<uint32_t, uint16_t>> traced() {
        std::vector<std::pair<uint32_t, uint16_t>> records;
        for (const TraceRecord& each : net_trace()) records.emplace_back(each.ident, each.code);
        forget_trace();
        return records;
    }

    krx::err_rec status;
};

using Acyclic = Channels;
using testing::Pair;

TEST_F(Acyclic, ReachesTheChannelThatIsNamed) {
    EXPECT_TRUE(plant.call([&] { return access(1).write(kPlain, int16_t{-2}); }));
    EXPECT_THAT(drive().requests().back().data, ElementsAre(0xFE, 0xFF));
    EXPECT_EQ(drive().parameters(1).get<int16_t>(1720), -2);
    // Channel 0 still has its 77, so the write to channel 1 did not touch the parameter of the
    // same number there.
    EXPECT_EQ(read(), 77);
    EXPECT_EQ(failure(), ErrorRecord{});
}

// Two lost answers cost two repetitions and the third telegram succeeds. If every answer is lost,
// four telegrams go out, each waited for 300 ms, which gives the 1200 ms checked below.
TEST_F(Acyclic, RepeatsTheSameTelegramAndThenGivesUp) {
    drive().faults.drop_answer(1720, {.times = 2});
    EXPECT_EQ(read(), 77);
    EXPECT_EQ(record().acyclic.most_repetitions, 2);

    drive().clear_requests();
    drive().faults.drop_answer(1720, sim::kAlways);
    const sim::Duration start = plant.now();
    EXPECT_FALSE(plant.call([&] { return access().write(kPlain, 5); }));
    EXPECT_EQ(failure(), (ErrorRecord{32205, kAcyclicTimeoutUsec, 1720}));
    EXPECT_THAT(plant.now() - start, testing::AllOf(testing::Gt(1200ms), testing::Lt(1260ms)));
    ASSERT_EQ(drive().requests().size(), 4U);
    // Equal counters show that the last telegram repeats the first one and is not a new request.
    EXPECT_EQ(drive().requests().front().counter, drive().requests().back().counter);
    EXPECT_EQ(record().acyclic.most_repetitions, 4);
    // The read's two repetitions and the write's three make 5 in total, while the maximum reaches
    // 4 with the write that was given up.
    EXPECT_EQ(record().acyclic.total_repetitions, 5);
}

// Repetition is switched off, since a second attempt would hide a fault that occurs once. In these
// tests a read that times out reports 32204 and a write 32205, and an answer with a wrong first
// byte or a wrong length counts as none at all.
TEST_F(Acyclic, ReportsEachKindOfFailureAndIsUsableAfterIt) {
    const auto once = [&] { return plant.call([&] { return access().without_repetition().read<int32_t>(kPlain); }); };
    const struct {
        std::function<void()> cause;
        uint16_t number;
        std::optional<uint32_t> info;
    } cases[] = {
        {[&] { drive().faults.refuse(1720, 1234, 0x04030201); }, 1234, 0x04030201},
        {[&] { drive().faults.corrupt(1720, [](Bytes& answer) { ++answer[0]; }); }, 32204, kAcyclicTimeoutUsec},
        {[&] { drive().faults.corrupt(1720, [](Bytes& answer) { answer.resize(3); }); }, 32204, kAcyclicTimeoutUsec},
        {[&] { drive().faults.delay(1720, 400); }, 32204, kAcyclicTimeoutUsec},
        {[&] { plant.faults().fail("plAcycWrite"); }, 32200},
        {[&] { plant.faults().fail("plAcycRead"); }, 32202},
    };
    // Every round expects a new value, so an answer left over from an earlier round would be
    // noticed.
    int32_t value = 0;
    for (const auto& [cause, number, info] : cases) {
        cause();
        EXPECT_EQ(once(), std::nullopt);
        const ErrorRecord error = failure();
        // Where a case gives no info, the error's own info is put in, so that this field compares
        // equal and only number and parameter are checked.
        EXPECT_EQ(error, (ErrorRecord{number, info.value_or(error.info), 1720}));

        // The answer that is still on its way must not pass for the next request's.
        drive().parameters().set(1720, ++value);
        plant.run_for(2ms);
        EXPECT_EQ(once(), value) << "after error " << number;
    }
}

TEST_F(Acyclic, TakesALateAnswerUpToItsTimeOutAndNoLater) {
    const auto once = [&] { return plant.call([&] { return access().without_repetition().read<int32_t>(kPlain); }); };
    drive().faults.delay(1720, 290);
    sim::Duration start = plant.now();
    EXPECT_EQ(once(), 77);
    EXPECT_GT(plant.now() - start, 290ms);
    EXPECT_EQ(failure(), ErrorRecord{});

    drive().faults.delay(1720, 320);
    start = plant.now();
    EXPECT_EQ(once(), std::nullopt);
    EXPECT_EQ(failure(), (ErrorRecord{32204, kAcyclicTimeoutUsec, 1720}));
    // Counted in ticks of 10 ms, from the one in which the request went out.
    EXPECT_THAT(plant.now() - start, testing::AllOf(testing::Ge(300ms), testing::Lt(320ms)));
}

// The first read fills all four bytes with 0xFF. If the one-byte answer left the upper three as
// they were, the second would give 0xFFFFFF09, or -247, instead of 9.
TEST_F(Acyclic, FillsUpAShortAnswerWithZeros) {
    drive().parameters().set(1720, -1);
    EXPECT_EQ(read(), -1);
    drive().faults.answer_with(1720, {9});
    EXPECT_EQ(read(), 9);
}

TEST_F(Acyclic, ASecondRequestIsRefusedAndLeavesTheFirstUnharmed) {
    int32_t value = 0;
    ASSERT_TRUE(acyc_requ(record(), status, {.par_id = kPlain}));
    EXPECT_FALSE(acyc_requ(record(), status, {.par_id = DrvParId{1721}, .access = Access::Write}));
    // The error names the refused parameter 1721, not the one in progress. Fetching it also clears
    // the status, so the check at the end concerns the first request alone.
    EXPECT_EQ(failure(), (ErrorRecord{32201, 1, 1721}));

    await([&] { return acyc_resp(record(), status, krx::mutable_bytes_of(value)); });
    EXPECT_EQ(value, 77);
    EXPECT_EQ(failure(), ErrorRecord{});
}

// The request for 1721 is never followed by acyc_resp, so it still holds the channel when read()
// starts. The read must get its value nevertheless.
TEST_F(Acyclic, ARequestThatNobodyAsksAfterExpires) {
    ASSERT_TRUE(acyc_requ(record(), status, {.par_id = DrvParId{1721}}));
    EXPECT_EQ(read(), 77);
}

// The ranges 100 to 119 and 200 to 219 do not overlap, so a value that reached the wrong task
// would fail its comparison. The priorities differ, so the tasks can interrupt each other, and
// each has its own error record.
TEST_F(Acyclic, TasksTakeTurnsWithoutMixingTheirData) {
    const auto write_and_read_back = [&](DrvParId id, int32_t first) {
        krx::err_rec own_status;
        const krx::AcycAccess own(record(), own_status);
        for (int32_t value = first; value < first + 20; ++value) {
            EXPECT_TRUE(own.write(id, value));
            EXPECT_EQ(own.read<int32_t>(id), value);
        }
    };
    const RtkIdent low = plant.spawn("low", 20, [&] { write_and_read_back(DrvParId{1721}, 100); });
    const RtkIdent high = plant.spawn("high", 30, [&] { write_and_read_back(DrvParId{1722}, 200); });
    plant.join(low);
    plant.join(high);
}

// Unlike acyc_requ, these calls accept a second request while the first is open, as each is kept
// under its channel. The answers are collected in reverse order, and the refusal must still turn
// up with channel 0.
TEST_F(Acyclic, SeveralRequestsInFlightFindTheirOwnAnswers) {
    drive().faults.refuse(1721, 1234, 5);
    ASSERT_TRUE(nc_net_AcycMultiRequ(record(), status, {.par_id = DrvParId{1721}, .channel = 0}));
    ASSERT_TRUE(nc_net_AcycMultiRequ(record(), status, {.par_id = kPlain, .channel = 1}));
    await([&] { return nc_net_AcycMultiResp(record(), status, 1); });
    EXPECT_EQ(failure(), ErrorRecord{});
    await([&] { return nc_net_AcycMultiResp(record(), status, 0); });
    EXPECT_EQ(failure(), (ErrorRecord{1234, 5, 1721}));

    drive().faults.drop(1720);
    ASSERT_TRUE(nc_net_AcycMultiRequ(record(), status, {.par_id = kPlain, .access = Access::Write}));
    await([&] { return nc_net_AcycMultiResp(record(), status, 0); });
    EXPECT_EQ(failure(), (ErrorRecord{32205, kAcyclicTimeoutUsec, 1720}));
}

TEST_F(Acyclic, TracesWhatIsOfInterest) {
    const auto read_untraced = [&] {
        plant.call([&] { return acyc_requ_wait_resp(record(), status, {.par_id = kPlain, .untraced = true}); });
    };
    read();
    EXPECT_THAT(traced(), ElementsAre(Pair(kReadRequest, 1720), Pair(kReadResponse, 1720)));

    read_untraced();
    EXPECT_THAT(traced(), IsEmpty());
    drive().faults.refuse(1720, 1234);
    // A refused request is traced although it was marked as untraced, and its response carries
    // 65535 in place of the parameter number.
    read_untraced();
    EXPECT_THAT(traced(), ElementsAre(Pair(kReadRequest, 1720), Pair(kReadResponse, 65535)));

    drive().faults.answer_with(129, {20}, {.times = 3});
    for (int poll = 0; poll < 3; ++poll) read(DrvParId{129});
    // Three polls with the same answer leave a single record, under the status ident instead of
    // the read idents.
    EXPECT_THAT(traced(), ElementsAre(Pair(kStatusIdent, 129)));

    drive().faults.refuse(1438, 1);
    read(DrvParId{1438});
    // For 1438 a refusal is traced like an ordinary answer, with the parameter number and not
    // 65535.
    EXPECT_THAT(traced(), ElementsAre(Pair(kReadRequest, 1438), Pair(kReadResponse, 1438)));

    drive().faults.answer_with(1060, {1});
    read(DrvParId{1060});
    EXPECT_THAT(traced(), IsEmpty());
    read(DrvParId{1060});  // Refused, for no block is open.
    EXPECT_THAT(traced(), ElementsAre(Pair(kReadRequest, 1060), Pair(kReadResponse, 65535)));

    // Before cyclic operation the written segments are firmware, and stay out even when refused.
    record().phase.cyclic_service = false;
    EXPECT_FALSE(plant.call([&] { return access().write(DrvParId{1070}, int32_t{5}); }));
    EXPECT_THAT(traced(), IsEmpty());
    read(DrvParId{1060});
    EXPECT_THAT(traced(), ElementsAre(Pair(kReadRequest, 1060), Pair(kReadResponse, 65535)));
}

using Blocks = Channels;

// The first 1711 opens the write and the second one the read. 1070 and 1060 carry segments that
// others follow, 1071 and 1061 the last. A segment holds 252 bytes, so 253 need two, and 756 fill
// exactly three without an empty one at the end.
TEST_F(Blocks, TravelInSegmentsOfWhichTheLastIsMarked) {
    const struct {
        size_t length;
        std::vector<uint16_t> ids;
    } cases[] = {
        {1, {1711, 1071, 1711, 1061}},
        {252, {1711, 1071, 1711, 1061}},
        {253, {1711, 1070, 1071, 1711, 1060, 1061}},
        {756, {1711, 1070, 1070, 1071, 1711, 1060, 1060, 1061}},
    };
    for (const auto& [length, ids] : cases) {
        drive().clear_requests();
        const Bytes data = counting_bytes(length);
        Bytes back(length);
        EXPECT_TRUE(plant.call([&] { return write_block(access(), kBlock, data); }));
        EXPECT_EQ(plant.call([&] { return read_block(access(), kBlock, back); }), length);
        EXPECT_EQ(back, data);
        EXPECT_EQ(drive().requested_ids(), ids);
    }
}

// 260 bytes leave 8 for the second segment. Padding brings it to the full 252 with 244 zeros;
// without padding just the 8 bytes are sent.
TEST_F(Blocks, TheLastSegmentIsFilledWithZerosOrCutShort) {
    const Bytes data = counting_bytes(260);
    ASSERT_TRUE(plant.call([&] { return write_block(access(), kBlock, data); }));
    const Bytes padded = drive().requests().back().data;
    ASSERT_EQ(padded.size(), 252U);
    EXPECT_THAT(Bytes(padded.begin() + 8, padded.end()), Each(0));

    ASSERT_TRUE(plant.call([&] { return write_block(access(), kBlock, data, {.padded = false}); }));
    EXPECT_EQ(drive().requests().back().data.size(), 8U);
}

TEST_F(Blocks, AWriterTakesItsDataInAnyPieces) {
    const Bytes cam = counting_bytes(241);
    ASSERT_TRUE(plant.call([&] {
        // The total must be given in advance: 12 bytes packed below and the 241 of the cam. As 253
        // bytes exceed one segment and yet just a 1071 follows, part of them travels with the
        // opening telegram 432.
        krx::BlockWriter writer(access(), 12 + 241, {}, DrvParId{432});
        return writer.append(sim::wire::pack(uint16_t{3}, uint32_t{241}, uint16_t{0}, uint32_t{0})) &&
               writer.append(std::span(cam).first(100)) && writer.append(std::span(cam).subspan(100));
    }));
    EXPECT_THAT(drive().requested_ids(), ElementsAre(432, 1071));
    EXPECT_EQ(drive().parameters().bytes(500, {{3, 0}}), cam);
}

TEST_F(Blocks, AnAccessLeftOpenIsAbortedOnce) {
    const Bytes data = counting_bytes(300);
    Bytes start(2);
    ASSERT_TRUE(plant.call([&] { return open_block_write(access(), kBlock, 10); }));
    // With reopening forbidden, the access left open makes the drive refuse this one, and its
    // error 9 reaches the caller.
    EXPECT_FALSE(plant.call([&] { return write_block(access(), kBlock, data, {.reopen = false}); }));
    EXPECT_EQ(failure().number, 9);

    drive().clear_requests();
    EXPECT_TRUE(plant.call([&] { return write_block(access(), kBlock, data) && open_block_read(access(), kBlock); }));
    // The buffer takes just two bytes, but the result is the length of the whole block and all
    // segments are fetched.
    EXPECT_EQ(plant.call([&] { return read_block(access(), kBlock, start); }), 300U);
    EXPECT_THAT(start, ElementsAre(1, 2));
    // In each direction the refused 1711 is followed by one abort, 1072 for writing and 1062 for
    // reading, and by a second 1711 that succeeds. The single 1711 in between is the read that was
    // opened and left.
    EXPECT_THAT(drive().requested_ids(), ElementsAre(1711, 1072, 1711, 1070, 1071, 1711, 1711, 1062, 1711, 1060, 1061));
    EXPECT_EQ(failure(), ErrorRecord{});
}

// 40000 counts as a warning and 1234 as an error. Even a warning that the transfer passes over is
// left in the status for the caller.
TEST_F(Blocks, OnlyAWarningLetsTheTransferGoOn) {
    const auto written_despite = [&](uint16_t refusal, krx::BlockRules rules) {
        drive().clear_requests();
        drive().faults.refuse(1071, refusal);
        const bool written = plant.call([&] { return write_block(access(), kBlock, counting_bytes(300), rules); });
        EXPECT_EQ(failure().number, refusal);
        return written;
    };
    EXPECT_TRUE(written_despite(40000, {}));
    EXPECT_FALSE(written_despite(40000, {.past_warnings = false}));
    EXPECT_FALSE(written_despite(1234, {}));
}

TEST_F(Blocks, ASegmentThatComesShortIsAFailure) {
    Bytes back(300);
    drive().parameters().set_bytes(1711, counting_bytes(300));
    // Four bytes precede the data in an answer, so 100 of the 252 expected bytes remain. The error
    // gives this 100 as its info.
    drive().faults.corrupt(1060, [](Bytes& answer) { answer.resize(4 + 100); });
    EXPECT_EQ(plant.call([&] { return read_block(access(), kBlock, back); }), std::nullopt);
    EXPECT_EQ(failure(), (ErrorRecord{32202, 100, 1060}));
}

class Cyclic : public Channels {
protected:
    krx::CycParChannel& cyclic() { return record().channels[0].cyclic; }

    /// The cycles that it took.
    uint32_t read_cyclically() {
        // The first poll sends the request and the later ones ask for the answer, so the result,
        // one less than the polls, counts the cycles spent asking.
        uint32_t cycles = 0;
        await([&] {
            if (cycles++ != 0) return cyc_par_resp(record(), status, 0);
            EXPECT_TRUE(cyc_par_read(record(), status, kPlain, 0, 0));
            return Progress::Running;
        });
        return cycles - 1;
    }
};

// 260 requests are more than a one-byte counter can number. The value changes each time, so an old
// answer taken for a new one would show.
TEST_F(Cyclic, MatchesAnswersAcrossTheCountersWrap) {
    for (int32_t value = 0; value < 260; ++value) {
        drive().parameters().set(1720, value);
        read_cyclically();
        ASSERT_EQ(krx::load_le<int32_t>(cyclic().input.telegram.data.data()), value);
    }
    EXPECT_EQ(failure(), ErrorRecord{});
}

TEST_F(Cyclic, WaitsForExactlyItsTimeOut) {
    drive().faults.drop(1720);
    EXPECT_EQ(read_cyclically(), 17U);
    EXPECT_EQ(failure(), (ErrorRecord{32010, 16'000, 1720}));
    EXPECT_EQ(cyclic().response_id, DrvParId{0});
}

TEST_F(Cyclic, TakesAnAnswerInTheLastCycleOfItsTimeOut) {
    // Without a delay the answer is there in the second cycle; the time-out is 16 cycles of 1 ms.
    drive().faults.delay(1720, 15);
    // The answer, due in the second cycle, arrives in the 17th when delayed by 15, and one cycle
    // too late when delayed by 16. Both reads therefore take 17 cycles, and only the error tells
    // them apart.
    EXPECT_EQ(read_cyclically(), 17U);
    EXPECT_EQ(failure(), ErrorRecord{});
    EXPECT_EQ(krx::load_le<int32_t>(cyclic().input.telegram.data.data()), 77);

    drive().faults.delay(1720, 16);
    EXPECT_EQ(read_cyclically(), 17U);
    EXPECT_EQ(failure(), (ErrorRecord{32010, 16'000, 1720}));
}

TEST_F(Cyclic, ASecondRequestLeavesTheFrameAlone) {
    drive().faults.refuse(1720, 1234, 5);
    ASSERT_TRUE(cyc_par_read(record(), status, kPlain, 0, 0));
    EXPECT_FALSE(cyc_par_write(record(), status, DrvParId{1721}, {}, 0, 0));
    EXPECT_EQ(failure(), (ErrorRecord{32207, 0, 1721}));

    await([&] { return cyc_par_resp(record(), status, 0); });
    EXPECT_EQ(failure(), (ErrorRecord{1234, 5, 1720}));
    // The refused write of 1721 never reached the drive, so the frame still held the first
    // request.
    EXPECT_THAT(drive().requested_ids(), ElementsAre(1720));
}

TEST_F(Cyclic, AnUntracedRequestIsTracedOnlyWithItsErrorAnswer) {
    cyclic().untraced = true;
    read_cyclically();
    EXPECT_THAT(traced(), IsEmpty());

    cyclic().untraced = true;
    drive().faults.refuse(1720, 1234);
    read_cyclically();
    // The request appears as well as its answer, although the refusal was not yet known when it
    // was sent.
    EXPECT_THAT(traced(), ElementsAre(Pair(kCyclicReadRequest, 1720), Pair(kCyclicReadResponse, 65535)));
}

}  // namespace
}  // namespace test
