// A halt reaches a drive that keeps running within the time of an ordinary halt, whatever restart its drive or the
// network goes through meanwhile; a drive that a restart resets is left standing.
#include <array>

#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::NcAction;
using krx::NcIfResult;
using krx::NcSubject;

/// The halt of a plain axis sends the structure's stop command as this parameter.
constexpr uint16_t kHalt = 176;
/// What the test puts into the structure's stop command, to find it in the halt's request.
constexpr uint8_t kStopCommand = 3;

/// The parameter that the service read asks for. The drive keeps back its answer, or that to the halt, this long.
constexpr uint16_t kReadParameter = 101;
constexpr uint32_t kHeldCycles = 12;

/// The drive of the moving axis is not told to switch its controller off when frames stop.
constexpr uint16_t kLiveSignTime = 189;

/// The halt's request as the drive gets it: the stop command, in the six bytes that the cyclic telegram always has.
const std::vector<std::vector<uint8_t>> kOneHalt{{kStopCommand, 0, 0, 0, 0, 0}};

/// A few cycles of 1 ms, for the steps between the channel's release and the halt's answer.
constexpr sim::Duration kFewCycles = 3ms;

/// How the drive of the moving axis is restarted in the cycle of the halt.
enum class Restart {
    StoppedDrives,  ///< (403, Init) on the manager object while another drive is off: the moving one is restored.
    AllDrives,      ///< (403, ResetAndInit) on the manager object while another drive is off.
    Quick,          ///< (403, Init) on the axis: its system keeps running.
    LiveSignLoss,   ///< Its frames stop for a moment; its system keeps running.
    Reset,          ///< (403, ResetAndInit) on the axis: the drive is reset, which stops its axis.
    /// (403, ResetAndInit) on the axis or the manager object, where the start-up option reads the boot state instead
    /// of resetting: the system keeps running.
    ResetWithoutSoftwareReset,
    AllDrivesWithoutSoftwareReset,
};

/// Where the halt is when the restart comes.
enum class HaltAt {
    BehindARead,  ///< Queued while a service read holds the channel.
    TheDrive,     ///< Sent, and the drive's answer still to come.
};

struct Case {
    Restart restart;
    HaltAt at;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    constexpr std::array<const char*, 7> kRestarts{"RestartOfTheStoppedDrives",
                                                   "RestartOfAllDrives",
                                                   "QuickRestart",
                                                   "LiveSignLoss",
                                                   "Reset",
                                                   "ResetWithoutSoftwareReset",
                                                   "RestartOfAllDrivesWithoutSoftwareReset"};
    return out << kRestarts.at(static_cast<size_t>(c.restart))
               << (c.at == HaltAt::BehindARead ? "_HaltBehindARead" : "_HaltAtTheDrive");
}

/// Two drives; the axis of the first is homed and moves on, and the second may be switched off.
class StopRig : public DriveRig {
public:
    /// The start-up option of the manager object; before `boot`.
    void read_boot_states_instead_of_resetting() { plant.project.manager().with("NcManCtrl", "2"); }

    void boot(size_t channels = 1) {
        plant.boot({.drives = 2, .channels = channels});
        first_.emplace(use_axis(1));
        const motion::Axis& axis = first();
        axis->stop.command = kStopCommand;
        ASSERT_EQ(axis.init(), NcIfResult::Ok);
        plant.await([&] { return axis->global.initialised != 0; }, 2s);
        plant.run_for(5ms);
        ASSERT_EQ(axis.switch_on(), NcIfResult::Ok);
        plant.await([&] { return axis->controller.on != 0; }, 2s);
        plant.run_for(5ms);
        ASSERT_EQ(axis.home(0), NcIfResult::Ok);
        plant.await([&] { return axis->homing.done != 0 && axis.standing(); }, 2s);
        plant.run_for(5ms);
        // Only the halt can stop the axis, also while the drive gets no frames.
        drive().parameters().set<uint32_t>(kLiveSignTime, 0);
    }

