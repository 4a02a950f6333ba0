// The POWERLINK driver through its platform functions.
#include "sim/peers/powerlink_driver.h"

#include <gmock/gmock.h>

#include "sim/kernel/controller.h"

namespace sim {
namespace {

using testing::ElementsAre;

// Calls the platform's C functions as an application would and checks what comes back. A test adds
// its stations to `network`, creates variables over `output` and `input` or opens an acyclic
// channel, runs the controller in virtual time, and then looks at the exchanged bytes or a
// handle's state.
class PowerlinkDriverTest : public testing::Test {
protected:
    static uint32_t ident_of(const char* name) {
        pl::NameQuery query{name, 0};
        EXPECT_EQ(plAction(0, pl::Action::GetIdent, &query, sizeof query), pl::kOk);
        return query.result;
    }

    std::array<uint8_t, 12> output{};
    std::array<uint8_t, 12> input{};
    uint32_t handle = 0;
    Controller controller;
    Network& network = service<PowerlinkDriver>().add_network({});
};

TEST_F(PowerlinkDriverTest, ChannelVariablesFollowTheMappingAndStandStillWhileTheDriveIsLost) {
    // Without the first channel, the second begins the frames.
    const auto mapping = PdoMapping::packed(2, [](const auto& entry) { return (entry.object & 1) == 1; });
    ServoDrive& drive = network.add_station({.node = 7, .drive{.hardware_type = 5}, .mapping = mapping}).drive;
    uint32_t time = 0;
    ASSERT_EQ(plCECreate("%QBPL1.7.0:SINT[12]", output.data(), 1, &handle), pl::kOk);
    ASSERT_EQ(plCECreate("%IBPL1.7.0:SINT[12]", input.data(), 1, &handle), pl::kOk);
    ASSERT_EQ(plCECreate("%IDPL1.7.NETTIME", &time, 1, &handle), pl::kOk);
    controller.run_for(2ms);

    // Bytes 0 and 1 are 0x041C, parameter 1052, low byte first. The last byte is the request's
    // counter; its change from 0 to 1 makes this a new request, and the answer repeats it.
    output = {0x1C, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    controller.run_for(2ms);
    EXPECT_THAT(input, ElementsAre(0x1C, 0x04, 16, 0, 0, 0, 0, 0, 0, 0, 0, 1));
    // The request lies at offset 0 yet reaches channel 1, because the mapping leaves channel 0
    // out.
    EXPECT_EQ(drive.requests().at(0).channel, 1);
    EXPECT_EQ(time, 4000U);

    drive.unplug();
    controller.run_for(5ms);
    EXPECT_EQ(time, 4000U);
    EXPECT_EQ(plState(ident_of("PL1/7")), 1U);
    EXPECT_EQ(plState(ident_of("PL1/8")), 0U);
}

TEST_F(PowerlinkDriverTest, RefusesVariablesThatAreMalformedOrOutsideTheImage) {
    network.add_station({.node = 1});
    // 20900 answers a name that does not parse (no closing bracket, node written as 01), 20901 a
    // well-formed name whose network or node was not added, and 20910 a range outside the image:
    // offset 380 plus 12 bytes ends at 392.
    for (const auto& [name, status] : {std::pair{"%QBPL1.1.0:SINT[12", 20900U},
                                       {"%QBPL1.01.0:SINT[12]", 20900},
                                       {"%QBPL1.2.0:SINT[12]", 20901},
                                       {"%QBPL2.1.0:SINT[12]", 20901},
                                       {"%IBPL1.1.380:SINT[12]", 20910}}) {
        EXPECT_EQ(plCECreate(name, output.data(), 1, &handle), status) << name;
    }
    EXPECT_EQ(handle, 0U);
}

TEST_F(PowerlinkDriverTest, AnAcyclicAnswerTakesSomeCyclesAndIsCutToTheBuffer) {
    network.add_station({.node = 1});
    ASSERT_EQ(plAcycOpen("PL1/1/253", 66, &handle), pl::kOk);
    const std::array<uint8_t, 4> request{9, 0, 0x1C, 0x04};
    uint32_t length = 0;
    ASSERT_EQ(plAcycWrite(handle, request.data(), request.size(), &length), pl::kOk);
    EXPECT_EQ(plState(handle), 0x200U);
    controller.run_for(1ms);
    EXPECT_EQ(plState(handle), 0U);
    // The state is already 0 here, but the answer needs another millisecond.
    EXPECT_EQ(plAcycRead(handle, input.data(), 5, &length), pl::kNothingReceived);
    controller.run_for(1ms);
    // The buffer of 5 bytes ends after the low byte of the 16-bit value, so `length` is 5 and the
    // value's high byte is cut off.
    ASSERT_EQ(plAcycRead(handle, input.data(), 5, &length), pl::kOk);
    EXPECT_THAT(std::span(input).first(length), ElementsAre(9, 0, 0x1C, 0x04, 16));
}

}  // namespace
}  // namespace sim
