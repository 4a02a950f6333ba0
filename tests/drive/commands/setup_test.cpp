// The set-up of an axis: its lists, its results and the ways in which it ends.
#include "tests/drive/commands/command_rig.h"

namespace test {
namespace {

using krx::NcIfResult;
using krx::NcSetupCode;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Each test starts set-up subjects on an axis against a simulated drive, then compares the
// requests the drive received, the axis's state bytes and its errors. SetupRig::run_setup empties
// the request log, starts the subject and waits for setup.active to return to 0, so that what is
// read afterwards belongs to that run. writes() then gives what was sent, and read_back() what was
// read after parameter 998. A rig keeps its structures between runs, so several tests also show
// that one run leaves the axis ready for the next.
constexpr uint16_t kStart = 260;
constexpr uint16_t kPhasing = 16527;
constexpr uint16_t kController = 16489;

class SetupRig : public CommandRig {
public:
    // A reference into the application's structure: what a test assigns here is what the next
    // start works with, so values must be set before run_setup.
    krx::NcAxisSetup& setup = object->setup;

    void await_end() {
        plant.await([&] { return setup.active == 0; }, 5s);
        settle();
    }

    // A failed ASSERT leaves only this helper and not the test that called it, so the checks after
    // the call still run.
    void run_setup(uint16_t subject) {
        drive().clear_requests();
        ASSERT_EQ(start(subject, kStart), NcIfResult::Ok);
        await_end();
    }

