// The stated limits of data blocks, parameter sequences and parameter tables, each tried just inside and just outside.
#include <functional>

#include "tests/drive/support/limit_table.h"
#include "tests/drive/transfers/transfer_rig.h"

namespace test {
namespace {

using krx::DrvParId;
using krx::NcDataBlockRecord;
using krx::NcDataBlockRequest;
using testing::ElementsAre;
using testing::IsEmpty;
using Index = sim::ParameterStore::Index;

constexpr uint16_t kSequence = 565;
constexpr uint16_t kTable = 563;

class TransferLimits;

using Limit = LimitRow<TransferLimits>;

/// A booted drive and its axis, with what the rows of the table need at hand.
class TransferLimits : public TransferTest, public testing::WithParamInterface<Limit> {
public:
    using TransferTest::acyclic_ids;
    using TransferTest::drive;
    using TransferTest::files;
    using TransferTest::name_file;
    using TransferTest::name_module;
    using TransferTest::transfer;

    /// Block 1711 with the indices 3 and 4, read into `buffer`.
    NcDataBlockRecord& user_block(Blob& buffer) {
        axis->data_block = {.par_id = DrvParId{1711}, .index = {{{DrvParId{1712}, 3}, {DrvParId{1713}, 4}}}};
        axis->data_block.buffer = buffer.data();
        axis->data_block.buffer_size = static_cast<uint32_t>(buffer.size());
        return axis->data_block;
    }

    void put_into_drive(const Blob& block) { drive().parameters().set_bytes(1711, block, Index{3, 4}); }

    void install(const std::string& name, const std::vector<sim::XmlParameter>& parameters) {
        plant.install(sim::parameter_xml_module(name, sim::parameter_xml(parameters)));
    }

    std::string table(std::string_view name) { return text_of(plant.modules().section(name)).c_str(); }

    /// The firmware that the stand-in gives its drives carries the manager's version.
    uint16_t firmware_version() { return drive_record(1).identity.system_version; }

