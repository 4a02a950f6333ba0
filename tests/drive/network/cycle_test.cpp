// What the NC application task does in a cycle, apart from supervising drives.
#include <set>

#include "drive/core/runtime/plcopen_state.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::NcIfResult;
using testing::ElementsAre;
using testing::IsEmpty;

using Cycle = DriveTest;

// The boot must succeed with cypDeleteDynamicProg hidden. The manager's work then runs in tasks,
// so no cyclic program may exist, and the task's name carries the configured class, here 2.
TEST_F(Cycle, RunsAsATaskOnASystemWithoutCyclicPrograms) {
    plant.symbols().hide("cypDeleteDynamicProg");
    plant.project.configuration.task_class = 2;
    plant.boot({.drives = 1});
    EXPECT_EQ(axis(1).network.initialised, 1);
    EXPECT_THAT(plant.programs(), IsEmpty());
    EXPECT_TRUE(plant.task("Krx10CyclicTC2") && plant.task("Krx10NcLinkTask"));

    // The boot has already run cycles, so only the difference counts: 50 in 100 ms is one cycle
    // every 2 ms. Unsigned subtraction keeps it right even if the counter wraps.
    const uint32_t before = manager().cycle.counter;
    plant.run_for(100ms);
    EXPECT_EQ(manager().cycle.counter - before, 50U);
}

TEST_F(Cycle, PostsTheStartUpAgainAfterAFullFifo) {
    // The fault has to be armed before the boot, because the post that meets it is made during the
    // start-up. The drive must still come into operation.
    plant.faults().fail("RtkWriteFifo", 1, 5);
    plant.boot({.drives = 1});
    EXPECT_EQ(axis(1).network.initialised, 1);
    EXPECT_EQ(plant.manager_status().startup.progress, 90);
}

// How many records a start-up writes varies by one or two with the ring's size, so rings around twice that count are
// tried: each keeps the records if and only if, with the mark, they fill at most half of it.
TEST(StartUpRecords, AreKeptIfTheyFillHalfOfTheRingAndNotOneRecordMore) {
    size_t needed = 0;
    {
        DriveRig rig;
        rig.plant.boot({.drives = 1});
        // The index counts the mark as well: the mark is the last record kept, at index needed -
        // 1. It is read from a rig with the default ring, which is large enough to keep the
        // records.
        needed = rig.manager().trace.restart_index();
    }
    std::set<bool> outcomes;
    // Steps of one find the exact border. If needed were 20, rings of 36 to 44 records would be
    // tried, and with 20 filled records a ring of 40 keeps them while one of 39 does not.
    for (size_t records = 2 * needed - 4; records <= 2 * needed + 4; ++records) {
        DriveRig rig;
        rig.plant.project.configuration.trace_records_per_drive = static_cast<uint16_t>(records);
        rig.plant.boot({.drives = 1});
        const size_t mark = rig.manager().trace.restart_index();
        // Without the mark, the records of the start-up are all that the ring holds.
        const size_t filled = mark != 0 ? mark : rig.net_trace().size() + 1;
        // Doubling the filled count avoids the rounding of records / 2, which would matter for
        // rings of odd size. Without a mark, the 1 added to the trace's size stands for the mark
        // that would have been needed.
        EXPECT_EQ(mark != 0, 2 * filled <= records) << records << " records, " << filled << " filled";
        EXPECT_EQ(rig.plant.manager_status().net_trace.startup_kept, mark != 0 ? 1 : 0) << records;
        // A set of bool holds at most two values, so a size of 2 at the end proves that the loop
        // crossed the border. Without that check, a range lying wholly on one side would pass too.
        outcomes.insert(mark != 0);
    }
    EXPECT_EQ(outcomes.size(), 2U);
}

TEST_F(Cycle, TellsAnObjectWhoseStructureWasOverwritten) {
    // Unlike boot(), which the other tests use to get a finished start-up, this leaves the
    // start-up still to run, so that the pointer can be cleared before the object is looked at.
    plant.load_manager({.drives = 1});
    // std::exchange stores null in the structure's header and hands back the old pointer, which is
    // needed to restore the header before the axis is used again.
    krx::NcObj* const object = std::exchange(axis(1).header.object, nullptr);
    plant.await([&] { return plant.manager_status().startup.done != 0; });
    axis(1).header.object = object;
    EXPECT_THAT(errors_of(axis(1)), ElementsAre(32240));
}

