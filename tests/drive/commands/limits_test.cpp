// The stated limits of the commands' lists, each tried just inside and just outside.
#include <functional>

#include "tests/drive/commands/command_rig.h"
#include "tests/drive/support/limit_table.h"
#include "tests/drive/transports/transport_rig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint16_t kInit = 512;

using Limit = LimitRow<>;

// Keeps the order in which the drive got the requests and keeps repeats, so a caller can compare
// the result with a whole expected list.
std::vector<uint16_t> read_ids(const sim::ServoDrive& drive) {
    std::vector<uint16_t> ids;
    for (const auto& request : drive.requests()) {
        if (!request.write) ids.push_back(request.id);
    }
    return ids;
}

/// A receiver that takes the value of another drive on its network, as the application asks for it.
std::vector<std::pair<uint16_t, uint32_t>> coupled(uint8_t receive_channel, uint8_t option,
                                                   krx::NcCouplingRequest& request, std::vector<ErrorRecord>& errors) {
    // The rig lives only for this call, so every call starts from newly booted drives and nothing
    // carries over from one coupling to the next except what the caller's request still holds.
    TransportRig rig;
    rig.plant.add_drive(rig.plant.station(1));
    sim::ServoDrive& receiver = rig.plant.add_drive(rig.plant.station(2));
    rig.boot();
    // The sending side goes first: action 352 sets up channel 1 on Axis1 and has to end without
    // errors before Axis2 can be tried as its receiver.
    krx::NcCouplingRequest send{.send_par_id = krx::DrvParId{100}, .send_channel = 1};
    EXPECT_THAT(rig.couple(rig.named("Axis1"), 352, send), IsEmpty());
    // Drops what the boot sent, so that the writes returned below belong to the receiver's
    // coupling alone.
    receiver.clear_requests();
    // Assigning the whole structure puts the result members back to their initial values too, so a
    // request used for an earlier call brings no old done, error or receive_par_id along.
    request = {
        .sender = rig.named("Axis1").handle(), .send_channel = 1, .receive_channel = receive_channel, .option = option};
    errors = rig.couple(rig.named("Axis2"), 353, request);
    std::vector<std::pair<uint16_t, uint32_t>> writes;
    for (const auto& written : receiver.requests()) {
        // Request 189 is left out wherever it comes; the others stay in sending order, since
        // callers look at the first and the last write.
        if (written.write && written.id != 189) writes.emplace_back(written.id, written.value<uint32_t>());
    }
    return writes;
}

