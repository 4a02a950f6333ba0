// Reading and writing single drive parameters through the service interface.
#include "tests/drive/actions/action_rig.h"

namespace test {
namespace {

using krx::DrvParId;
using testing::ElementsAre;
using testing::IsEmpty;

/// A byte string of 48 bytes.
constexpr uint16_t kLongString = 1547;

class Service : public ActionTest {
protected:
    Service() : axis_(boot_axis()) {}

    /// Gives the result word.
    uint16_t serve(uint16_t action, uint16_t id, void* value = nullptr, std::string_view text = {}) {
        axis_->service = {.data = value, .par_id = DrvParId{id}, .result = 77};
        text.copy(axis_->service.text.data(), text.size());
        EXPECT_EQ(act(axis_, 165, action), 0);
        EXPECT_EQ(axis_->service.result, 0);
        finish(axis_);
        return axis_->service.result;
    }

    /// Has the drive take the parameter in segments, like any other block.
    void expect_long_write() {
        drive().faults.answer_with(kLongString, {});
        drive().faults.answer_with(1070, {}, sim::kAlways);
        drive().faults.answer_with(1071, {});
    }

    std::string written_segments() {
        std::string bytes;
        for (const auto& request : drive().requests()) {
            if (request.id != kLongString) bytes.append(request.data.begin(), request.data.end());
        }
        return bytes;
    }

    motion::Axis axis_;
};

TEST_F(Service, TransfersRawValuesByTheirLength) {
    std::array<uint16_t, 2> words{0x1234, 0xFFFF};
    EXPECT_EQ(serve(264, 882, &words), 882);
    EXPECT_THAT(drive().requests().back().data, ElementsAre(0x34, 0x12, 0, 0, 0, 0));

    drive().parameters().set<uint32_t>(882, 0xAAAA5678);
    EXPECT_EQ(serve(265, 882, &words), 882);
    EXPECT_THAT(words, ElementsAre(0x5678, 0xFFFF));
}

TEST_F(Service, ConvertsTexts) {
    EXPECT_EQ(serve(1288, 161, nullptr, "12.5"), 161);
    EXPECT_EQ(drive().parameters().get<float>(161), 12.5F);
    // A second sign ends the number before its exponent, as in the C library.
    EXPECT_EQ(serve(1288, 161, nullptr, "0x1p+-1"), 161);
    EXPECT_EQ(drive().parameters().get<float>(161), 1.0F);
    drive().parameters().set<int32_t>(119, -42);
    EXPECT_EQ(serve(1289, 119, nullptr, "what was there before"), 119);
    EXPECT_STREQ(axis_->service.text.data(), "-42");
}

TEST_F(Service, WorksFromACopyOfTheRecord) {
    const int32_t value = 5;
    ASSERT_EQ(axis_.write_parameter(DrvParId{119}, &value), krx::NcIfResult::Ok);
    axis_->service.par_id = DrvParId{120};
    axis_->service.data = nullptr;
    finish(axis_);
    EXPECT_EQ(axis_->service.result, 119);
    EXPECT_EQ(drive().parameters().get<int32_t>(119), 5);
}

TEST_F(Service, WritesALongValueInSegments) {
    std::string value = "A value of 48 bytes that travels six at a time !";
    expect_long_write();
    EXPECT_EQ(serve(264, kLongString, value.data()), kLongString);
    EXPECT_THAT(drive().written_ids(), ElementsAre(kLongString, 1070, 1070, 1070, 1070, 1070, 1070, 1070, 1071));
    EXPECT_EQ(drive().requests().front().value<uint32_t>(), 48U);
    EXPECT_EQ(written_segments(), value);
}

TEST_F(Service, FillsUpALongTextWithZeros) {
    expect_long_write();
    EXPECT_EQ(serve(1288, kLongString, nullptr, "Fourteen bytes"), kLongString);
    EXPECT_EQ(written_segments(), "Fourteen bytes" + std::string(34, '\0'));
}

TEST_F(Service, ReadsALongValueAndKeepsItsTextInsideTheField) {
    std::array<char, 22> order{};
    order.fill('#');
    EXPECT_EQ(serve(265, 1171, &order), 1171);
    EXPECT_THAT(drive().requested_ids(), ElementsAre(1171, 1060, 1060, 1060, 1061));
    EXPECT_STREQ(order.data(), "SIM-DRIVE");
    EXPECT_EQ(std::string_view(&order[19], 3), std::string_view("\0##", 3));

    drive().faults.answer_with(kLongString, {48, 0, 0, 0});
    drive().faults.answer_with(1060, {'a', 'b', 'c', 'd', 'e', 'f'}, sim::kAlways);
    drive().faults.answer_with(1061, {'u', 'v', 'w', 'x', 'y', 'z'});
    EXPECT_EQ(serve(1289, kLongString), kLongString);
    EXPECT_STREQ(axis_->service.text.data(), "abcdefabcdefabcdefabcdefabcdefa");
    EXPECT_EQ(axis_->service.par_id, DrvParId{kLongString});
}

TEST_F(Service, LetsAHaltPassBetweenSegments) {
    std::array<char, 20> order{};
    ASSERT_EQ(axis_.read_parameter(DrvParId{1171}, &order), krx::NcIfResult::Ok);
    plant.await([&] { return !drive().requests_for(1060).empty(); });
    run(axis_, 3, 261);
    EXPECT_THAT(drive().requested_ids(), ElementsAre(1171, 1060, 176, 1060, 1060, 1061));
    EXPECT_STREQ(order.data(), "SIM-DRIVE");
}

TEST_F(Service, RefusesBadRequestsWithoutAskingTheDrive) {
    int32_t value = 0;
    EXPECT_EQ(serve(265, 0, &value), 65535);
    EXPECT_EQ(serve(264, 0x8400, &value), 65535);
    EXPECT_EQ(serve(265, 119), 65535);
    EXPECT_EQ(serve(1288, 119, nullptr, "many"), 65535);
    EXPECT_EQ(serve(1288, 2500, nullptr, "1"), 65535);
    EXPECT_THAT(take_errors(axis_),
                ElementsAre(ErrorRecord{32066}, ErrorRecord{32191, 0, 0x8400}, ErrorRecord{32063, 0, 119},
                            ErrorRecord{32064, 0, 119}, ErrorRecord{32067, 0, 2500}));
    EXPECT_THAT(drive().requests(), IsEmpty());

    EXPECT_EQ(serve(2312, 0x8400, &value), 0x8400);
    EXPECT_EQ(serve(265, 0x8400, &value), 0x8400);
}

TEST_F(Service, ReportsWhatGoesWrongOnTheWay) {
    std::array<uint8_t, 20> value{9};
    drive().faults.refuse(119, 1234, 5);
    EXPECT_EQ(serve(265, 119, &value), 65535);
    EXPECT_EQ(value[0], 9);
    drive().faults.drop(119);
    EXPECT_EQ(serve(264, 119, &value), 65535);
    EXPECT_EQ(serve(1289, 2500), 65535);
    drive().faults.refuse(1060, 77, 0, {.skip = 1});
    EXPECT_EQ(serve(265, 1171, &value), 65535);

    EXPECT_THAT(take_errors(axis_), ElementsAre(ErrorRecord{1234, 5, 119}, ErrorRecord{32011, 16000, 119},
                                                ErrorRecord{32067, 0, 2500}, ErrorRecord{77, 0, 1060}));
}

TEST_F(Service, TheResultIsTheParameterThatTheDriveAnswered) {
    const auto answered_as = [](uint16_t id) {
        return [id](sim::wire::Bytes& telegram) { krx::store_le(telegram.data(), id); };
    };
    std::array<uint8_t, 6> value{};
    const struct {
        uint16_t action;
        uint16_t answered;
        uint16_t result;
        uint8_t value;
    } rows[] = {
        {265, 119, 119, 42},  // As asked.
        {265, 120, 120, 42},  // For another parameter, which the application is told of.
        {265, 0, 65535, 9},   // For none: the bytes are no value.
        {264, 0, 65535, 9},   //
        {264, 120, 120, 9},   //
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.action << " answered as " << row.answered);
        value.fill(9);
        drive().parameters().set<int32_t>(119, 42);
        drive().faults.corrupt(119, answered_as(row.answered));
        EXPECT_EQ(serve(row.action, 119, &value), row.result);
        EXPECT_EQ(value[0], row.value);
    }
    EXPECT_THAT(take_errors(axis_), IsEmpty());

