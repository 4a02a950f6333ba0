// What a drive is sent before it runs: data blocks, the configured tables and the XML modules.
#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

using sim::Blob;
using sim::wire::pack;

// Every test shares one drive, added before its body runs. The bodies set up tables, modules and
// faults first and then boot, after which sent() tells what went out on a channel.
class InitialParameters : public BootTest {
protected:
    InitialParameters() { plant.add_drive(plant.station(1, 2), 0, true); }

    sim::ServoDrive& drive() { return plant.drive(1); }

    // Channels count from 0 here, so a table for channel 1 belongs to axis(1, 2). Each call
    // appends another table.
    void table(uint8_t channel, std::vector<sim::TableParameter> parameters) {
        plant.project.configuration.parameter_tables.push_back(
            {.channel = channel, .parameters = std::move(parameters)});
    }

    // Installing only makes the module available; it is sent once deploy() has named it for an
    // object. Values are given as text.
    void module(const std::string& name, const std::vector<sim::XmlParameter>& parameters) {
        plant.install(sim::parameter_xml_module(name, sim::parameter_xml(parameters)));
    }

    // The modules are a comma-separated list, worked through from left to right.
    void deploy(const std::string& object, const std::string& modules) {
        plant.project.object(object).with("KorvexParameterModule", modules);
    }

    /// The cyclic requests of a channel between the default values and the hardware survey.
    std::vector<uint16_t> sent(uint8_t channel = 0) {
        const auto& all = drive().requests();
        std::vector<uint16_t> ids;
        for (auto request = all.begin(); request != all.end() && request->id != 10240; ++request) {
            if (request->channel != channel || request->road != sim::wire::Road::Cyclic) continue;
            ids.push_back(request->id);
            // Request 1179 marks the default values. Clearing after the push drops it along with
            // all that came before, so only what follows the last one counts. Requests of other
            // channels were skipped above and do not clear the list.
            if (request->id == 1179) ids.clear();
        }
        return ids;
    }
};

TEST_F(InitialParameters, ComeFromTheTableAndThenFromEachObjectsModules) {
    // Of the two flagged entries 102 is sent and 101 is not, so 0x1000 alone does not hold a
    // parameter back but 0x1001 does. The same goes for 103 in the first module.
    table(0, {{100, pack(11)}, {101, pack(12), 0x1001}, {102, pack(13), 0x1000}});
    table(1, {{100, pack(21)}});
    module("first", {{100, "14"}, {103, "15", 0x1001}});
    module("second", {{104, "0x10"}});
    module("virtual", {{105, "17"}});
    // The blank entry between the commas is passed over without an error or a request.
    deploy("Axis1", "first, ,second");
    deploy("VirtualAxis1", "virtual");
    plant.boot();

    // The table's 100 and 102 come first, then each module after a look at the encoder state, 178.
    // Parameter 100 goes out twice, and the module's 14 replaces the table's 11. The virtual
    // axis's module follows those of the real axis.
    EXPECT_THAT(sent(0), ElementsAre(100, 102, 178, 100, 178, 104, 178, 105));
    EXPECT_THAT(sent(1), ElementsAre(100));
    EXPECT_EQ(drive().parameters(0).get<int32_t>(100), 14);
    EXPECT_EQ(drive().parameters(0).get<int32_t>(104), 16);
    EXPECT_EQ(drive().parameters(1).get<int32_t>(100), 21);
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
}

TEST_F(InitialParameters, AreSentAgainAfterAPowerCycle) {
    table(1, {{100, pack(21)}});
    plant.install(sim::data_block_list_module("block", 1, 1711, {1, 2, 3}));
    plant.boot();
    drive().power_cycle();
    // Gives the manager time to notice the loss, so that the wait below is not met by the state
    // from before the power cycle.
    plant.run_for(100ms);
    ASSERT_TRUE(runs_within(1, 5s));
    EXPECT_EQ(drive().parameters(1).get<int32_t>(100), 21);
    EXPECT_THAT(drive().parameters(0).bytes(1711), ElementsAre(1, 2, 3));
}

