// Writing and reading an application's parameter lists.
#include "tests/drive/actions/action_rig.h"

namespace test {
namespace {

using krx::DrvParId;
using krx::NcParListRequest;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint16_t kWrite = 512;
constexpr uint16_t kRead = 265;

class ParameterList : public ActionTest {
protected:
    ParameterList() : axis_(boot_axis()) {}

    template <typename Records>
    static NcParListRequest list_of(Records& records, uint8_t format, uint16_t flags = 0) {
        return {.transferred = 99,
                .done = 9,
                .error = 9,
                .aborted = 9,
                .length = sizeof(records),
                .records = &records,
                .flags = flags,
                .format = krx::NcRecordFormat{format}};
    }

    void start(uint16_t action, NcParListRequest* request) {
        axis_->service.data = request;
        ASSERT_EQ(act(axis_, 567, action), 0);
    }

    /// Gives the records transferred and the done, error and aborted bytes.
    std::vector<uint32_t> transfer(uint16_t action, NcParListRequest request) {
        start(action, &request);
        finish(axis_);
        return outcome(request);
    }

    static std::vector<uint32_t> outcome(const NcParListRequest& request) {
        return {request.transferred, request.done, request.error, request.aborted};
    }

    sim::ParameterStore& parameters() { return drive().parameters(); }

