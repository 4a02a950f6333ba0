// Values from drive to drive, on one network and across networks, and the application's broadcast data points.
#include "tests/drive/transports/transport_rig.h"

namespace test {
namespace {

using krx::DrvParId;
using krx::NcBroadcastRequest;
using krx::NcCouplingRequest;
using sim::wire::get;
using testing::ElementsAre;
using testing::IsEmpty;
using Errors = std::vector<ErrorRecord>;
using Write = std::pair<uint16_t, uint32_t>;

// Couples a value of one drive to another and checks the parameters the receiver is sent, the
// values and time stamps that arrive, and the errors of requests that cannot be served. Where
// values are followed, send() first puts a parameter into a slot of the sender, and receive() then
// points a channel of the receiver at that slot. Networks and drives are added before boot(), and
// couplings are requested after it. Values that cross networks share a broadcast area with the
// application's data points, so the last test lets both compete for its space.
constexpr uint16_t kSend = 352;
constexpr uint16_t kReceive = 353;
constexpr uint16_t kDataPoint = 354;
// Rises by one with each cycle of the sender, so a received copy shows whether a cycle was lost or
// repeated.
constexpr uint16_t kCycleCount = 1704;

// Not a test fixture itself, so that tests with a table of rows can build a new plant for each
// row; Coupling below joins it with testing::Test.
class CouplingRig : public TransportRig {
public:
    /// One drive on each of two networks; the receiver's is the second.
    void add_networks(uint32_t sender_cycle_us, sim::NetworkDesign receivers, bool time_stamps) {
        // The name becomes the prefix of the axis names, so the receiver is "IF4_Axis1" and the
        // sender plain "Axis1". The design is taken by value because it is changed here.
        receivers.name = "IF4";
        plant.add_network({.cycle_us = sender_cycle_us});
        plant.add_network(receivers);
        plant.project.configuration.powerlink[1].time_stamps = time_stamps;
        plant.add_drive(plant.station(1), 0);
        plant.add_drive(plant.station(1), 1);
    }

    Errors send(const char* axis, uint16_t id, uint8_t slot = 1) {
        NcCouplingRequest request{.send_par_id = DrvParId{id}, .send_channel = slot};
        return couple(named(axis), kSend, request);
    }

    Errors receive(const char* axis, const char* sender, uint8_t slot = 1, uint8_t channel = 1, uint8_t option = 255) {
        // Kept in a member so that a test can read what the request was given in return, such as
        // receive_par_id.
        latest = {.sender = named(sender).handle(), .send_channel = slot, .receive_channel = channel, .option = option};
        return couple(named(axis), kReceive, latest);
    }

