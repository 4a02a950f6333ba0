// Commands that a restart of the network or of their drive drops before they have ended: their callers hear that they
// failed, from the bytes that they watch, and can ask again once the drive is back.
#include "drive/services/commands/dropped_commands.h"

#include <string_view>
#include <utility>

#include "tests/drive/commands/command_rig.h"

namespace test {
namespace {

using krx::NcCmdCode;
using krx::NcIfResult;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint16_t kNetwork = 403;
constexpr uint16_t kRestart = 512;

constexpr uint16_t kSetupStart = 260;
constexpr uint16_t kSetupSave = 341;
constexpr uint16_t kPhasing = 16527;
/// The phasing set-up's status, done and error bytes in the axis structure, as the application reads them.
constexpr size_t kPhasingState = 992;
constexpr uint16_t kAsynchronousMotor = 16525;

/// A request's done and error bytes.
using Ends = std::pair<uint8_t, uint8_t>;

/// The error that a command which a restart dropped leaves: that of a write that got no answer.
constexpr uint16_t kNoAnswerToAWrite = 32011;

/// When the restart comes: in the same instant as the command, or once the drive has had the command's first request.
enum class When { Queued, Running };

/// What becomes of the start of a homing or a movement: it stays queued, the drive serves it and answers after the
/// restart has come, or the drive never gets it.
enum class Start { Queued, AnsweredLate, Lost };

/// (403, 512) on the axis keeps the drive running, (403, 512) on the manager object restores a running drive while
/// it restarts the stopped ones, and (403, 832) on the axis resets the drive.
enum class Restart { Quick, StoppedDrives, Reset };

constexpr uint16_t kResetDrive = 832;
constexpr uint32_t kLateAnswerCycles = 20;

/// What a job's caller heard: how often its done byte rose, and how many errors came.
struct EndsHeard {
    int done = 0;
    int failed = 0;
    bool operator==(const EndsHeard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EndsHeard& heard) {
    return out << heard.done << " done, " << heard.failed << " failed";
}

std::ostream& operator<<(std::ostream& out, When when) {
    return out << (when == When::Queued ? "queued" : "running");
}

class DroppedRig : public CommandRig {
public:
    explicit DroppedRig(bool with_plcopen = false, bool is_virtual = false) : CommandRig(is_virtual, with_plcopen) {}

    /// Initialised, switched on and homed at 0.
    void prepare_to_move() {
        run(4, 512);
        run(105, 258);
        ASSERT_EQ(object.home(0), NcIfResult::Ok);
        plant.await([&] { return object->homing.done != 0 && object.standing(); }, 1s);
        settle();
    }

    /// Restarts the drive (from its axis) or the whole network (from the manager object).
    void restart(bool all_drives = false) {
        const motion::Object target =
            all_drives ? motion::Object(library().manager_object().value()) : motion::Object(use_axis(1));
        ASSERT_EQ(target.action(krx::NcSubject{kNetwork}, krx::NcAction{kRestart}), NcIfResult::Ok);
    }

    /// Issues a command and restarts the drive, either at once or after the drive has had `first_request`.
    void start_and_restart(uint16_t subject, uint16_t action, When when, uint16_t first_request) {
        drive().clear_requests();
        ASSERT_EQ(start(subject, action), NcIfResult::Ok);
        if (when == When::Running) await_request(first_request);
        restart();
    }

    /// The caller waits for one of its bytes; the restart must not keep it waiting for ever.
    void await_end(const std::function<bool()>& ended) {
        ASSERT_TRUE(plant.run_until(ended, 10s)) << "the caller still waits";
    }

    void await_return() {
        plant.await([&] { return object->network.initialised != 0; }, 10s);
        settle();
    }

    /// Runs for `time` and counts what the caller of one job hears meanwhile: each rise of the byte that tells it
    /// done, and each error that is new in the axis.
    EndsHeard listen(const std::function<bool()>& done, sim::Duration time) {
        EndsHeard heard;
        bool was_done = done();
        size_t errors = error_records_of(*object).size();
        static_cast<void>(plant.run_until(
            [&] {
                const bool now_done = done();
                heard.done += now_done && !was_done ? 1 : 0;
                was_done = now_done;
                const size_t now_errors = error_records_of(*object).size();
                heard.failed += static_cast<int>(now_errors > errors ? now_errors - errors : 0);
                errors = now_errors;
                return false;
            },
            time));
        return heard;
    }