    /// The reads that followed the one of the run's quality.
    std::vector<uint16_t> read_back() {
        // The ids are copied once so that both iterators below belong to the same vector.
        const std::vector<uint16_t> ids = drive().requested_ids();
        const auto quality = std::ranges::find(ids, 998);
        // An empty result means either that nothing followed 998 or that 998 was not requested at
        // all; callers have to check done to tell the two apart.
        return quality == ids.end() ? std::vector<uint16_t>{} : std::vector<uint16_t>(quality + 1, ids.end());
    }
};

TEST(Setup, EachKindSendsItsListAndEndsDone) {
    // block is the byte offset of the kind's own structure, whose first four bytes are its state.
    // A row such as {1125, 836, 2} expects parameter 1125 with the two bytes at offset 836, while
    // constant() rows name the value itself.
    struct Case {
        uint16_t subject;
        uint16_t block;
        std::vector<Row> rows;
    };
    // clang-format off
    const std::vector<Case> cases{
        {16525, 828,
         {constant(995, 10), constant(1125, 0), {1125, 836, 2}, constant(975, 1), {977, 840}, {986, 844}, {979, 848},
          {990, 852}, {989, 856}, {1283, 860}, {976, 864, 1}, {978, 868}, {981, 876}, {982, 880}, {983, 884}, {984, 888},
          {985, 892}, {987, 896}, {988, 900}, {974, 904}, {991, 865, 1}, {992, 908}, {993, 912}, constant(997, 260)}},
        {16526, 916,
         {constant(995, 10), constant(1125, 0), {1125, 924, 2}, constant(975, 2), {976, 926, 1}, {977, 928}, {986, 932},
          {979, 936}, {982, 940}, {983, 944}, {987, 948}, {1283, 952}, {978, 960}, {980, 964}, {981, 968}, {984, 972},
          {985, 976}, {974, 980}, {992, 984}, {993, 988}, constant(997, 260)}},
        {kPhasing, 992, {constant(995, 10), {1125, 1004, 2}, {275, 1008}, {874, 1012}, constant(997, 260)}},
        {16528, 1072, {constant(995, 10), {1125, 1080, 2}, {878, 1088}, {1131, 1083, 1}, {1134, 1084}, constant(997, 260)}},
        {16387, 1092, {constant(995, 60), {1306, 1100}, constant(1125, 0x12), constant(997, 260)}},
        {kController, 1016,
         {constant(995, 30), constant(1111, 1), constant(1125, 31), {1101, 1024}, {1102, 1028}, constant(1103, 0x40400000),
          {1104, 1036}, {1112, 1040}, {1110, 1044}, {1119, 1048}, {1120, 1052}, {1124, 1056, 2}, {1121, 1060},
          {1122, 1064}, {1123, 1068}, constant(997, 260)}},
    };
    // clang-format on
    SetupRig rig;
    // The filling covers the blocks from 828 up to 1104, so it has to come before the single
    // values below, which lie inside that range.
    rig.fill(828, 1104);
    // Minus zero has its sign bit set but still counts as zero: the list of 16525 has no row for
    // 980, whereas that of 16526 has one.
    rig.setup.asynchronous_motor.par980 = -0.0F;
    // A zero here leaves 991 out of the list of 16526, while 16525 sends its own.
    rig.setup.synchronous_motor.par991 = 0;
    // The row of 16387 expects 0x12 for 1125, so what is sent is not this mode alone.
    rig.setup.movement.mode = 0x10;
    rig.setup.movement.options = {0, 5};
    rig.setup.controller.mode = 31;
    rig.setup.controller.options = {1, 0};
    // Sent as a float: 3 becomes the bit pattern 0x40400000 in the row of 1103.
    rig.setup.controller.par1103 = 3;
    // Put straight into the drive, so the values can reach the structures checked at the end only
    // by being read back.
    rig.drive().parameters().set(63, 1234);
    rig.drive().parameters().set(125, 4321);

    for (const Case& row : cases) {
        SCOPED_TRACE(row.subject);
        rig.run_setup(row.subject);
        // The comparison includes the order. Every list ends with 997 carrying 260, which is
        // kStart, so the run begins only after its inputs have been sent.
        EXPECT_EQ(rig.writes(), rig.expected(row.rows));
        EXPECT_THAT(std::span(rig.bytes() + row.block, 4), ElementsAre(0, 0, 1, 0)) << "status, done and error";
    }
    // The first kind's result is still there after the five later runs, so each kind keeps its
    // own.
    EXPECT_EQ(rig.setup.asynchronous_motor.result, 95);
    EXPECT_EQ(rig.setup.motor_phasing.par63, 1234);
    EXPECT_EQ(rig.object->limits.par125, 4321);
    EXPECT_THAT(errors_of(*rig.object), IsEmpty());
}

// Modes are bit patterns. 16385 is 0x4001 and reads nothing, although 0x01 alone reads seven
// parameters; the eight ids that 0x200 reads after 328 are also the last eight of 0x03.
TEST(Setup, TheControllersModeChoosesWhatIsReadBack) {
    struct Case {
        uint16_t mode;
        std::vector<uint16_t> read;
    };
    SetupRig rig;
    // Only the row 0x01 reads 105, so the value found after the loop also shows that the later
    // rows left it alone.
    rig.drive().parameters().set(105, 77);
    // clang-format off
    for (const Case& row : std::vector<Case>{
             {16385, {}},
             {0x01, {328, 105, 100, 104, 103, 102, 101}},
             {0x25, {328, 301, 24, 746, 89, 87, 747, 102, 103}},
             {0x03, {328, 253, 283, 255, 1628, 1585, 1630, 1030, 1033, 1036, 1039, 1042, 1045, 824, 827,
                     1031, 1034, 1037, 1040, 1043, 1046, 825, 828, 1032, 1035, 1038, 1041, 1044, 1047, 826, 829}},
             {0x8000, {1600, 1626, 1601, 1627, 1602, 1603}},
             {0x200, {328, 1032, 1035, 1038, 1041, 1044, 1047, 826, 829}},
         }) {
        // clang-format on
        SCOPED_TRACE(row.mode);
        rig.setup.controller.mode = row.mode;
        rig.run_setup(kController);
        EXPECT_EQ(rig.read_back(), row.read);
        EXPECT_EQ(rig.setup.controller.state.done, 1);
    }
    EXPECT_EQ(rig.object->controller.position.par105, 77);
}

TEST(Setup, GivesTheApplicationItsFactorsBack) {
    SetupRig rig;
    rig.object->basis_move.factors = {1, 2};
    rig.plant.run_for(100ms);
    rig.setup.controller.mode = 0x20;
    rig.run_setup(kController);
    // The factors may be written after active has fallen to 0, so the drive runs on before the
    // requests are counted.
    rig.plant.run_for(100ms);

    const auto factors = rig.drive().requests_for(116);
    ASSERT_EQ(factors.size(), 2U);
    // 0x2710 is 10000, so both 16-bit halves hold 10000 during the run. The last write then
    // restores 1 and 2, seen as the little-endian bytes {1, 0, 2, 0}.
    EXPECT_EQ(factors[0].value<uint32_t>(), 0x27102710U);
    EXPECT_EQ(rig.writes().back(), (Write{116, {1, 0, 2, 0}}));
}

TEST(Setup, FailuresSetTheErrorFlagAndFreeTheAxis) {
    struct Case {
        const char* what;
        std::function<void(SetupRig&)> arrange;
        // May be empty: a run that fails in the drive, or yields no quality, sets the error flag
        // without adding an error to the axis.
        std::vector<uint16_t> errors;
    };
    for (const Case& row : std::vector<Case>{
             {"no mode", [](SetupRig& rig) { rig.setup.motor_phasing.mode = 0; }, {32331}},
             {"refused input", [](SetupRig& rig) { rig.drive().faults.refuse(275, 9); }, {9}},
             {"failed run", [](SetupRig& rig) { rig.drive().channel().setup.fails = true; }, {}},
             {"no quality", [](SetupRig& rig) { rig.drive().channel().setup.quality = 0; }, {}},
             {"refused result", [](SetupRig& rig) { rig.drive().faults.refuse(47, 9); }, {9}},
         }) {
        SCOPED_TRACE(row.what);
        SetupRig rig;
        row.arrange(rig);
        rig.run_setup(kPhasing);
        EXPECT_THAT(std::span(rig.bytes() + 992, 4), ElementsAre(0, 0, 0, 1));
        EXPECT_EQ(rig.setup.code, NcSetupCode::None);
        EXPECT_EQ(errors_of(*rig.object), row.errors);

        // Clears the failure and the zero quality, and the next line gives the first row a mode,
        // so that a second run on the same axis can end done.
        rig.drive().channel().setup = {};
        rig.setup.motor_phasing.mode = 34;
        rig.run_setup(kPhasing);
        EXPECT_EQ(rig.setup.motor_phasing.state.done, 1);
    }
}

TEST(Setup, ASecondStartIsRefusedAndLeavesTheFirstRunning) {
    SetupRig rig;
    rig.run(kPhasing, kStart);
    // With a mode set, the refusal cannot come from a missing one, which would be error 32331.
    rig.setup.current_ripple.mode = 1;
    rig.run(16528, kStart);
    EXPECT_THAT(errors_of(*rig.object), ElementsAre(32302));
    // The refused kind gets the error flag in its own state, while the code still names the run in
    // progress.
    EXPECT_EQ(rig.setup.current_ripple.state.error, 1);
    EXPECT_EQ(rig.setup.code, NcSetupCode::MotorPhasing);

    rig.await_end();
    EXPECT_EQ(rig.setup.motor_phasing.state.done, 1);
}

TEST(Setup, AStopEndsItWithoutAResult) {
    SetupRig rig;
    // A complete run first leaves done at 1, so the four zero bytes below show that the stopped
    // run cleared it.
    rig.run_setup(kPhasing);
    // Stops once while the inputs are still being sent and once after the start itself has gone
    // out.
    for (const uint16_t last_sent : {1125, 997}) {
        SCOPED_TRACE(last_sent);
        rig.drive().clear_requests();
        ASSERT_EQ(rig.start(kPhasing, kStart), NcIfResult::Ok);
        rig.await_request(last_sent);
        ASSERT_EQ(rig.start(16384, 261), NcIfResult::Ok);
        rig.await_end();
        // {5, 1} is 261 in little-endian order, the method given to the stop.
        EXPECT_EQ(rig.writes().back(), (Write{997, {5, 1}}));
        EXPECT_THAT(rig.drive().requested_ids(), Not(Contains(998)));
        EXPECT_THAT(std::span(rig.bytes() + 992, 4), ElementsAre(0, 0, 0, 0));
    }
}

}  // namespace
}  // namespace test