    // The last segment of a long value counts in the same way.
    std::array<char, 20> order{};
    drive().faults.corrupt(1061, answered_as(0));
    EXPECT_EQ(serve(265, 1171, &order), 65535);
    EXPECT_EQ(serve(265, 1171, &order), 1171);
}

TEST_F(Service, NotesAnUntracedReadInTheStartRecord) {
    int32_t value = 0;
    EXPECT_EQ(net_trace(65429).at(0).data[0], 0);
    EXPECT_EQ(serve(33033, 1704, &value), 1704);
    EXPECT_GT(value, 0);
    EXPECT_THAT(net_trace(1704), IsEmpty());
    EXPECT_EQ(net_trace(65429).at(0).data[0], 1);

    std::array<uint8_t, 6> structure{};
    EXPECT_EQ(serve(33033, 416, &structure), 416);
    EXPECT_EQ(net_trace(416).size(), 2U);
}

class ServiceBeforeStartUp : public ActionTest {};

TEST_F(ServiceBeforeStartUp, TakesTheAcyclicChannel) {
    sim::StationDesign station = plant.station(1);
    station.drive.system = {};
    plant.project.with_firmware = false;
    plant.add_drive(station);
    plant.load_manager();
    const motion::Axis axis = use_axis(1);
    plant.await([&] { return plant.manager_status().startup.done != 0; });
    plant.run_for(2s);
    axis.take_errors();

    uint16_t boot_state = 0;
    ASSERT_EQ(axis.read_parameter(DrvParId{1052}, &boot_state), krx::NcIfResult::Ok);
    finish(axis);
    EXPECT_THAT(take_errors(axis), IsEmpty());
    EXPECT_EQ(boot_state, 16);
    EXPECT_EQ(drive().requests().back().road, sim::wire::Road::Acyclic);
    EXPECT_EQ(axis->service.result, 1052);

    // An answer for no parameter carries no value.
    boot_state = 9;
    drive().faults.corrupt(1052, [](sim::wire::Bytes& telegram) { krx::store_le(&telegram.at(2), uint16_t{0}); });
    ASSERT_EQ(axis.read_parameter(DrvParId{1052}, &boot_state), krx::NcIfResult::Ok);
    finish(axis);
    EXPECT_EQ(axis->service.result, 65535);
    EXPECT_EQ(boot_state, 9);
}

}  // namespace
}  // namespace test
