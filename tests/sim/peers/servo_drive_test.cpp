// The simulated drive, spoken to in literal bytes.
#include "sim/peers/servo_drive.h"

#include <gmock/gmock.h>

#include "sim/project/firmware_module.h"

namespace sim {
namespace {

using testing::ElementsAre;
using wire::Bytes;
using wire::get;
using wire::pack;

// Plays the network for a single drive: the fixture is the drive's bus, with empty frames for the
// other nodes, and moves the clock on by 1 ms a cycle. Acyclic requests go in as a telegram of
// counter, kind, parameter ID and data, and `ask` runs the drive until it can answer. Cyclic
// requests are written straight into `command(0)` and answered in `report(0)`. A new drive has not
// started its system, so tests that need it call `start_system` first.
class ServoDriveTest : public testing::Test, private Bus {
protected:
    /// The answer from its parameter ID on; empty when none comes.
    Bytes ask(uint8_t kind, uint16_t id, const Bytes& data) {
        // Each telegram gets a new counter, since the drive takes one with an unchanged counter
        // for a repetition and does not serve it again.
        Bytes telegram = pack(++counter_, kind, id);
        telegram.insert(telegram.end(), data.begin(), data.end());
        drive.receive(telegram);
        run(2);
        // Two placeholder bytes stand for a missing answer, so that cutting off counter and kind
        // below leaves an empty result.
        const Bytes answer = drive.take_answer().value_or(Bytes{0, 0});
        return {answer.begin() + 2, answer.end()};
    }
    Bytes read(uint16_t id) { return ask(0, id, {}); }

    /// The error number.
    uint16_t write(uint16_t id, const Bytes& data = {}) {
        const Bytes answer = ask(1, id, data);
        EXPECT_FALSE(answer.empty());
        // A served request is answered with its own ID. A refused one has FF FF there and the
        // error number in the next two bytes.
        return get<uint16_t>(answer) == id ? 0 : get<uint16_t>(answer, 2);
    }
    void write_all(const std::vector<std::pair<uint16_t, Bytes>>& writes) {
        for (const auto& [id, data] : writes) ASSERT_EQ(write(id, data), 0) << id;
    }

    // Each segment carries 252 bytes, the last one filled up with zeros; 1070 announces that more
    // follow and 1071 ends the block. A block of 600 bytes goes out as 252 and 252 under 1070,
    // then 96 bytes and 156 zeros under 1071.
    void send_segments(const Bytes& block) {
        for (size_t offset = 0; offset < block.size(); offset += 252) {
            Bytes segment(block.begin() + static_cast<ptrdiff_t>(offset), block.end());
            segment.resize(252);
            ASSERT_EQ(write(block.size() - offset > 252 ? 1070 : 1071, segment), 0);
        }
    }

    void run(int cycles) {
        while (cycles-- > 0) drive.cycle({now_us_ += 1000, 1000}, *this);
    }
    // The status word follows the 12 bytes of the cyclic answer.
    uint32_t status() const { return get<uint32_t>(drive.report(0), 12); }

    void make_ready_to_move() {
        drive.start_system();
        // 167 puts the axis at 100, from where the tests below count their positions. 161 and 162
        // are the speeds forwards and backwards, in units a second.
        write_all({{93, pack<uint16_t>(258)}, {167, pack(100)}, {161, pack(1000.F)}, {162, pack(500.F)}});
        run(20);
    }

    ServoDrive drive{{.boot_loader = build_firmware({.kind = FirmwareKind::BootLoader, .version = 0x0512}),
                      .system = build_firmware({.version = 0x1234, .length = 700})}};

private:
    wire::View frame_of(uint8_t /*node*/) const override { return {}; }
    wire::View report_of(uint8_t /*node*/, uint8_t /*channel*/) const override { return {}; }