TEST_F(InitialParameters, TravelInSegmentsWhenTheyAreLong) {
    table(0, {{1711, {1, 2, 3, 4, 5, 6, 7, 8}}});
    module("label", {{1710, "Feed axis"}});
    deploy("Axis1", "label");
    plant.boot();

    // The parameter's own id opens the transfer, 1070 carries a middle segment and 1071 the last.
    // Eight bytes take two segments and the 14 bytes of the label three, which fits six bytes a
    // segment.
    EXPECT_THAT(sent(), ElementsAre(1711, 1070, 1071, 178, 1710, 1070, 1070, 1071));
    EXPECT_THAT(drive().parameters().bytes(1711), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    // The label's nine characters are padded with zeros to 14 bytes. The length is spelt out
    // because a string view made from the literal alone would end at the first zero.
    EXPECT_EQ(krx::as_text(drive().parameters().bytes(1710)), std::string_view("Feed axis\0\0\0\0\0", 14));
}

TEST_F(InitialParameters, GoOnAfterOneThatFails) {
    table(0, {{100, pack(1)}, {101, pack(2)}, {102, Blob(9)}, {103, pack(4)}});
    module("faulty", {{40000, "1"}, {2500, "1"}, {1710, "refused"}, {104, "5"}});
    plant.install(sim::parameter_xml_module("other", "<Other/>"));
    module("sound", {{105, "6"}});
    deploy("VirtualAxis1", "missing,faulty,other,sound");
    drive().faults.refuse(100, 77, 3);
    drive().faults.refuse(1710, 78);
    plant.boot();

    // A refused 100 does not keep 101 back, but the nine bytes for 102 end the table, so 103 is
    // not sent. In the modules the faulty entries are skipped one by one and 104 still goes out.
    // The missing module does not even cause a look at 178.
    EXPECT_THAT(sent(), ElementsAre(100, 101, 178, 1710, 104, 178, 178, 105));
    EXPECT_THAT(error_records_of(axis(1)), ElementsAre(ErrorRecord{77, 3, 100}, ErrorRecord{32250, 8, 102}));
    // Each error of a module is preceded by 32144 with the module's place in the list, counted
    // from 0. They go to the virtual axis, which names the modules, while the table's errors go to
    // the real one.
    const std::vector<ErrorRecord> expected{
        {32144, 0},          {32145},    {32144, 1},    {32191, 3, 40000}, {32144, 1},
        {32156, 2500, 2500}, {32144, 1}, {78, 0, 1710}, {32144, 2},        {32153},
    };
    EXPECT_EQ(error_records_of(virtual_axis(1)), expected);
    EXPECT_EQ(log_texts().at(0), "NC object 'VirtualAxis1': Korvex Parameter table 'missing' caused an error");
    EXPECT_EQ(phase(1), 90);
}

TEST_F(InitialParameters, StopOnlyOnTheChannelThatDoesNotAnswer) {
    table(0, {{100, pack(1)}, {101, pack(2)}});
    table(1, {{100, pack(1)}, {101, pack(2)}});
    // Channel 1 is that of axis(1, 2); channel 0 has the same table and must get through it
    // undisturbed.
    drive().faults.drop_answer(100, {.channel = 1});
    plant.boot();

    EXPECT_THAT(sent(0), ElementsAre(100, 101));
    // The boot-state read takes the unanswered write's place in the frame; nothing more is written there.
    EXPECT_THAT(sent(1), ElementsAre(100, 1052));
    EXPECT_THAT(errors_of(axis(1, 2)), ElementsAre(32011));
    EXPECT_THAT(errors_of(axis(1, 1)), IsEmpty());
}

TEST_F(InitialParameters, WaitForTheEncoderBeforeEachModule) {
    module("first", {{100, "1"}});
    module("second", {{101, "2"}});
    deploy("Axis1_2", "first,second");
    // The answers are used up in this order: two busy, one ready, then busy for good. Bit 0x20 is
    // what tells 0x21 from 0x01, so the first module goes out after three questions and the second
    // is held.
    drive().faults.answer_with(178, pack(uint32_t{0x21}), {.times = 2, .channel = 1});
    drive().faults.answer_with(178, pack(uint32_t{0x01}), {.times = 1, .channel = 1});
    drive().faults.answer_with(178, pack(uint32_t{0x21}), {.times = 1'000'000, .channel = 1});
    plant.load_manager();
    plant.await([&] { return drive().requests_for(178).size() > 20; });
    EXPECT_THAT(drive().requests_for(101), IsEmpty());

    // Sitting out the second wait would take minutes.
    drive_record(1).channels[1].par_init.timer_start -= 15'000;
    // The start was set back by 15,000 ticks of 10 ms, the whole 150 s limit. The encoder is still
    // busy, yet the second module is sent and 64011 is reported instead of the start-up stopping.
    ASSERT_TRUE(runs_within(1, 1s));
    EXPECT_EQ(sent(1).at(3), 100);
    EXPECT_EQ(sent(1).back(), 101);
    EXPECT_THAT(errors_of(axis(1, 2)), ElementsAre(64011));
}

TEST_F(InitialParameters, FollowTheDataBlocksOfTheDrivesNode) {
    Blob block(600);
    // Steps of 7 wrap around in a byte and repeat only after 256 values, so segments in the wrong
    // order would not compare equal.
    std::ranges::generate(block, [next = 0]() mutable { return next += 7; });
    plant.install(sim::data_block_list_module("ours", 1, 1711, block));
    plant.install(sim::data_block_list_module("theirs", 2, 500, {1}));
    plant.boot();

    EXPECT_EQ(drive().parameters().bytes(1711), block);
    EXPECT_EQ(drive().requests_for(1070).size(), 2U);
    // The last segment has 96 of the 600 bytes, which leaves 504 for the two before it, or 252
    // each.
    EXPECT_EQ(drive().requests_for(1071).at(0).data.size(), 96U);
    EXPECT_THAT(drive().requests_for(500), IsEmpty());
}

}  // namespace
}  // namespace test
