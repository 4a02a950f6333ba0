// One table of scenarios, for a drive of each transport.
#include "tests/drive/transports/transport_rig.h"

namespace test {
namespace {

using krx::DrvParId;
using testing::ElementsAre;
using testing::IsEmpty;

struct Transport {
    const char* name;
    const char* axis;
    uint8_t hardware_type;
    void (*deploy)(sim::Plant& plant);
    sim::ServoDrive& (*drive)(sim::Plant& plant);
};

void PrintTo(const Transport& transport, std::ostream* out) {
    *out << transport.name;
}

sim::ServoDrive& real_drive(sim::Plant& plant) {
    return plant.drive(3);
}

sim::ServoDrive& simulated_drive(sim::Plant& plant) {
    return plant.simulated_drive(3);
}

sim::ServoDrive& hvl_drive(sim::Plant& plant) {
    return plant.hvl_drive(3);
}

const Transport kTransports[] = {
    {"Real", "Axis3", 4, [](sim::Plant& plant) { plant.add_drive(plant.station(3)); }, real_drive},
    {"Simulated", "Axis3", 129, [](sim::Plant& plant) { plant.add_simulated_drive(3); }, simulated_drive},
    {"InController", "HVL1_Axis3", 128, [](sim::Plant& plant) { plant.add_hvl_drive(3); }, hvl_drive},
    {"InControllerInFasterClass", "HVL1_Axis3", 128,
     [](sim::Plant& plant) {
         plant.add_hvl_drive(3);
         plant.project.configuration.hvl[0].task_class = 1;
     },
     hvl_drive},
    {"InSecondLibrary", "HVL1_Axis3", 128,
     [](sim::Plant& plant) {
         plant.add_hvl_drive(3);
         plant.add_hvl_drive(3, 1);
         plant.project.configuration.hvl[0].task_class = 1;
     },
     hvl_drive},
};

class Scenarios : public TransportTest, public testing::WithParamInterface<Transport> {
protected:
    void SetUp() override {
        GetParam().deploy(plant);
        boot();
        ASSERT_EQ(axis()->network.initialised, 1) << testing::PrintToString(log_texts());
        ASSERT_THAT(errors_of(*axis()), IsEmpty());
    }

    motion::Axis axis() const { return named(GetParam().axis); }
    sim::ServoDrive& drive() { return GetParam().drive(plant); }

    void init_and_home() {
        const motion::Axis feed = axis();
        ASSERT_TRUE(perform([&] { return feed.init(); }, [&] { return feed->global.initialised != 0; }));
        ASSERT_TRUE(perform([&] { return feed.switch_on(); }, [&] { return feed->controller.on != 0; }));
        ASSERT_TRUE(perform([&] { return feed.home(500); }, [&] { return feed->homing.done != 0; }));
    }

    bool serve(const std::function<krx::NcIfResult()>& action) {
        return perform(action, [feed = axis()] { return feed.service_ended(); });
    }
};

TEST_P(Scenarios, InitialisesHomesMovesAndHalts) {
    const motion::Axis feed = axis();
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&*feed)[78], GetParam().hardware_type);
    feed->limits.par119 = 4711;
    ASSERT_NO_FATAL_FAILURE(init_and_home());
    EXPECT_EQ(drive().parameters().get<int32_t>(119), 4711);
    EXPECT_EQ(feed->monitor.position, 500);

    ASSERT_TRUE(perform([&] { return feed.move(700, 1000); }, [&] { return feed->monitor.speed == 1000; }));
    const sim::Duration started = plant.now();
    ASSERT_TRUE(plant.run_until([&] { return feed->basis_move.in_position != 0; }, 1s));
    EXPECT_NEAR(sim::to_microseconds(plant.now() - started), 200'000, 5000);
    EXPECT_EQ(feed->monitor.position, 700);

    ASSERT_TRUE(perform([&] { return feed.move(-9000, 1000); }, [&] { return feed->monitor.position < 600; }));
    ASSERT_TRUE(perform([&] { return feed.halt(); }, [&] { return feed.standing(); }));
    EXPECT_GT(drive().axis().position(), 580);
    EXPECT_FALSE(drive().axis().moving());
    EXPECT_THAT(errors_of(*feed), IsEmpty());
}

TEST_P(Scenarios, ServesParametersAndReportsWhatTheDriveRefusesOrRaises) {
    const motion::Axis feed = axis();
    int32_t value = -77;
    ASSERT_TRUE(serve([&] { return feed.write_parameter(DrvParId{100}, &value); }));
    EXPECT_EQ(drive().parameters().get<int32_t>(100), -77);
    drive().parameters().set(101, 123456);
    ASSERT_TRUE(serve([&] { return feed.read_parameter(DrvParId{101}, &value); }));
    EXPECT_EQ(value, 123456);

    // In segments.
    std::array<char, 48> motor{};
    ASSERT_TRUE(serve([&] { return feed.read_parameter(DrvParId{1547}, motor.data()); }));
    EXPECT_STREQ(&motor[16], "SIM-MOTOR");

    drive().faults.refuse(101, 1234, 5);
    ASSERT_TRUE(serve([&] { return feed.read_parameter(DrvParId{101}, &value); }));
    drive().axis().raise_error(4007, 9);
    plant.run_for(50ms);
    EXPECT_THAT(error_records_of(*feed), ElementsAre(ErrorRecord{1234, 5, 101}, ErrorRecord{4007, 9, 183}));
}

TEST_P(Scenarios, BootsAgainOnRequest) {
    const motion::Axis feed = axis();
    ASSERT_NO_FATAL_FAILURE(init_and_home());
    drive().clear_requests();
    ASSERT_TRUE(perform([&] { return feed.action(krx::NcSubject{403}, krx::NcAction{832}); },
                        [&] { return !drive().requests_for(1051).empty() && feed->network.initialised != 0; }));
    EXPECT_EQ(drive().requests_for(1050).size(), 1U);
    EXPECT_EQ(feed->homing.done, 0);
    ASSERT_NO_FATAL_FAILURE(init_and_home());
    EXPECT_THAT(errors_of(*feed), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Transports, Scenarios, testing::ValuesIn(kTransports), testing::PrintToStringParamName());

}  // namespace
}  // namespace test
