// Data blocks, cams and parameter sequences through the idle task, and the queue in which they wait for it.
#include <functional>

#include "tests/drive/transfers/transfer_rig.h"

namespace test {
namespace {

using krx::DrvParId;
using krx::NcDataBlockRecord;
using krx::NcDataBlockRequest;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using Index = sim::ParameterStore::Index;

// Passed as the subject of a transfer of a parameter sequence, where kBlock and kCam select the
// other two kinds.
constexpr uint16_t kSequence = 565;

// A new fixture, and so a newly booted axis, serves each test. The helpers tie two sides together:
// the record in the axis and the block in the drive must carry the same indices, 3 and 4, or a
// transfer would reach a block other than the one that put_into_drive() filled.
class DataBlocks : public TransferTest {
protected:
    /// Block 1711 with the indices 3 and 4.
    NcDataBlockRecord& user_block() {
        // The whole record is assigned, so members not named here, such as the name, the buffer
        // and the results of an earlier transfer, go back to their defaults. The reference
        // returned points into the axis, and changes made through it count for the next transfer.
        axis->data_block = {.par_id = DrvParId{1711}, .index = {{{DrvParId{1712}, 3}, {DrvParId{1713}, 4}}}};
        return axis->data_block;
    }

    void put_into_drive(const Blob& block) { drive().parameters().set_bytes(1711, block, Index{3, 4}); }
    Blob in_drive() { return drive().parameters().bytes(1711, Index{3, 4}); }