    const motion::Axis& first() const { return *first_; }
    sim::ServoDrive& drive() { return plant.drive(1); }

    void switch_off_the_other_drive() {
        plant.drive(2).power_off();
        ASSERT_TRUE(plant.run_until([&] { return axis(2).network.initialised == 0; }, 100ms));
    }

    void move_on() {
        ASSERT_EQ(first().move(100'000'000, 5000), NcIfResult::Ok);
        plant.await([&] { return first()->monitor.speed == 5000; }, 2s);
        plant.run_for(5ms);
        drive().clear_requests();
    }

    /// Issues the halt, and returns once it is where the case wants it.
    void halt(HaltAt at) {
        if (at == HaltAt::BehindARead) {
            drive().faults.delay(kReadParameter, kHeldCycles);
            ASSERT_EQ(first().read_parameter(krx::DrvParId{kReadParameter}, read_value_.data()), NcIfResult::Ok);
            plant.await([&] { return !drive().requests_for(kReadParameter).empty(); }, 1s);
        } else {
            drive().faults.delay(kHalt, kHeldCycles);
        }
        ASSERT_EQ(first().halt(), NcIfResult::Ok);
        if (at == HaltAt::TheDrive) plant.await([&] { return !drive().requests_for(kHalt).empty(); }, 1s);
    }

    bool stands() const { return first()->monitor.speed == 0 && first().standing(); }

    /// Runs until the start-up and the first drive's restart have ended, then a second more.
    bool await_restart_end() {
        const krx::NcManagerStruct& status = plant.manager_status();
        const bool ended =
            plant.run_until([&] { return status.startup.done != 0 && axis(1).network.initialised; }, 60s);
        plant.run_for(1s);
        return ended;
    }

    /// From now until the axis stands, as the application sees it; `max()` when it does not within the limit.
    sim::Duration time_to_standstill(sim::Duration limit) {
        const sim::Duration start = plant.now();
        return plant.run_until([&] { return stands(); }, limit) ? plant.now() - start : sim::Duration::max();
    }

    /// The halts that the drive got, each with its data.
    std::vector<std::vector<uint8_t>> halts() {
        std::vector<std::vector<uint8_t>> data;
        for (const auto& request : drive().requests_for(kHalt)) {
            if (request.write) data.push_back(request.data);
        }
        return data;
    }

    /// A halt that failed leaves an error record of its parameter.
    bool halt_failed() const {
        return std::ranges::any_of(error_records_of(*first()), [](const ErrorRecord& r) { return r.par_id == kHalt; });
    }

    /// An ordinary halt on this drive, at the same place: how long it takes until the axis stands.
    sim::Duration ordinary_halt(HaltAt at) {
        move_on();
        halt(at);
        const sim::Duration taken = time_to_standstill(1s);
        EXPECT_EQ(halts(), kOneHalt);
        plant.await(
            [&] { return (at == HaltAt::TheDrive || first().service_ended()) && first_record().hprio.busy == 0; }, 1s);
        plant.run_for(5ms);
        first().take_errors();
        return taken;
    }

    /// Halts the first axis while the restart runs: the restart ends well, and the axis stands after one halt without
    /// an error.
    void halt_during_restart() {
        ASSERT_EQ(first().halt(), NcIfResult::Ok);
        EXPECT_TRUE(await_restart_end());
        EXPECT_TRUE(stands());
        EXPECT_EQ(halts(), kOneHalt);
        EXPECT_THAT(error_records_of(*first()), testing::IsEmpty());
    }