TEST(StartUpRecords, AreKeptIfTheyFillAtMostHalfOfTheRing) {
    size_t needed = 0;
    {
        DriveRig rig;
        rig.plant.boot({.drives = 1});
        needed = rig.manager().trace.restart_index();
        // The mark closes the kept records and carries their number, itself included, so its value
        // is one more than its own index.
        EXPECT_EQ(rig.net_trace().at(needed - 1).code, 65483);
        EXPECT_EQ(rig.net_trace().at(needed - 1).value(), needed);
        EXPECT_EQ(rig.plant.manager_status().net_trace.startup_kept, 1);
    }
    // The first ring is smaller than the start-up's records, the second holds them all but is
    // filled beyond half. With needed at 40 the rings have 20 and 60 records, and 40 of 60 is two
    // thirds.
    for (const size_t records : {needed / 2, needed + needed / 2}) {
        DriveRig rig;
        rig.plant.project.configuration.trace_records_per_drive = records;
        rig.plant.boot({.drives = 1});
        EXPECT_EQ(rig.manager().trace.restart_index(), 0U) << records;
        EXPECT_EQ(rig.plant.manager_status().net_trace.startup_kept, 0);
    }
}

TEST_F(Cycle, WritesOneRecordIntoATraceThatHasLongBeenSilent) {
    plant.boot({.drives = 1});
    // The trace's time is set back by 0x7F00'0000 us, about 35.5 minutes, less 50 ms, so that this
    // age is reached 50 ms from now. The value lies just below 2^31, the limit of a signed 32-bit
    // difference.
    manager().trace.clear(siosGetTimeUsec() - 0x7F00'0000 + 50'000);
    manager().trace.set_active(true);
    // After 45 ms the limit is still 5 ms away, so nothing may be written. The next 100 ms pass it
    // by far, and the single record shows that it is not repeated in each cycle.
    plant.run_for(45ms);
    EXPECT_THAT(net_trace(), IsEmpty());
    plant.run_for(100ms);
    EXPECT_EQ(net_trace(65448).size(), 1U);
}

TEST_F(Cycle, ShowsEachStatusBitInItsOwnPlace) {
    plant.boot({.drives = 1, .channels = 2, .virtual_axes = true});
    // The forced bits 14 to 17 raise errors and warnings, which must not set off error reads here.
    // The drive's record counts channels from 0 and axis() from 1, so axis(1) here belongs to
    // axis(1, 2) below.
    drive_record(1).axis(1).work.no_automatic_error_read = true;
    drive_record(1).virtual_axis(1).work.no_automatic_error_read = true;
    const krx::NcAxisStruct& real = axis(1, 2);
    const krx::NcAxisStruct& other = virtual_axis(1, 2);
    const auto& inputs = real.digital_inputs.status;
    // Each key is a bit of the channel's one status word, which serves both axes: bits 14, 15 and
    // 22 belong to the virtual axis, while their counterparts 16, 17 and 10 belong to the real
    // one.
    const std::map<int, const uint8_t*> places{
        {0, &inputs.reference_switch},
        {1, &inputs.positive_limit},
        {2, &inputs.negative_limit},
        {3, &inputs.trigger1},
        {4, &inputs.trigger2},
        {5, &inputs.enable},
        {8, &real.controller.on},
        {9, &real.homing.done},
        {10, &real.basis_move.in_position},
        {14, &other.monitor.error},
        {15, &other.monitor.warning},
        {16, &real.monitor.error},
        {17, &real.monitor.warning},
        {18, &real.monitor.status_bit18},
        {22, &other.basis_move.in_position},
        {25, &real.simulation.on},
    };
    for (const auto& [bit, place] : places) {
        plant.drive(1).channel(1).forced_status = 1U << bit;
        plant.run_for(2ms);
        // All the bytes are checked for every bit, so two exchanged places or a byte that follows
        // two bits would be found. Bit 14, for example, must set the virtual axis's error and
        // leave the real axis's at 0.
        for (const auto& [shown_bit, shown] : places) EXPECT_EQ(*shown, shown_bit == bit) << bit << ", " << shown_bit;
        // The shift binds tighter than the &, so this masks the traced word with the forced bit.
        // The newest record must hold the change just made, with the channel counted from 0.
        EXPECT_EQ(net_trace(179).back().value() & 1U << bit, 1U << bit);
        EXPECT_EQ(net_trace(179).back().channel, 1);
    }
    // The status stays at the last forced bit from here on, so further cycles may add no record:
    // 179 is traced on a change, not per cycle.
    const size_t traced = net_trace(179).size();
    plant.run_for(10ms);
    EXPECT_EQ(net_trace(179).size(), traced);
}

