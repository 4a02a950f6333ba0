// How a motion library finds objects, further entries and the raw data of a drive's frames.
#include "tests/drive/actions/action_rig.h"

namespace test {
namespace {

using testing::ElementsAre;

constexpr uint16_t kPowerlink = 0x8001;

// Wraps library().ncalloc so that each test can vary one part of an address (network, node, type,
// index) and compare the outcome with a number written out in full.
class Access : public ActionTest {
protected:
    motion::Allocation ncalloc(uint16_t network, uint16_t node, uint16_t type, uint16_t index) {
        return library().ncalloc(network, node, type, index);
    }

    // Keeps the result and drops the address, for requests to node 1 where just the status
    // matters. Tests that read or write a window call ncalloc themselves.
    uint16_t raw(uint16_t type, uint16_t index) { return result(ncalloc(kPowerlink, 1, type, index)); }

    static uint16_t result(const motion::Allocation& allocation) { return static_cast<uint16_t>(allocation.result); }
};

TEST_F(Access, FindsTheSameAxisByNameAndByAddress) {
    plant.add_drives({.drives = 2, .channels = 2});
    plant.add_network({.name = "IF4"});
    plant.load_manager({.drives = 1, .network = 1});

    const auto by_name = library().axis("Axis2_2");
    ASSERT_TRUE(by_name);
    // Index 2 counts channels from one, whereas the structure stores them from zero, so the handle
    // found for Axis2_2 must carry channel 1.
    EXPECT_EQ(by_name->handle(), ncalloc(kPowerlink, 2, 1, 2).as<krx::NcStructHeader*>());
    EXPECT_EQ(by_name->handle()->node, 2);
    EXPECT_EQ(by_name->handle()->channel, 1);
    // The high byte of the node picks the network: 0x0101 is node 1 on the second network, the one
    // named IF4.
    EXPECT_EQ(library().axis("IF4_Axis1")->handle(), ncalloc(kPowerlink, 0x0101, 1, 1).as<krx::NcStructHeader*>());
    // A name has to match as a whole. Neither the beginning of an existing name nor an existing
    // name with a further digit finds anything.
    EXPECT_EQ(result(library().ncaccess("Axis")), 10703);
    EXPECT_EQ(result(library().ncaccess("Axis2_22")), 10703);
}

TEST_F(Access, RefusesWhatDoesNotExist) {
    plant.load_manager({.drives = 1});
    // Rows differ from an address that exists in one or more parts. Axis index 0 and 4 lie on
    // either side of the valid numbers; index 2, a possible channel that this drive lacks, gives
    // 10712 in another test.
    const std::array<uint16_t, 4> addresses[] = {
        {kPowerlink, 2, 1, 1},
        {kPowerlink, 0x0101, 1, 1},
        {0x8081, 1, 1, 1},
        {kPowerlink, 1, 1, 0},
        {kPowerlink, 1, 1, 4},
        {kPowerlink, 1, 2, 1},
        {kPowerlink, 1, 4, 1},
        {kPowerlink, 1, 11, 1},
        {0x8000, 2, 12, 1},
        {0x8000, 1, 12, 2},
        {0x8000, 1, 11, 3},
        {0x8000, 0xFFFF, 0xFFFF, 0xFFFA},
        {0x8000, 0xFFFF, 0xFFF0, 3},
        {0x8FFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {kPowerlink, 1, 256, 0x4104},
    };
    for (const auto& [network, node, type, index] : addresses) {
        const motion::Allocation allocation = ncalloc(network, node, type, index);
        EXPECT_EQ(result(allocation), 10703) << network << ' ' << node << ' ' << type << ' ' << index;
        // A refused request must also leave the address at zero, so that no pointer goes out with
        // the refusal.
        EXPECT_EQ(allocation.address, 0U);
    }
}

TEST_F(Access, HandsOutTheAxisOfADriveThatCannotStart) {
    plant.add_drives({.drives = 1});
    // The fault has to be set before the manager is loaded, because the load is what runs into it.
    plant.faults().fail("RtkCreateFifo");
    plant.load_manager();

    // The same name is looked up twice: with 64 as second argument the result is 0, without it the
    // call reports 10600. The axis can still be reached in both cases, so its error can be read
    // below.
    EXPECT_EQ(result(library().ncaccess("Axis1", 64)), 0);
    EXPECT_EQ(result(library().ncaccess("Axis1")), 10600);
    EXPECT_EQ(result(ncalloc(0x8000, 1, 12, 1)), 10600);
    EXPECT_THAT(take_errors(library().axis("Axis1").value()), ElementsAre(testing::Field(&ErrorRecord::number, 32501)));
}

TEST_F(Access, TellsAnAxisOnceThatItsChannelIsMissing) {
    boot_axis();
    // Both requests get the same answer, but the error record is entered once. ElementsAre below
    // would fail on a second record.
    EXPECT_EQ(result(ncalloc(kPowerlink, 1, 1, 2)), 10712);
    EXPECT_EQ(result(ncalloc(kPowerlink, 1, 1, 2)), 10712);
    plant.run_for(10ms);

    EXPECT_THAT(error_records_of(axis(1, 2)), ElementsAre(ErrorRecord{32178, 1}));
    EXPECT_EQ(act(use_axis(1, 2), 105, 258), 10712);
}

TEST_F(Access, AnswersPseudoRequests) {
    plant.load_manager({.drives = 1});
    // Network 0x8000 with node and type 0xFFFF addresses the library itself, and the index alone
    // selects the entry.
    const auto pseudo = [&](uint16_t index) { return ncalloc(0x8000, 0xFFFF, 0xFFFF, index); };
    for (const uint16_t index : {0xFFFD, 0xFFFC, 0xFFF8, 0xFFF7, 0xFFF6, 0xFFF5, 0xFFF4, 0xFFF3}) {
        EXPECT_EQ(result(pseudo(index)), 0) << index;
        EXPECT_NE(pseudo(index).address, 0U) << index;
    }
    EXPECT_EQ(pseudo(0xFFFF).as<krx::nc_list*>(), library().record());
    // This entry points to a word that holds its own index.
    EXPECT_EQ(*pseudo(0xFFFE).as<uint16_t*>(), 0xFFFE);
    EXPECT_EQ(pseudo(0xFFFB).as<uint8_t*>()[0], 1);
    EXPECT_EQ(pseudo(0xFFFB).as<uint16_t*>()[1], 0x1000);
}

TEST_F(Access, ExchangesRawUserDataWithTheDrive) {
    plant.load_manager({.drives = 1});
    // Before the drive is initialised type 256 is refused, while type 259 is already served. The
    // address from this early request is kept, to show below that it stays valid across the
    // initialisation.
    EXPECT_EQ(raw(256, 0x0108), 10710);
    const motion::Allocation early_input = ncalloc(kPowerlink, 1, 259, 0x1104);
    EXPECT_EQ(result(early_input), 0);
    EXPECT_EQ(raw(259, 0x1104), 0);
    plant.await([&] { return axis(1).network.initialised != 0; });

    // From here on a repeated request gives 1 instead of 0. Type 257 gives 1 as well, although
    // just type 259 has asked for this window, and a request with another length gives 10713.
    EXPECT_EQ(raw(259, 0x1104), 1);
    EXPECT_EQ(raw(259, 0x1108), 10713);
    EXPECT_EQ(raw(257, 0x1104), 1);
    // The index holds channel, task class and length: 0x2104 is channel 2, class 1, 4 bytes. The
    // next rows break one part at a time: class 4, length 0, then 21 and 29 bytes, one more than
    // the windows of 20 and 28.
    EXPECT_EQ(raw(256, 0x2104), 10712);
    EXPECT_EQ(raw(256, 0x1404), 10704);
    EXPECT_EQ(raw(256, 0x1100), 10709);
    EXPECT_EQ(raw(256, 0x1115), 10709);
    EXPECT_EQ(raw(259, 0x111D), 10709);
    const motion::Allocation output = ncalloc(kPowerlink, 1, 256, 0x0014);
    ASSERT_EQ(result(output), 0);

    // Byte 19 is the last of the 20 bytes requested with 0x0014. It arrives in byte 31 of the
    // command, so the window starts at byte 12.
    output.as<uint8_t*>()[19] = 0xA5;
    drive().channel().user_data_to_send[3] = 0x5A;
    drive().channel().digital_inputs = 0x21;
    plant.run_for(5ms);
    EXPECT_EQ(drive().command(0)[31], 0xA5);
    EXPECT_EQ(early_input.as<uint8_t*>()[3], 0x5A);
    // The mask keeps the low six bits; 0x21 sets the first and the last of them.
    EXPECT_EQ(*ncalloc(kPowerlink, 1, 272, 0).as<uint32_t*>() & 0x3F, 0x21U);
}

TEST_F(Access, DescribesTheHardware) {
    const motion::Axis axis = boot_axis();
    const auto entry = library().entry<krx::NcHardwareInfoEntry>(krx::NcPseudoIndex::HardwareInfo);
    const auto describe = [&](krx::NcStructHeader* handle, void* out, uint32_t size, uint16_t sub_index) {
        return static_cast<uint16_t>(entry(handle, out, size, sub_index));
    };
    axis->header.hardware = {.valid = 1, .hardware_type = 4, .hardware_revision = 9, .product_type = 7};
    std::array<uint8_t, 8> out{};

    EXPECT_EQ(describe(axis.handle(), &out, 8, 1), 0);
    // The hardware type 4 lands in byte 2 and the product type 7 in byte 3, while the revision 9
    // does not appear. Bytes 4 and 5 are 0x1000 with the low byte first.
    EXPECT_THAT(out, ElementsAre(1, 1, 4, 7, 0x00, 0x10, 0, 128));
    // Each refusal below changes one argument of the call that has just succeeded, so its number
    // belongs to that argument.
    EXPECT_EQ(describe(nullptr, &out, 8, 1), 10721);
    EXPECT_EQ(describe(&drive_module(1).header, &out, 8, 1), 10724);
    EXPECT_EQ(describe(axis.handle(), &out, 8, 2), 10728);
    EXPECT_EQ(describe(axis.handle(), &out, 7, 1), 10732);
    EXPECT_EQ(describe(axis.handle(), nullptr, 8, 1), 10729);
}

TEST_F(Access, PresentsSafetyDataBitByBit) {
    const motion::Axis axis = boot_axis();
    std::array<uint8_t, 48> out{};
    const auto safety = [&](uint16_t action, uint32_t size) {
        // Filling with 0xEE makes every byte that the entry leaves alone visible in the
        // comparisons.
        out.fill(0xEE);
        const auto entry = krx::head_of(axis.handle()->object).entries->vgx_action_hw;
        return static_cast<uint16_t>(entry(axis.handle(), krx::NcSafetyAction{action}, &out, size));
    };
    const auto bytes = [&](size_t from, size_t count) { return std::vector(&out[from], &out[from] + count); };
    ASSERT_EQ(safety(1, 4), 0);
    // Action 1 writes the record's address into the four bytes of out. It is taken here, before
    // the next call to safety overwrites the buffer.
    krx::NcSafetyRecord& record = *krx::load_le<krx::NcSafetyRecord*>(&out);

    record.out = {.error = 20923};
    EXPECT_EQ(safety(2, 24), 20923);
    record.out = {.valid = 1, .kind = krx::NcSafetyKind{2}, .data = {0x05, 0, 0, 0x80}, .length = 4};
    EXPECT_EQ(safety(2, 24), 10736);
    EXPECT_EQ(safety(4, 24), 10732);
    EXPECT_EQ(safety(8, 24), 10723);
    EXPECT_EQ(safety(4, 32), 0);
    // Each data bit becomes one byte. 0x05 sets bits 0 and 2, hence 1, 0, 1, 0; 0x80 in the fourth
    // data byte is bit 31, hence byte 31. Byte 32 lies beyond the requested size and keeps its
    // fill.
    EXPECT_THAT(bytes(0, 4), ElementsAre(1, 0, 1, 0));
    EXPECT_THAT(bytes(30, 3), ElementsAre(0, 1, 0xEE));

    record.in = {.valid = 1, .data = {0, 0, 0x80, 11, 12, 21, 22, 23, 24}, .length = 9};
    EXPECT_EQ(safety(3, 40), 0);
    // With nine bytes, the first three give 24 flags, so 0x80 in the third sets byte 23. Data
    // bytes 3 and 4 go to offset 32 and data bytes 5 to 8 to offset 36, with a gap between them.
    EXPECT_THAT(bytes(23, 2), ElementsAre(1, 0xEE));
    EXPECT_THAT(bytes(32, 8), ElementsAre(11, 12, 0xEE, 0xEE, 21, 22, 23, 24));
    record.in = {.valid = 1, .data = {0, 0, 0, 0x81, 12, 21, 22, 23, 24, 25}, .length = 10};
    EXPECT_EQ(safety(3, 40), 0);
    // With ten bytes, data byte 3 counts twice: 0x81 is spread as flags over bytes 24 and 31 and
    // is also copied unchanged to byte 32.
    EXPECT_THAT(bytes(23, 10), ElementsAre(0, 1, 0, 0, 0, 0, 0, 0, 1, 0x81));
    EXPECT_THAT(bytes(33, 7), ElementsAre(12, 0xEE, 0xEE, 21, 22, 23, 24));

    record.in = {.valid = 1, .kind = krx::NcSafetyKind{3}, .data = {0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8}, .length = 10};
    // This kind is refused with ten bytes and accepted with twelve: four bytes of flags, then
    // eight bytes copied to offset 32. Byte 40 keeps its fill although the caller offers 48.
    EXPECT_EQ(safety(7, 48), 10735);
    record.in.length = 12;
    EXPECT_EQ(safety(7, 48), 0);
    EXPECT_EQ(out[24], 1);
    EXPECT_THAT(bytes(32, 9), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 0xEE));
}

}  // namespace
}  // namespace test