    void restart(Restart kind) {
        const motion::ManagerObject manager_object = library().manager_object().value();
        switch (kind) {
            case Restart::StoppedDrives:
                ASSERT_EQ(manager_object.action(NcSubject::Network, NcAction::Init), NcIfResult::Ok);
                break;
            case Restart::AllDrives:
            case Restart::AllDrivesWithoutSoftwareReset:
                ASSERT_EQ(manager_object.action(NcSubject::Network, NcAction::ResetAndInit), NcIfResult::Ok);
                break;
            case Restart::Quick: ASSERT_EQ(first().action(NcSubject::Network, NcAction::Init), NcIfResult::Ok); break;
            case Restart::LiveSignLoss: drive().unplug(); break;
            case Restart::Reset:
            case Restart::ResetWithoutSoftwareReset:
                ASSERT_EQ(first().action(NcSubject::Network, NcAction::ResetAndInit), NcIfResult::Ok);
                break;
        }
    }

private:
    const krx::NcObj& first_record() const { return *first()->header.object; }

    std::optional<motion::Axis> first_;
    std::array<uint8_t, 8> read_value_{};
};

class PromptStops : public testing::TestWithParam<Case> {};

TEST_P(PromptStops, AHaltInTheCycleOfARestartReachesTheDriveAsAnOrdinaryHaltDoes) {
    const auto [kind, at] = GetParam();
    StopRig rig;
    if (kind == Restart::ResetWithoutSoftwareReset || kind == Restart::AllDrivesWithoutSoftwareReset) {
        rig.read_boot_states_instead_of_resetting();
    }
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    const bool whole_network = kind == Restart::StoppedDrives || kind == Restart::AllDrives;
    if (whole_network) rig.switch_off_the_other_drive();
    const sim::Duration ordinary = rig.ordinary_halt(at);
    ASSERT_LT(ordinary, 1s);

    rig.move_on();
    rig.halt(at);
    rig.restart(kind);
    if (kind == Restart::LiveSignLoss) {
        // The drive can be reached again from here.
        rig.plant.run_for(10ms);
        rig.drive().plug_in();
    }
    const sim::Duration taken = rig.time_to_standstill(60s);
    EXPECT_LE(taken, ordinary + kFewCycles) << "an ordinary halt takes " << ordinary.count() / 1000 << " us";

    // The restart goes on, the drive keeps running, and the halt has ended once, well.
    EXPECT_TRUE(rig.await_restart_end());
    EXPECT_TRUE(rig.stands());
    EXPECT_EQ(rig.halts(), kOneHalt);
    EXPECT_FALSE(rig.halt_failed()) << testing::PrintToString(error_records_of(*rig.first()));
}

// The drive gets the halt with its first frames, not once its restart has begun or ended.
TEST(PromptStop, AHaltThatTimesOutWhileItsDriveIsCutOffStopsTheDriveOnceItIsBack) {
    StopRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    const sim::Duration ordinary = rig.ordinary_halt(HaltAt::TheDrive);
    rig.move_on();
    rig.restart(Restart::LiveSignLoss);
    ASSERT_EQ(rig.first().halt(), NcIfResult::Ok);
    // Longer than the halt's time-out, shorter than the half second after which the drive is given up.
    rig.plant.run_for(40ms);
    rig.drive().plug_in();
    const sim::Duration taken = rig.time_to_standstill(60s);
    EXPECT_LE(taken, ordinary + kFewCycles) << "an ordinary halt takes " << ordinary.count() / 1000 << " us";
    EXPECT_TRUE(rig.await_restart_end());
    EXPECT_TRUE(rig.stands()) << testing::PrintToString(error_records_of(*rig.first()));
}

INSTANTIATE_TEST_SUITE_P(
    Each, PromptStops,
    testing::Values(Case{Restart::StoppedDrives, HaltAt::BehindARead}, Case{Restart::StoppedDrives, HaltAt::TheDrive},
                    Case{Restart::AllDrives, HaltAt::BehindARead}, Case{Restart::AllDrives, HaltAt::TheDrive},
                    Case{Restart::Quick, HaltAt::BehindARead}, Case{Restart::Quick, HaltAt::TheDrive},
                    Case{Restart::LiveSignLoss, HaltAt::BehindARead}, Case{Restart::LiveSignLoss, HaltAt::TheDrive},
                    Case{Restart::ResetWithoutSoftwareReset, HaltAt::BehindARead},
                    Case{Restart::ResetWithoutSoftwareReset, HaltAt::TheDrive},
                    Case{Restart::AllDrivesWithoutSoftwareReset, HaltAt::BehindARead},
                    Case{Restart::AllDrivesWithoutSoftwareReset, HaltAt::TheDrive}),
    testing::PrintToStringParamName());