TEST_F(Cycle, RewritesTheInputBytesOnlyWhenTheStatusWordChanges) {
    plant.boot({.drives = 1});
    krx::NcAxisStruct& shown = axis(1);
    plant.drive(1).channel().digital_inputs = 0x01;
    plant.run_for(2ms);
    ASSERT_EQ(shown.digital_inputs.status.reference_switch, 1);
    // These two bytes depend on what the simulated drive reports, so their values are noted
    // instead of assumed and compared after the rewrite at the end.
    const uint8_t bit18 = shown.monitor.status_bit18;
    const uint8_t bit19 = shown.controller.status_bit19;

    // Bytes that the application has changed stay while the drive keeps reporting the same status.
    shown.digital_inputs.status = {7, 7, 7, 7, 7, 7};
    shown.controller.status_bit19 = 7;
    shown.monitor.status_bit18 = 7;
    plant.run_for(10ms);
    EXPECT_EQ(shown.digital_inputs.status.reference_switch, 7);
    EXPECT_EQ(shown.digital_inputs.status.enable, 7);
    EXPECT_EQ(shown.controller.status_bit19, 7);
    EXPECT_EQ(shown.monitor.status_bit18, 7);

    // Going from 0x01 to 0x02 changes the status word, and then every byte is written anew, not
    // only those whose bits changed. That is why enable falls from 7 to 0 although its input was
    // never touched.
    plant.drive(1).channel().digital_inputs = 0x02;
    plant.run_for(2ms);
    EXPECT_EQ(shown.digital_inputs.status.reference_switch, 0);
    EXPECT_EQ(shown.digital_inputs.status.positive_limit, 1);
    EXPECT_EQ(shown.digital_inputs.status.enable, 0);
    EXPECT_EQ(shown.controller.status_bit19, bit19);
    EXPECT_EQ(shown.monitor.status_bit18, bit18);
}

TEST_F(Cycle, ShowsTheInputsThatWereActiveBeforeTheStartUp) {
    // The start-up's waits take the status word first, so the first frames in operation bring no change.
    plant.add_drives({.drives = 1});
    // 0x05 sets bits 0 and 2, the reference switch and the negative limit. Bit 1 stays clear, so
    // the positive limit shows that the bytes are not simply all set.
    plant.drive(1).channel().digital_inputs = 0x05;
    plant.boot();
    plant.run_for(2ms);
    const auto& inputs = axis(1).digital_inputs.status;
    EXPECT_EQ(inputs.reference_switch, 1);
    EXPECT_EQ(inputs.positive_limit, 0);
    EXPECT_EQ(inputs.negative_limit, 1);
}

TEST_F(Cycle, ShowsMovementsThatNoActionStarted) {
    plant.boot({.drives = 1, .virtual_axes = true});
    using Shown = std::array<uint16_t, 4>;
    // The order matters, because the shown movement depends on the statuses before. Bit 11 alone
    // first shows {1, 0}, but after bits 11 and 12 together have shown {261, 136}, it keeps that.
    // Bits 23 and 24 do the same for the virtual axis, and status 0 ends both.
    const std::pair<uint32_t, Shown> cases[] = {
        {1U << 11, {1, 0, 0, 0}}, {3U << 11, {261, 136, 0, 0}}, {1U << 11, {261, 136, 0, 0}},
        {1U << 23, {0, 0, 1, 0}}, {1U << 24, {0, 0, 261, 136}}, {0, {0, 0, 0, 0}},
    };
    for (const auto& [status, expected] : cases) {
        plant.drive(1).channel().forced_status = status;
        plant.run_for(2ms);
        const auto [kind, detail] = axis(1).move;
        const auto [virtual_kind, virtual_detail] = virtual_axis(1).move;
        EXPECT_EQ((Shown{static_cast<uint16_t>(kind), detail, static_cast<uint16_t>(virtual_kind), virtual_detail}),
                  expected);
    }
}

