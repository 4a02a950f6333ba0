// The hardware information: its texts, and where they end up.
#include "drive/services/hardware/hardware_component.h"
#include "tests/drive/boot/boot_rig.h"

namespace test {
namespace {

using krx::KrxHwInfo_TreatData;
using krx::text_in;
using sim::DriveDesign;
using sim::Eprom;
using testing::Contains;
using testing::Key;
using testing::Not;
using testing::Pair;
using Component = krx::HardwareSurvey::Component;

// The tests look at one survey from several ends: tree() shows what was entered in the driver's
// hardware tree, info() what an application is told when it asks. Both have something to show once
// plant.boot() has run.
class HardwareSurvey : public BootTest {
protected:
    // Stations are filed under their network name, so the node number is translated first. The
    // result is a reference into the driver's own tree, not a snapshot.
    std::vector<sim::HardwareTree::Component>& tree(uint8_t node) {
        return plant.driver().tree.stations[plant.network().station_name(node)];
    }

    // The request fills in the answer through the pointer. A result other than Ok is recorded
    // without ending the test, and the caller then goes on with whatever the zero-initialised
    // answer holds.
    krx::NcDriveInfo info(uint8_t node) {
        krx::NcDriveInfo answer{};
        EXPECT_EQ(use_axis(node).request(krx::NcSubject::Service, krx::NcAction::HardwareInfo, &answer),
                  krx::NcIfResult::Ok);
        return answer;
    }
};

// Works for any type with these three texts, be it a treated component or a part of NcDriveInfo.
// The bars stay when a text is empty, so "-|1234000004201|" still shows that it is the revision
// that is missing.
template <typename Texts>
std::string joined(const Texts& texts) {
    return std::string(text_in(texts.order)) + "|" + std::string(text_in(texts.serial)) + "|" +
           std::string(text_in(texts.revision));
}

TEST(HardwareTexts, OfDrivesAndCards) {
    struct Case {
        Component kind;
        uint8_t hardware_type;
        krx::HardwareSurvey::Answers answers;
        const char* texts;
        // The slot rows at the end need this apart from the texts: a component can have an order
        // text and a serial text and still count as absent.
        bool present = true;
    };
    // The serial text joins the product code, the second answer, and the serial number padded to
    // seven digits: 1234 and 42 give 12340000042. From 10000 on the code is written in
    // hexadecimal, so 10000 becomes 2710 and 12345 becomes 3039, while 9999 stays decimal. A
    // serial number of more than seven digits is not cut. The revision's high byte comes first, so
    // 0x4330 reads "C0"; 0 and 0xFFFF give no text. An order text made up from the hardware type
    // stands in where the drive supplied none.
    const Case cases[] = {
        {Component::Drive, 4, {0, 1234, 42, 0, 0x4330, {'A', '1'}}, "A1|12340000042|C0"},
        {Component::Drive, 4, {0, 12345, 42, 0, 0xFFFF}, "DRIVE-4-xxx|30390000042|"},
        {Component::Drive, 4, {0, 9999, 42, 0, 0xFFFF}, "DRIVE-4-xxx|99990000042|"},
        {Component::Drive, 4, {0, 10000, 42, 0, 0xFFFF}, "DRIVE-4-xxx|27100000042|"},
        {Component::Drive, 4, {0, 0xFFFF'FFFF, 0xFFFF'FFFF}, "DRIVE-4-xxx|FFFFFFFF4294967295|"},
        {Component::Drive, 1, {0, 1002, 1}, "DRIVE-1-MEDIUM|10020000001|"},
        {Component::Drive, 1, {0, 1004, 1}, "DRIVE-1-xxx|10040000001|"},
        {Component::Drive, 9, {1}, "DRIVE-9-DUAL-xxx|-|"},
        {Component::Drive, 128, {128}, "KORVEX HVL|-|"},
        {Component::Drive, 129, {129}, "KORVEX Simulation|-|"},
        {Component::Drive, 77, {}, "Unknown KORVEX 77|-|"},
        {Component::Slot, 7, {120, 0, 0, 2}, "CARD-7-120|-|"},
        {Component::Slot, 7, {120, 2002, 5, 2}, "CARD-7-120|20020000005|", false},
        {Component::Slot, 7, {}, "|-|", false},
    };
    for (const Case& row : cases) {
        const auto component = KrxHwInfo_TreatData({.component = row.kind, .answers = row.answers}, row.hardware_type);
        EXPECT_EQ(joined(component), row.texts);
        // The row's texts go into the message because a bare true or false would not tell which
        // case failed.
        EXPECT_EQ(component.present, row.present) << row.texts;
    }
}

TEST(HardwareTexts, OfMotors) {
    struct Case {
        std::string serial;
        std::string order;
        std::string texts;
        uint32_t serial_number = 0;
    };
    // Serials of 14 and 15 characters with a leading M are split, their last two characters
    // becoming the revision. The other lengths here stay whole. The number comes from the trailing
    // digits of the serial part, 0000042 giving 42, and is 0 where no number is found. A first
    // byte of 0xFF voids the serial; it then shows as "-" beside an order text and as nothing
    // without one.
    const Case cases[] = {
        {"M10000000042A1", "MOTOR", "MOTOR|M10000000042|A1", 42},
        {"M100000000042A1", "MOTOR", "MOTOR|M100000000042|A1", 42},
        {"1234000004201", "", "-|1234000004201|", 4201},
        {"M100000042A1", "MOTOR", "MOTOR|M100000042A1|"},
        {"0123456789ABCDEF", std::string(32, 'x'), std::string(32, 'x') + "|0123456789ABCDEF|"},
        {"\xFFrest", "MOTOR", "MOTOR|-|"},
        {"\xFFrest", "", "||"},
    };
    for (const Case& row : cases) {
        krx::HardwareSurvey survey{.component = Component::Motor};
        // The serial has the first 16 bytes and the order text starts at byte 16. No terminator is
        // copied, so the row with 16 and 32 characters fills its fields to the last byte.
        std::ranges::copy(row.serial, survey.answers.motor_data.begin());
        std::ranges::copy(row.order, survey.answers.motor_data.begin() + 16);
        const auto motor = KrxHwInfo_TreatData(survey, 4);
        EXPECT_EQ(joined(motor), row.texts);
        EXPECT_EQ(motor.serial_number, row.serial_number) << row.texts;
    }
}

TEST_F(HardwareSurvey, ReachesTheObjectsTheTraceAndTheTree) {
    add(
        1,
        [](DriveDesign& drive) {
            drive.hardware_type = 7;
            drive.eprom = {.product_type = 2, .product_code = 1001, .serial_number = 42, .order_text = "DRIVE-SEVEN1"};
            // An empty place ahead of each filled one shows that positions are kept: the encoder
            // card must turn up as slots[1] and the motor as motors[1], not moved to the front.
            drive.slots = {Eprom::empty_slot(), {.product_code = 2002, .serial_number = 7, .order_text = "ENCODER"}};
            drive.motors = {{"", ""}, {"M10000000042A1", "MOTOR"}};
        },
        2);
    plant.boot();

    const krx::NcHardwareInfo& shown = drive_module(1, 2).header.hardware;
    EXPECT_THAT((std::vector<uint32_t>{shown.valid, shown.hardware_type, shown.product_type, shown.power_stages,
                                       shown.product_code, shown.serial_number}),
                ElementsAre(1, 7, 2, 2, 1001, 42));
    EXPECT_EQ(joined(info(1).drive), "DRIVE-SEVEN1|10010000042|C0");
    EXPECT_EQ(joined(info(1).slots[1]), "ENCODER|20020000007|C0");
    EXPECT_EQ(joined(info(1).motors[1]), "MOTOR|M10000000042|A1");

    std::vector<std::string> pieces;
    // Each record carries up to six characters, and building the string from c_str() drops the
    // zeros after them. DRIVE-SEVEN1 fills exactly two pieces and is therefore followed by an
    // empty one, which accounts for the first of the three empty pieces below.
    for (const TraceRecord& record : net_trace(65406)) {
        const std::string piece(krx::as_text(record.data));
        pieces.emplace_back(piece.c_str());
    }
    // The empty slot's and the first motor's order texts are one empty piece each.
    EXPECT_THAT(pieces, ElementsAre("DRIVE-", "SEVEN1", "", "", "ENCODE", "R", "", "MOTOR"));
    EXPECT_EQ(net_trace(65406).back().channel, 1);
    EXPECT_THAT(traced_bytes(1, 65460), ElementsAre(1, 2));

    // The drive, one slot and one motor: the empty places are left out of the tree. The size is
    // asserted since the lines below index into it.
    ASSERT_EQ(tree(1).size(), 3U);
    // The bar code is the composed serial text, whereas Serial_Number is the plain number.
    EXPECT_THAT(tree(1)[0].attributes,
                ElementsAre(Pair("BarCode_String", "10010000042"), Pair("FirmwareVersion_String", "1.00.0"),
                            Pair("HardwareRevision_String", "C0"), Pair("PlugModuleSuppressWarning", "1"),
                            Pair("PluggedOrderNumber", "DRIVE-SEVEN1"), Pair("Serial_Number", "42")));
    const auto identity = [&](size_t i) { return std::tuple(tree(1)[i].type_name, tree(1)[i].kind, tree(1)[i].index); };
    // The index counts from 1 and follows the place in the drive, so the only slot entered has
    // index 2.
    EXPECT_EQ(identity(1), std::tuple("KORVEXbeta", 2002U, 2U));
    EXPECT_EQ(identity(2), std::tuple("KORVEXdelta", 2U, 2U));
    EXPECT_THAT(tree(1)[2].attributes, Contains(Pair("VdgType", "2")));
}

TEST_F(HardwareSurvey, FollowsTheHardwareType) {
    add(1, [](DriveDesign& drive) {
        drive.hardware_type = 1;
        drive.slots = std::vector<Eprom>(6, {.product_code = 2001});
    });
    add(2, [](DriveDesign& drive) { drive.hardware_type = 3; });
    add(
        3,
        [](DriveDesign& drive) {
            drive.hardware_type = 18;
            drive.slots = {Eprom{}};
        },
        3);
    plant.project.with_firmware = false;
    plant.boot();

    // More slots than the application's record has room for.
    EXPECT_THAT(plant.drive(1).requests_for(1171), IsEmpty());
    EXPECT_EQ(text_in(info(1).slots[3].order), "CARD-NETWORK");
    EXPECT_EQ(text_in(info(1).motors[0].order), "SIM-MOTOR");
    // One drive, six slots and one motor: unlike the application's record, the tree takes all the
    // slots.
    ASSERT_EQ(tree(1).size(), 8U);
    EXPECT_THAT(tree(1)[1].attributes, Not(Contains(Key("VdgType"))));
    EXPECT_THAT(tree(1)[2].attributes, Contains(Key("VdgType")));

    EXPECT_EQ(axis(2).header.hardware.product_type, 1);
    // Type 3 still gets a product type in its header, but the drive is not asked for 10264 and its
    // tree stays empty.
    EXPECT_THAT(plant.drive(2).requests_for(10264), IsEmpty());
    EXPECT_THAT(tree(2), IsEmpty());
    EXPECT_EQ(tree(3).size(), 1U);
}

TEST_F(HardwareSurvey, FailsWithoutStoppingTheDrive) {
    // The two failures are reported in different places: the refused read becomes an error of the
    // axis, with the drive's number 77 and the parameter 1547, while the failed driver action is
    // only logged.
    add(1).faults.refuse(1547, 77);
    plant.driver().action_results[pl::Action::PnpPlugged] = 20900;
    plant.boot();
    EXPECT_THAT(error_records_of(axis(1)), ElementsAre(ErrorRecord{77, 0, 1547}));
    EXPECT_THAT(log_texts(), ElementsAre("KrxHwInfo_InsertHwTree(): plAction(PNP_PLUGGED) error=20900"));
    EXPECT_EQ(axis(1).header.hardware.valid, 1);
    EXPECT_EQ(phase(1), 90);
}

TEST_F(HardwareSurvey, DumpsTheTreeBeforeAndAfter) {
    plant.project.manager().with("NcManCtrl", "200000");
    plant.boot({.drives = 1});
    const sim::HardwareTree& dumps = plant.driver().tree;
    // SIM-MOTOR is the order text of the simulated motor, so its absence from the first file and
    // presence in the second show that one was written before the tree was filled and the other
    // after.
    EXPECT_THAT(dumps.files, ElementsAre(Pair("C:\\YtHwTree00.txt", Not(testing::HasSubstr("SIM-MOTOR"))),
                                         Pair("C:\\YtHwTree01.txt", testing::HasSubstr("SIM-MOTOR"))));
    EXPECT_TRUE(dumps.open_files.empty());
}

}  // namespace
}  // namespace test