    motion::Axis axis_;
    krx::NcParValueRecord three_[3] = {{DrvParId{119}, {}, {1}}, {DrvParId{120}, {}, {2}}, {DrvParId{121}, {}, {3}}};
};

TEST_F(ParameterList, WritesEveryFormat) {
    uint16_t variable = 7;
    std::array<uint8_t, 4> copy{0xEE, 0xEE, 0xEE, 0xEE};
    krx::NcParAddressRecord by_address[] = {{DrvParId{882}, {}, &variable}};
    krx::NcParShortTextRecord short_text[] = {{DrvParId{161}, {"12.5"}}, {DrvParId{122}, {"123456789"}}};
    krx::NcParLongTextRecord long_text[] = {{DrvParId{123}, {"-1234567890"}}};
    krx::NcParWideRecord wide[] = {{DrvParId{124}, {}, {4, 3, 2, 1}, &copy, 3}};

    EXPECT_THAT(transfer(kWrite, list_of(by_address, 0)), ElementsAre(1, 1, 0, 0));
    EXPECT_THAT(transfer(kWrite, list_of(short_text, 1)), ElementsAre(2, 1, 0, 0));
    EXPECT_THAT(transfer(kWrite, list_of(three_, 2)), ElementsAre(3, 1, 0, 0));
    EXPECT_THAT(transfer(kWrite, list_of(long_text, 3)), ElementsAre(1, 1, 0, 0));
    EXPECT_THAT(transfer(kWrite, list_of(wide, 254)), ElementsAre(1, 1, 0, 0));
    EXPECT_EQ(copy[0], 0xEE);
    EXPECT_THAT(transfer(kWrite, list_of(wide, 255)), ElementsAre(1, 1, 0, 0));
    EXPECT_THAT(copy, ElementsAre(4, 3, 2, 0xEE));

    EXPECT_THAT(drive().written_ids(), ElementsAre(882, 161, 122, 119, 120, 121, 123, 124, 124));
    EXPECT_EQ(parameters().get<uint32_t>(882), 7U);
    EXPECT_EQ(parameters().get<float>(161), 12.5F);
    EXPECT_EQ(parameters().get<int32_t>(122), 123456789);
    EXPECT_EQ(parameters().get<int32_t>(121), 3);
    EXPECT_EQ(parameters().get<int32_t>(123), -1234567890);
    EXPECT_EQ(parameters().get<int32_t>(124), 0x01020304);
}

TEST_F(ParameterList, ReadsIntoVariablesTextsAndValues) {
    parameters().set<int32_t>(119, -1234567890);
    parameters().set<int32_t>(120, 0x0201);
    int32_t variable = 0;
    krx::NcParAddressRecord by_address[] = {{DrvParId{119}, {}, &variable}};
    krx::NcParLongTextRecord long_text[] = {{DrvParId{119}}};
    krx::NcParShortTextRecord short_text[] = {{DrvParId{120}}, {DrvParId{119}}};

    EXPECT_THAT(transfer(kRead, list_of(by_address, 0)), ElementsAre(1, 1, 0, 0));
    EXPECT_EQ(variable, -1234567890);
    EXPECT_THAT(transfer(kRead, list_of(long_text, 3)), ElementsAre(1, 1, 0, 0));
    EXPECT_STREQ(long_text[0].text.data(), "-1234567890");
    EXPECT_THAT(transfer(kRead, list_of(three_, 2)), ElementsAre(3, 1, 0, 0));
    EXPECT_THAT(three_[1].value, ElementsAre(1, 2, 0, 0, 0, 0, 0, 0));

    EXPECT_THAT(transfer(kRead, list_of(short_text, 1)), ElementsAre(1, 0, 1, 0));
    EXPECT_STREQ(short_text[0].text.data(), "513");
    EXPECT_THAT(take_errors(axis_), ElementsAre(ErrorRecord{32177, 1, 119}));
}

TEST_F(ParameterList, SendsTheNextRecordInTheCycleOfTheAnswer) {
    const auto cycles_for = [&](uint32_t records) {
        NcParListRequest request = list_of(three_, 2);
        request.length = records * 12 + 11;
        const auto begin = plant.now();
        EXPECT_THAT(transfer(kWrite, request), ElementsAre(records, 1, 0, 0));
        return (plant.now() - begin + 500us) / 1ms;
    };
    cycles_for(1);
    const auto round_trip = cycles_for(1) - 1;
    EXPECT_EQ(cycles_for(3), 1 + 3 * round_trip);
}

TEST_F(ParameterList, RefusesMalformedRequests) {
    for (const uint16_t action : {kWrite, kRead}) {
        start(action, nullptr);
        finish(axis_);
        EXPECT_THAT(transfer(action, {.length = 8}), ElementsAre(0, 0, 1, 0));
        EXPECT_THAT(transfer(action, {.records = three_}), ElementsAre(0, 0, 1, 0));
        EXPECT_THAT(transfer(action, list_of(three_, 4)), ElementsAre(0, 0, 1, 0));
        EXPECT_THAT(transfer(action, {.length = 7, .records = three_}), ElementsAre(0, 0, 1, 0));
        EXPECT_THAT(errors_of(*axis_), ElementsAre(32180, 32181, 32182, 32184, 32183));
        axis_.take_errors();
    }
    EXPECT_THAT(drive().requests(), IsEmpty());
}

TEST_F(ParameterList, StopsAtABadRecordAndNamesIt) {
    int32_t variable = 0;
    krx::NcParAddressRecord no_variable[] = {{DrvParId{119}, {}, &variable}, {DrvParId{120}}};
    krx::NcParShortTextRecord no_number[] = {{DrvParId{119}, {"x"}}};
    krx::NcParShortTextRecord unterminated[] = {{DrvParId{119}}};
    unterminated[0].text.fill('1');
    krx::NcParValueRecord too_long[] = {{DrvParId{1171}}};
    krx::NcParValueRecord reserved[] = {{DrvParId{0x8400}}};

    EXPECT_THAT(transfer(kWrite, list_of(no_variable, 0)), ElementsAre(1, 0, 1, 0));
    transfer(kWrite, list_of(no_number, 1));
    transfer(kWrite, list_of(unterminated, 1));
    transfer(kWrite, list_of(too_long, 2));
    transfer(kRead, list_of(too_long, 2));
    transfer(kWrite, list_of(reserved, 2));
    EXPECT_THAT(take_errors(axis_),
                ElementsAre(ErrorRecord{32236, 1, 120}, ErrorRecord{32179, 0, 119}, ErrorRecord{32177, 0, 119},
                            ErrorRecord{32185, 0, 1171}, ErrorRecord{32185, 0, 1171}, ErrorRecord{32191, 1, 0x8400}));

    EXPECT_THAT(transfer(2560, list_of(reserved, 2)), ElementsAre(1, 1, 0, 0));
    EXPECT_THAT(drive().requested_ids(), ElementsAre(119, 0x8400));
}

TEST_F(ParameterList, OnlyAReadGoesOnPastAWarning) {
    drive().faults.refuse(120, 40000, 0, {.times = 2});
    EXPECT_THAT(transfer(kWrite, list_of(three_, 2)), ElementsAre(1, 0, 1, 0));
    EXPECT_THAT(transfer(kRead, list_of(three_, 2)), ElementsAre(3, 1, 1, 0));
    drive().faults.refuse(120, 52);
    EXPECT_THAT(transfer(kRead, list_of(three_, 2)), ElementsAre(1, 0, 1, 0));
    EXPECT_THAT(errors_of(*axis_), ElementsAre(40000, 40000, 52));
}

TEST_F(ParameterList, AHaltOvertakesAListAndAbortsOneThatMoves) {
    for (const bool moves : {false, true}) {
        drive().clear_requests();
        NcParListRequest request = list_of(three_, 2, moves ? 0x4000 : 0);
        start(kWrite, &request);
        EXPECT_EQ(axis_->move.kind, krx::NcMoveKind(moves ? 16384 : 0));
        plant.await([&] { return !drive().requests().empty(); });
        run(axis_, 3, 261);

        EXPECT_EQ(drive().written_ids(),
                  (moves ? std::vector<uint16_t>{119, 176} : std::vector<uint16_t>{119, 176, 120, 121}));
        EXPECT_EQ(outcome(request), (moves ? std::vector<uint32_t>{1, 0, 0, 1} : std::vector<uint32_t>{3, 1, 0, 0}));
        EXPECT_TRUE(plant.run_until([&] { return axis_.standing(); }, 10ms));
    }
}

TEST_F(ParameterList, GivesTheMovementBackHoweverItEnds) {
    NcParListRequest halted_first = list_of(three_, 2, 0x4000);
    start(kWrite, &halted_first);
    run(axis_, 3, 261);
    EXPECT_THAT(outcome(halted_first), ElementsAre(0, 0, 0, 1));

    for (const uint8_t format : {9, 2, 2}) {
        plant.run_for(3ms);
        EXPECT_EQ(transfer(kWrite, list_of(three_, format, 0x4000)).at(1), format == 2 ? 1U : 0U);
    }
    EXPECT_TRUE(plant.run_until([&] { return axis_.standing(); }, 10ms));
}

TEST_F(ParameterList, AListThatARestartOfTheNetworkCancelsEndsFailed) {
    for (const uint16_t action : {kWrite, kRead}) {
        SCOPED_TRACE(action);
        NcParListRequest request = list_of(three_, 2);
        start(action, &request);
        ASSERT_EQ(act(axis_, 403, 512), 0);  // Before the list's first step.
        plant.await([&] { return request.done != 0 || request.error != 0 || request.aborted != 0; }, 2s);
        EXPECT_EQ(std::tuple(request.done, request.error), std::tuple(0, 1));

        plant.await([&] { return axis_->network.initialised != 0; }, 10s);
        EXPECT_EQ(transfer(action, list_of(three_, 2)), (std::vector<uint32_t>{3, 1, 0, 0}));
    }
}

}  // namespace
}  // namespace test