// The reset stops the axis by itself, so the halt may also reach the drive after the restart; either way the axis is
// left standing, and the halt reaches the drive at most once.
TEST(PromptStop, AHaltDuringAResetOfItsDriveLeavesTheAxisStanding) {
    for (const HaltAt at : {HaltAt::BehindARead, HaltAt::TheDrive}) {
        SCOPED_TRACE(at == HaltAt::BehindARead ? "behind a read" : "at the drive");
        StopRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.boot());
        rig.move_on();
        rig.halt(at);
        rig.restart(Restart::Reset);
        const motion::Axis& axis = rig.first();
        ASSERT_TRUE(rig.plant.run_until([&] { return axis->network.initialised != 0; }, 10s));
        rig.plant.run_for(1s);
        EXPECT_TRUE(rig.stands());
        EXPECT_LE(rig.halts().size(), 1U);
        EXPECT_FALSE(rig.halt_failed()) << testing::PrintToString(error_records_of(*axis));
    }
}

// A channel that answers no stop cannot hold the restart: the cancelling waits no longer than the stops' own requests
// may take, 3 × (16 + 2) cycles, even while the application halts again and again. The program halts in every cycle
// and asks for the restart in the first, its cycle 0.
TEST(PromptStop, StopsWithoutAnswersHoldTheRestartOfTheOtherDrivesOnlyForTheirTimeOuts) {
    StopRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    ASSERT_NO_FATAL_FAILURE(rig.switch_off_the_other_drive());
    rig.move_on();
    rig.drive().faults.drop_answer(kHalt, sim::kAlways);

    int cycle = -1;
    int restart_goes_on = -1;  // The first cycle in which the other drive shows that its boot state is read.
    size_t halts_meanwhile = 0;
    rig.plant.add_program(1, [&] {
        ++cycle;
        static_cast<void>(rig.first().halt());
        if (cycle == 0) rig.restart(Restart::StoppedDrives);
        if (restart_goes_on < 0 && rig.axis(2).network.phase == krx::NetPhase::ReadingBootState) {
            restart_goes_on = cycle;
            halts_meanwhile = rig.halts().size();
        }
    });

    // 54 cycles of waiting from cycle 0 on, and five more until the start-up of all drives shows: one cycle more or
    // less in the wait shows here.
    ASSERT_TRUE(rig.plant.run_until([&] { return restart_goes_on >= 0; }, 10s));
    EXPECT_EQ(restart_goes_on, 59);
    // Each halt waits 17 cycles for its answer: those of cycles 1, 18, 35 and 52. The drive, which runs on, takes the
    // next at once, while the restart goes on.
    EXPECT_EQ(halts_meanwhile, 4U);
    const krx::NcManagerStruct& status = rig.plant.manager_status();
    EXPECT_TRUE(rig.plant.run_until([&] { return rig.halts().size() == 5; }, 20ms));
    EXPECT_EQ(status.startup.done, 0);
    EXPECT_TRUE(rig.plant.run_until([&] { return status.startup.done != 0; }, 60s));
}

/// The first request of the lists of a quick restart: each channel's trace length.
constexpr uint16_t kTraceLength = 144;

/// Cuts the drive off for a moment, and returns once its quick restart has sent the first request of its lists.
void lose_until_the_lists(StopRig& rig) {
    const motion::Axis& axis = rig.first();
    rig.drive().clear_requests();
    rig.restart(Restart::LiveSignLoss);
    ASSERT_TRUE(rig.plant.run_until([&] { return axis->network.initialised == 0; }, 1s));
    rig.drive().plug_in();
    ASSERT_TRUE(rig.plant.run_until([&] { return !rig.drive().requests_for(kTraceLength).empty(); }, 10s));
}