TEST_F(Cycle, TheTwoObjectsOfAChannelTakeTurns) {
    plant.boot({.drives = 1, .virtual_axes = true});
    const int32_t value = 0;
    const std::array objects{use_axis(1), use_virtual_axis(1)};
    // The requests of the boot would otherwise stand at the front of the list that is compared
    // below.
    plant.drive(1).clear_requests();
    // Both ask again as soon as they may.
    plant.add_program(1, [&] {
        static_cast<void>(objects[0].write_parameter(krx::DrvParId{1720}, &value));
        static_cast<void>(objects[1].write_parameter(krx::DrvParId{1719}, &value));
    });
    plant.run_for(30ms);

    std::vector<uint16_t> ids = plant.drive(1).requested_ids();
    // Requests for 189 also appear in the list but take no part in the turns of the two objects.
    std::erase(ids, 189);
    // Only the first six requests are compared, since the total depends on the run time. With
    // fewer than six, resize() would append zeros and the comparison would fail.
    ids.resize(6);
    EXPECT_THAT(ids, ElementsAre(1720, 1719, 1720, 1719, 1720, 1719));
    EXPECT_THAT(errors_of(*objects[0]), IsEmpty());
    EXPECT_THAT(errors_of(*objects[1]), IsEmpty());
}

TEST_F(Cycle, ACommandThatIsReplacedInMidRequestDoesNotBlockItsChannel) {
    plant.boot({.drives = 1, .virtual_axes = true});
    const motion::Axis used = use_axis(1);
    ASSERT_EQ(used.init(), NcIfResult::Ok);
    // One cycle lets the manager take up the init before its command is released, so the switch-on
    // that follows replaces a command already in progress.
    plant.run_cycles(1, 1);
    ASSERT_EQ(used.action(krx::NcSubject::Network, krx::NcAction::ReleaseCommand), NcIfResult::Ok);
    ASSERT_EQ(used.switch_on(), NcIfResult::Ok);
    plant.run_for(20ms);
    EXPECT_THAT(errors_of(*used), ElementsAre(32207));

    // The replaced command costs one error, 32207, but the next switch-on must get through. If the
    // channel were still waiting for the old request, the controller would not come on within 20
    // ms.
    ASSERT_EQ(used.switch_on(), NcIfResult::Ok);
    EXPECT_TRUE(plant.run_until([&] { return used->controller.on != 0; }, 20ms));
}

TEST_F(Cycle, AStopSuspendsTheDrivesWorkAndTheApplicationHook) {
    // The hook is a plain function pointer, so its lambda can capture nothing and needs a static
    // to write to. A static outlives the test, hence the clear() for repeated runs in one process.
    static std::string calls;
    calls.clear();
    plant.project.manager().with("NcManCtrl", "0x400000");
    plant.boot({.drives = 1});
    krx::ManagerControl& control = manager().control;
    control.application_argument = &manager();
    control.application_hook = [](void* record) {
        // An 'a' stands for a call made with in_application_hook set and a '?' for one without it,
        // so a single string checks both the number of calls and the flag.
        calls += static_cast<krx::nc_list*>(record)->cycle.in_application_hook ? 'a' : '?';
    };
    plant.run_cycles(1, 1);
    EXPECT_THAT(plant.service<sim::ErrorLog>().user_events, ElementsAre(32769));

    control.stop = true;
    // The drive disappears only after the stop. Its state must stay as it was through the five
    // cycles, and the hook's string must not grow beyond the one call before the stop.
    plant.drive(1).unplug();
    plant.run_cycles(1, 5);
    EXPECT_EQ(calls, "a");
    EXPECT_EQ(axis(1).network.initialised, 1);
}