    motion::Axis axis = boot_axis();
};

TEST_F(DataBlocks, ComeBackAsTheyWereSent) {
    // The sizes lie on both sides of the limits of a segment. A segment has 252 bytes, of which a
    // cam's first one has 240 for data. 253 bytes therefore need a second segment, and 100'003
    // bytes need 397, the last with 211 bytes.
    for (const size_t size : {1, 240, 241, 252, 253, 100'003}) {
        SCOPED_TRACE(size);
        const Blob block = pattern(size);
        NcDataBlockRecord& record = user_block();
        files().write("DATA", "sent", text_of(block));
        name_file(record, "sent");
        EXPECT_THAT(transfer(axis, kBlock, kDownload), IsEmpty());
        EXPECT_EQ(in_drive(), block);
        // A transfer with a file has no module to point at, so module_data must be null.
        EXPECT_EQ(std::tuple(record.done, record.length, record.module_data), std::tuple(1, size, nullptr));

        name_file(record, "back");
        EXPECT_THAT(transfer(axis, kBlock, kUpload), IsEmpty());
        EXPECT_EQ(file("back"), text_of(block));

        // The same record now names a module, and the block still in the drive is uploaded a
        // second time.
        name_module(record, "back");
        EXPECT_THAT(transfer(axis, kBlock, kUpload), IsEmpty());
        // The data of a module is padded to a multiple of four bytes, so a block of 253 bytes may
        // be followed by zeros. The comparison covers the first size bytes for that reason.
        EXPECT_EQ(part_of(plant.modules().section("back"), 0, size), block);
        EXPECT_EQ(record.module_ident, plant.modules().find("back")->ident);
        // The record points at the installed module's own data in section 2, not at a copy.
        EXPECT_EQ(record.module_data, plant.modules().find("back")->sections[2].data());

        // The buffer has one byte more than the record is told of. If that byte is still 0xEE
        // after the read, nothing was written past the end.
        Blob buffer(size + 1, 0xEE);
        record.buffer = buffer.data();
        record.buffer_size = size;
        EXPECT_THAT(transfer(axis, kBlock, kRead), IsEmpty());
        EXPECT_EQ(part_of(buffer, 0, size), block);
        EXPECT_EQ(buffer.back(), 0xEE);
        // The upload before this one left a module number in the record. A read into a buffer
        // makes no module, so the number must be back at 0.
        EXPECT_EQ(std::tuple(record.done, record.length, record.module_ident), std::tuple(1, size, 0U));
    }
}

TEST_F(DataBlocks, AnUploadedModuleTellsWhatItHoldsAndCanBeSentAgain) {
    put_into_drive(pattern(252));
    name_module(user_block(), "block");
    transfer(axis, kBlock, kUpload);
    // The two indices are written first, then 1711 is addressed, and then the data follows. 252
    // bytes fill exactly one segment, which is also the last, so 1061 is used without a 1060
    // before it.
    EXPECT_THAT(acyclic_ids(), ElementsAre(1712, 1713, 1711, 1061));
    // The information names the source with the high byte first: 0x06AF is 1711, and the indices 3
    // and 4 stand in bytes 6 to 7 and 10 to 11. The leading 33 is the type that a later download
    // expects of the module.
    EXPECT_EQ(info_of("block"), (Blob{33, 0, 0x06, 0xAF, 0, 2, 0, 3, 0x10, 0, 0, 4}));

    // The drive's block is emptied so that the comparison below can succeed only through the
    // download.
    put_into_drive({});
    EXPECT_THAT(transfer(axis, kBlock, kDownload), IsEmpty());
    EXPECT_THAT(acyclic_ids(), ElementsAre(1712, 1713, 1711, 1071));
    EXPECT_EQ(in_drive(), pattern(252));
    EXPECT_EQ(axis->data_block.module_ident, plant.modules().find("block")->ident);

    // Parameter 500 has one index, 501, and its upload gives a module of type 27 instead of 33.
    // The information holds 0x01F4, which is 500, and the index 2, with 0 in the place of the
    // second index.
    drive().parameters().set_bytes(500, pattern(400), Index{2, 0});
    axis->data_block = {.name = {"cam"}, .par_id = DrvParId{500}, .index = {{{DrvParId{501}, 2}}}};
    transfer(axis, kBlock, kUpload);
    EXPECT_EQ(info_of("cam"), (Blob{27, 0, 0x01, 0xF4, 0, 2, 0, 2, 0x10, 0, 0, 0}));
    // The module came from index 2 but is sent to index 5: the index of the request decides, not
    // the one stored in the module.
    NcDataBlockRequest request{.module_name = {"cam"}, .index = 5};
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
    EXPECT_EQ(cam_in(drive(), 5), pattern(400));
}

TEST_F(DataBlocks, AFileIsWrittenThroughTheStagingBufferOrWithoutIt) {
    put_into_drive(pattern(50'000));
    name_file(user_block(), "block");
    const size_t before = plant.heap().bytes();
    transfer(axis, kBlock, kUpload);
    // The 199 segments of 50'000 bytes are collected in a staging buffer of 20'000 bytes, which
    // takes three writes.
    EXPECT_EQ(plant.faults().calls("FileWrite"), 3U);
    EXPECT_EQ(plant.heap().bytes(), before);

    // Without memory for the staging buffer the upload still succeeds, but writes every segment by
    // itself: 198 of 252 bytes and one of 104. The count of calls runs on from the 3 above.
    plant.faults().fail("SM_malloc");
    EXPECT_THAT(transfer(axis, kBlock, kUpload), IsEmpty());
    EXPECT_EQ(plant.faults().calls("FileWrite"), 3U + 199U);
    EXPECT_EQ(file("block"), text_of(pattern(50'000)));
}

// The block is large enough for the transfer to last longer than 20 cycles, so the test can look
// at memory and state while it is under way. The usage of the cyclic program is taken before and
// after both transfers, and the difference is judged at the end.
TEST_F(DataBlocks, MoveBesideTheCyclesAndHoldNoCopyOfTheBlock) {
    const Blob block = pattern(100'003);
    put_into_drive(block);
    name_file(user_block(), "block");
    const sim::Usage cyclic_before = plant.dynamic_program_usage();
    const size_t heap_before = plant.heap().bytes();
    const uint32_t module_memory = plant.faults().calls("KxmAllocModuleMemory");

    start(axis, kBlock, kUpload);
    plant.run_cycles(1, 20);
    // If the transfer had already ended, the heap check below would measure nothing, hence the
    // ASSERT.
    ASSERT_EQ(object_of(axis).work.transfer.type, krx::NcTransferType::BlockUploadToObject) << "still under way";
    EXPECT_EQ(plant.heap().bytes() - heap_before, 20'000U) << "the staging buffer alone";
    EXPECT_EQ(plant.modules().loose_blocks(), 0U);

    EXPECT_THAT(await_transfer(axis), IsEmpty());
    EXPECT_EQ(file("block"), text_of(block));
    // The data goes to the file by way of the staging buffer, so no module memory may be allocated
    // for a copy of the block.
    EXPECT_EQ(plant.faults().calls("KxmAllocModuleMemory"), module_memory);

    // Another pattern than the one in the drive, so that a download that changed nothing would be
    // noticed.
    files().write("DATA", "block", text_of(pattern(100'003, 5)));
    start(axis, kBlock, kDownload);
    plant.run_cycles(1, 20);
    ASSERT_EQ(object_of(axis).work.transfer.type, krx::NcTransferType::BlockDownload) << "still under way";
    EXPECT_THAT(await_transfer(axis), IsEmpty());
    EXPECT_EQ(in_drive(), pattern(100'003, 5));

    const sim::Usage cyclic = plant.dynamic_program_usage() - cyclic_before;
    // This guards the two checks that follow: had the cycles taken no locks at all, finding no
    // waits would prove nothing.
    EXPECT_GT(cyclic.locks, 0U) << "the cycles shared the locks of the transfers";
    EXPECT_EQ(cyclic.allocations, 0U);
    EXPECT_EQ(cyclic.waits, 0U);
}

TEST_F(DataBlocks, AFaultyRecordIsRefusedBeforeAnythingIsSent) {
    using Record = NcDataBlockRecord;
    // Turns the record into one for parameter 500. The second index, 1713, is left in place, so
    // even with the right first index, 501, the record is still faulty and fails with the number
    // for the second index.
    const auto cam = [](Record& r, uint16_t first) {
        r.par_id = DrvParId{500};
        r.index[0].par_id = DrvParId{first};
    };
    // Each row spoils a record that is otherwise in order and names the module "block", which does
    // not exist. The row that spoils nothing gets 32131 for that, so the rows with other numbers
    // show which checks come before the module is looked up. The info 33 * 256 + 11 gives the
    // expected type, then the type found.
    const struct {
        uint16_t action;
        std::function<void(Record&)> spoil;
        ErrorRecord error;
    } rows[] = {
        {kDownload, [](Record& r) { r.par_id = DrvParId{0}; }, {32323}},
        {kUpload, [](Record& r) { r.par_id = DrvParId{119}; }, {32323}},
        {kUpload, [](Record& r) { r.index[0].par_id = DrvParId{119}; }, {32324}},
        {kUpload, [](Record& r) { r.index[1].par_id = DrvParId{119}; }, {32325}},
        {kDownload, [&](Record& r) { cam(r, 1712); }, {32324}},
        {kDownload, [&](Record& r) { cam(r, 501); }, {32325}},
        {kDownload, [](Record& r) { r.name = {}; }, {32322}},
        {kUpload, [](Record& r) { r.name = {}; }, {32322}},
        {kDownload, [](Record& r) { r.type = krx::NcDataObjectType{2}; }, {32410}},
        {kUpload, [](Record& r) { r.type = krx::NcDataObjectType{2}; }, {32410}},
        {kDownload, [](Record& /*r*/) {}, {32131}},
        {kDownload, [](Record& r) { name_file(r, "none"); }, {32402}},
        {kUpload, [](Record& r) { name_module(r, "krx10cfg"); }, {32133, 33 * 256 + 11}},
        {kRead, [](Record& r) { r.buffer_size = 8; }, {32326}},
        {kRead, [](Record& r) { r.buffer = &r; }, {32327}},
    };
    for (const auto& row : rows) {
        // A fresh record for each row, or the damage done by one row would carry over into the
        // next.
        NcDataBlockRecord& record = user_block();
        name_module(record, "block");
        row.spoil(record);
        EXPECT_THAT(transfer(axis, kBlock, row.action), ElementsAre(row.error));
        EXPECT_EQ(std::pair(record.done, record.error), (std::pair<uint8_t, uint8_t>(0, 1))) << row.error;
        // All faults are found before the first request, so the drive has seen neither an index
        // nor an opened block.
        EXPECT_THAT(acyclic_ids(), IsEmpty()) << row.error;
    }
}

// A transfer that fails after 1711 has opened the block leaves the access open in the drive. The
// next transfer must abort it and open the block again before any data can move.
TEST_F(DataBlocks, AnAccessThatAFailureLeftOpenIsAborted) {
    put_into_drive(pattern(300));
    Blob buffer(300);
    NcDataBlockRecord& record = user_block();
    record.buffer = buffer.data();
    // One byte too few. The length of the block is known only once the drive has answered, so this
    // error comes after the access was opened.
    record.buffer_size = 299;
    EXPECT_THAT(transfer(axis, kBlock, kRead), ElementsAre(ErrorRecord{32328}));
    record.buffer_size = 300;
    EXPECT_THAT(transfer(axis, kBlock, kRead), IsEmpty());
    // These are the requests of the second transfer alone. 1711 appears twice with the abort,
    // 1062, in between, and then come 252 and 48 bytes.
    EXPECT_THAT(acyclic_ids(), ElementsAre(1712, 1713, 1711, 1062, 1711, 1060, 1061));

    files().write("DATA", "block", text_of(pattern(300, 9)));
    name_file(record, "block");
    // The refusal holds for one request. The error record carries its number and info, and the
    // parameter that was refused.
    drive().faults.refuse(1070, 1234, 5);
    EXPECT_THAT(transfer(axis, kBlock, kDownload), ElementsAre(ErrorRecord{1234, 5, 1070}));
    EXPECT_THAT(transfer(axis, kBlock, kDownload), IsEmpty());
    // A download is aborted with 1072 in place of 1062, and otherwise recovers in the same way.
    EXPECT_THAT(acyclic_ids(), ElementsAre(1712, 1713, 1711, 1072, 1711, 1070, 1071));
    EXPECT_EQ(in_drive(), pattern(300, 9));
}

TEST_F(DataBlocks, ADestinationThatFailsOnTheWayFailsTheUpload) {
    // Each row names a call, which of its next calls is to fail, whether the destination is a file
    // or a module, and the error expected. 21'000 bytes exceed the staging buffer of 20'000, so
    // there is a second FileWrite that can fail, and the 84 segments leave room for a failure at
    // the third ncda_wr.
    const struct {
        const char* call;
        uint32_t nth;
        bool file;
        uint16_t error;
    } rows[] = {{"FileCreate", 1, true, 32406}, {"FileWrite", 1, true, 32407},
                {"FileWrite", 2, true, 32407},  {"FileClose", 1, true, 32408},
                {"ncda_wr", 3, false, 32417},   {"KxmAllocModuleMemory", 1, false, 32173}};
    failed_closes = 1;
    put_into_drive(pattern(21'000));
    const size_t blocks = plant.heap().blocks();
    for (const auto& row : rows) {
        // Each row has a destination of its own, "b0" to "b5", so what one row leaves behind
        // cannot affect another.
        NcDataBlockRecord& record = user_block();
        (row.file ? name_file : name_module)(record, "b" + std::to_string(&row - rows));
        plant.faults().fail(row.call, row.nth);
        EXPECT_THAT(transfer(axis, kBlock, kUpload), ElementsAre(testing::Field(&ErrorRecord::number, row.error)));
        // Both flags in one number: 1 is done, 2 is failed, 0 is neither and 3 would be both. The
        // tests below use the same sum.
        EXPECT_EQ(record.done + 2 * record.error, 2) << row.call;
    }
    // Wherever the upload failed, its staging buffer has been given back.
    EXPECT_EQ(plant.heap().blocks(), blocks);
}

TEST_F(DataBlocks, ADriveThatIsLostOnTheWayFailsTheTransferAndServesTheNextOnceItIsBack) {
    const Blob cam = pattern(20'000);
    NcDataBlockRequest request = request_for(cam, 1);
    start(axis, kCam, kDownload, &request);
    // Long enough for the transfer to have begun, and too short for the 80 segments of the cam, so
    // the drive is lost in the middle.
    plant.run_for(20ms);
    drive().unplug();
    // Losing the drive may enter further errors, so the list only has to contain the one about the
    // segment.
    EXPECT_THAT(await_transfer(axis), Contains(testing::Field(&ErrorRecord::par_id, 1070)));
    EXPECT_EQ(request.done + 2 * request.error, 2);

    drive().plug_in();
    plant.await([&] { return axis->network.initialised != 0; });
    // Drops what the outage has entered, so that it is not taken for a result of the next
    // transfer.
    axis.take_errors();
    transfer(axis, kCam, kDownload, &request);
    EXPECT_EQ(request.done, 1);
    EXPECT_EQ(cam_in(drive(), 1), cam);
}

// A warning in place of a segment's answer is entered as an error record but does not stop the
// transfer. The position still moves on by the whole segment, so later data lands where it
// belongs.
TEST_F(DataBlocks, AWarningAboutASegmentIsEnteredAndTheTransferGoesOnToItsEnd) {
    put_into_drive(pattern(300));
    Blob buffer(300);
    NcDataBlockRecord& record = user_block();
    record.buffer = buffer.data();
    record.buffer_size = 300;
    // The drive serves the segment, and warns about it.
    const auto warn = [](Blob& answer) { answer = {answer[0], answer[1], 0xFF, 0xFF, 0x40, 0x9C}; };
    drive().faults.corrupt(1060, warn);
    EXPECT_THAT(transfer(axis, kBlock, kRead), ElementsAre(ErrorRecord{40'000, 0, 1060}));
    EXPECT_EQ(std::pair(record.done, record.error), (std::pair<uint8_t, uint8_t>(1, 0)));
    // The answer with the warning brought no data, so the first 252 bytes keep the zeros the
    // buffer started with. The other 48 come from the next segment.
    EXPECT_THAT(part_of(buffer, 0, 252), Each(0));
    EXPECT_EQ(part_of(buffer, 252, 48), part_of(pattern(300), 252, 48));

    const Blob cam = pattern(600);
    NcDataBlockRequest request = request_for(cam, 1);
    drive().faults.corrupt(1070, warn);
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), ElementsAre(ErrorRecord{40'000, 0, 1070}));
    EXPECT_EQ(request.done + 2 * request.error, 1);
    // On a download just the answer was changed. The drive has stored the segment, so the cam is
    // complete.
    EXPECT_EQ(cam_in(drive(), 1), cam);
}

// A drive has 300 ms to answer a request, which is then sent again, up to three more times.
TEST_F(DataBlocks, ALateAnswerIsAskedForAgainAndASilentDriveFailsTheTransferAtItsTimeOut) {
    const Blob cam = pattern(600);
    NcDataBlockRequest request = request_for(cam, 1);
    // An answer after 280 ms is in time. One after 330 ms comes too late, and 1070 is sent once
    // more. The 600 bytes go as 240, 252 and 108.
    for (const auto& [delay, sent] : {std::pair(280U, Ids{432, 1070, 1071}), {330U, {432, 1070, 1070, 1071}}}) {
        SCOPED_TRACE(delay);
        drive().faults.delay(1070, delay);
        EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
        EXPECT_EQ(acyclic_ids(), sent);
        EXPECT_EQ(request.done, 1);
        EXPECT_EQ(cam_in(drive(), 1), cam);
    }

    drive().faults.drop_answer(1070, sim::kAlways);
    const sim::Duration start = plant.now();
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), ElementsAre(ErrorRecord{32205, 300'000, 1070}));
    // Four attempts of 300 ms each make 1200 ms. The info of the error above is the time allowed
    // for one attempt, 300'000 microseconds.
    EXPECT_THAT(plant.now() - start, testing::AllOf(testing::Gt(1200ms), testing::Lt(1300ms)));
    EXPECT_EQ(request.done + 2 * request.error, 2);

    // The answers were dropped for good, so the fault must be lifted before another transfer can
    // succeed.
    drive().faults.clear();
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
    EXPECT_EQ(request.done, 1);
}

// ---- Blocks that a request describes ----

TEST_F(DataBlocks, ACamCarriesItsIndexInItsFirstSegment) {
    // The first segment, 432, has room for 240 bytes of data. With 241 the last byte needs a 1071,
    // and 493 is 240 + 252 + 1, which puts a 1070 in between.
    for (const auto& [size, ids] : {std::pair(240U, Ids{432}), {241, {432, 1071}}, {493, {432, 1070, 1071}}}) {
        const Blob cam = pattern(size);
        NcDataBlockRequest request = request_for(cam, 7);
        EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
        EXPECT_EQ(acyclic_ids(), ids);
        EXPECT_EQ(cam_in(drive(), 7), cam);
        EXPECT_EQ(std::pair(request.done, request.transferred), std::pair(uint8_t{1}, size));
    }
    // 12 bytes of header precede the 240 bytes of data and fill the segment up to 252. They begin
    // with the index 7 and the length 493, which is 0x01ED, low byte first.
    EXPECT_EQ(part_of(drive().requests_for(432).at(0).data, 0, 12), (Blob{7, 0, 0xED, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Blob last = drive().requests_for(1071).at(0).data;
    // One byte is left for the last segment, yet it is sent at its full size with zeros behind the
    // data.
    ASSERT_EQ(last.size(), 252U);
    EXPECT_THAT(part_of(last, 1, 251), Each(0));

    const Blob cam = pattern(8);
    NcDataBlockRequest request = request_for(cam, 9);
    // With this flag set the cam arrives at index 0, although the request names index 9.
    request.flags = 1;
    transfer(axis, kCam, kDownload, &request);
    EXPECT_EQ(cam_in(drive(), 0), cam);
}

TEST_F(DataBlocks, AnyOtherBlockOfARequestIsOpenedWithItsLength) {
    const Blob block = pattern(300);
    NcDataBlockRequest request = request_for(block, 0);
    start(axis, kCam, kDownload, &request);
    // Must happen between start() and the wait, while the transfer has not yet been carried out.
    // Any parameter other than that of the cams takes the path without an index in the first
    // segment: 1711 opens the block, and the 300 bytes follow as 252 and 48.
    object_of(axis).work.transfer.block_par_id = DrvParId{1711};
    EXPECT_THAT(await_transfer(axis), IsEmpty());
    EXPECT_THAT(acyclic_ids(), ElementsAre(1711, 1070, 1071));
    EXPECT_EQ(drive().parameters().bytes(1711), block);
}

TEST_F(DataBlocks, AFaultyRequestIsRefused) {
    const uint32_t word = 0;
    // The rows leave out or contradict one thing at a time: the index, the data, the length, or
    // data and a module given together. A sequence cannot come from a module, and its length of 4
    // bytes is less than a single record.
    const std::tuple<uint16_t, NcDataBlockRequest, uint16_t> rows[] = {
        {kCam, {.length = 4, .data = &word}, 32171},
        {kSequence, {.length = 4, .data = &word}, 32171},
        {kCam, {.length = 4, .index = 1}, 32138},
        {kCam, {.data = &word, .index = 1}, 32139},
        {kCam, {.data = &word, .module_name = {"cam"}, .index = 1}, 32140},
        {kCam, {.module_name = {"cam"}, .index = 1}, 32131},
        {kSequence, {.module_name = {"cam"}, .index = 1}, 32138},
        {kSequence, {.length = 4, .data = &word, .index = 1}, 32139},
        {kSequence, {.length = 4, .data = &word, .index = 1, .format = 254}, 32141},
    };
    // The row is copied because the transfer writes its result into the request, while the table
    // is const.
    for (auto [subject, request, error] : rows) {
        EXPECT_THAT(transfer(axis, subject, kDownload, &request), ElementsAre(ErrorRecord{error}));
        EXPECT_EQ(request.done + 2 * request.error, 2) << error;
        EXPECT_THAT(acyclic_ids(), IsEmpty()) << error;
    }
    // Without a request there is nowhere to put a result, so the error record is the sole sign of
    // the failure.
    EXPECT_THAT(transfer(axis, kCam, kDownload, nullptr), ElementsAre(ErrorRecord{32137}));
}

// ---- Parameter sequences ----

template <typename Record>
NcDataBlockRequest sequence_of(const std::vector<Record>& records, uint16_t format) {
    // The length counts bytes, not records. The request points into the caller's vector, which
    // must therefore live until the transfer has ended.
    return {.length = records.size() * sizeof(Record), .data = records.data(), .index = 2, .format = format};
}

// The same three values are given by address, as short text, as bytes and as long text, and must
// give the same block in the drive. The values are 4, 6 and 2 bytes wide, so one is too wide for a
// record of the drive and one is narrower.
TEST_F(DataBlocks, ASequenceIsTheSameInAllFourFormats) {
    int32_t limit = 258;
    std::array<uint8_t, 6> start{9, 0, 0, 0, 5, 6};
    uint16_t index = 3;
    const DrvParId a{119}, b{416}, c{882};
    const std::vector<krx::NcParAddressRecord> addresses{{a, {}, &limit}, {b, {}, &start}, {c, {}, &index}};
    const std::vector<krx::NcParShortTextRecord> short_texts{{a, {"258"}}, {b, {"9 5 6"}}, {c, {"3"}}};
    // The 7 lies beyond the two bytes of parameter 882 and must not appear in the block.
    const std::vector<krx::NcParValueRecord> values{{a, {}, {2, 1}}, {b, {}, {9, 0, 0, 0, 5, 6}}, {c, {}, {3, 0, 7}}};
    const std::vector<krx::NcParLongTextRecord> long_texts{{a, {"0x00000000102"}}, {b, {"9 5 6"}}, {c, {"3"}}};

    for (NcDataBlockRequest request :
         {sequence_of(addresses, 0), sequence_of(short_texts, 1), sequence_of(values, 2), sequence_of(long_texts, 3)}) {
        drive().parameters().clear();
        EXPECT_THAT(transfer(axis, kSequence, kDownload, &request), IsEmpty());
        // The drive's records have 6 bytes, a number and 4 bytes of value. The 6 bytes of
        // parameter 416 (0x01A0) take two records, the second with the number 0. That makes four
        // records, the 24 bytes checked below.
        EXPECT_EQ(drive().parameters().bytes(750, Index{2, 0}),
                  (Blob{119, 0, 2, 1, 0, 0, 0xA0, 1, 9, 0, 0, 0, 0, 0, 5, 6, 0, 0, 0x72, 3, 3, 0, 0, 0}));
        EXPECT_EQ(request.transferred, 24U);
    }
}

TEST_F(DataBlocks, ALongSequenceIsStartedAndItsEndIsReported) {
    std::vector<krx::NcParValueRecord> records;
    for (uint8_t value = 1; value <= 100; ++value) records.push_back({DrvParId{119}, {}, {value}});
    NcDataBlockRequest request = sequence_of(records, 2);
    ASSERT_EQ(act(axis, 403, 2306), 0);
    EXPECT_THAT(transfer(axis, kSequence, 851, &request), IsEmpty());
    // 100 records of 6 bytes are 600 bytes, sent as 240, 252 and 108. After them 752 starts the
    // sequence.
    EXPECT_THAT(acyclic_ids(), ElementsAre(544, 1070, 1071, 752));
    // The transfer is done once the sequence has been started. Its end is reported separately and
    // later.
    EXPECT_EQ(request.sequence_ended, 0);
    plant.await([&] { return request.sequence_ended != 0; }, 1s);
    EXPECT_EQ(drive().parameters().get<int32_t>(119), 100);

    const std::vector<TraceRecord> traced = net_trace(119);
    ASSERT_EQ(traced.size(), 100U);
    EXPECT_EQ(traced.back().value(), 100U);
    EXPECT_EQ(traced.back().ident, drive_record(1).idents.ident_transfer);

    ASSERT_EQ(act(axis, 403, 2307), 0);
    transfer(use_virtual_axis(1), kSequence, 851, &request);
    // On a virtual axis the last request is 636 instead of 752.
    EXPECT_EQ(acyclic_ids().back(), 636);
    EXPECT_EQ(net_trace(119).size(), 100U);
}

TEST_F(DataBlocks, AFaultyRecordOfASequenceIsNamed) {
    using Text = krx::NcParShortTextRecord;
    const Text good{DrvParId{119}, {"1"}};
    // The faulty record follows a good one, so its place, counted from 0, is 1. The first three
    // rows carry that place as their info, and the last one carries 2. The ten digits in the first
    // row fill the text without a terminating zero.
    const std::pair<Text, ErrorRecord> rows[] = {
        {{DrvParId{120}, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}}, {32176, 1, 120}},
        {{DrvParId{2500}, {"1"}}, {32142, 1, 2500}},
        {{DrvParId{1710}, {"label"}}, {32143, 1, 1710}},
        {{DrvParId{0x8400}, {"1"}}, {32191, 2, 0x8400}},
    };
    for (const auto& [record, error] : rows) {
        const std::vector<Text> records{good, record};
        NcDataBlockRequest request = sequence_of(records, 1);
        // The next row could not start if a failure left the watch over the sequence busy.
        EXPECT_THAT(transfer(axis, kSequence, 851, &request), ElementsAre(error));
        // The records are checked before the first request, so the good one in front is not sent
        // either.
        EXPECT_THAT(acyclic_ids(), IsEmpty());
    }
    const std::vector<krx::NcParAddressRecord> no_variable{{DrvParId{119}, {}, nullptr}};
    NcDataBlockRequest request = sequence_of(no_variable, 0);
    EXPECT_THAT(transfer(axis, kSequence, kDownload, &request), ElementsAre(ErrorRecord{32235, 0, 119}));

    const std::vector<Text> reserved{rows[3].first};
    request = sequence_of(reserved, 1);
    // With the bit 0x800 in the action, the record with 0x8400 that was refused above is accepted.
    // It is sent as one record of 6 bytes.
    EXPECT_THAT(transfer(axis, kSequence, kDownload | 0x800, &request), IsEmpty());
    EXPECT_EQ(request.transferred, 6U);
}

// ---- Warnings about the requests around the segments ----

// Without the length, the index or an opened block the segments have nothing to go to, and a sequence that was not
// started will not end. So a warning about such a request fails the transfer as any error would.
TEST_F(DataBlocks, AWarningOutsideTheSegmentsFailsTheTransferAndLeavesNothingBehind) {
    const Blob block = pattern(300);
    Blob buffer(300);
    const std::vector<krx::NcParValueRecord> records{{DrvParId{119}, {}, {5}}};
    NcDataBlockRequest sequence = sequence_of(records, 2);
    ASSERT_EQ(act(axis, 403, 2306), 0);

    // Each row refuses one request with a warning. The numbers sent must stop at that request.
    const struct {
        uint16_t subject;
        uint16_t action;
        uint16_t refused;
        Ids sent;
    } rows[] = {
        {kBlock, kUpload, 1711, {1712, 1713, 1711}},    // its length
        {kBlock, kRead, 1712, {1712}},                  // the first index
        {kBlock, kDownload, 1713, {1712, 1713}},        // the second index
        {kBlock, kDownload, 1711, {1712, 1713, 1711}},  // opening it
        {kSequence, 851, 752, {544, 752}},              // the command that starts the sequence
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.refused);
        NcDataBlockRecord& record = user_block();
        name_file(record, "block");
        // The record gets a file and a buffer, so one setup serves the upload, the read and the
        // download.
        record.buffer = buffer.data();
        record.buffer_size = buffer.size();
        files().write("DATA", "block", text_of(block));
        put_into_drive(block);
        // Puts the result of a sequence, which is in the request, and that of a block, which is in
        // the record, into the same form.
        const auto outcome = [&] {
            return row.subject == kSequence ? std::tuple(sequence.done, sequence.error, sequence.transferred)
                                            : std::tuple(record.done, record.error, record.length);
        };

        drive().faults.refuse(row.refused, 40'000, 7);
        EXPECT_THAT(transfer(axis, row.subject, row.action, &sequence),
                    ElementsAre(ErrorRecord{40'000, 7, row.refused}));
        EXPECT_EQ(acyclic_ids(), row.sent);
        using Outcome = std::tuple<uint8_t, uint8_t, uint32_t>;
        EXPECT_EQ(outcome(), Outcome(0, 1, 0));
        const krx::NcObj& module = drive_record(1).module(0);
        // A reservation left behind would keep the next transfer waiting or have it refused.
        EXPECT_EQ(std::tuple(module.hprio.busy.load(), module.hprio.pending, drive_record(1).acyclic.busy.load()),
                  std::tuple(0, 0, 0));

        // The same transfer again, as if the first had never been.
        EXPECT_THAT(transfer(axis, row.subject, row.action, &sequence), IsEmpty());
        // One record of a sequence has 6 bytes, and the block has 300.
        EXPECT_EQ(outcome(), Outcome(1, 0, row.subject == kSequence ? 6 : 300));
    }
    plant.await([&] { return sequence.sequence_ended != 0; }, 1s);
    EXPECT_EQ(drive().parameters().get<int32_t>(119), 5);
    EXPECT_EQ(file("block"), text_of(block));
    EXPECT_EQ(buffer, block);
}

// ---- The drive-module object ----

class TransferQueue : public TransferTest {
protected:
    const Blob cam = pattern(2000);
    motion::Axis axis = boot_axis({.drives = 2, .channels = 3, .virtual_axes = true});
};

TEST_F(TransferQueue, ServesAllObjectsThatAskAtOnce) {
    std::vector<motion::Axis> axes;
    for (const uint8_t node : {1, 2}) {
        for (const uint8_t channel : {1, 2, 3}) {
            axes.push_back(use_virtual_axis(node, channel));
            axes.push_back(use_axis(node, channel));
        }
    }
    // Sized in advance, because the transfers are given the addresses of the elements, which must
    // not move.
    std::vector<NcDataBlockRequest> requests(axes.size());
    // All twelve transfers are started within one call, so they compete for the two drives at the
    // same time. Each has its own index, n + 1, so a cam that reached the wrong place would be
    // noticed.
    plant.call_in(1, [&] {
        for (size_t n = 0; n < axes.size(); ++n)
            start(axes[n], kCam, kDownload, &(requests[n] = request_for(cam, n + 1)));
        EXPECT_EQ(act(axis, kCam, kDownload), 1);
        EXPECT_EQ(drive_record(1).module(0).hprio.step_number, 1) << "handed over inside the call";
    });
    for (size_t n = 0; n < axes.size(); ++n) {
        EXPECT_THAT(await_transfer(axes[n]), IsEmpty());
        // The axes were entered by drive, then by channel, with two for each channel. For n = 9
        // that is drive 2, channel 1 counted from 0, and index 10.
        EXPECT_EQ(cam_in(plant.drive(1 + n / 6), n + 1, n / 2 % 3), cam) << n;
    }
}

TEST_F(TransferQueue, ATransferThatTheIdleTaskCannotBeToldOfFailsAndIsNotRunLater) {
    NcDataBlockRequest request = request_for(cam, 1);
    axis->data_block = {.name = {"cam"}, .par_id = DrvParId{1711}};
    for (const auto& [subject, action] : {std::pair(kBlock, kUpload), {kCam, kDownload}}) {
        plant.faults().fail("RtkWriteFifo");
        EXPECT_THAT(transfer(axis, subject, action, &request),
                    ElementsAre(testing::Field(&ErrorRecord::number, 32508)));
    }
    EXPECT_EQ(axis->data_block.error + request.error, 2);

    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
    // Time for a transfer that was wrongly left in the queue to show itself. The single 432
    // counted below belongs to the transfer that succeeded.
    plant.run_for(100ms);
    EXPECT_EQ(drive().requests_for(432).size(), 1U);

    // A full queue is refused with a number of its own, before any attempt to tell the idle task.
    manager().transfers.fifo.full = true;
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), ElementsAre(ErrorRecord{32076, 1}));
}

TEST_F(TransferQueue, ARestartWaitsForTheRunningTransferAndFailsTheWaitingOne) {
    const motion::Axis other = use_virtual_axis(1);
    NcDataBlockRequest running = request_for(cam, 1);
    NcDataBlockRequest waiting = request_for(cam, 2);
    // The order matters: the first transfer started is the one under way, and the second waits
    // behind it when the restart comes.
    start(axis, kCam, kDownload, &running);
    start(other, kCam, kDownload, &waiting);
    ASSERT_EQ(act(axis, 403, 512), 0);
    plant.await([&] { return axis->network.initialised != 0; });
    EXPECT_EQ(running.done + 2 * running.error, 1);
    EXPECT_EQ(waiting.done + 2 * waiting.error, 2);

    // The restart has failed the request but not spoiled it: the same one can be sent again.
    EXPECT_THAT(transfer(other, kCam, kDownload, &waiting), IsEmpty());
    EXPECT_EQ(waiting.done, 1);
}

using ModuleCommands = TransferTest;

TEST_F(ModuleCommands, ThatCannotBeHandedOverFailInTheCycle) {
    boot_axis();
    const motion::DriveModule module = library().drive_module({.node = 1}).value();
    plant.faults().fail("RtkWriteFifo");
    run(module, 304, 260);
    EXPECT_THAT(take_errors(module), ElementsAre(testing::Field(&ErrorRecord::number, 32508)));
    // The failed command must not leave the trace in a state that waits for the idle task.
    EXPECT_EQ(module->trace.status, krx::NcTraceStatus{0});

    krx::NcTraceUploadRecord upload{.requested = 1};
    krx::NcTraceBuffer buffer{};
    // The second buffer is missing on purpose. The failure is entered in the first and has to skip
    // the null pointer.
    krx::NcTraceDoubleBuffer both{.buffers = {&buffer, nullptr}};
    module->trace.upload = &upload;
    module->work.trace_buffers = &both;
    drive().unplug();
    // The requests are set after the module has lost its drive, so the next cycle finds them when
    // they cannot be carried out.
    plant.await([&] { return module->network.initialised == 0; });
    module->work.requests = 2;
    plant.run_cycles(1, 1);
    EXPECT_EQ(upload.error, krx::NcErrorNumber{32189});
    EXPECT_EQ(buffer.status, 0x80);
    // The requests are used up by the failure, or they would be tried again in the next cycle.
    EXPECT_EQ(module->work.requests, 0);
}

}  // namespace
}  // namespace test