/// From now until the axis shows that its drive is back; `max()` when it does not within the limit.
sim::Duration time_to_initialised(StopRig& rig, sim::Duration limit) {
    const sim::Duration start = rig.plant.now();
    const bool back = rig.plant.run_until([&] { return rig.first()->network.initialised != 0; }, limit);
    return back ? rig.plant.now() - start : sim::Duration::max();
}

// The quick restart after a loss reads each channel's trace length over the parameter channels. A halt that comes
// meanwhile is sent between two of those reads, and the axis stands as soon as after an ordinary halt; the drive gets
// it once, and the lists go on to their end.
TEST(PromptStop, AHaltDuringTheListsOfAQuickRestartTakesAsLongAsAnOrdinaryOne) {
    StopRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    const sim::Duration ordinary = rig.ordinary_halt(HaltAt::TheDrive);
    rig.move_on();
    const motion::Axis& axis = rig.first();
    ASSERT_NO_FATAL_FAILURE(lose_until_the_lists(rig));
    ASSERT_EQ(axis.halt(), NcIfResult::Ok);
    const sim::Duration taken = rig.time_to_standstill(60s);
    EXPECT_LE(taken, ordinary + kFewCycles)
        << "ordinary " << ordinary.count() / 1000 << " us, taken " << taken.count() / 1000 << " us";

    EXPECT_TRUE(rig.plant.run_until([&] { return axis->network.initialised != 0; }, 10s));
    rig.plant.run_for(1s);
    EXPECT_TRUE(rig.stands());
    EXPECT_EQ(rig.halts(), kOneHalt);
    EXPECT_THAT(error_records_of(*axis), testing::Each(testing::Field(&ErrorRecord::number, 32189)));
}

/// A halt holds the channel for at most three cycles: its request goes out, its answer comes, and the lists take the
/// channel back.
constexpr sim::Duration kHaltTurn = 3ms;

/// The halts' parameter channel as the drive saw it while the lists had requests to make: the parameter of each
/// cyclic request, from the lists' first to their last.
std::vector<uint16_t> channel_during_the_lists(const sim::ServoDrive& drive) {
    std::vector<uint16_t> ids;
    for (const sim::wire::Request& request : drive.requests()) {
        if (request.road == sim::wire::Road::Cyclic && request.channel == 0) ids.push_back(request.id);
    }
    const auto first = std::ranges::find(ids, kTraceLength);
    const auto last = std::find_if(ids.rbegin(), ids.rend(), [](uint16_t id) { return id != kHalt; }).base();
    return first < last ? std::vector<uint16_t>(first, last) : std::vector<uint16_t>{};
}

// A program that halts the axis in every cycle cannot hold the quick restart: the lists and the halts take turns on
// the channel, so the lists take no longer than alone plus the turns of the halts. Every halt that the manager took
// reaches the drive once, neither they nor the lists fail, and the axis stands.
TEST(PromptStop, HaltsInEveryCycleDuringTheListsOfAQuickRestartTakeTurnsWithThem) {
    StopRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    ASSERT_NO_FATAL_FAILURE(lose_until_the_lists(rig));
    const sim::Duration alone = time_to_initialised(rig, 10s);
    ASSERT_LT(alone, 10s);
    rig.plant.run_for(1s);

    rig.move_on();
    ASSERT_NO_FATAL_FAILURE(lose_until_the_lists(rig));
    size_t taken = 0;
    const auto program = rig.plant.add_program(1, [&] { taken += rig.first().halt() == NcIfResult::Ok ? 1 : 0; });
    const sim::Duration halted = time_to_initialised(rig, 10s);
    rig.plant.remove_program(program);
    const auto turns = static_cast<int64_t>(taken);
    EXPECT_LE(halted, alone + turns * kHaltTurn)
        << "alone " << alone.count() / 1000 << " us, with " << taken << " halts " << halted.count() / 1000 << " us";

    const std::vector<uint16_t> channel = channel_during_the_lists(rig.drive());
    EXPECT_GE(std::ranges::count(channel, kHalt), 2);
    EXPECT_EQ(std::ranges::adjacent_find(channel, [](uint16_t a, uint16_t b) { return a == kHalt && b == kHalt; }),
              channel.end())
        << testing::PrintToString(channel);

    rig.plant.run_for(1s);
    EXPECT_EQ(rig.halts().size(), taken);
    EXPECT_TRUE(rig.stands());
    // Neither a halt nor a request of the lists failed: the axis shows only the loss.
    EXPECT_THAT(error_records_of(*rig.first()), testing::Each(testing::Field(&ErrorRecord::number, 32189)));
}