TEST_F(Cycle, SwitchesAnAxisToACopyBetweenItsCommands) {
    plant.boot({.drives = 1});
    const motion::Axis used = use_axis(1);
    krx::NcObj& object = drive_record(1).axis(0);
    krx::NcAxisStruct copy = *used;
    // The init is still running when the switch is asked for. It must finish on the first
    // structure, as global.initialised shows there, and only then may the object move to the copy.
    ASSERT_EQ(used.init(), NcIfResult::Ok);
    object.link.other = &copy.header;
    object.link.request = krx::LinkSwitch::Request::ToCopy;
    // The counter is raised last, once the target and the request are filled in. Its return to 0
    // tells that the switch is done.
    drive_record(1).link_switches = 1;

    plant.await([&] { return drive_record(1).link_switches == 0; }, 1s);
    EXPECT_EQ(used->global.initialised, 1);
    plant.drive(1).channel().digital_inputs = 1;
    plant.run_for(2ms);
    EXPECT_EQ(copy.digital_inputs.status.reference_switch, 1);
    EXPECT_EQ(used->digital_inputs.status.reference_switch, 0);
    // The copy is a local variable that the manager now writes to, so the plant has to be off
    // before the copy goes out of scope.
    plant.power_off();
}

TEST(PlcOpenState, FollowsFromTheAxisStructure) {
    // The rows show which condition wins. With wanted at 0 the state is 1 even with an error, then
    // an error gives 10, then a controller that is off gives 1 even with movement kind 106. Only
    // after these do kind and detail decide: kind 130 gives 6, 7 or 9 depending on its detail.
    const struct {
        uint16_t wanted;
        uint8_t error;
        uint8_t on;
        uint16_t kind;
        uint16_t detail;
        uint8_t state;
    } cases[] = {
        {0, 1, 1, 0, 0, 1},      {1, 1, 0, 0, 0, 10},      {1, 0, 0, 106, 0, 1},   {1, 0, 1, 0, 0, 2},
        {1, 0, 1, 106, 0, 3},    {1, 0, 1, 261, 136, 4},   {1, 0, 1, 261, 261, 5}, {1, 0, 1, 130, 131, 6},
        {1, 0, 1, 130, 219, 6},  {1, 0, 1, 130, 12420, 6}, {1, 0, 1, 130, 134, 7}, {1, 0, 1, 130, 8325, 7},
        {1, 0, 1, 130, 8327, 9}, {1, 0, 1, 16384, 0, 9},
    };
    for (const auto& each : cases) {
        krx::NcAxisStruct axis{};
        axis.test.exclusive_status = krx::NcExclusiveStatus{each.wanted};
        axis.monitor.error = each.error;
        axis.controller.on = each.on;
        axis.move = {krx::NcMoveKind{each.kind}, each.detail};
        EXPECT_EQ(plcopen_state_of(axis), krx::PlcOpenAxisState{each.state}) << each.kind << ", " << each.detail;
    }
}

TEST_F(Cycle, ShowsThePlcOpenStateOnRequestAndPrefersTheLibrarys) {
    plant.boot({.drives = 2});
    // Only the first axis asks for the state. Its controller is off and it has no error, which
    // gives 1, while the second axis keeps 0.
    axis(1).test.exclusive_status = krx::NcExclusiveStatus::On;
    plant.run_cycles(1, 1);
    EXPECT_EQ(axis(1).plcopen_state, krx::PlcOpenAxisState{1});
    EXPECT_EQ(axis(2).plcopen_state, krx::PlcOpenAxisState{0});

    const uint16_t library_state = 0x0842;
    drive_record(1).axis(0).work.library_state = &library_state;
    // Once a library state is present it replaces the state worked out from the structure: 8 is
    // shown, the upper byte of 0x0842. Three cycles run, yet only one record 65487 may appear.
    plant.run_cycles(1, 3);
    EXPECT_EQ(axis(1).plcopen_state, krx::PlcOpenAxisState{8});
    EXPECT_EQ(net_trace(65487).size(), 1U);
}

}  // namespace
}  // namespace test