    NcCouplingRequest latest{};
};

class Coupling : public testing::Test, public CouplingRig {};

/// The coupling parameters that a drive was sent, with their values.
std::vector<Write> coupling_writes(const sim::ServoDrive& drive) {
    std::vector<Write> writes;
    for (const auto& request : drive.requests()) {
        // Leaves out reads and two parameters that are written for other purposes. The order of
        // the rest is kept, and the tests compare it.
        if (request.write && request.id != 189 && request.id != 116)
            writes.emplace_back(request.id, request.value<uint32_t>());
    }
    return writes;
}

TEST_F(Coupling, OnOneNetworkTheReceiverReadsTheSendersFrameItself) {
    plant.add_drive(plant.station(1, 2));
    sim::StationDesign moved = plant.station(2);
    // Without blocks 4 and 7 this drive's frame is packed differently from the others, so the
    // receiver has to be given the sender's own offsets. It also leaves no place for slot 3, which
    // is why that send ends with 32272.
    moved.mapping = sim::PdoMapping::packed(1, [](const auto& entry) { return entry.block != 4 && entry.block != 7; });
    plant.add_drive(moved);
    sim::ServoDrive& receiver = plant.add_drive(plant.station(3));
    boot();
    plant.drive(1).parameters(1).set(100, 111);
    plant.drive(2).parameters().set(100, 222);
    ASSERT_THAT(send("Axis1_2", 100, 3), IsEmpty());
    ASSERT_THAT(send("Axis2", 100, 2), IsEmpty());
    EXPECT_THAT(send("Axis2", 100, 3), ElementsAre(ErrorRecord{32272}));

    receiver.clear_requests();
    ASSERT_THAT(receive("Axis3", "Axis1_2", 3, 4, 7), IsEmpty());
    EXPECT_EQ(latest.receive_par_id, DrvParId{902});
    ASSERT_THAT(receive("Axis3", "Axis2", 2, 1), IsEmpty());
    // The first request accounts for 906, its option 7, and 904. The second keeps the default
    // option 255 and writes none. 593 joins two numbers: 0x039A is 922, the parameter written just
    // before, and 2 is the sender's station.
    EXPECT_THAT(coupling_writes(receiver), ElementsAre(Write{906, 7}, Write{904, 0x01EE'0101},  //
                                                       Write{923, 64}, Write{922, 320}, Write{593, 0x039A'0002}));
    // Channels count from 1 in a request but from 0 here, so channel 4 is received(3).
    EXPECT_EQ(receiver.channel().coupling.received(3).value, 111U);
    EXPECT_EQ(receiver.channel().coupling.received(0).value, 222U);
}

TEST(CouplingAcrossNetworks, TheValueArrivesEachCycleWithItsTimeStamp) {
    const struct {
        uint32_t jitter_us;
        uint32_t record_code;
        uint32_t stamp_ahead_us;
    } rows[] = {{0, 65, 0}, {300, 66, 2000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record_code);
        CouplingRig rig;
        rig.add_networks(2000, {.cycle_us = 1000, .output_jitter_us = row.jitter_us}, true);
        rig.boot();
        EXPECT_THAT(rig.log_texts(), testing::Contains("TC_INFO: maxOutTime"));
        sim::ServoDrive& receiver = rig.plant.drive(1, 1);
        ASSERT_THAT(rig.send("Axis1", kCycleCount), IsEmpty());
        receiver.clear_requests();
        ASSERT_THAT(rig.receive("IF4_Axis1", "Axis1"), IsEmpty());
        // 1183 gets the sender's cycle of 2000. The lower half of 593 is 0xFE = 254, the node of
        // the broadcast area, instead of a station as on a single network.
        EXPECT_THAT(coupling_writes(receiver), ElementsAre(Write{1183, 2000}, Write{923, row.record_code},
                                                           Write{922, 128}, Write{593, 0x039A'00FE}));

        // A reference, not a copy, so it shows the new state after each run of the plant.
        const sim::Coupling::Received& received = receiver.channel().coupling.received(0);
        for (int cycle = 0; cycle < 5; ++cycle) {
            const uint64_t before = received.value;
            rig.plant.run_cycles(kManagerClass, 1);
            if (cycle == 0) continue;
            EXPECT_EQ(received.value, before + 1);
            // What the drive has now was copied in the cycle before this one.
            const uint32_t copied_at = rig.plant.clock().microseconds() / 2000 * 2000 - 2000;
            // With the clock at 10500 the division rounds down to 10000, and one cycle earlier is
            // 8000. With jitter the stamp is a whole cycle ahead and must be 10000.
            EXPECT_EQ(received.time_stamp, copied_at + row.stamp_ahead_us);
        }

        rig.plant.drive(1).unplug();
        // Gives values already on their way time to arrive. After that the stamp has to stand
        // still, since no new value may appear to come from an unplugged sender.
        rig.plant.run_for(10ms);
        const uint32_t last_stamp = received.time_stamp;
        rig.plant.run_for(10ms);
        EXPECT_EQ(received.time_stamp, last_stamp);
    }
}

TEST_F(Coupling, AValueGoesRoundThroughAllTransportsAndBothTaskClasses) {
    sim::StationDesign without_second_slot = plant.station(1);
    without_second_slot.mapping = sim::PdoMapping::packed(1, [](const auto& entry) { return entry.block != 6; });
    plant.add_drive(without_second_slot);
    plant.add_drive(plant.station(2));
    plant.add_simulated_drive(3);
    plant.add_hvl_drive(1, 0);
    plant.add_hvl_drive(1, 1);
    // Puts the second HVL axis in another task class, so the chain below has to cross from one
    // class to the other and back.
    plant.project.configuration.hvl[1].task_class = 1;
    plant.project.configuration.powerlink[0].time_stamps = 1;
    boot();

    // Each passes on what it receives.
    const char* const chain[] = {"Axis1", "HVL1_Axis1", "Axis3", "HVL2_Axis1", "Axis2"};
    for (size_t link = 0; link + 1 < std::size(chain); ++link) {
        // Only the first link sends the value that is set below. The others send 542, which holds
        // what they received over channel 1.
        ASSERT_THAT(send(chain[link], link == 0 ? 100 : 542, 3), IsEmpty()) << link;
        ASSERT_THAT(receive(chain[link + 1], chain[link], 3), IsEmpty()) << link;
    }
    plant.drive(1).parameters().set(100, 987654);
    plant.run_for(20ms);
    EXPECT_EQ(plant.drive(2).channel().coupling.received(0).value, 987654U);
    EXPECT_EQ(plant.dynamic_program_usage().allocations, 0U);
    // The copies in the other task class wait for nothing, not even for a lock that the idle task may hold.
    const auto programs = plant.programs();
    const auto other_class = std::ranges::find(programs, "Krx10McCycTC1", &sim::ProgramInfo::name);
    ASSERT_NE(other_class, programs.end());
    EXPECT_EQ(std::pair(other_class->usage.locks, other_class->usage.waits), std::pair(0U, 0U));
    EXPECT_EQ(plant.driver().variables.find("%QBPL1.254.16:SINT[12]")->task_class, 1);

    EXPECT_THAT(receive("HVL1_Axis1", "HVL2_Axis1"), ElementsAre(ErrorRecord{32289}));
    NcBroadcastRequest point{};
    EXPECT_THAT(couple(named("HVL2_Axis1"), kDataPoint, point), ElementsAre(ErrorRecord{32290, 1}));
}

TEST(CouplingAcrossNetworks, AnAreaThatCannotServeRefusesBothUsesButLetsItsDrivesRun) {
    // The sender's network keeps a cycle of 2000, and each row spoils one condition on the
    // receiver's side. Unequal cycles need time stamps, so 1000 fails without them, and 800 fails
    // even with them, since 2000 / 800 is 2.5. Coupling and data point differ only in their code
    // for the cycle rows.
    const struct {
        sim::NetworkDesign network;
        bool time_stamps;
        uint32_t task_class_info_result;
        ErrorRecord coupling;
        ErrorRecord data_point;
    } rows[] = {
        {{.broadcast_size = 0}, false, 0, {32274}, {32274}},
        {{.broadcast_access = pl::Access::Input}, false, 0, {32246}, {32246}},
        {{.cycle_us = 1000}, false, 0, {32286, 0}, {32285, 0}},
        {{.cycle_us = 800}, true, 0, {32286, 1}, {32285, 1}},
        {{.task_class_tolerance_us = 5}, true, 0, {32288, 2}, {32288, 2}},
        {{.output_jitter_us = 2000}, true, 0, {32287, 2000}, {32287, 2000}},
        {{}, true, 20906, {32284, 2}, {32284, 2}},
        {{}, true, 20903, {32247, 20903}, {32247, 20903}},
        {{.cycle_us = 2000, .broadcast_size = 7}, false, 0, {32277}, {32277}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.coupling);
        CouplingRig rig;
        rig.add_networks(2000, row.network, row.time_stamps);
        // 0 means that the driver answers normally. Another result is set before the boot, so it
        // is in force when the network starts.
        if (const uint32_t result = row.task_class_info_result) {
            rig.plant.driver().action_results[pl::Action::GetTaskClassInfo] = result;
        }
        rig.boot();
        EXPECT_THAT(rig.receive("IF4_Axis1", "Axis1"), ElementsAre(row.coupling));
        NcBroadcastRequest point{};
        EXPECT_THAT(rig.couple(rig.named("IF4_Axis1"), kDataPoint, point), ElementsAre(row.data_point));
    }
}

TEST_F(Coupling, RefusesWhatIsWrongInTheRequest) {
    add_networks(3000, {.cycle_us = 2000}, false);
    boot();
    EXPECT_THAT(send("Axis1", 100, 4), ElementsAre(ErrorRecord{32270, 4}));
    EXPECT_THAT(send("Axis1", 0), ElementsAre(ErrorRecord{32278}));
    EXPECT_THAT(receive("IF4_Axis1", "Axis1", 1, 6), ElementsAre(ErrorRecord{32271, 6}));
    EXPECT_THAT(receive("IF4_Axis1", "Axis1", 0), ElementsAre(ErrorRecord{32270, 0}));
    // Valid in itself, but cycles of 3000 and 2000 without time stamps cannot be coupled.
    EXPECT_THAT(receive("IF4_Axis1", "Axis1"), ElementsAre(ErrorRecord{32286}));
    // A handle that does not belong to an axis must be refused in the same way as none at all.
    for (krx::NcStructHeader* sender : {&drive_module(1).header, static_cast<krx::NcStructHeader*>(nullptr)}) {
        NcCouplingRequest request{.sender = sender, .send_channel = 1, .receive_channel = 1};
        EXPECT_THAT(couple(named("Axis1"), kReceive, request), ElementsAre(ErrorRecord{32273}));
    }
    plant.drive(1).faults.refuse(484, 1234);
    EXPECT_THAT(send("Axis1", 100), ElementsAre(ErrorRecord{1234, 0, 484}));

    const motion::Axis axis = named("Axis1");
    for (const uint16_t action : {kSend, kDataPoint}) {
        // Goes to the axis directly, because couple() takes a request object and so cannot pass a
        // null one.
        ASSERT_TRUE(perform([&] { return axis.request(krx::NcSubject{568}, krx::NcAction{action}, nullptr); },
                            [&] { return axis.error().has_value(); }));
        EXPECT_EQ(ErrorRecord::of(axis.take_errors().at(0)), ErrorRecord{32279});
    }
}

TEST_F(Coupling, DataPointsFillTheAreaFromItsEndAndCoupledValuesFromItsStart) {
    add_networks(2000, {.cycle_us = 2000, .broadcast_size = 28}, false);
    boot();
    const motion::Axis axis = named("IF4_Axis1");
    NcBroadcastRequest point{.task_class = 1};
    EXPECT_THAT(couple(axis, kDataPoint, point), ElementsAre(ErrorRecord{32283, 2}));
    plant.faults().fail("plCECreate");
    // Clears the task class that was refused above. The failed creation must not use up a place,
    // or the offset expected in the loop would be different.
    EXPECT_THAT(couple(axis, kDataPoint, point = {}), ElementsAre(ErrorRecord{32215, 20903}));

    // Asking again, for a data point or for the same sender, takes no further place.
    for (int round = 0; round < 2; ++round) {
        ASSERT_THAT(couple(axis, kDataPoint, point), IsEmpty());
        EXPECT_EQ(std::tuple(point.node, point.bit_offset, point.record_code), std::tuple(254, 256, 64));
        ASSERT_THAT(receive("IF4_Axis1", "Axis1", 1), IsEmpty());
    }
    ASSERT_THAT(receive("IF4_Axis1", "Axis1", 2), IsEmpty());
    // A coupled value takes 64 bits, so the second lies at 192 and ends where the data point
    // begins, at 256. That leaves no place for a third, which ends with 32277.
    EXPECT_EQ(plant.drive(1, 1).parameters().get<uint16_t>(922), 192);
    EXPECT_THAT(receive("IF4_Axis1", "Axis1", 3), ElementsAre(ErrorRecord{32277}));

    *static_cast<uint32_t*>(point.data_point) = 0xC0FFEE;
    plant.run_cycles(kManagerClass, 2);
    // Bit offset 256 is byte 32 of the frame, where the value written through the data point's
    // pointer has to appear.
    EXPECT_EQ(get<uint32_t>(plant.network(1).broadcast_frame(), 32), 0xC0FFEEU);
}

}  // namespace
}  // namespace test