    uint8_t counter_ = 0;
    uint32_t now_us_ = 0;
};

TEST_F(ServoDriveTest, IdentifiesItselfAndRefusesWhatIsWrongForItsState) {
    EXPECT_THAT(read(1438), ElementsAre(0x9E, 0x05, 28, 0, 0, 0));
    // The same read fails the second time, with error 8 behind FF FF.
    EXPECT_THAT(read(1438), ElementsAre(0xFF, 0xFF, 8, 0, 0, 0, 0, 0));
    // Two entries of 12 bytes, each with length and version in front: 0x02BC is 700 with 0x1234
    // for the system, 0x04B0 is 1200 with 0x0512 for the boot loader.
    EXPECT_THAT(read(1061), ElementsAre(0x25, 0x04, 4, 0, 0, 0,                                   //
                                        0xBC, 0x02, 0, 0, 0x34, 0x12, 0x30, 0xB1, 0x60, 0, 0, 0,  //
                                        0xB0, 0x04, 0, 0, 0x12, 0x05, 0x30, 0xB1, 0x60, 0, 0, 0));
    EXPECT_EQ(write(93, pack<uint16_t>(258)), 101);
    EXPECT_EQ(write(1051, pack<uint16_t>(24)), 0);
    EXPECT_THAT(read(1052), ElementsAre(0x1C, 0x04, 32, 0));
    // The burning test has the same parameter accepted on a new drive; here 1051 has been written
    // before it.
    EXPECT_EQ(write(1002, pack(700)), 101);

    EXPECT_EQ(write(1050), 0);
    // While the system starts, the drive does not answer at all.
    EXPECT_THAT(read(1052), ElementsAre());
    run(30);
    EXPECT_THAT(read(1052), ElementsAre(0x1C, 0x04, 16, 0));
}

TEST_F(ServoDriveTest, BurnsOnlyAWholeModuleThatFitsIt) {
    const Bytes fitting = build_firmware({.version = 0x1235, .length = 757});
    const Bytes foreign = build_firmware({.version = 0x1236, .hardware_types{5, 9}});
    // The second image passes the same steps and fails only at the burning, where its hardware
    // types are found not to fit.
    for (const auto& [image, result] : {std::pair{fitting, 16}, {foreign, 0x81}}) {
        ASSERT_EQ(write(1002, pack<uint32_t>(image.size())), 0);
        // Out of order, these are refused without spoiling the transfer: a second announcement of
        // a size, a last segment that comes too early, and the burning of an incomplete image.
        EXPECT_EQ(write(1002, pack(1)), 9);
        EXPECT_EQ(write(1071, Bytes(252)), 106);
        EXPECT_EQ(write(1053), 2);
        send_segments(image);
        ASSERT_EQ(write(1053), 0);
        EXPECT_EQ(read(1054).at(2), 1);
        run(200);
        EXPECT_EQ(read(1054).at(2), result);
        // Holds after both rounds: the refused image leaves the one burnt before it in place.
        EXPECT_EQ(drive.firmware.system(), fitting);
    }
}

TEST_F(ServoDriveTest, ServesARepeatedTelegramOnce) {
    drive.start_system();
    write_all({{501, pack<uint16_t>(3)}, {500, pack(5)}});
    drive.faults.drop_answer(1070);
    const Bytes segment{200, 1, 0x2E, 0x04, 1, 2, 3};
    // The first telegram is served but its answer is lost; its repetition only fetches the answer.
    // Were it stored twice, the five bytes would read 1, 2, 3, 1, 2.
    for (const bool answered : {false, true}) {
        drive.receive(segment);
        run(2);
        EXPECT_EQ(drive.take_answer().has_value(), answered);
    }
    // Parameter 500 announced five bytes, so the sixth is dropped as padding.
    EXPECT_EQ(write(1071, {4, 5, 0}), 0);
    EXPECT_THAT(drive.parameters().bytes(500, {{3, 0}}), ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(ServoDriveTest, DoesNotServeTheCyclicRequestThatItFindsAfterARestart) {
    std::ranges::copy(Bytes{0x1C, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, drive.command(0).begin());
    run(5);
    EXPECT_TRUE(drive.requests().empty());

    // Only the counter changes, from the 7 that the drive found at its start to 8, and that makes
    // the request a new one.
    drive.command(0)[11] = 8;
    run(2);
    EXPECT_THAT(drive.report(0).first(12), ElementsAre(0x1C, 0x04, 16, 0, 0, 0, 0, 0, 0, 0, 0, 8));
}

// A controller counts its wait for an answer from the frame that first carried the request, also where the drive was
// unplugged then and takes the request only once it is back.
TEST_F(ServoDriveTest, CountsAnAnswerLateFromTheFrameThatFirstCarriedItsRequest) {
    drive.start_system();
    const auto ask = [&](uint8_t counter) {
        std::ranges::copy(Bytes{0x1C, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, counter}, drive.command(0).begin());
    };
    // Counter 7 is the one found at the start and is not served; 8 is the first that gets an
    // answer.
    ask(7);
    run(2);
    ask(8);
    run(10);
    EXPECT_EQ(drive.answers_later_than(4), 0U);

    drive.unplug();
    ask(9);
    run(10);
    drive.plug_in();
    run(3);
    EXPECT_EQ(drive.report(0)[11], 9);
    // Ten cycles unplugged count towards the wait and at most three follow them, so the answer is
    // later than 10 cycles but not than 13.
    EXPECT_EQ(drive.answers_later_than(10), 1U);
    EXPECT_EQ(drive.answers_later_than(13), 0U);
}

TEST_F(ServoDriveTest, TravelsOnARampAndStopsForAHaltOrAnError) {
    make_ready_to_move();
    write_all({{163, pack(10'000)}, {164, pack(10'000)}, {168, pack(600)}});
    run(298);  // 100 ms and 50 units to get up to speed.
    // From 100: 50 units on the ramp, then 200 more in the remaining 200 ms at 1000 a second. The
    // last write has run two of the 300 cycles itself.
    EXPECT_NEAR(drive.axis().position(), 350, 1);
    // 0x0300 stays set throughout this test; 0x0800 is added while the axis travels, 0x0400 at its
    // target and 0x1000 while a halt brakes it.
    EXPECT_EQ(status() & 0x1F00, 0x0B00U);
    run(300);
    EXPECT_EQ(drive.axis().position(), 600);
    EXPECT_EQ(status() & 0x1F00, 0x0700U);

    write_all({{169, pack(200.F)}});
    run(100);
    // Braking from 200 at 10,000 a second squared takes 20 ms, so the halt is still under way
    // after the write's two cycles.
    write_all({{176, {}}});
    EXPECT_EQ(status() & 0x1F00, 0x1B00U);
    run(20);
    EXPECT_EQ(status() & 0x1F00, 0x0300U);

    write_all({{115, pack(-50)}});
    // 163 and 164 shape only the travel forwards; backwards the axis has its full speed within the
    // write's two cycles.
    EXPECT_EQ(drive.axis().speed(), -500);
    drive.axis().raise_error(4007, 9);
    run(1);
    EXPECT_EQ(status() & 0x31F00, 0x10300U);
    // 0x0FA7 is 4007, followed by the error's additional value. Reading the record takes it from
    // the drive, which clears the error bit.
    EXPECT_THAT(read(183), ElementsAre(183, 0, 0xA7, 0x0F, 9, 0, 0, 0));
    EXPECT_EQ(status() & 0x30000, 0U);
}

TEST_F(ServoDriveTest, RunsASequenceUntilItsEndOrItsFirstRefusedWrite) {
    drive.start_system();
    const Bytes header{2, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto run_sequence = [&](const Bytes& records) {
        Bytes first = header;
        first.insert(first.end(), records.begin(), records.end());
        write_all({{544, first}, {752, pack<uint16_t>(2)}});
        run(3);
    };
    // Records of six bytes: an ID and four bytes of value. 0x01A0 is 416, and the record with ID 0
    // continues its value with 5 and 6.
    run_sequence({0xA0, 1, 1, 2, 3, 4, 0, 0, 5, 6, 0, 0, 100, 0, 7, 0, 0, 0});
    EXPECT_THAT(drive.parameters().bytes(416), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(status() & 0x12000, 0x2000U);

    // The axis is not ready to move, so the write to 168 is refused and the sequence ends there:
    // 100 keeps 8 and never gets 9.
    run_sequence({100, 0, 8, 0, 0, 0, 168, 0, 1, 0, 0, 0, 100, 0, 9, 0, 0, 0});
    EXPECT_EQ(drive.parameters().get<int32_t>(100), 8);
    EXPECT_EQ(status() & 0x12000, 0x10000U);
    EXPECT_THAT(read(183), ElementsAre(183, 0, 0xEA, 0x1C, 1, 0, 0, 0));
}

TEST_F(ServoDriveTest, TracesAroundItsTrigger) {
    make_ready_to_move();
    // Four samples, 1 ms apart, begin 2 ms before the position passes 109.5. No ramp is set, so
    // the axis gains one unit a millisecond and the samples are 108 to 111. The trace is started
    // before the movement, which is written last.
    write_all({{140, pack<uint16_t>(0)},
               {135, pack<uint16_t>(1700)},
               {131, pack<uint16_t>(1700)},
               {132, {44}},
               {133, pack(109.5F)},
               {141, pack(0.004F)},
               {142, pack(0.001F)},
               {143, pack(-0.002F)},
               {137, pack<uint16_t>(260)},
               {168, pack(200)}});
    EXPECT_EQ(read(129).at(2), 2);
    run(10);
    ASSERT_EQ(read(129).at(2), 1);
    // A header of 60 bytes and four samples of 4 bytes.
    ASSERT_EQ(get<uint32_t>(read(1100), 2), 76U);

    Bytes expected = pack<uint16_t>(1061);
    wire::append(expected, 4, 0.001F, -0.002F, drive.channel().trace.samples().front().time_us, 8, 0x0004'06A4);
    expected.resize(2 + 60);
    wire::append(expected, 108, 109, 110, 111);
    EXPECT_EQ(read(1061), expected);
}

TEST_F(ServoDriveTest, TraceWaitsForTheNetworksStartAndTriggerBits) {
    drive.start_system();
    write_all({{135, pack<uint16_t>(1704)},
               {131, pack<uint16_t>(1704)},
               {132, {40}},
               {141, pack(0.002F)},
               {137, pack<uint16_t>(289)}});
    using enum DriveTrace::Status;
    // Bit 0x40 of the command's byte 10 is the start and 0x80 the trigger. The trace passes one
    // stage for each, and the status shows 0x40 from the start on.
    for (const auto& [kind, state, event] :
         {std::tuple{0x00, AwaitingStart, 0U}, {0x40, AwaitingTrigger, 0x40U}, {0xC0, Finished, 0x40U}}) {
        drive.command(0)[10] = static_cast<uint8_t>(kind);
        run(5);
        EXPECT_EQ(drive.channel().trace.status(), state);
        EXPECT_EQ(status() & 0x40, event);
    }
}

}  // namespace
}  // namespace sim
