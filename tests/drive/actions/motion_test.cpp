// An axis from its global init to the end of a movement, as a motion library drives it.
#include <functional>

#include "tests/drive/actions/action_rig.h"

namespace test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr auto kOk = krx::NcIfResult::Ok;

class Motion : public ActionTest {
protected:
    void prepare(const motion::Axis& axis) {
        run(axis, 4, 512);
        run(axis, 105, 258);
        ASSERT_EQ(axis.home(100), kOk);
        plant.await([&] { return axis->homing.done != 0 && axis.standing(); }, 1s);
        finish(axis);
    }

    /// The drive's requests, reduced to those for these parameters.
    std::vector<uint16_t> requests_among(std::initializer_list<uint16_t> ids) {
        std::vector<uint16_t> seen = drive().requested_ids();
        std::erase_if(seen, [&](uint16_t id) { return std::ranges::count(ids, id) == 0; });
        return seen;
    }
};

TEST_F(Motion, TheGlobalInitSendsTheGroupsInOrder) {
    const motion::Axis axis = boot_axis();
    run(axis, 4, 512);
    EXPECT_THAT(requests_among({119, 100, 178, 672, 186, 1193, 153, 161}),
                ElementsAre(119, 100, 178, 672, 186, 1193, 153, 161));
    EXPECT_EQ(axis->global.initialised, 1);

    const motion::Axis virtual_axis = use_virtual_axis(1);
    drive().clear_requests();
    run(virtual_axis, 4, 512);
    EXPECT_THAT(drive().requested_ids(),
                ElementsAre(415, 624, 625, 624, 625, 624, 625, 624, 625, 404, 405, 406, 407, 408, 409));
    EXPECT_EQ(virtual_axis->global.initialised, 1);
    EXPECT_EQ(virtual_axis->homing.initialised, 0);
}

TEST_F(Motion, TheGlobalInitGoesOnPastAFailedGroup) {
    const motion::Axis axis = boot_axis();
    drive().faults.refuse(673, 52, 1000);
    run(axis, 4, 512);
    EXPECT_THAT(take_errors(axis), ElementsAre(ErrorRecord{52, 1000, 673}));
    EXPECT_EQ(axis->basis_move.initialised, 1);
    EXPECT_EQ(axis->encoder.initialised + axis->global.initialised, 0);

    run(axis, 103, 512);
    EXPECT_EQ(axis->global.initialised, 1);
}

TEST_F(Motion, WithThePlcOpenLibraryItStopsThereAndCanBeRepeated) {
    plant.install({.name = "krx10_mc"});
    plant.project.manager().with("NcManCtrl", "40000000");  // No I/O-image channel, which the library would bring.
    const motion::Axis axis = boot_axis();
    drive().faults.refuse(673, 52);
    run(axis, 4, 512);
    EXPECT_THAT(requests_among({673, 674, 186}), ElementsAre(673));

    run(axis, 4, 512);
    EXPECT_EQ(axis->global.initialised, 1);
}

TEST_F(Motion, LoadAndSaveReportAFullIdleFifo) {
    const motion::Axis axis = boot_axis();
    for (const uint16_t action : {276, 788, 341}) {
        plant.faults().fail("RtkWriteFifo");
        run(axis, 4, action);
        EXPECT_EQ(axis->global.init_par.error, 1);
        EXPECT_EQ(axis->global.init_par.done, 0);
    }
    EXPECT_THAT(errors_of(*axis), ElementsAre(32092, 32092, 32092));
    EXPECT_THAT(drive().requests(), IsEmpty());
}

TEST_F(Motion, HomesAndMovesBothKindsOfAxis) {
    for (const motion::Axis& axis : {boot_axis(), use_virtual_axis(1)}) {
        prepare(axis);
        EXPECT_EQ(axis->controller.on, 1);
        plant.run_for(3ms);
        EXPECT_EQ(axis->monitor.position, 100);

        ASSERT_EQ(axis.move(600, 5000), kOk);
        EXPECT_EQ(axis->move, (krx::NcMoveIdentification{krx::NcMoveKind{130}, 131}));
        plant.await([&] { return axis->monitor.speed == 5000; }, 1s);
        EXPECT_EQ(axis->basis_move.in_position, 0);
        plant.await([&] { return axis->basis_move.in_position != 0; }, 1s);
        EXPECT_EQ(axis->monitor.position, 600);
        EXPECT_TRUE(axis.standing());
        EXPECT_THAT(errors_of(*axis), IsEmpty());
    }
}