// A restart that reads the boot state instead of resetting sends the drive its default values and initial parameters
// over the parameter channel, which the stops of the running drive share. A halt that comes while the drive holds back
// the answer to one of them disturbs neither: the restart ends well, and so does the halt.
TEST(PromptStop, AHaltDuringTheListsOfARestartWithoutResetLeavesBothToEndWell) {
    constexpr uint16_t kStopAfterEventTime = 1179;  // One of the default values.
    constexpr uint16_t kInitialParameter = 100;     // The project's table has only this one.
    for (const Restart kind : {Restart::ResetWithoutSoftwareReset, Restart::AllDrivesWithoutSoftwareReset}) {
        for (const uint16_t held : {kStopAfterEventTime, kInitialParameter}) {
            SCOPED_TRACE(kind == Restart::ResetWithoutSoftwareReset ? "restart of the drive" : "restart of all drives");
            SCOPED_TRACE(held);
            StopRig rig;
            rig.read_boot_states_instead_of_resetting();
            rig.plant.project.configuration.parameter_tables.push_back(
                {.channel = 0, .parameters = {{kInitialParameter, sim::wire::pack(uint32_t{7})}}});
            ASSERT_NO_FATAL_FAILURE(rig.boot());
            rig.move_on();
            const motion::Axis& axis = rig.first();
            rig.drive().faults.delay(held, kHeldCycles);
            rig.restart(kind);
            ASSERT_TRUE(rig.plant.run_until([&] { return !rig.drive().requests_for(held).empty(); }, 10s));

            ASSERT_NO_FATAL_FAILURE(rig.halt_during_restart());
            EXPECT_EQ(axis->network.phase, krx::NetPhase::Running);
            EXPECT_EQ(rig.drive().parameters().get<uint32_t>(kInitialParameter), 7U);
        }
    }
}

// The initial parameters of a drive's channels go side by side, but while they share the channels with the stops of a
// drive that runs on, the turns are kept for one channel at a time. A halt on the channel whose answer the drive holds
// back waits for that answer, though the other channel has a parameter to send.
TEST(PromptStop, AHaltWaitsForTheInitialParameterOfItsOwnChannelWhileAnotherHasOneToSend) {
    constexpr uint16_t kHeldParameter = 100;   // Of the first channel, whose axis is halted.
    constexpr uint16_t kOtherParameter = 101;  // Of the second.
    StopRig rig;
    rig.read_boot_states_instead_of_resetting();
    auto& tables = rig.plant.project.configuration.parameter_tables;
    tables.push_back({.channel = 0, .parameters = {{kHeldParameter, sim::wire::pack(uint32_t{7})}}});
    tables.push_back({.channel = 1, .parameters = {{kOtherParameter, sim::wire::pack(uint32_t{8})}}});
    ASSERT_NO_FATAL_FAILURE(rig.boot(2));
    rig.move_on();
    rig.drive().faults.delay(kHeldParameter, kHeldCycles);
    rig.restart(Restart::ResetWithoutSoftwareReset);
    ASSERT_TRUE(rig.plant.run_until([&] { return !rig.drive().requests_for(kHeldParameter).empty(); }, 10s));

    ASSERT_NO_FATAL_FAILURE(rig.halt_during_restart());
    EXPECT_EQ(rig.drive().parameters(0).get<uint32_t>(kHeldParameter), 7U);
    EXPECT_EQ(rig.drive().parameters(1).get<uint32_t>(kOtherParameter), 8U);
}