    motion::Axis axis = boot_axis();
};

template <typename Record>
NcDataBlockRequest sequence_of(const std::vector<Record>& records, uint16_t format) {
    return {.length = records.size() * sizeof(Record), .data = records.data(), .index = 2, .format = format};
}

/// A text field filled with the digits of 258, led by zeros, without room left for its NUL when `length` is its size.
template <size_t N>
std::array<char, N> digits(size_t length) {
    std::array<char, N> text{};
    std::string value = std::string(length - 3, '0') + "258";
    value.copy(text.data(), length);
    return text;
}

const Blob kParameter119Is258{119, 0, 2, 1, 0, 0};

/// The drive serves the segment and answers it with `number` all the same.
std::function<void(Blob&)> answered_with(uint16_t number) {
    return [number](Blob& answer) {
        answer = {answer[0], answer[1], 0xFF, 0xFF, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
    };
}

const Limit kLimits[] = {
    // A segment's failure from 32768 on is a warning: the segments go on to the end, and the block counts as done.
    {"ABlockReadGoesOnPastSegmentWarningsFrom32768",
     [](TransferLimits& rig) {
         rig.put_into_drive(pattern(300));
         Blob buffer(300);
         NcDataBlockRecord& record = rig.user_block(buffer);
         rig.drive().faults.corrupt(1060, answered_with(32768));
         EXPECT_THAT(rig.transfer(rig.axis, kBlock, kRead), ElementsAre(ErrorRecord{32768, 0, 1060}));
         EXPECT_THAT(rig.acyclic_ids(), ElementsAre(1712, 1713, 1711, 1060, 1061));
         EXPECT_EQ(std::pair(record.done, record.error), (std::pair<uint8_t, uint8_t>(1, 0)));

         rig.drive().faults.corrupt(1060, answered_with(32767));
         EXPECT_THAT(rig.transfer(rig.axis, kBlock, kRead), ElementsAre(ErrorRecord{32767, 0, 1060}));
         EXPECT_THAT(rig.acyclic_ids(), ElementsAre(1712, 1713, 1711, 1060));
         EXPECT_EQ(std::pair(record.done, record.error), (std::pair<uint8_t, uint8_t>(0, 1)));

         // The same record again, once the drive serves it: the access that the failure left open is aborted.
         std::ranges::fill(buffer, 0);
         EXPECT_THAT(rig.transfer(rig.axis, kBlock, kRead), IsEmpty());
         EXPECT_THAT(rig.acyclic_ids(), ElementsAre(1712, 1713, 1711, 1062, 1711, 1060, 1061));
         EXPECT_EQ(std::pair(record.done, record.error), (std::pair<uint8_t, uint8_t>(1, 0)));
         EXPECT_EQ(buffer, pattern(300));
     }},
    {"ABlockWriteGoesOnPastSegmentWarningsFrom32768",
     [](TransferLimits& rig) {
         const Blob cam = pattern(600);
         NcDataBlockRequest request = request_for(cam, 1);
         rig.drive().faults.corrupt(1070, answered_with(32768));
         EXPECT_THAT(rig.transfer(rig.axis, kCam, kDownload, &request), ElementsAre(ErrorRecord{32768, 0, 1070}));
         EXPECT_THAT(rig.acyclic_ids(), ElementsAre(432, 1070, 1071));
         EXPECT_EQ(request.done + 2 * request.error, 1);

         request = request_for(cam, 1);
         rig.drive().faults.corrupt(1070, answered_with(32767));
         EXPECT_THAT(rig.transfer(rig.axis, kCam, kDownload, &request), ElementsAre(ErrorRecord{32767, 0, 1070}));
         EXPECT_THAT(rig.acyclic_ids(), ElementsAre(432, 1070));
         EXPECT_EQ(request.done + 2 * request.error, 2);

         // The same request record again, after the refused one.
         EXPECT_THAT(rig.transfer(rig.axis, kCam, kDownload, &request), IsEmpty());
         EXPECT_EQ(request.done + 2 * request.error, 1);
         EXPECT_EQ(cam_in(rig.drive(), 1), cam);
     }},
    {"ASequenceHasFormatsUpToThree",
     [](TransferLimits& rig) {
         const std::vector<krx::NcParLongTextRecord> records{{DrvParId{119}, {"258"}}};
         NcDataBlockRequest request = sequence_of(records, 3);
         EXPECT_THAT(rig.transfer(rig.axis, kSequence, kDownload, &request), IsEmpty());
         EXPECT_EQ(rig.drive().parameters().bytes(750, Index{2, 0}), kParameter119Is258);

         request = sequence_of(records, 4);
         EXPECT_THAT(rig.transfer(rig.axis, kSequence, kDownload, &request), ElementsAre(ErrorRecord{32141}));
         EXPECT_EQ(request.done + 2 * request.error, 2);
         EXPECT_THAT(rig.acyclic_ids(), IsEmpty());
     }},
    // A short text holds 9 characters and its NUL, a long one 13 and its NUL.
    {"ASequenceTextEndsInsideItsField",
     [](TransferLimits& rig) {
         const auto send = [&](auto record, uint16_t format) {
             rig.drive().parameters().clear();
             const std::vector records{record};
             NcDataBlockRequest request = sequence_of(records, format);
             return rig.transfer(rig.axis, kSequence, kDownload, &request);
         };
         EXPECT_THAT(send(krx::NcParShortTextRecord{DrvParId{119}, digits<10>(9)}, 1), IsEmpty());
         EXPECT_EQ(rig.drive().parameters().bytes(750, Index{2, 0}), kParameter119Is258);
         EXPECT_THAT(send(krx::NcParShortTextRecord{DrvParId{119}, digits<10>(10)}, 1),
                     ElementsAre(ErrorRecord{32176, 0, 119}));

         EXPECT_THAT(send(krx::NcParLongTextRecord{DrvParId{119}, digits<14>(13)}, 3), IsEmpty());
         EXPECT_EQ(rig.drive().parameters().bytes(750, Index{2, 0}), kParameter119Is258);
         EXPECT_THAT(send(krx::NcParLongTextRecord{DrvParId{119}, digits<14>(14)}, 3),
                     ElementsAre(ErrorRecord{32176, 0, 119}));
         EXPECT_THAT(rig.acyclic_ids(), IsEmpty());
     }},
    // A parameter of a table is left out only when it asks for a later firmware than the drive's.
    {"ATableParameterUpToTheDrivesFirmwareVersionIsTransferred",
     [](TransferLimits& rig) {
         ASSERT_EQ(rig.firmware_version(), 0x1000);
         rig.install("table", {{119, "5", 0x1000}, {120, "6", 0x1001}});
         TransferLimits::name_module(rig.axis->data_block, "table");
         EXPECT_THAT(rig.transfer(rig.axis, kTable, kDownload), IsEmpty());
         EXPECT_THAT(rig.acyclic_ids(), ElementsAre(119));
         EXPECT_EQ(rig.drive().parameters().get<int32_t>(119), 5);
         EXPECT_EQ(rig.axis->data_block.length, 2U);  // The left-out parameter counts too.

         rig.drive().parameters().set<int32_t>(119, 7);
         rig.drive().parameters().set<int32_t>(120, 8);
         EXPECT_THAT(rig.transfer(rig.axis, kTable, kUpload), IsEmpty());
         EXPECT_THAT(rig.acyclic_ids(), ElementsAre(119));
         EXPECT_EQ(rig.table("table"), sim::parameter_xml({{119, "7", 0x1000}, {120, "6", 0x1001}}));
     }},
    // A table in a memory of unknown type is written back into the controller's RAM.
    {"ATableRewrittenFromMemoryOfUnknownTypeLiesInRam",
     [](TransferLimits& rig) {
         const auto upload = [&](uint8_t memory_type) {
             rig.plant.modules().install(
                 sim::build_nc_module(sim::parameter_xml_module("table", sim::parameter_xml({{119, "1"}}))),
                 memory_type);
             TransferLimits::name_module(rig.axis->data_block, "table");
             EXPECT_THAT(rig.transfer(rig.axis, kTable, kUpload), IsEmpty());
             return rig.plant.modules().find("table")->memory_type;
         };
         EXPECT_EQ(upload(2), 2);
         EXPECT_EQ(upload(255), 65);
     }},
    // Both requests are served, and a request record serves again after it was done and after it was refused.
    {"DataModuleRequestsPostedTogetherAndRepeated",
     [](TransferLimits& rig) {
         const Blob data = pattern(12);
         krx::NcDataModuleRequest one{.name = {"one"}, .module_type = 40, .length = data.size(), .data = data.data()};
         krx::NcDataModuleRequest two = one;
         two.name = {"two"};
         const auto entry = rig.library().entry<krx::NcParStructActionEntry>(krx::NcPseudoIndex::ParStructAction);
         const auto post = [&](krx::NcDataModuleRequest& request) {
             return entry(rig.library().record(), &request, nullptr, krx::NcSubject{301}, krx::NcAction{kSave}, 0);
         };
         const auto ended = [](const krx::NcDataModuleRequest& request) { return request.done + 2 * request.error; };
         rig.plant.call_in(2, [&] {
             EXPECT_EQ(post(one), krx::NcIfResult::Ok);
             EXPECT_EQ(post(two), krx::NcIfResult::Ok);
         });
         rig.plant.await([&] { return ended(one) != 0 && ended(two) != 0; }, 1s);
         EXPECT_EQ(std::pair(ended(one), ended(two)), std::pair(1, 1));
         EXPECT_EQ(rig.plant.modules().section("one"), data);
         EXPECT_EQ(rig.plant.modules().section("two"), data);

         // The same record once more replaces its module.
         const Blob other = pattern(12, 5);
         one.data = other.data();
         ASSERT_EQ(post(one), krx::NcIfResult::Ok);
         EXPECT_EQ(ended(one), 0);
         rig.plant.await([&] { return ended(one) != 0; }, 1s);
         EXPECT_EQ(ended(one), 1);
         EXPECT_EQ(rig.plant.modules().section("one"), other);
         EXPECT_EQ(one.ident, rig.plant.modules().find("one")->ident);

         two.length = 0;
         ASSERT_EQ(post(two), krx::NcIfResult::Ok);
         rig.plant.await([&] { return ended(two) != 0; }, 1s);
         EXPECT_EQ(ended(two), 2);
         EXPECT_EQ(ErrorRecord::of(two.status), ErrorRecord{32414});
         two.length = data.size();
         ASSERT_EQ(post(two), krx::NcIfResult::Ok);
         EXPECT_EQ(ended(two), 0);
         rig.plant.await([&] { return ended(two) != 0; }, 1s);
         EXPECT_EQ(ended(two), 1);
         EXPECT_EQ(ErrorRecord::of(two.status), ErrorRecord{});
     }},
    // A block of 252 bytes is one segment, and that is the last one; a block of 253 needs two.
    {"ABlockOfOneSegmentGoesWithTheLastSegmentOnly",
     [](TransferLimits& rig) {
         for (const auto& [size, read, written] :
              {std::tuple(252U, Ids{1061}, Ids{1071}), std::tuple(253U, Ids{1060, 1061}, Ids{1070, 1071})}) {
             SCOPED_TRACE(size);
             const Blob block = pattern(size);
             rig.put_into_drive(block);
             Blob buffer(size);
             rig.user_block(buffer);
             EXPECT_THAT(rig.transfer(rig.axis, kBlock, kRead), IsEmpty());
             EXPECT_EQ(buffer, block);
             Ids expected{1712, 1713, 1711};
             expected.insert(expected.end(), read.begin(), read.end());
             EXPECT_EQ(rig.acyclic_ids(), expected);

             rig.files().write("DATA", "block", text_of(pattern(size, 3)));
             TransferLimits::name_file(rig.axis->data_block, "block");
             EXPECT_THAT(rig.transfer(rig.axis, kBlock, kDownload), IsEmpty());
             expected.resize(3);
             expected.insert(expected.end(), written.begin(), written.end());
             EXPECT_EQ(rig.acyclic_ids(), expected);
             EXPECT_EQ(rig.drive().parameters().bytes(1711, Index{3, 4}), pattern(size, 3));
         }
     }},
};

TEST_P(TransferLimits, HoldOnBothSides) {
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(, TransferLimits, testing::ValuesIn(kLimits), RowName{});

}  // namespace
}  // namespace test