TEST_F(Motion, ASecondHomingOrMovementIsNotReportedDoneByTheFirst) {
    const motion::Axis axis = boot_axis();
    prepare(axis);
    ASSERT_EQ(axis.home(-7), kOk);
    plant.await([&] { return axis->homing.done != 0; }, 1s);
    EXPECT_EQ(axis->monitor.position, -7);

    for (const int32_t target : {50, 150}) {
        plant.await([&] { return axis.move(target, 5000) == kOk; }, 1s);
        plant.await([&] { return axis->basis_move.in_position != 0; }, 1s);
        EXPECT_EQ(axis->monitor.position, target);
    }
}

TEST_F(Motion, AHomingWhoseResultsARestartOfTheNetworkCancelsIsStillShownDone) {
    const motion::Axis axis = boot_axis();
    prepare(axis);
    ASSERT_EQ(axis.home(-7), kOk);
    plant.await([&] { return object_of(axis).work.homing == krx::HomingState::StatusQueued; }, 1s);
    ASSERT_EQ(act(axis, 403, 512), 0);  // Before the results are read.
    plant.await([&] { return axis->network.initialised != 0; }, 10s);
    // The drive has kept its operating system running, and with it the homing.
    plant.await([&] { return axis->homing.done != 0; }, 1s);
    EXPECT_EQ(axis->monitor.position, -7);
}

TEST_F(Motion, AHomingWhoseResultsAResetOfTheDriveCancelsEndsWithAnError) {
    const motion::Axis axis = boot_axis();
    prepare(axis);
    axis.take_errors();
    ASSERT_EQ(axis.home(-7), kOk);
    plant.await([&] { return object_of(axis).work.homing == krx::HomingState::StatusQueued; }, 1s);
    ASSERT_EQ(act(axis, 403, 832), 0);  // Before the results are read; the drive is reset and forgets its homing.
    // A motion library waits for the homing to be done, or for an error.
    EXPECT_TRUE(plant.run_until([&] { return axis->homing.done != 0 || axis.error().has_value(); }, 30s));
    EXPECT_EQ(axis->homing.done, 0);

    plant.await([&] { return axis->network.initialised != 0; }, 30s);
    axis.take_errors();
    prepare(axis);
    EXPECT_THAT(errors_of(*axis), IsEmpty());
}

/// A way for the start of a homing or a movement to fail, given the parameter that starts it, and what gives the drive
/// back afterwards.
struct StartFailure {
    const char* name;
    void (*fail)(sim::ServoDrive&, uint16_t start);
    void (*recover)(sim::ServoDrive&);
    bool times_out;  ///< The start's answer never comes; otherwise the drive refuses it.
};

// clang-format off
const StartFailure kStartFailures[] = {
    {"refused",         [](sim::ServoDrive& drive, uint16_t start) { drive.faults.refuse(start, 0x8001); }, nullptr, false},
    {"lost_on_its_way", [](sim::ServoDrive& drive, uint16_t start) { drive.faults.drop(start); },           nullptr, true},
    {"sent_cut_off",    [](sim::ServoDrive& drive, uint16_t) { drive.unplug(); },
     [](sim::ServoDrive& drive) { drive.plug_in(); }, true},
};
// clang-format on