const Limit kLimits[] = {
    {"GroupListInModeZeroFailsOnlyOnNumbersBelow32768",
     [] {
         // A refusal with 32767 leaves the encoder uninitialised, one with 32768 does not count as
         // a failure. In both cases the list goes on past the refused 673 to 674.
         for (const auto& [number, initialised] : {std::pair<uint16_t, uint8_t>{32767, 0}, {32768, 1}}) {
             SCOPED_TRACE(number);
             CommandRig rig;
             rig.drive().faults.refuse(673, number);
             rig.run(103, kInit);
             EXPECT_THAT(rig.drive().written_ids(), ElementsAre(672, 673, 674));
             EXPECT_EQ(rig.object->encoder.initialised, initialised);
         }
         // With the rig's second flag set, the same 32768 ends the list at the refused request:
         // 674 is not sent and the encoder stays uninitialised.
         CommandRig with_plcopen(false, true);
         with_plcopen.drive().faults.refuse(673, 32768);
         with_plcopen.run(103, kInit);
         EXPECT_THAT(with_plcopen.drive().written_ids(), ElementsAre(672, 673));
         EXPECT_EQ(with_plcopen.object->encoder.initialised, 0);
     }},
    {"AVirtualAxisIsInitialisedWithTheThirdOfItsGroups",
     [] {
         CommandRig rig(true);
         // The flag is checked after two groups and again after the third, so it may neither come
         // early nor stay away.
         rig.run(2, kInit);
         rig.run(261, kInit);
         EXPECT_EQ(rig.object->global.initialised, 0);
         rig.run(130, kInit);
         EXPECT_EQ(rig.object->global.initialised, 1);
     }},
    {"ASimulationWritesTheSetsOfItsModelAndReadsThemAll",
     [] {
         // The order within these lists matters, as they are compared element by element: 1496
         // comes before 1495, and 1621 before 1619.
         const std::vector<uint16_t> common{664, 661, 662, 663};
         const std::vector<uint16_t> first_set{1492, 1493, 1494, 1496, 1495};
         const std::vector<uint16_t> second_set{1621, 1619, 1620};
         const auto joined = [](std::initializer_list<std::vector<uint16_t>> parts) {
             std::vector<uint16_t> ids;
             for (const auto& part : parts) ids.insert(ids.end(), part.begin(), part.end());
             return ids;
         };
         // Model 4 gets both extra sets, 13 writes in all; its neighbour 5 and model 1 get the
         // five common ones. 660 ends the list in each case.
         const std::pair<uint16_t, std::vector<uint16_t>> models[] = {
             {1, joined({common, {660}})},
             {4, joined({common, first_set, second_set, {660}})},
             {5, joined({common, {660}})},
         };
         CommandRig rig;
         for (const auto& [model, ids] : models) {
             SCOPED_TRACE(model);
             rig.object->simulation.model = model;
             // One rig serves all models, so the requests of the model before must go first or
             // they would be counted again.
             rig.drive().clear_requests();
             rig.run(150, kInit);
             EXPECT_EQ(rig.drive().written_ids(), ids);
         }
         // Before a read the model is not known yet: it is read with the rest.
         rig.object->simulation.model = 0;
         rig.drive().clear_requests();
         rig.run(150, 265);
         // With model 0 the read covers the same 13 ids, in the same order, as the writes for
         // model 4.
         EXPECT_EQ(read_ids(rig.drive()), joined({common, first_set, second_set, {660}}));
     }},
    {"GroupListsLeaveOutWhatADriveInTheControllerLacks",
     [] {
         TransportRig rig;
         sim::ServoDrive& on_network = rig.plant.add_drive(rig.plant.station(1));
         rig.plant.add_hvl_drive(2);
         rig.boot();
         sim::ServoDrive& in_controller = rig.plant.hvl_drive(2);
         for (const char* name : {"Axis1", "HVL1_Axis2"}) {
             const motion::Axis axis = rig.named(name);
             for (const uint16_t subject : {106, 105}) {
                 // Waits until the axis is no longer busy, so the second subject does not meet the
                 // first one still running.
                 EXPECT_TRUE(rig.perform([&] { return axis.action(krx::NcSubject{subject}, krx::NcAction{kInit}); },
                                         [&] { return axis.handle()->object->command.busy == 0; }))
                     << name << ' ' << subject;
             }
         }
         const auto sent = [](const sim::ServoDrive& drive, uint16_t id) {
             return std::ranges::count(drive.written_ids(), id);
         };
         for (const uint16_t id : {1189, 1393, 1630}) {
             EXPECT_EQ(sent(on_network, id), 1) << id;
             EXPECT_EQ(sent(in_controller, id), 0) << id;
         }
         // These two show that the lists did run on the drive in the controller; without them the
         // zero counts above would also hold if nothing had been sent.
         EXPECT_EQ(sent(in_controller, 1188), 1);
         EXPECT_EQ(sent(in_controller, 746), 1);
     }},
    {"ASetUpCommandNeedsBothBitsOfTheControllersMode",
     [] {
         // 36 is 32 + 4, so it has both bits; 32 and 4 each lack one and are answered with 10737.
         for (const auto& [mode, result] : {std::pair<uint16_t, krx::NcIfResult>{36, krx::NcIfResult::Ok},
                                            {32, krx::NcIfResult{10737}},
                                            {4, krx::NcIfResult{10737}}}) {
             SCOPED_TRACE(mode);
             CommandRig rig;
             rig.object->setup.controller.mode = mode;
             ASSERT_EQ(rig.start(16489, 260), krx::NcIfResult::Ok);
             rig.await_request(1126);
             krx::NcIfResult answer{};
             // The condition gives the command itself and repeats it while the answer is Busy. It
             // stops at the first other answer, so an accepted command is given only once.
             ASSERT_TRUE(
                 rig.plant.run_until([&] { return (answer = rig.start(16489, 282)) != krx::NcIfResult::Busy; }, 100ms));
             EXPECT_EQ(answer, result);
             // The set-up has to be over before the writes are counted, so that a late or second
             // 997 would show.
             rig.plant.await([&] { return rig.object->setup.active == 0; }, 5s);
             rig.settle();
             const bool sent = std::ranges::count(rig.writes(), Write{997, {26, 1}}) == 1;
             EXPECT_EQ(sent, result == krx::NcIfResult::Ok);
         }
     }},
    // While the drive identifies, the manager counts 100000 / 1000 + 1 = 101 cycles from each answer to its next
    // question for the set-up state; the read itself takes four cycles, and the first one, behind the list's last
    // write, five.
    {"ASetUpIsAskedForItsStateEvery101Cycles",
     [] {
         CommandRig rig;
         // One second outlasts the four questions, which take 314 cycles of 1000 us, about 0.3 s.
         rig.drive().channel().setup.duration_us = 1'000'000;
         rig.object->setup.controller.mode = 36;
         uint32_t cycle = 0;
         std::vector<uint32_t> asked_in;  // The cycles of class 1, counted from the first question, that saw a new one.
         rig.plant.add_program(1, [&] {
             ++cycle;
             // The list's length stands for the number of questions already seen, so a cycle is
             // noted only when the drive holds one more.
             if (rig.drive().requests_for(1126).size() > asked_in.size()) asked_in.push_back(cycle);
         });
         ASSERT_EQ(rig.start(16489, 260), krx::NcIfResult::Ok);
         rig.await_request(1126);
         // Counting starts again with the first question as cycle 1. The list must hold that one
         // entry, because the drive already holds one request and the next must be seen as new.
         cycle = 1;
         asked_in = {1};
         ASSERT_TRUE(rig.plant.run_until([&] { return asked_in.size() == 4; }, 1s));
         // The cycle of the question is itself part of the read: asked in 1, answered in 5, and 5
         // + 101 = 106. Then 106 + 3 + 101 = 210, and 210 + 3 + 101 = 314.
         EXPECT_THAT(asked_in, ElementsAre(1, 106, 210, 314));
         rig.plant.await([&] { return rig.object->setup.active == 0; }, 5s);
         EXPECT_EQ(rig.object->setup.controller.state.done, 1);
     }},
    {"ReceiveChannelsUpToFive",
     [] {
         krx::NcCouplingRequest request{};
         std::vector<ErrorRecord> errors;
         const auto writes = coupled(5, 255, request, errors);
         EXPECT_THAT(errors, IsEmpty());
         EXPECT_EQ(request.receive_par_id, krx::DrvParId{903});
         ASSERT_FALSE(writes.empty());
         EXPECT_EQ(writes.back().first, 905);
         // Channel 6 is the first one refused, and the error record carries the 6 as its second
         // value.
         coupled(6, 255, request, errors);
         EXPECT_THAT(errors, ElementsAre(ErrorRecord{32271, 6}));
     }},
    {"TheSameCouplingRequestRunsAgain",
     [] {
         TransportRig rig;
         rig.plant.add_drive(rig.plant.station(1));
         rig.plant.add_drive(rig.plant.station(2));
         rig.boot();
         krx::NcCouplingRequest send{.send_par_id = krx::DrvParId{100}, .send_channel = 1};
         ASSERT_THAT(rig.couple(rig.named("Axis1"), 352, send), IsEmpty());
         const motion::Axis receiver = rig.named("Axis2");
         krx::NcCouplingRequest request{
             .sender = rig.named("Axis1").handle(), .send_channel = 1, .receive_channel = 6, .option = 255};
         // The failed run comes first, so the good runs below start from a request that has
         // already been used and refused.
         EXPECT_THAT(rig.couple(receiver, 353, request), ElementsAre(ErrorRecord{32271, 6}));
         for (const auto& [channel, receive_par_id] : {std::pair<uint8_t, uint16_t>{1, 542}, {2, 543}}) {
             SCOPED_TRACE(channel);
             request.receive_channel = channel;
             // Sent directly, not through couple, so that the results can be looked at before the
             // plant runs on. The request must outlive the command, which writes its results
             // there.
             ASSERT_EQ(receiver.request(krx::NcSubject{568}, krx::NcAction{353}, &request), krx::NcIfResult::Ok);
             // The call itself clears the results. For channel 2 they still held done 1 and 542
             // from channel 1, and the wait below would end at once on that old done.
             EXPECT_EQ(std::tuple(request.done, request.error, request.receive_par_id),
                       std::tuple(0, 0, krx::DrvParId{0}));
             ASSERT_TRUE(rig.plant.run_until([&] { return request.done != 0 || request.error != 0; }, 5s));
             EXPECT_EQ(std::tuple(request.done, request.error, request.receive_par_id),
                       std::tuple(1, 0, krx::DrvParId{receive_par_id}));
         }
         EXPECT_THAT(errors_of(*receiver), IsEmpty());
     }},
    {"AnExtraOptionBelow255IsSent",
     [] {
         krx::NcCouplingRequest request{};
         std::vector<ErrorRecord> errors;
         const auto with_option = coupled(1, 254, request, errors);
         EXPECT_THAT(errors, IsEmpty());
         ASSERT_FALSE(with_option.empty());
         // 254 is the highest option that is sent, and it goes out before the other writes; 255
         // stands for no option.
         EXPECT_EQ(with_option.front(), (std::pair<uint16_t, uint32_t>{602, 254}));
         const auto without = coupled(1, 255, request, errors);
         EXPECT_THAT(errors, IsEmpty());
         for (const auto& write : without) EXPECT_NE(write.first, 602);
         // Leaving the option out saves exactly one write and drops nothing else from the count.
         EXPECT_EQ(without.size() + 1, with_option.size());
     }},
};

class CommandLimits : public testing::TestWithParam<Limit> {};

// A failed ASSERT inside a row leaves that row's lambda, including any loop over its cases, so the
// cases after it are not tried.
TEST_P(CommandLimits, HoldOnBothSides) {
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(, CommandLimits, testing::ValuesIn(kLimits), RowName{});

}  // namespace
}  // namespace test