// The drive was switched off and on as the restart came, too late for the loss of its frames to show: once the restart
// has read that it is in its boot loader, its axis takes no stops, as that of a drive that is reset.
TEST(PromptStop, ARestartWithoutResetClosesToStopsADriveWhoseSystemNoLongerRuns) {
    StopRig rig;
    rig.read_boot_states_instead_of_resetting();
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    rig.move_on();
    const motion::Axis& axis = rig.first();
    rig.drive().power_cycle();
    rig.restart(Restart::ResetWithoutSoftwareReset);
    ASSERT_TRUE(rig.plant.run_until([&] { return axis->network.phase == krx::NetPhase::InBootLoader; }, 10s));

    EXPECT_EQ(axis.halt(), NcIfResult::ObjectNotReady);
    EXPECT_TRUE(rig.await_restart_end());
    EXPECT_TRUE(rig.stands());
    EXPECT_THAT(rig.halts(), testing::IsEmpty());
}

/// How the drive of the moving axis goes through a restart that keeps it running, or one that resets it.
enum class During {
    RestartOfTheStoppedDrives,  ///< Restored while the other drive, which is off, is started.
    QuickRestartAfterALoss,     ///< Its frames stop for a moment, and it is started again from its running system.
    Reset,                      ///< (403, ResetAndInit) on the axis.
    /// The same, where the start-up reads the boot state instead of resetting: the system keeps running.
    ResetWithoutSoftwareReset,
    /// (403, ResetAndInit) on the manager object, so that both drives start again, without a reset.
    RestartOfAllDrivesWithoutSoftwareReset,
};

std::ostream& operator<<(std::ostream& out, During during) {
    constexpr std::array<const char*, 5> kNames{"RestartOfTheStoppedDrives", "QuickRestartAfterALoss", "Reset",
                                                "ResetWithoutSoftwareReset", "RestartOfAllDrivesWithoutSoftwareReset"};
    return out << kNames.at(static_cast<size_t>(during));
}

bool without_software_reset(During during) {
    return during == During::ResetWithoutSoftwareReset || during == During::RestartOfAllDrivesWithoutSoftwareReset;
}

/// Starts the restart, and returns once the axis shows it and its objects take no other commands.
void begin_restart(StopRig& rig, During during) {
    const motion::Axis& axis = rig.first();
    switch (during) {
        case During::RestartOfTheStoppedDrives: rig.restart(Restart::StoppedDrives); break;
        case During::Reset:
        case During::ResetWithoutSoftwareReset: rig.restart(Restart::Reset); break;
        case During::RestartOfAllDrivesWithoutSoftwareReset: rig.restart(Restart::AllDrives); break;
        case During::QuickRestartAfterALoss:
            rig.restart(Restart::LiveSignLoss);
            ASSERT_TRUE(rig.plant.run_until([&] { return axis->network.initialised == 0; }, 1s));
            rig.drive().plug_in();
            ASSERT_TRUE(rig.plant.run_until([&] { return axis->network.phase == krx::NetPhase::Reinitialising; }, 10s));
            break;
    }
    rig.plant.run_for(10ms);
    ASSERT_EQ(axis->network.initialised, 0);
}

void prepare(StopRig& rig, During during) {
    if (without_software_reset(during)) rig.read_boot_states_instead_of_resetting();
    ASSERT_NO_FATAL_FAILURE(rig.boot());
    if (during == During::RestartOfTheStoppedDrives) {
        ASSERT_NO_FATAL_FAILURE(rig.switch_off_the_other_drive());
    }
}

class PromptStopDuringARestart : public testing::TestWithParam<During> {};