void PrintTo(const StartFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class FailedStart : public Motion, public testing::WithParamInterface<StartFailure> {
protected:
    /// Fails the next start, which `start` makes, and sees it end with its error.
    void fail_start(const motion::Axis& axis, uint16_t parameter, const std::function<krx::NcIfResult()>& start) {
        const StartFailure& failure = GetParam();
        axis.take_errors();
        failure.fail(drive(), parameter);
        ASSERT_EQ(start(), kOk);
        const auto ended = [&] {
            return failure.times_out ? std::ranges::count(errors_of(*axis), 32011) != 0 : axis.error().has_value();
        };
        ASSERT_TRUE(plant.run_until(ended, 1s));
        if (failure.recover) failure.recover(drive());
    }

    /// Once the drive is back, the next homing and movement are shown done by their own ends.
    void expect_next_starts_done(const motion::Axis& axis) {
        plant.await([&] { return axis->network.initialised != 0; }, 30s);
        drive().faults.clear();
        axis.take_errors();
        prepare(axis);
        ASSERT_EQ(axis.move(300, 5000), kOk);
        EXPECT_TRUE(plant.run_until([&] { return axis->basis_move.in_position != 0; }, 1s));
        EXPECT_EQ(axis->monitor.position, 300);
    }
};

// The drive still shows the end of the homing or the movement before, while the one that failed is over for its
// caller: the old end must not become the new one's done.
TEST_P(FailedStart, OfAHomingIsNotShownDoneByTheOneBefore) {
    const motion::Axis axis = boot_axis();
    prepare(axis);
    fail_start(axis, kHomingStart, [&] { return axis.home(-7); });
    EXPECT_FALSE(plant.run_until([&] { return axis->homing.done != 0; }, 500ms));
    EXPECT_NE(drive().axis().position(), -7);
    expect_next_starts_done(axis);
}

TEST_P(FailedStart, OfAMovementIsNotShownInPositionByTheOneBefore) {
    const motion::Axis axis = boot_axis();
    prepare(axis);
    ASSERT_EQ(axis.move(600, 5000), kOk);
    plant.await([&] { return axis->basis_move.in_position != 0; }, 1s);
    finish(axis);
    fail_start(axis, kMoveStart, [&] { return axis.move(900, 5000); });
    EXPECT_FALSE(plant.run_until([&] { return axis->basis_move.in_position != 0; }, 500ms));
    EXPECT_EQ(drive().axis().position(), 600);
    expect_next_starts_done(axis);
}

INSTANTIATE_TEST_SUITE_P(Each, FailedStart, testing::ValuesIn(kStartFailures), testing::PrintToStringParamName());

TEST_F(Motion, ADriveLostInMidCommandLeavesAnErrorAndAUsableAxis) {
    const motion::Axis axis = boot_axis();
    prepare(axis);
    ASSERT_EQ(axis.move(600, 5000), kOk);
    plant.run_for(5ms);
    drive().unplug();
    plant.run_for(200ms);
    EXPECT_EQ(axis->network.initialised, 0);
    EXPECT_THAT(errors_of(*axis), Contains(32189));

    drive().power_cycle();
    drive().plug_in();
    plant.await([&] { return axis->network.initialised != 0; });
    axis.take_errors();
    EXPECT_EQ(axis->global.initialised, 0);
    prepare(axis);
    ASSERT_EQ(axis.move(600, 5000), kOk);
    plant.await([&] { return axis->basis_move.in_position != 0; }, 1s);
    EXPECT_EQ(axis->monitor.position, 600);
    EXPECT_THAT(errors_of(*axis), IsEmpty());
}

TEST_F(Motion, ARequestThatEndedWithoutAnAnswerIsNotCarriedOutWhenTheDriveComesBack) {
    const motion::Axis axis = boot_axis();
    run(axis, 4, 512);
    axis.take_errors();
    drive().unplug();
    ASSERT_EQ(axis.switch_on(), kOk);
    ASSERT_TRUE(plant.run_until([&] { return std::ranges::count(errors_of(*axis), 32011) != 0; }, 1s));

    // Its caller has been told that the switch failed; the drive, back on the network, must not carry it out now.
    drive().plug_in();
    plant.run_for(100ms);
    EXPECT_EQ(drive().axis().controller_on(), false);
    EXPECT_EQ(axis->controller.on, 0);

    plant.await([&] { return axis->network.initialised != 0; }, 30s);
    axis.take_errors();
    run(axis, 4, 512);
    run(axis, 105, 258);
    EXPECT_EQ(axis->controller.on, 1);
    EXPECT_THAT(errors_of(*axis), IsEmpty());
}

TEST_F(Motion, NeitherActionsNorCommandsAllocateOrWait) {
    boot_axis({.drives = 3, .channels = 3, .virtual_axes = true});
    std::vector<motion::Axis> axes;
    for (uint8_t node = 1; node <= 3; ++node) {
        for (uint8_t channel = 1; channel <= 3; ++channel) {
            axes.insert(axes.end(), {use_axis(node, channel), use_virtual_axis(node, channel)});
        }
    }
    const sim::Usage before = plant.dynamic_program_usage();
    std::vector<uint32_t> commands(axes.size());
    const CypHandle library = plant.add_program(1, [&] {
        for (size_t i = 0; i < axes.size(); ++i) {
            const bool init = commands[i] % 2 == 0;
            if ((init ? axes[i].init() : axes[i].read_parameter_text(krx::DrvParId{161})) == kOk) ++commands[i];
        }
    });
    plant.await([&] { return std::ranges::min(commands) > 4; }, 10s);

    const sim::Usage used = plant.dynamic_program_usage() - before + plant.program(library).usage;
    EXPECT_EQ(used.allocations, 0U);
    EXPECT_EQ(used.waits, 0U);
    for (const motion::Axis& axis : axes) EXPECT_THAT(errors_of(*axis), IsEmpty());
    plant.remove_program(library);
}

}  // namespace
}  // namespace test