    /// Has the drive served the start of a homing or a movement without answering it yet, or lose it, and restarts
    /// once the start has gone out. A start that stays queued meets the restart in the instant of its action.
    void restart_at_start(uint16_t start_id, Start start, Restart kind) {
        const krx::NcObj& record = *object->header.object;
        switch (start) {
            case Start::Queued: break;
            case Start::AnsweredLate: drive().faults.delay(start_id, kLateAnswerCycles); break;
            case Start::Lost: drive().faults.drop(start_id); break;
        }
        if (start != Start::Queued) {
            // The step after the one that sent the start; the drive logs no request that it lost.
            plant.await([&] { return record.command.option == 0 && record.command.step<uint8_t>() == 1; }, 1s);
        }
        restart(kind);
    }

    void restart(Restart kind) {
        switch (kind) {
            case Restart::Quick: restart(); break;
            case Restart::StoppedDrives: restart(true); break;
            case Restart::Reset:
                ASSERT_EQ(use_axis(1).action(krx::NcSubject{kNetwork}, krx::NcAction{kResetDrive}), NcIfResult::Ok);
                break;
        }
    }
};

TEST(DroppedCommands, EveryCodeTellsHowItsCallerHearsOfTheDrop) {
    // Every named code, found by the compiler's name for its value.
    const auto named_codes = []<size_t... values>(std::index_sequence<values...>) {
        std::vector<NcCmdCode> codes;
        const auto add_if_named = [&]<size_t value>() {
            constexpr std::string_view shown = [] {
                constexpr auto probe = []<NcCmdCode code>() { return std::string_view(__PRETTY_FUNCTION__); };
                return probe.template operator()<NcCmdCode{value}>();
            }();
            if (shown.find("(krx::NcCmdCode)") == std::string_view::npos) codes.push_back(NcCmdCode{value});
        };
        (add_if_named.template operator()<values>(), ...);
        return codes;
    }
    (std::make_index_sequence<1024>{});
    ASSERT_THAT(named_codes, Contains(NcCmdCode::TraceSaveConfiguration));

    std::vector<NcCmdCode> in_table;
    for (const krx::DroppedCommand& row : krx::dropped_commands()) in_table.push_back(row.code);
    EXPECT_EQ(in_table, named_codes) << "each code once, in the order of their values";
}

TEST(DroppedCommands, ASetupEndsFailedAndRunsAgain) {
    for (const When when : {When::Queued, When::Running}) {
        SCOPED_TRACE(when);
        DroppedRig rig;
        krx::NcAxisSetup& setup = rig.object->setup;
        setup.motor_phasing.mode = 34;
        rig.start_and_restart(kPhasing, kSetupStart, when, 1125);
        rig.await_end([&] { return setup.active == 0; });
        EXPECT_THAT(std::span(rig.bytes() + kPhasingState, 4), ElementsAre(0, 0, 0, 1)) << "status, done and error";
        EXPECT_EQ(setup.code, krx::NcSetupCode::None);

        rig.await_return();
        rig.run(kPhasing, kSetupStart);
        rig.await_end([&] { return setup.active == 0; });
        EXPECT_EQ(setup.motor_phasing.state.done, 1);
        EXPECT_EQ(setup.motor_phasing.state.error, 0);
    }
}

/// A set-up run of the drive that is still under way when the drive runs again after a restart: only then does its
/// state tell that the drive had the start.
constexpr uint32_t kRunOutlastingARestart = 2'000'000;

/// What the caller of a set-up hears: each rise of its error byte is a failure, its done byte the end.
EndsHeard listen_to_setup(DroppedRig& rig, const krx::NcSetupState& state) {
    EndsHeard heard;
    bool was_failed = false;
    const EndsHeard done = rig.listen(
        [&] {
            heard.failed += state.error != 0 && !was_failed ? 1 : 0;
            was_failed = state.error != 0;
            return state.done != 0;
        },
        5s);
    heard.done = done.done;
    return heard;
}

/// Once the drive is back and the network is sound, the same set-up runs again and ends done.
void expect_setup_runs_again(DroppedRig& rig) {
    rig.await_return();
    rig.drive().faults.clear();
    rig.run(kPhasing, kSetupStart);
    rig.plant.await([&] { return rig.object->setup.active == 0; }, 5s);
    EXPECT_THAT(std::span(rig.bytes() + kPhasingState, 4), ElementsAre(0, 0, 1, 0)) << "status, done and error";
}

/// The parameter through which a set-up is started and stopped.
constexpr uint16_t kSetupCommand = 997;

// A set-up whose start the drive has had runs on; the polls of its state end it by the drive's result, unless a reset
// makes the drive forget it.
TEST(DroppedCommands, ASetupThatTheDriveHasTakenEndsOnceByWhatTheDriveDid) {
    const struct {
        const char* what;
        Restart restart;
        EndsHeard heard;
    } rows[] = {
        {"quick restart", Restart::Quick, {.done = 1}},
        {"restart of the stopped drives", Restart::StoppedDrives, {.done = 1}},
        {"reset", Restart::Reset, {.done = 0, .failed = 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DroppedRig rig;
        krx::NcAxisSetup& setup = rig.object->setup;
        krx::NcSetupState& state = setup.motor_phasing.state;
        setup.motor_phasing.mode = 34;
        rig.drive().channel().setup.duration_us = kRunOutlastingARestart;
        rig.drive().faults.delay(kSetupCommand, kLateAnswerCycles);
        ASSERT_EQ(rig.start(kPhasing, kSetupStart), NcIfResult::Ok);
        rig.await_request(kSetupCommand);
        rig.restart_at_start(kSetupCommand, Start::Queued, row.restart);

        // The set-up's caller counts its error byte as the failure.
        const EndsHeard heard = listen_to_setup(rig, state);
        EXPECT_EQ(heard, row.heard);
        EXPECT_EQ(setup.active, 0);
        EXPECT_THAT(error_records_of(*rig.object), IsEmpty());

        expect_setup_runs_again(rig);
        EXPECT_THAT(error_records_of(*rig.object), IsEmpty());
    }
}

// A start that the restart met on its way is the drive's only where the drive shows the run under way once it runs
// again. One that never reached the drive fails, although the drive still shows the state and the result of the run
// before; one whose answer alone was lost ends by the drive's result. Either way once, and the next start runs.
TEST(DroppedCommands, ASetupStartCutOffOnItsWayIsTheDrivesOnlyWhereItShowsTheRun) {
    const struct {
        const char* what;
        bool reached;
        EndsHeard heard;
    } rows[] = {
        {"start lost", false, {.failed = 1}},
        {"answer lost", true, {.done = 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DroppedRig rig;
        krx::NcAxisSetup& setup = rig.object->setup;
        krx::NcSetupState& state = setup.motor_phasing.state;
        setup.motor_phasing.mode = 34;
        rig.run(kPhasing, kSetupStart);
        rig.plant.await([&] { return setup.active == 0; }, 5s);
        ASSERT_EQ(state.done, 1) << "the run before";
        rig.drive().channel().setup.duration_us = kRunOutlastingARestart;

        if (row.reached) {
            rig.drive().faults.drop_answer(kSetupCommand);
        } else {
            rig.drive().faults.drop(kSetupCommand);
        }
        ASSERT_EQ(rig.start(kPhasing, kSetupStart), NcIfResult::Ok);
        const sim::TelegramFaults& faults = rig.drive().faults;
        rig.plant.await([&] { return faults.dropped_requests() + faults.dropped_answers() != 0; }, 1s);
        rig.restart();

        const EndsHeard heard = listen_to_setup(rig, state);
        EXPECT_EQ(heard, row.heard);
        EXPECT_EQ(setup.active, 0);
        EXPECT_THAT(error_records_of(*rig.object), IsEmpty());

        expect_setup_runs_again(rig);
    }
}

TEST(DroppedCommands, ASetupSaveEndsFailedAndSavesAgain) {
    DroppedRig rig;
    krx::NcAxisSetup& setup = rig.object->setup;
    std::ranges::copy(std::string_view("motor"), setup.data_object.name.begin());
    rig.start_and_restart(kAsynchronousMotor, kSetupSave, When::Queued, 0);
    rig.await_end([&] { return setup.active == 0; });
    EXPECT_EQ(std::pair(setup.data_object.done, setup.data_object.error), (Ends{0, 1}));

    rig.await_return();
    rig.run(kAsynchronousMotor, kSetupSave);
    rig.await_end([&] { return setup.active == 0; });
    EXPECT_EQ(std::pair(setup.data_object.done, setup.data_object.error), (Ends{1, 0}));
}

TEST(DroppedCommands, ACouplingAndABroadcastDataPointEndWithTheirErrorByte) {
    for (const uint16_t action : {352, 354}) {
        SCOPED_TRACE(action);
        DroppedRig rig;
        krx::NcCouplingRequest coupling{.send_par_id = krx::DrvParId{100}, .send_channel = 1};
        krx::NcBroadcastRequest point{.task_class = 1};  // The manager's, which the test does not run in.
        void* const request = action == 352 ? static_cast<void*>(&coupling) : static_cast<void*>(&point);
        const auto bytes = [&] {
            return action == 352 ? std::pair(coupling.done, coupling.error) : std::pair(point.done, point.error);
        };
        ASSERT_EQ(rig.object.request(krx::NcSubject{568}, krx::NcAction{action}, request), NcIfResult::Ok);
        rig.restart();
        rig.await_end([&] { return bytes() != Ends{0, 0}; });
        EXPECT_EQ(bytes(), (Ends{0, 1}));

        rig.await_return();
        ASSERT_EQ(rig.object.request(krx::NcSubject{568}, krx::NcAction{action}, request), NcIfResult::Ok);
        rig.await_end([&] { return bytes() != Ends{0, 0}; });
        EXPECT_EQ(bytes(), (Ends{1, 0}));
        EXPECT_THAT(error_records_of(*rig.object), IsEmpty());
    }
}

TEST(DroppedCommands, AMessageCommandEndsWithItsErrorByte) {
    DroppedRig rig;
    krx::NcMsgCommand& command = rig.object->message.command;
    command.value = 7;
    rig.start_and_restart(1, 281, When::Queued, 0);
    rig.await_end([&] { return command.done != 0 || command.error != 0; });
    EXPECT_EQ(std::pair(command.done, command.error), (Ends{0, 1}));

    rig.await_return();
    rig.run(1, 281);
    EXPECT_EQ(std::pair(command.done, command.error), (Ends{1, 0}));
}

TEST(DroppedCommands, AMovementEndsWithAnErrorAndMovesAgain) {
    for (const bool all_drives : {false, true}) {
        for (const When when : {When::Queued, When::Running}) {
            SCOPED_TRACE(testing::Message() << when << (all_drives ? ", all drives" : ", its drive"));
            DroppedRig rig;
            const motion::Axis& axis = rig.object;
            rig.prepare_to_move();

            rig.drive().clear_requests();
            ASSERT_EQ(axis.move(600, 5000), NcIfResult::Ok);
            if (when == When::Running) rig.await_request(161);
            rig.restart(all_drives);
            // A motion library waits for the axis to be in position, or for an error.
            rig.await_end([&] { return axis->basis_move.in_position != 0 || axis.error().has_value(); });
            EXPECT_THAT(error_records_of(*axis), ElementsAre(ErrorRecord{kNoAnswerToAWrite}));
            EXPECT_EQ(axis->basis_move.in_position, 0);
            EXPECT_NE(axis->monitor.position, 600);
            EXPECT_TRUE(axis.standing());

            rig.await_return();
            axis.take_errors();
            ASSERT_EQ(axis.move(600, 5000), NcIfResult::Ok);
            rig.await_end([&] { return axis->basis_move.in_position != 0 || axis.error().has_value(); });
            EXPECT_EQ(axis->monitor.position, 600);
            EXPECT_THAT(errors_of(*axis), IsEmpty());
        }
    }
}

constexpr uint16_t kVirtualHomingStart = 577;

// A start that the drive has served stays in its hands through a restart that keeps it running, and ends by what the
// drive does; one that the drive never got, or that a reset makes it forget, ends failed. Either way the caller hears
// one end, and the next homing works.
TEST(DroppedCommands, AHomingEndsOnceByWhatTheDriveDid) {
    const struct {
        const char* what;
        Start start;
        Restart restart;
        bool homed_before;
        EndsHeard heard;
        bool is_virtual = false;
    } rows[] = {
        {"served, quick restart", Start::AnsweredLate, Restart::Quick, true, {.done = 1}},
        {"served, restart of the stopped drives", Start::AnsweredLate, Restart::StoppedDrives, true, {.done = 1}},
        {"served, reset", Start::AnsweredLate, Restart::Reset, true, {.failed = 1}},
        {"queued", Start::Queued, Restart::Quick, true, {.failed = 1}},
        {"lost", Start::Lost, Restart::Quick, false, {.failed = 1}},
        {"lost, homed before", Start::Lost, Restart::Quick, true, {.failed = 1}},
        // A virtual axis shows no homing: the drive's answer alone would have told of its end.
        {"virtual axis, served, quick restart", Start::AnsweredLate, Restart::Quick, true, {.failed = 1}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DroppedRig rig(false, row.is_virtual);
        const motion::Axis& axis = rig.object;
        if (row.homed_before) {
            rig.prepare_to_move();
        } else {
            rig.run(4, 512);
            rig.run(105, 258);
        }
        axis.take_errors();

        ASSERT_EQ(axis.home(-7), NcIfResult::Ok);
        rig.restart_at_start(row.is_virtual ? kVirtualHomingStart : kHomingStart, row.start, row.restart);
        const EndsHeard heard = rig.listen([&] { return axis->homing.done != 0; }, 5s);
        EXPECT_EQ(heard, row.heard);
        if (!row.is_virtual) {
            EXPECT_EQ(axis->monitor.position == -7, row.heard.done != 0);
        }
        if (row.heard.failed != 0) {
            EXPECT_THAT(error_records_of(*axis), ElementsAre(ErrorRecord{kNoAnswerToAWrite}));
        }

        rig.await_return();
        rig.drive().faults.clear();
        axis.take_errors();
        if (axis->controller.on == 0) rig.run(105, 258);
        ASSERT_EQ(axis.home(5), NcIfResult::Ok);
        EXPECT_EQ(rig.listen([&] { return axis->homing.done != 0; }, 1s), (EndsHeard{.done = 1}));
        EXPECT_EQ(axis->monitor.position, 5);
    }
}

TEST(DroppedCommands, AMovementEndsOnceByWhatTheDriveDid) {
    const struct {
        const char* what;
        Start start;
        Restart restart;
        EndsHeard heard;
        bool in_position_before = false;
    } rows[] = {
        {"served, quick restart", Start::AnsweredLate, Restart::Quick, {.done = 1}},
        {"served, restart of the stopped drives", Start::AnsweredLate, Restart::StoppedDrives, {.done = 1}},
        {"served, reset", Start::AnsweredLate, Restart::Reset, {.failed = 1}},
        {"lost", Start::Lost, Restart::Quick, {.failed = 1}},
        // The drive stands in position at the old target, which is not this movement's end.
        {"lost, in position before", Start::Lost, Restart::Quick, {.failed = 1}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DroppedRig rig;
        const motion::Axis& axis = rig.object;
        rig.prepare_to_move();
        if (row.in_position_before) {
            ASSERT_EQ(axis.move(300, 5000), NcIfResult::Ok);
            ASSERT_EQ(rig.listen([&] { return axis->basis_move.in_position != 0; }, 5s), (EndsHeard{.done = 1}));
        }
        axis.take_errors();

        ASSERT_EQ(axis.move(600, 5000), NcIfResult::Ok);
        rig.restart_at_start(kMoveStart, row.start, row.restart);
        // A motion library waits for the axis to be in position, or for an error.
        const EndsHeard heard = rig.listen([&] { return axis->basis_move.in_position != 0; }, 5s);
        EXPECT_EQ(heard, row.heard);
        EXPECT_EQ(axis->monitor.position == 600, row.heard.done != 0 && !row.in_position_before);
        EXPECT_TRUE(axis.standing());

        rig.await_return();
        rig.drive().faults.clear();
        axis.take_errors();
        if (row.restart == Restart::Reset) rig.prepare_to_move();
        ASSERT_EQ(axis.move(900, 5000), NcIfResult::Ok);
        EXPECT_EQ(rig.listen([&] { return axis->basis_move.in_position != 0; }, 1s), (EndsHeard{.done = 1}));
        EXPECT_EQ(axis->monitor.position, 900);
    }
}

// A reset makes the drive forget the movement or the set-up that it was carrying out, after the command that started it
// has ended: the caller hears of the failure once.
TEST(DroppedCommands, AMovementOrASetupUnderWayEndsFailedOnceWhereAResetMakesTheDriveForgetIt) {
    for (const bool setup_run : {false, true}) {
        SCOPED_TRACE(setup_run ? "set-up" : "movement");
        DroppedRig rig;
        const motion::Axis& axis = rig.object;
        krx::NcSetupState& state = axis->setup.motor_phasing.state;
        rig.prepare_to_move();
        axis.take_errors();
        if (setup_run) {
            axis->setup.motor_phasing.mode = 34;
            rig.drive().channel().setup.duration_us = 60'000'000;
            ASSERT_EQ(rig.start(kPhasing, kSetupStart), NcIfResult::Ok);
            rig.await_request(1126);
        } else {
            ASSERT_EQ(axis.move(10'000'000, 5000), NcIfResult::Ok);
            rig.plant.await([&] { return axis->monitor.speed == 5000; }, 1s);
        }
        rig.settle();

        rig.restart_at_start(0, Start::Queued, Restart::Reset);
        // The caller of a set-up counts its error byte as the failure, that of a movement an error of the axis.
        int errors_shown = 0;
        bool was_failed = false;
        const EndsHeard heard = rig.listen(
            [&] {
                errors_shown += state.error != 0 && !was_failed ? 1 : 0;
                was_failed = state.error != 0;
                return (setup_run ? state.done : axis->basis_move.in_position) != 0;
            },
            10s);
        EXPECT_EQ(heard.done, 0);
        EXPECT_EQ(setup_run ? errors_shown : heard.failed, 1);
        EXPECT_EQ(errors_of(*axis), setup_run ? std::vector<uint16_t>{} : std::vector<uint16_t>{kNoAnswerToAWrite});
        EXPECT_EQ(axis->setup.active, 0);

        rig.await_return();
        axis.take_errors();
        rig.drive().channel().setup = {};
        rig.prepare_to_move();
        if (setup_run) {
            rig.run(kPhasing, kSetupStart);
            rig.plant.await([&] { return axis->setup.active == 0; }, 5s);
            EXPECT_EQ(state.done, 1);
        } else {
            ASSERT_EQ(axis.move(600, 5000), NcIfResult::Ok);
            EXPECT_EQ(rig.listen([&] { return axis->basis_move.in_position != 0; }, 1s), (EndsHeard{.done = 1}));
        }
        EXPECT_THAT(errors_of(*axis), IsEmpty());
    }
}

TEST(DroppedCommands, AGroupInitEndsFailedAndInitialisesAgain) {
    for (const bool with_plcopen : {false, true}) {
        for (const When when : {When::Queued, When::Running}) {
            SCOPED_TRACE(testing::Message() << when << (with_plcopen ? ", with the PLCopen library" : ""));
            DroppedRig rig(with_plcopen);
            const krx::InitReport& report = rig.object->header.object->work.init_report;
            rig.start_and_restart(102, 512, when, 186);
            // The PLCopen library hears of the end through its report, any other library through the error.
            rig.await_end([&] { return report.error || rig.object.error().has_value(); });
            EXPECT_THAT(error_records_of(*rig.object), ElementsAre(ErrorRecord{kNoAnswerToAWrite}));
            EXPECT_EQ(report.error, with_plcopen);
            EXPECT_EQ(rig.object->digital_inputs.initialised, 0);

            rig.await_return();
            rig.object.take_errors();
            rig.run(102, 512);
            EXPECT_EQ(rig.object->digital_inputs.initialised, 1);
            EXPECT_FALSE(report.error);
            EXPECT_THAT(errors_of(*rig.object), IsEmpty());
        }
    }
}

TEST(DroppedCommands, SingleWritesEndWithAnErrorAndTheirInitReport) {
    const struct {
        uint16_t subject;
        uint16_t action;
        bool reports_init;
    } rows[] = {
        {150, 258, true},   // Simulation on.
        {150, 512, true},   // The simulation's parameters.
        {137, 512, true},   // The option of a movement.
        {105, 770, true},   // The controller's group, then switched on.
        {105, 258, false},  // Only switched on.
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.subject << ", " << row.action);
        DroppedRig rig(true);
        const krx::InitReport& report = rig.object->header.object->work.init_report;
        rig.start_and_restart(row.subject, row.action, When::Queued, 0);
        rig.await_end([&] { return rig.object.error().has_value(); });
        EXPECT_THAT(error_records_of(*rig.object), ElementsAre(ErrorRecord{kNoAnswerToAWrite}));
        EXPECT_EQ(report.error, row.reports_init);

        rig.await_return();
        rig.object.take_errors();
        rig.run(row.subject, row.action);
        EXPECT_THAT(errors_of(*rig.object), IsEmpty());
    }
}

// The caller of a switch watches the drive's status: once that shows the switch, the command has ended for it, even
// while the manager still waits for the drive's answer. A switch that the drive has had but not yet shown stays in its
// hands through a restart that keeps it running, and ends by what its status then shows; one that the drive never got
// ends failed, also where a reset comes or the drive does not come back. A switch that follows the controller's group
// is such a switch too.
class DroppedSwitch : public testing::TestWithParam<uint16_t> {};

constexpr uint16_t kControllerCommand = 93;
constexpr uint16_t kSwitchOn = 258;
constexpr uint16_t kSwitchOff = 259;
constexpr uint16_t kInitAndSwitchOn = 770;
/// The restart's read of the boot state, which an unplugged drive does not answer.
constexpr uint16_t kNoAnswerToARead = 32204;

TEST_P(DroppedSwitch, EndsOnceByWhatTheDriveShows) {
    enum class Sent { Shown, AnsweredLate, Lost, QueuedWhileShown };
    const struct {
        const char* what;
        Sent sent;
        Restart restart;
        EndsHeard heard;
        std::vector<uint16_t> errors;
        bool unplugged = false;  ///< Until the restart has given the drive up.
    } rows[] = {
        {"shown", Sent::Shown, Restart::Quick, {}, {}},  // The caller has seen the end before the restart.
        // Asked for what the status already shows, and still queued: the caller sees its end.
        {"queued while shown", Sent::QueuedWhileShown, Restart::Quick, {}, {}},
        {"served, quick restart", Sent::AnsweredLate, Restart::Quick, {.done = 1}, {}},
        {"served, restart of the stopped drives", Sent::AnsweredLate, Restart::StoppedDrives, {.done = 1}, {}},
        {"lost, quick restart", Sent::Lost, Restart::Quick, {.failed = 1}, {kNoAnswerToAWrite}},
        {"lost, reset", Sent::Lost, Restart::Reset, {.failed = 1}, {kNoAnswerToAWrite}},
        // The restart tells of the drive, and the switch fails as its own.
        {"lost, drive unplugged",
         Sent::Lost,
         Restart::Quick,
         {.failed = 2},
         {kNoAnswerToARead, kNoAnswerToAWrite},
         true},
    };
    const uint16_t action = GetParam();
    const bool on = action != kSwitchOff;
    for (const auto& row : rows) {
        // A reset switches the controller off by itself.
        if (!on && row.restart == Restart::Reset) continue;
        // The group's init, with which the switch begins, shows in no status.
        if (action == kInitAndSwitchOn && row.sent == Sent::QueuedWhileShown) continue;
        SCOPED_TRACE(row.what);
        DroppedRig rig(true);
        const krx::InitReport& report = rig.object->header.object->work.init_report;
        const krx::NcObj& record = *rig.object->header.object;
        const auto switched = [&] { return (rig.object->controller.on != 0) == on; };
        rig.run(4, 512);
        if (on == (row.sent == Sent::QueuedWhileShown)) rig.run(105, kSwitchOn);
        rig.object.take_errors();
        rig.drive().clear_requests();
        if (row.sent == Sent::Lost) {
            rig.drive().faults.drop(kControllerCommand);
        } else {
            rig.drive().faults.delay(kControllerCommand, kLateAnswerCycles);
        }

        ASSERT_EQ(rig.start(105, action), NcIfResult::Ok);
        switch (row.sent) {
            case Sent::Shown: rig.await_end(switched); break;
            case Sent::QueuedWhileShown: break;
            case Sent::AnsweredLate: rig.await_request(kControllerCommand); break;
            case Sent::Lost: {
                // The drive logs no request that it lost: the step that awaits the switch's answer tells.
                const uint16_t sent = on ? kSwitchOn : kSwitchOff;
                rig.plant.await([&] { return record.command.parameter == sent && record.command.step<uint8_t>() == 1; },
                                1s);
                break;
            }
        }
        if (row.unplugged) rig.drive().unplug();
        rig.restart(row.restart);
        EXPECT_EQ(rig.listen(switched, 5s), row.heard);
        EXPECT_EQ(switched(), row.heard.failed == 0);
        EXPECT_THAT(errors_of(*rig.object), testing::UnorderedElementsAreArray(row.errors));
        EXPECT_FALSE(report.error);

        rig.drive().plug_in();
        rig.await_return();
        rig.drive().faults.clear();
        rig.object.take_errors();
        if (on) rig.run(105, kSwitchOff);
        rig.run(105, action);
        EXPECT_TRUE(switched());
        EXPECT_THAT(errors_of(*rig.object), IsEmpty());
        EXPECT_FALSE(report.error);
    }
}

INSTANTIATE_TEST_SUITE_P(, DroppedSwitch, testing::Values(kSwitchOn, kInitAndSwitchOn, kSwitchOff),
                         [](const testing::TestParamInfo<uint16_t>& each) {
                             switch (each.param) {
                                 case kSwitchOn: return "On";
                                 case kInitAndSwitchOn: return "InitialisedAndOn";
                                 default: return "Off";
                             }
                         });

TEST(DroppedCommands, AHaltThatARestartDropsIsCarriedOutOnceTheDriveIsBack) {
    const struct {
        bool is_virtual;
        uint16_t subject;
        uint16_t action;
    } rows[] = {{false, 3, 261}, {true, 3, 261}, {false, 130, 219}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.is_virtual ? "virtual axis, " : "axis, ") << row.subject);
        DroppedRig rig(false, row.is_virtual);
        const motion::Axis& axis = rig.object;
        rig.prepare_to_move();
        ASSERT_EQ(axis.move(10'000'000, 5000), NcIfResult::Ok);
        rig.plant.await([&] { return axis->monitor.speed == 5000; }, 1s);
        rig.settle();

        ASSERT_EQ(rig.start(row.subject, row.action), NcIfResult::Ok);
        rig.restart();
        rig.plant.await([&] { return axis->network.initialised != 0; }, 10s);
        rig.plant.run_for(3s);
        EXPECT_EQ(axis->monitor.speed, 0);
        EXPECT_TRUE(axis.standing());
        EXPECT_THAT(error_records_of(*axis), IsEmpty());

        // Nothing of the halt is left to stop the next movement.
        const int32_t target = axis->monitor.position + 1000;
        ASSERT_EQ(axis.move(target, 5000), NcIfResult::Ok);
        rig.await_end([&] { return axis->basis_move.in_position != 0 || axis.error().has_value(); });
        EXPECT_EQ(axis->monitor.position, target);
    }
}

}  // namespace
}  // namespace test
