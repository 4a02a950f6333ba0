// Single writes, homing, movements, halts and the errors that a drive announces.
#include "tests/drive/commands/command_rig.h"

namespace test {
namespace {

using krx::NcIfResult;
using krx::NcMoveKind;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Adds to the command rig an axis whose controller is on and which has been homed. The homing
// leaves homing.done at 1, and the request log is cleared last, so a test sees only the requests
// that it causes itself.
class ReadyAxis : public CommandRig {
public:
    explicit ReadyAxis(bool is_virtual = false) : CommandRig(is_virtual) {
        run(105, 258);
        run(106, 260);
        // run() returns once the command record is idle, which does not show that the homing has
        // ended, so its done byte is awaited as well.
        plant.await([&] { return object->homing.done != 0; }, 5s);
        drive().clear_requests();
    }
};

TEST(AxisCommands, SendOneParameterEach) {
    struct Case {
        uint16_t subject;
        uint16_t action;
        Write of_axis;
        // Left empty where the row is not run on a virtual axis.
        std::optional<Write> of_virtual_axis = {};
    };
    // Some rows send the action code itself, low byte first: 1282 is 0x0502 and goes out as 02 05,
    // 279 is 0x0117 and goes out as 17 01. The others send fields set below: target 2000 is
    // 0x07D0, so D0 07, and the speeds 1 and 2 go out as floats, 00 00 80 3F and 00 00 00 40.
    const std::vector<Case> cases{
        {150, 1282, {110, {0x02, 0x05}}},
        {105, 279, {93, {0x17, 0x01}}},
        {102, 288, {185, {0b10010}}},
        {137, 512, {416, {4, 3, 2, 1, 9}}},
        {1, 281, {1501, {0x34, 0x12}}, Write{1502, {0x34, 0x12}}},
        {106, 260, {167, {0xE8, 0x03, 0, 0, 7, 0b00101}}, Write{577, {0xE8, 0x03}}},
        {131, 260, {168, {0xD0, 0x07}}, Write{401, {0xD0, 0x07}}},
        {132, 260, {115, {0xD0, 0x07}}, Write{400, {0xD0, 0x07}}},
        {133, 260, {170, {0, 0, 0x00, 0x40}}, Write{403, {0, 0, 0x00, 0x40}}},
        {134, 260, {169, {0, 0, 0x80, 0x3F}}, Write{402, {0, 0, 0x80, 0x3F}}},
        {8323, 260, {168, {0xD0, 0x07, 0, 0, 1}}},
        {8326, 260, {169, {0, 0, 0x80, 0x3F, 1}}},
        {12420, 260, {115, {0xD0, 0x07, 0, 0, 2}}},
        {130, 219, {191}},
        {3, 261, {176, {2}}, Write{576, {2}}},
    };
    for (const bool is_virtual : {false, true}) {
        CommandRig rig(is_virtual);
        krx::NcAxisStruct& axis = *rig.object;
        // Entry i sets bit i only where it is 1: {0, 1, 2, 0, 1} gives 0b10010, the 2 adding
        // nothing. The homing options {1, 0, 1, 2, 0} give 0b00101 in the same way.
        axis.digital_inputs.commands = {0, 1, 2, 0, 1};
        axis.basis_move.option.value = 0x01020304;
        axis.basis_move.option.mode = 9;
        axis.message.command.value = 0x1234;
        axis.homing.position = 1000;
        axis.homing.mode = 7;
        axis.homing.options = {1, 0, 1, 2, 0};
        axis.basis_move.target = 2000;
        axis.basis_move.speed1 = 1;
        axis.basis_move.speed2 = 2;
        axis.stop.command = 2;
        for (const Case& row : cases) {
            if (is_virtual && !row.of_virtual_axis) continue;
            SCOPED_TRACE(testing::Message() << row.subject << "/" << row.action << (is_virtual ? ", virtual" : ""));
            rig.drive().clear_requests();
            rig.drive().faults.answer_with(is_virtual ? row.of_virtual_axis->id : row.of_axis.id, {});
            rig.run(row.subject, row.action);
            // Exactly one write may have gone out. The comparison pads both sides to six bytes, so
            // D0 07 also matches a four-byte 2000.
            EXPECT_THAT(rig.writes(), ElementsAre(is_virtual ? *row.of_virtual_axis : row.of_axis));
        }
        EXPECT_EQ(axis.message.command.done, 1);
        EXPECT_THAT(errors_of(axis), IsEmpty());
    }
}

TEST(AxisCommands, AWriteEndsWithItsAnswer) {
    CommandRig rig;
    rig.drive().design.cyclic_answer_cycles = 3;
    // From the manager's task class the request leaves in the same cycle.
    ASSERT_EQ(rig.plant.call_in(1, [&] { return rig.start(1, 281); }), NcIfResult::Ok);
    // The done byte must not rise before the drive's answer is in; the two telegrams checked below
    // are the request and that answer.
    rig.plant.await([&] { return rig.object->message.command.done != 0; }, 1s);

    const auto telegrams = rig.net_trace(1501);
    ASSERT_EQ(telegrams.size(), 2U);
    EXPECT_NEAR(telegrams[1].time - telegrams[0].time, 4000, 500) << "the drive's three cycles and one on the wire";
    // With the done byte set, the axis takes the next command at once.
    EXPECT_EQ(rig.start(1, 281), NcIfResult::Ok);
}

TEST(AxisCommands, ChangedFactorsAreSentByThemselves) {
    for (const bool is_virtual : {false, true}) {
        CommandRig rig(is_virtual);
        // No command is started here: the changed fields alone must cause the write. 5000 is
        // 0x1388 and 10000 is 0x2710, hence 88 13 10 27.
        rig.object->basis_move.factors = {5000, 10000};
        rig.plant.run_for(100ms);
        EXPECT_THAT(rig.writes(),
                    ElementsAre(Write{is_virtual ? uint16_t{782} : uint16_t{116}, {0x88, 0x13, 0x10, 0x27}}));
    }
}

TEST(Movements, AnAxisHomesAndTravelsToItsTarget) {
    for (const bool is_virtual : {false, true}) {
        SCOPED_TRACE(is_virtual ? "virtual axis" : "axis");
        ReadyAxis rig(is_virtual);
        const krx::NcAxisStruct& axis = *rig.object;

        rig.object->homing.position = 500;
        ASSERT_EQ(rig.start(106, 772), NcIfResult::Ok);
        // This wait relies on the new homing having cleared the done byte, which the fixture's
        // homing left at 1.
        rig.plant.await([&] { return axis.homing.done != 0; }, 5s);
        if (!is_virtual) {
            // The list holds reads as well as writes, and its order counts.
            EXPECT_THAT(rig.drive().requested_ids(), ElementsAre(153, 154, 155, 158, 1189, 1188, 1182, 167, 151, 172));
        }
        rig.settle();
        EXPECT_EQ(axis.monitor.position, 500);

        ASSERT_EQ(rig.object.move(2500, 10'000), NcIfResult::Ok);
        // From 500 to 2500 at 10'000 units a second takes about 0.2 s, so after 100 ms the axis is
        // under way at full speed and not yet in position.
        rig.plant.run_for(100ms);
        EXPECT_EQ(axis.move, (krx::NcMoveIdentification{NcMoveKind::BasisMove, 131}));
        EXPECT_EQ(axis.monitor.speed, 10'000);
        EXPECT_EQ(axis.basis_move.in_position, 0);

        rig.plant.await([&] { return axis.basis_move.in_position != 0; }, 1s);
        EXPECT_EQ(axis.monitor.position, 2500);
        EXPECT_EQ(axis.move.kind, NcMoveKind::Standstill);
        EXPECT_THAT(errors_of(axis), IsEmpty());
    }
}

TEST(Movements, AFailedStartLeavesTheAxisAsItWas) {
    struct Case {
        uint16_t subject;
        uint16_t refused;
        std::vector<uint16_t> sent;
        /// A homing clears it at its start, and the drive's end of the homing before does not set it again.
        uint8_t homing_done = 1;
    };
    // The rows share one axis, so their order matters: the refused homing comes last because it
    // leaves homing.done at 0, while the rows before it expect 1.
    ReadyAxis rig;
    for (const Case& row : std::vector<Case>{
             {8323, 416, {416}},
             {8323, 162, {416, 161, 162}},
             {131, 168, {161, 162, 163, 164, 165, 166, 168}},
             {106, 154, {153, 154}, 0},
         }) {
        SCOPED_TRACE(row.refused);
        rig.drive().clear_requests();
        // The drive refuses this one parameter with error 77 and additional value 5. The refused
        // write is the last one in `sent`, as nothing of the command may follow it: with 162
        // refused, 416, 161 and 162 have gone out.
        rig.drive().faults.refuse(row.refused, 77, 5);
        rig.run(row.subject, 772);
        EXPECT_EQ(rig.drive().written_ids(), row.sent);
        EXPECT_THAT(rig.object.take_errors(),
                    ElementsAre(krx::err_rec{krx::DrvParId{row.refused}, krx::NcErrorNumber{77}, 5}));
        EXPECT_TRUE(rig.object.standing());
        EXPECT_EQ(rig.object->homing.done, row.homing_done);
    }
}

TEST(Halts, StopAMovement) {
    ReadyAxis rig;
    ASSERT_EQ(rig.object.move(1'000'000, 10'000), NcIfResult::Ok);
    rig.plant.run_for(100ms);
    ASSERT_EQ(rig.object.halt(), NcIfResult::Ok);
    rig.plant.await([&] { return rig.object.standing(); }, 1s);
    EXPECT_LT(rig.object->monitor.position, 2000);
    EXPECT_EQ(rig.object->monitor.speed, 0);
}

TEST(Halts, OvertakeAListWhichThenGoesOn) {
    ReadyAxis rig;
    ASSERT_EQ(rig.start(2, 512), NcIfResult::Ok);
    // The halt is issued once 121 has reached the drive, so its 176 must come before 122, and the
    // list then continues without repeating or skipping a write.
    rig.await_request(121);
    // run() waits until both the command and the high-priority command are idle, so the rest of
    // the list is complete when it is compared.
    rig.run(3, 261);
    EXPECT_THAT(rig.drive().written_ids(),
                ElementsAre(119, 120, 121, 176, 122, 123, 124, 125, 150, 126, 127, 99, 98, 635, 1150, 1163));
    EXPECT_EQ(rig.object->limits.initialised, 1);
}

TEST(Halts, KeepAMovementFromStartingWhereverItsPreparationStands) {
    ReadyAxis rig;
    // 0 means no wait: the halt follows the move at once. 161 and 166 are the first and the last
    // write before 168, the start of the movement.
    for (const uint16_t last_sent : {0, 161, 166}) {
        SCOPED_TRACE(last_sent);
        rig.drive().clear_requests();
        ASSERT_EQ(rig.object.move(5000, 10'000), NcIfResult::Ok);
        if (last_sent != 0) rig.await_request(last_sent);
        rig.run(3, 261);
        EXPECT_EQ(rig.drive().written_ids().back(), 176);
        EXPECT_THAT(rig.drive().written_ids(), Not(Contains(168)));
        rig.plant.await([&] { return rig.object.standing(); }, 1s);
    }
    EXPECT_THAT(errors_of(*rig.object), IsEmpty());
}

TEST(DriveErrors, AreFetchedIntoTheObjectThatTheyConcern) {
    CommandRig rig;
    rig.drive().axis().raise_error(4007, 11);
    rig.drive().axis().raise_error(39001, 12);
    rig.drive().channel().virtual_axis.raise_error(5005, 13);
    rig.plant.run_for(100ms);
    // The third number is the parameter recorded with the error: 183 for the axis, 632 for the
    // virtual axis. The exact lists also show that neither object gets the other's errors.
    EXPECT_THAT(error_records_of(rig.axis(1)), ElementsAre(ErrorRecord{4007, 11, 183}, ErrorRecord{39001, 12, 183}));
    EXPECT_THAT(error_records_of(rig.virtual_axis(1)), ElementsAre(ErrorRecord{5005, 13, 632}));
    EXPECT_EQ(rig.axis(1).monitor.error, 1);
    EXPECT_EQ(rig.axis(1).monitor.warning, 1);

    rig.object.take_errors();
    // The error flag falls only after some cycles have run with the records taken.
    rig.plant.run_for(10ms);
    EXPECT_EQ(rig.axis(1).monitor.error, 0);
}

TEST(DriveErrors, ADriveLostInMidCommandLeavesARecordAndLaterAUsableAxis) {
    ReadyAxis rig;
    ASSERT_EQ(rig.object.move(5000, 10'000), NcIfResult::Ok);
    // 163 lies in the middle of the movement's preparation, before its start 168.
    rig.await_request(163);
    rig.drive().unplug();
    rig.plant.run_for(1s);
    EXPECT_THAT(errors_of(*rig.object), Contains(32189));

    rig.drive().plug_in();
    rig.plant.await([&] { return rig.object->network.initialised != 0; }, 20s);
    rig.settle();
    rig.object.take_errors();
    rig.run(105, 258);
    // The axis is switched on again but not homed again, and must still reach the absolute
    // position 300.
    ASSERT_EQ(rig.object.move(300, 10'000), NcIfResult::Ok);
    rig.plant.await([&] { return rig.object->basis_move.in_position != 0; }, 1s);
    EXPECT_EQ(rig.object->monitor.position, 300);
    EXPECT_THAT(errors_of(*rig.object), IsEmpty());
}

// The caller of a switch hears of the one that its drive, cut off, never got by the error of the unanswered write,
// once. The axis then goes on showing the drive's last status; once the drive, switched off meanwhile, runs again, it
// shows the drive's controller as the drive has it, and no second error follows.
TEST(DriveErrors, ASwitchThatACutOffDriveNeverGetsFailsOnce) {
    constexpr uint16_t kControllerCommand = 93;
    ReadyAxis rig;
    rig.drive().unplug();
    ASSERT_EQ(rig.object.switch_off(), NcIfResult::Ok);
    const auto failed_switches = [&] {
        // Counts by parameter, since the lost drive may leave other records in the axis too.
        return std::ranges::count(error_records_of(*rig.object), uint16_t{kControllerCommand}, &ErrorRecord::par_id);
    };
    rig.plant.await([&] { return failed_switches() != 0; }, 1s);
    EXPECT_EQ(failed_switches(), 1);
    // No new status arrives from the unplugged drive, so the axis still shows the controller on.
    EXPECT_EQ(rig.object->controller.on, 1);

    // The power goes off while the drive is still unplugged, so the axis learns of the
    // controller's new state only after the drive has come back.
    rig.drive().power_off();
    rig.drive().plug_in();
    rig.drive().power_on();
    rig.plant.await([&] { return rig.object->network.initialised != 0; }, 30s);
    rig.settle();
    EXPECT_EQ(rig.object->controller.on, 0);
    EXPECT_EQ(failed_switches(), 1);
    EXPECT_THAT(error_records_of(*rig.object), Contains(ErrorRecord{32011, 16000, kControllerCommand}));
}

}  // namespace
}  // namespace test