// While the restart runs, a motion library halts the axis of a drive that keeps running, trying again in each cycle
// while the object is busy: the halt is taken and the axis stands as soon as after an ordinary halt. The restart goes
// on, and afterwards the axis takes every command again.
TEST_P(PromptStopDuringARestart, ReachesADriveThatRunsOnAsAnOrdinaryHaltDoes) {
    StopRig rig;
    ASSERT_NO_FATAL_FAILURE(prepare(rig, GetParam()));
    const sim::Duration ordinary = rig.ordinary_halt(HaltAt::TheDrive);

    rig.move_on();
    ASSERT_NO_FATAL_FAILURE(begin_restart(rig, GetParam()));
    rig.drive().faults.delay(kHalt, kHeldCycles);
    const sim::Duration start = rig.plant.now();
    ASSERT_TRUE(rig.plant.run_until([&] { return rig.first().halt() == NcIfResult::Ok; }, 60s));
    const sim::Duration refused = rig.plant.now() - start;
    const sim::Duration taken = rig.time_to_standstill(60s);
    EXPECT_LE(refused + taken, ordinary + kFewCycles)
        << "refused for " << refused.count() / 1000 << " us, then " << taken.count() / 1000 << " us to stand";

    EXPECT_TRUE(rig.await_restart_end());
    EXPECT_TRUE(rig.stands());
    EXPECT_EQ(rig.halts(), kOneHalt);
    EXPECT_FALSE(rig.halt_failed()) << testing::PrintToString(error_records_of(*rig.first()));

    // The second time round, with the restart over.
    EXPECT_LE(rig.ordinary_halt(HaltAt::TheDrive), ordinary + kFewCycles);
    EXPECT_FALSE(rig.halt_failed()) << testing::PrintToString(error_records_of(*rig.first()));
}

INSTANTIATE_TEST_SUITE_P(Each, PromptStopDuringARestart,
                         testing::Values(During::RestartOfTheStoppedDrives, During::QuickRestartAfterALoss,
                                         During::ResetWithoutSoftwareReset,
                                         During::RestartOfAllDrivesWithoutSoftwareReset),
                         testing::PrintToStringParamName());

class ActionsBesidePromptStopsDuringARestart : public testing::TestWithParam<During> {};

// Only the stops of a drive that runs on get through while it restarts; a drive that is reset takes none, and its
// axis is left standing by the reset.
TEST_P(ActionsBesidePromptStopsDuringARestart, AreRefusedButForTheStopsOfADriveThatRunsOn) {
    const During during = GetParam();
    StopRig rig;
    ASSERT_NO_FATAL_FAILURE(prepare(rig, during));
    rig.move_on();
    ASSERT_NO_FATAL_FAILURE(begin_restart(rig, during));
    const motion::Axis& axis = rig.first();

    std::array<uint8_t, 8> value{};
    EXPECT_EQ(axis.move(0, 100), NcIfResult::ObjectNotReady);
    EXPECT_EQ(axis.read_parameter(krx::DrvParId{kReadParameter}, value.data()), NcIfResult::ObjectNotReady);
    EXPECT_EQ(axis.switch_on(), NcIfResult::ObjectNotReady);
    EXPECT_EQ(axis.action(NcSubject::Controller, NcAction::SwitchOff), NcIfResult::ObjectNotReady);
    const bool runs_on = during != During::Reset;
    EXPECT_EQ(axis.halt(), runs_on ? NcIfResult::Ok : NcIfResult::ObjectNotReady);
    rig.plant.run_for(20ms);
    EXPECT_EQ(axis.move(0, 100), NcIfResult::ObjectNotReady);
    if (runs_on) {
        EXPECT_TRUE(rig.stands());
    }

    EXPECT_TRUE(rig.plant.run_until([&] { return axis->network.initialised != 0; }, 60s));
    rig.plant.run_for(1s);
    EXPECT_TRUE(rig.stands());
    EXPECT_EQ(rig.halts().size(), runs_on ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Each, ActionsBesidePromptStopsDuringARestart,
                         testing::Values(During::RestartOfTheStoppedDrives, During::QuickRestartAfterALoss,
                                         During::Reset, During::ResetWithoutSoftwareReset,
                                         During::RestartOfAllDrivesWithoutSoftwareReset),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace test
