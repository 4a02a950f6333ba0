// A bad day in the plant: eight drives take random actions, transfers, recordings and restarts of the network or of
// single drives while telegrams are lost and late and drives are unplugged and switched off. Some of that comes where
// it hurts most: a quick restart of a drive while it homes, sets up or moves; a restart of the stopped drives while one
// is off and another is halted; a drive cut off for less than the manager needs to reset it while it records, works
// through a sequence or sets up. On a day of the second kind one of three drives is lost for good while the same goes
// on. Every job that the day starts must end within its limit, as its caller sees it: by the bytes of the application
// structure that tell of its end or its failure, or by an error that its object shows. It must end once: its own bytes
// never show done and failure together, nor done after a failure, and where its end alone sets them they stay as it
// left them. Every halt that the manager takes for a drive on the network must have the axis stand within the time of
// an ordinary halt, whatever the other drives do; for a drive that is cut off, from the moment it is back. Once the
// faults stop, every drive but the lost one must run again and nothing may stay claimed; then all the day's work runs
// once more, one job after the other, and each must give what it gives on a good day; last, every axis must home and
// move.
//
// The case number seeds both the stand-in's interleaving and the choice of what happens.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string_view>

#include "drive/core/support/text.h"
#include "sim/services/files.h"
#include "tests/drive/support/drive_rig.h"
#include "tests/soak/support/drive_limits.h"
#include "tests/soak/support/jobs.h"
#include "tests/soak/support/soak.h"

namespace test {
namespace {

using krx::NcIfResult;
using krx::NetPhase;

/// The most drives that a day has.
constexpr uint8_t kDrives = 8;
constexpr size_t kSteps = 30;
constexpr const char* kDevice = "DATA";

// Parameters of the simulated drive, and the subjects and actions that the library's calls do not cover.
constexpr uint16_t kCycleCounter = 1704;
constexpr uint16_t kPlainValue = 25;
constexpr uint16_t kUserBlock = 1711;
constexpr uint16_t kUserBlockFirstIndex = 1712;
constexpr uint16_t kUserBlockSecondIndex = 1713;
constexpr uint16_t kDataBlock = 162;
constexpr uint16_t kTrace = 304;
constexpr uint16_t kStart = 260;
constexpr uint16_t kStartAndSave = 601;
constexpr uint16_t kRead = 265;
constexpr uint16_t kDownload = 339;
constexpr uint16_t kParameterSequence = 565;
constexpr uint16_t kDownloadAndStart = 851;
constexpr uint16_t kCurrentRippleSetup = 16528;

/// Any mode but 0 starts the set-up; the simulated drive does not look at it.
constexpr uint16_t kRippleMode = 1;
/// The requests of the set-up of the current ripple: its list, and the reads of the drive's state and result.
constexpr unsigned kSetupRequests = 8;
// The parameters of those requests. The three of the ripple's own are named after the set-up's fields that they carry.
constexpr uint16_t kSetupKind = 995;
constexpr uint16_t kSetupMode = 1125;
constexpr uint16_t kRippleField1088 = 878;
constexpr uint16_t kRippleField1083 = 1131;
constexpr uint16_t kRippleField1084 = 1134;
constexpr uint16_t kSetupCommand = 997;
constexpr uint16_t kSetupState = 1126;
constexpr uint16_t kSetupResult = 998;
/// The manager's refusals of a set-up's start, which name no parameter: another set-up or a save is under way, or
/// the mode is 0.
constexpr std::array<uint16_t, 2> kSetupRefusals{32302, 32331};

// The drive's ramp: the deceleration forwards and backwards, in units a second squared.
constexpr uint16_t kDecelerationForwards = 164;
constexpr uint16_t kDecelerationBackwards = 166;

/// Errors that tell of the drive or of a refused call, not of a command that the day has started.
constexpr std::array<uint16_t, 4> kNotices{32189, 32166, 32161, 64013};

/// A parameter sequence writes 1, 2, ... into this parameter, one record a cycle of the drive.
constexpr uint16_t kSequenceTarget = 119;
constexpr size_t kSequenceRecords = 12;
constexpr uint16_t kSequenceIndex = 3;
/// The parameters through which the manager downloads and starts a sequence.
constexpr uint16_t kSequenceBlock = 750;
constexpr uint16_t kSequenceSecondary = 752;

constexpr size_t kBlockSize = 700;  ///< Three segments.

/// Longer than four of the longest delays of telegrams in a row.
constexpr sim::Duration kSettlingTime = 2s;

constexpr float kSpeed = 5000;
/// A distance that a movement at that speed takes minutes to cover.
constexpr int32_t kFarAway = 1'000'000;
/// The drive switches its controllers off when frames stop, unless this parameter is 0.
constexpr uint16_t kLiveSignTime = 189;
constexpr float kSamplingTime = 0.001F;
constexpr float kMultiAxisRecordingTime = 0.02F;

/// The controller takes several steps a millisecond, and the manager's longest time-outs last most of a minute: a wait
/// for them looks at the jobs in a motion library's cycle, and at the slots and claims of the drives, which cost far
/// more to walk through, at a slower pace.
constexpr sim::Duration kJobsPoll = 1ms;
constexpr sim::Duration kClaimsPoll = 10ms;

/// A drive that has been switched off and on is started again in about six seconds.
constexpr sim::Duration kDriveRestart = 15s;

/// How long a start-up waits for a drive that does not come back on the network, such as one lost for good.
constexpr sim::Duration kWaitForALostDrive = 45s;

/// The actions that restart a drive or the network: quickly where the drive allows it, or from its first step.
constexpr uint16_t kQuickRestart = 512;
constexpr uint16_t kFullRestart = 832;
constexpr std::array<uint16_t, 2> kRestarts{kQuickRestart, kFullRestart};

/// How long a drive that the day switches off for a restart of the stopped drives stays off once that has begun.
constexpr uint32_t kLongestOffMs = 1000;

/// A simulated drive homes in 20 ms; this is fifty times as long.
constexpr sim::Duration kHomingMotion = 1s;

/// The time of a movement over this distance: twice the way at the commanded speed, for the ramps.
sim::Duration travel(int64_t distance) {
    return std::chrono::duration_cast<sim::Duration>(
        2 * std::chrono::duration<float>(static_cast<float>(std::abs(distance)) / kSpeed));
}

/// The kinds of day.
struct Plan {
    uint8_t drives;
    bool loses_a_drive;  ///< For good, at a random step.
};

constexpr Plan kEveryDay{.drives = kDrives, .loses_a_drive = false};
/// Jobs on a lost drive end only at the manager's longest time-outs, for which a day with fewer drives waits at less
/// cost.
constexpr Plan kDayOfALostDrive{.drives = 3, .loses_a_drive = true};

/// What belongs to one drive's axis while the day lasts. The manager keeps pointers into it.
struct AxisStore {
    uint32_t written = 0;
    uint32_t read = 0;
    std::array<uint8_t, kBlockSize> block{};
    krx::NcDataBlockRequest sequence{};
    std::array<krx::NcParValueRecord, kSequenceRecords> records{};
};

class Day {
public:
    Day(uint32_t seed, Plan plan) : plan_(plan), random_(seed), rig_(config_of(seed)), jobs_(rig_.plant) {
        jobs_.look_at_ends_every(kJobsPoll);
        for (uint8_t node = 1; node <= kDrives; ++node) {
            plug_ins_.emplace_back([this, node] { plug_in(node); });
            power_ons_.emplace_back([this, node] { drive(node).power_on(); });
        }
        // Also while the day waits for one job: the errors of many refused requests would fill an object's queue,
        // and those of the next job be lost there.
        jobs_.at_each_look([this] { acknowledge_all(); });
    }

    ~Day() { rig_.plant.power_off(); }

    void begin();
    void disturb();
    /// Of all that may happen on a day, the one scene in which a halt on a drive that moves on while cut off waits for
    /// the drive's return, which the days themselves bring about rarely.
    void halt_while_cut_off();
    void end_the_faults();
    void expect_all_back();
    void expect_nothing_claimed();
    void expect_the_work_done_again();
    void expect_every_axis_homes_and_moves();

    /// Figures of the interleaving, for scripts/bench.
    void tally_switches() {
        soak::tally("virtual milliseconds", rig_.plant.now() / 1ms);
        soak::tally("switches at function entries", rig_.plant.switches_at_function_entries());
    }

private:
    /// One piece of work on one drive, as the day chose it.
    struct Work;

    /// A row of the table of what may happen on one drive: work, which is started and watched until it ends, or a
    /// fault.
    struct Kind {
        std::string_view name;
        uint32_t weight;
        NcIfResult (Day::*start)(const Work& work) = nullptr;
        /// Of the job that `start` has begun.
        bool (Day::*ended)(const Work& work) = nullptr;
        sim::Duration (Day::*limit)(const Work& work) = nullptr;
        /// Once the job has ended on a good day: what differs from its result there, or "".
        std::string (Day::*differs)(const Work& work) = nullptr;
        /// What its own bytes show of its end, for the judge of an end that comes once; none for the restarts, whose
        /// bytes show the drive's state, which goes on changing with every loss.
        soak::Outcome (Day::*outcome)(Work& work) = nullptr;
        soak::Ending ending = soak::Ending::Kept;
        void (Day::*fault)(uint8_t node) = nullptr;
    };
    static const std::array<Kind, 22> kKinds;
    static const Kind& kind(std::string_view name);

    struct Work {
        const Kind* kind = nullptr;
        uint8_t node = 0;
        /// A position, a parameter's value, a recording time in milliseconds, a sequence's length or a restart's
        /// action.
        int32_t value = 0;
        std::array<uint8_t, 2> others{};  ///< The other drives of a multi-axis trace.
        uint32_t errors_at_start = 0;     ///< That the caller had seen on the job's object when it started the job.
        bool started = false;             ///< The manager has taken it.
        bool aborted = false;             ///< A halt or switch-off that the caller issued later has cut it short.
        sim::Duration started_at{};
        // For the judge of an end that comes once, of a job whose failure shows only as an error of its axis.
        uint32_t command_errors = 0;  ///< Of the axis, that the judge has seen.
        bool failed_itself = false;   ///< One of them came while this was the axis's latest command and not done.
        bool shown_done = false;
        uint64_t telegrams_lost = 0;      ///< To and from its drive, until it started.
        uint64_t cut_offs = 0;            ///< Of its drive, until it started.
        bool drive_out_of_reach = false;  ///< Cut off, off or not running its system when it started.
        // How long restarts have held its drive since its start.
        sim::Duration held{};
        std::optional<sim::Duration> down_since;  ///< Shown not initialised since then.
    };

    /// What has happened to a drive that excuses a halt from standing in time: it was cut off, switched off, reset,
    /// or moved again, or the network lost a request on its way to it.
    struct Upsets {
        uint64_t disturbances = 0;
        uint64_t requests_lost = 0;
        bool operator==(const Upsets&) const = default;
    };

    static sim::Config config_of(uint32_t seed) {
        sim::Config config;
        config.seed = seed;
        return config;
    }

    uint32_t between(uint32_t low, uint32_t high) { return std::uniform_int_distribution(low, high)(random_); }
    int32_t around_zero(uint32_t range) { return static_cast<int32_t>(between(0, 2 * range)) - int32_t(range); }
    sim::ServoDrive& drive(uint8_t node) { return rig_.plant.drive(node); }
    const motion::Axis& axis(uint8_t node) const { return axes_.at(node - 1); }
    const krx::NcObj& object(uint8_t node) const { return *axis(node).handle()->object; }
    const krx::NcMod& drive_record(uint8_t node) const { return *object(node).drive; }
    motion::DriveModule drive_module(uint8_t node) const { return modules_.at(node - 1); }
    motion::Trace trace() const { return trace_.value(); }
    motion::ManagerObject manager_object() const { return manager_object_.value(); }
    sim::Files& files() { return rig_.plant.service<sim::Files>(); }
    uint8_t any_node() { return static_cast<uint8_t>(between(1, plan_.drives)); }
    std::string on(const Work& work) const {
        return std::string(work.kind->name) + " on drive " + std::to_string(work.node);
    }
    bool lost(uint8_t node) const { return lost_ == node; }
    /// A node that is not lost for good, for a fault.
    uint8_t any_present_node();
    /// Whether the work needs the drive that is lost for good. A restart of the network waits for the start-up's
    /// time-outs on that drive: the day has seen it end, and it is not done again.
    bool needs_the_lost_drive(const Work& work) const {
        return lost(work.node) || (lost_ && work.kind->start == &Day::restart_network) ||
               (work.kind->start == &Day::record_drives && (lost(work.others[0]) || lost(work.others[1])));
    }

    /// The parameters of a piece of work.
    Work choose(const Kind& kind, uint8_t node);

    // Work, as a motion library does it. What a call answers does not matter on the day: a fault may refuse it.
    NcIfResult init(const Work& work) { return axis(work.node).init(); }
    NcIfResult switch_on(const Work& work) { return axis(work.node).switch_on(); }
    NcIfResult switch_off(const Work& work) { return axis(work.node).switch_off(); }
    NcIfResult home(const Work& work) { return axis(work.node).home(work.value); }
    NcIfResult move(const Work& work) { return axis(work.node).move(work.value, kSpeed); }
    NcIfResult halt(const Work& work) { return axis(work.node).halt(); }
    NcIfResult read_parameter(const Work& work) {
        return axis(work.node).read_parameter(krx::DrvParId{kCycleCounter}, &stores_[work.node - 1].read);
    }
    NcIfResult write_parameter(const Work& work) {
        stores_[work.node - 1].written = static_cast<uint32_t>(work.value);
        return axis(work.node).write_parameter(krx::DrvParId{kPlainValue}, &stores_[work.node - 1].written);
    }
    NcIfResult read_block(const Work& work);
    NcIfResult download_block(const Work& work);
    NcIfResult record_drives(const Work& work);
    NcIfResult record_one_drive(const Work& work);
    NcIfResult run_sequence(const Work& work);
    NcIfResult restart_drive(const Work& work) {
        return axis(work.node).action(krx::NcSubject::Network, krx::NcAction{static_cast<uint16_t>(work.value)});
    }
    NcIfResult restart_network(const Work& work) {
        return manager_object().action(krx::NcSubject::Network, krx::NcAction{static_cast<uint16_t>(work.value)});
    }
    NcIfResult set_up(const Work& work);

    // When they end, as their caller sees it: the bytes of the application structure that tell of the end, or an error
    // on the job's object that the caller has not seen before the start. Never a slot or a flag inside the manager.
    /// The message block that shows the errors of the job's object.
    const krx::NcMsgBlock& message_of(const Work& work) const;
    /// Those the caller has acknowledged on the block and those that it still counts.
    uint32_t errors_seen(const krx::NcMsgBlock& message);
    bool failed(const Work& work) { return errors_seen(message_of(work)) > work.errors_at_start; }
    /// Acknowledges the errors of every object of the day, as a motion library does, so that no error is lost in a
    /// full queue of its object.
    void acknowledge_all();

    bool initialisation_ended(const Work& work) { return axis(work.node)->global.initialised != 0 || failed(work); }
    bool switch_on_ended(const Work& work) { return axis(work.node)->controller.on != 0 || failed(work); }
    bool switch_off_ended(const Work& work) { return axis(work.node)->controller.on == 0 || failed(work); }
    bool homing_ended(const Work& work) { return axis(work.node)->homing.done != 0 || failed(work) || work.aborted; }
    bool movement_ended(const Work& work) {
        return axis(work.node)->basis_move.in_position != 0 || failed(work) || work.aborted;
    }
    bool halt_ended(const Work& work) { return axis(work.node).standing() || failed(work); }
    /// The service record's result word, which is the answered parameter or tells of the failure.
    bool service_ended(const Work& work) { return axis(work.node).service_ended(); }
    /// A transfer has a done and an error byte of its own.
    bool transfer_ended(const Work& work) {
        const krx::NcDataBlockRecord& record = axis(work.node)->data_block;
        return record.done != 0 || record.error != 0;
    }
    bool multi_axis_trace_ended(const Work& work);
    bool drive_trace_ended(const Work& work);
    /// The request's own bytes: the drive has worked through the sequence, or it has failed.
    bool sequence_ended(const Work& work) {
        const krx::NcDataBlockRequest& request = stores_[work.node - 1].sequence;
        return request.sequence_ended != 0 || request.error != 0;
    }
    /// The request and its records stay the manager's while a sequence of the axis runs.
    bool sequence_runs(uint8_t node) {
        return std::ranges::any_of(work_, [&](const Work& work) {
            return work.node == node && work.kind->start == &Day::run_sequence && work.started && !sequence_ended(work);
        });
    }
    bool drive_restart_ended(const Work& work) { return axis(work.node)->network.initialised != 0 || failed(work); }
    bool network_restart_ended(const Work& work) { return manager_object()->startup.done != 0 || failed(work); }
    const krx::NcSetupState& setup_state(uint8_t node) const { return axis(node)->setup.current_ripple.state; }
    bool setup_ended(const Work& work) {
        return setup_state(work.node).done != 0 || setup_state(work.node).error != 0 || failed(work);
    }

    // What the job's own bytes show of its end, for the judge of an end that comes once. A job whose failure shows
    // only as an error of its axis has failed itself when a command's error comes while it is the axis's latest.
    /// The errors of its axis that tell of a command.
    uint32_t command_errors(uint8_t node);
    bool is_latest_command(const Work& work) const;
    soak::Outcome shown(Work& work, bool done);
    soak::Outcome init_outcome(Work& work) { return shown(work, axis(work.node)->global.initialised != 0); }
    soak::Outcome switch_on_outcome(Work& work) { return shown(work, axis(work.node)->controller.on != 0); }
    /// A drive that is cut off, switched off or reset switches its controller off by itself, which its axis shows once
    /// the drive runs again; the controller shown off then is not the end of a switching off that met such a drive.
    soak::Outcome switch_off_outcome(Work& work) {
        return shown(work, axis(work.node)->controller.on == 0 && drive_kept(work));
    }
    soak::Outcome homing_outcome(Work& work) { return shown(work, axis(work.node)->homing.done != 0); }
    soak::Outcome movement_outcome(Work& work) { return shown(work, axis(work.node)->basis_move.in_position != 0); }
    soak::Outcome service_outcome(Work& work) { return service_answer(work); }
    soak::Outcome service_answer(const Work& work) const;
    soak::Outcome transfer_outcome(Work& work) {
        const krx::NcDataBlockRecord& record = axis(work.node)->data_block;
        return {record.done != 0, record.error != 0};
    }
    soak::Outcome multi_axis_trace_outcome(Work& /*work*/) {
        const krx::NcDataObject& saved = trace()->data_object;
        return {saved.done != 0, saved.error != 0};
    }
    /// The drive's trace has no failure of its own; once it has left the recording, it never records again.
    soak::Outcome drive_trace_outcome(Work& work) {
        return {!krx::is_recording(drive_module(work.node)->trace.status), false};
    }
    soak::Outcome sequence_outcome(Work& work) {
        const krx::NcDataBlockRequest& request = stores_[work.node - 1].sequence;
        return {request.sequence_ended != 0, request.error != 0};
    }
    soak::Outcome setup_outcome(Work& work) {
        return {setup_state(work.node).done != 0, setup_state(work.node).error != 0};
    }
    /// The caller's bytes that the job reports through.
    const void* reported_through(const Work& work) const;

    // Their limits.
    sim::Duration global_init(const Work& work) { return command(work, soak::limits::kGlobalInit); }
    sim::Duration switching_on(const Work& work) { return command(work, soak::limits::kSwitchOn); }
    sim::Duration one_request(const Work& work) { return command(work, 1); }
    sim::Duration homing(const Work& work) { return command(work, soak::limits::kHoming); }
    sim::Duration movement(const Work& work) { return command(work, soak::limits::kMovement); }
    /// A drive that is not in cyclic operation is served over the acyclic channel, which the limit of every command
    /// allows for.
    sim::Duration service(const Work& work) { return command(work, soak::limits::kService); }
    sim::Duration command(const Work& work, unsigned requests) {
        return soak::limits::command(drive_record(work.node), requests);
    }
    sim::Duration block_transfer(const Work& work) {
        return idle_queue() +
               soak::limits::block_requests(kBlockSize) * soak::limits::acyclic_request(drive_record(work.node)) +
               soak::limits::kMargin;
    }
    sim::Duration multi_axis_trace(const Work& work) {
        return idle_queue() + soak::limits::recording(kMultiAxisRecordingTime, kSamplingTime) +
               3 * soak::limits::kTraceRequestsPerDrive * soak::limits::acyclic_request(drive_record(work.node)) +
               soak::limits::kMargin;
    }
    sim::Duration drive_trace(const Work& work) {
        return idle_queue() + soak::limits::recording(0.001F * static_cast<float>(work.value), kSamplingTime) +
               soak::limits::kTraceRequestsPerDrive * soak::limits::acyclic_request(drive_record(work.node)) +
               soak::limits::kMargin;
    }
    /// The download of the sequence in the idle task, and the drive's working through it.
    sim::Duration sequence(const Work& work) {
        const size_t bytes = static_cast<size_t>(work.value) * sizeof(krx::NcParValueRecord);
        return idle_queue() +
               soak::limits::block_requests(bytes) * soak::limits::acyclic_request(drive_record(work.node)) +
               work.value * std::chrono::microseconds(drive_record(work.node).timing.cycle) + soak::limits::kMargin;
    }
    sim::Duration setup(const Work& work) {
        return command(work, kSetupRequests) + std::chrono::microseconds(drive(work.node).channel().setup.duration_us);
    }
    /// The restart waits for the commands that run on the drive to end, and then starts it again.
    sim::Duration drive_restart(const Work& work) { return command(work, soak::limits::kGlobalInit) + kDriveRestart; }
    /// A restart of the network waits in the idle task's queue, and its start-up for the drive lost for good.
    sim::Duration network_restart(const Work& /*work*/) {
        return idle_queue() + (plan_.loses_a_drive ? kWaitForALostDrive : 0s) + soak::limits::kMargin;
    }

    // What a good day gives.
    std::string initialised(const Work& work);
    std::string switched_on(const Work& work);
    std::string switched_off(const Work& work);
    std::string homed(const Work& work);
    std::string moved(const Work& work);
    std::string halted(const Work& work);
    std::string read_back(const Work& work);
    std::string written(const Work& work);
    std::string block_read(const Work& work);
    std::string block_downloaded(const Work& work);
    std::string drives_recorded(const Work& work);
    std::string drive_recorded(const Work& work);
    std::string sequence_run(const Work& work);
    std::string drive_restarted(const Work& work);
    std::string network_restarted(const Work& work);
    std::string set_up_again(const Work& work);
    /// After a restart in the work done again: the axis as `make_ready` leaves it, for the work that follows.
    std::string ready_again(uint8_t node);

    // Faults.
    void drop_telegrams(uint8_t node);
    void delay_telegrams(uint8_t node);
    void unplug(uint8_t node);
    void power_cycle(uint8_t node) {
        drive(node).power_cycle();
        cut_off_drive(node);
    }
    /// Switches a drive off or unplugs it, and it never comes back.
    void lose_for_good(uint8_t node);
    /// Restarts the drive quickly while it homes, sets up or moves.
    void restart_amid_work(uint8_t node);
    /// Switches the drive off for a moment, and in that moment restarts the stopped drives while another drive, which
    /// keeps running, is halted in its movement.
    void restart_stopped_drives(uint8_t node);
    /// Moves the axis, and in one cycle halts it and restarts the stopped drives.
    void halt_and_restart_stopped_drives(uint8_t node);
    /// Has the axis initialised, switched on and homed where its caller has not seen it so; false when that fails.
    bool get_ready_to_move(uint8_t node);
    /// Cuts the drive off, while it records, works through a sequence or sets up, for less time than the manager
    /// needs to reset it.
    void lose_briefly(uint8_t node);

    /// Starts a piece of work, and when the manager takes it watches it until it ends. Null when it is refused.
    Work* begin_work(const Kind& kind, uint8_t node, std::optional<int32_t> value = {});
    /// How long the job's drive has shown, since the job's start, that it is not initialised on the network: a
    /// restart of it or of the network, or its re-initialisation after a loss, holds it. Its objects are closed
    /// meanwhile, or its re-initialisation waits for the idle task, which may be busy with another drive for as long
    /// as a start-up waits for a drive that does not answer; a job that the drive goes on with ends by the drive's
    /// result once the drive runs again. Looked at whenever the job's limit is.
    sim::Duration held(Work& job);
    /// Watches a halt that the manager has taken: the axis must stand within the time of an ordinary halt, or, on a
    /// drive that is cut off and runs on, within that time from the moment its frames come back.
    void watch_the_stop(const Work& halt);
    /// Starts the watch of the standstill now, for a drive whose frames the manager takes from `since` on.
    void watch_the_standstill(uint8_t node, sim::Duration since);
    /// Plugs a drive in again, and watches the halts that it was cut off for.
    void plug_in(uint8_t node);
    /// The time of an ordinary halt of the drive's axis now, from the drive's figures.
    sim::Duration halt_time(uint8_t node);
    Upsets upsets(uint8_t node) { return {disturbances_[node - 1], drive(node).faults.dropped_requests()}; }
    void disturb_drive(uint8_t node) { ++disturbances_[node - 1]; }
    /// The drive is cut off, switched off or reset: it switches its controller off by itself.
    void cut_off_drive(uint8_t node) {
        ++cut_offs_[node - 1];
        disturb_drive(node);
    }
    /// Since the job's start, the drive has been in reach and has kept what it had.
    bool drive_kept(const Work& work) const {
        return !work.drive_out_of_reach && cut_offs_[work.node - 1] == work.cut_offs;
    }
    /// An answer that comes later than the manager waits for it is lost to the manager, though the drive has done
    /// what it was asked. The manager counts its wait from the frame before the first that carried the request, which
    /// the drive serves at once unless it was unplugged then.
    uint64_t telegrams_lost(uint8_t node) {
        const sim::TelegramFaults& faults = drive(node).faults;
        return faults.dropped_requests() + faults.dropped_answers() +
               drive(node).answers_later_than(drive_record(node).timing.cyclic_timeout - 1U);
    }

    /// The timers that bring a drive back.
    sim::Timer& plug_in_timer(uint8_t node) { return plug_ins_.at(node - 1); }
    sim::Timer& power_on_timer(uint8_t node) { return power_ons_.at(node - 1); }
    /// Calls `note` for each thing that is still claimed or not back, with a drive's node or 0 for the manager.
    using Note = std::function<void(uint8_t node, std::string_view what, int detail)>;
    void find_claims(const Note& note);
    bool settled();
    /// Runs until `settled` holds, watching the jobs.
    bool settles_within(sim::Duration limit);
    std::string what_is_claimed();
    /// Has every axis take an action, trying again while the manager is busy.
    void have_each_axis(std::string_view what, const std::function<NcIfResult(const motion::Axis&)>& action);
    void await_each_axis(std::string_view what, const std::function<bool(const motion::Axis&)>& done);
    /// Every axis initialised, switched on and homed, as on a good day.
    void make_ready();
    /// Starts the work again until the manager takes it, and waits for its end; false after a failure.
    bool do_again(const Work& work);

    /// A job of the idle task may wait there for the re-initialisations that the faults have caused: each drive may
    /// be started again before it, and the drive lost for good is waited for as long as a start-up waits for it.
    sim::Duration idle_queue() const {
        if (!plan_.loses_a_drive) return plan_.drives * kDriveRestart;
        return (plan_.drives - 1) * kDriveRestart + kWaitForALostDrive;
    }

    const Plan plan_;
    std::mt19937 random_;
    std::array<AxisStore, kDrives> stores_{};
    DriveRig rig_;  ///< After the stores, so that it goes first.
    soak::Jobs jobs_;
    // The day's objects, which it allocates once, as a motion library does: the watch of its jobs reads them at every
    // step of the controller.
    std::vector<motion::Axis> axes_;
    std::vector<motion::DriveModule> modules_;
    std::optional<motion::Trace> trace_;
    std::optional<motion::ManagerObject> manager_object_;
    // A drive that the day cuts off or switches off for a while comes back at the moment that the day chose, as a
    // cable or a switch would, also while the day waits for something that the drive's absence holds up.
    std::deque<sim::Timer> plug_ins_;
    std::deque<sim::Timer> power_ons_;
    std::array<uint64_t, kDrives> disturbances_{};
    std::array<uint64_t, kDrives> cut_offs_{};
    /// A halt taken while its drive was cut off with its system running, to be watched once the drive is back.
    struct HaltWhileCutOff {
        uint8_t node = 0;
        Upsets at_halt;
    };
    std::vector<HaltWhileCutOff> halts_while_cut_off_;
    struct SeenErrors {
        uint32_t acknowledged = 0;          ///< That tell of a command, among those taken from the object.
        uint32_t waiting = 0;               ///< The same among those still waiting there.
        std::optional<uint32_t> looked_at;  ///< The object's count of them when they were counted.
    };
    std::array<SeenErrors, kDrives> command_errors_{};
    std::deque<Work> work_;  ///< That the day has started, in its order.
    sim::Blob block_;
    std::optional<uint8_t> lost_;  ///< The drive lost for good, if any.
    size_t lose_at_step_ = 0;      ///< A step of the day, or beyond the last on a day on which no drive is lost.
    std::map<const krx::NcMsgBlock*, uint32_t> acknowledged_;  ///< By the day's caller, on each object.
};

using enum soak::Ending;

// clang-format off
const std::array<Day::Kind, 22> Day::kKinds{{
    {"init",             4, &Day::init,             &Day::initialisation_ended,   &Day::global_init,      &Day::initialised,       &Day::init_outcome,             Shown},
    {"switch on",        4, &Day::switch_on,        &Day::switch_on_ended,        &Day::switching_on,     &Day::switched_on,       &Day::switch_on_outcome,        Shown},
    {"switch off",       1, &Day::switch_off,       &Day::switch_off_ended,       &Day::one_request,      &Day::switched_off,      &Day::switch_off_outcome,       Shown},
    {"home",             4, &Day::home,             &Day::homing_ended,           &Day::homing,           &Day::homed,             &Day::homing_outcome,           Shown},
    {"move",             6, &Day::move,             &Day::movement_ended,         &Day::movement,         &Day::moved,             &Day::movement_outcome,         Shown},
    {"halt",             2, &Day::halt,             &Day::halt_ended,             &Day::one_request,      &Day::halted},
    {"read parameter",   3, &Day::read_parameter,   &Day::service_ended,          &Day::service,          &Day::read_back,         &Day::service_outcome,          Kept},
    {"write parameter",  3, &Day::write_parameter,  &Day::service_ended,          &Day::service,          &Day::written,           &Day::service_outcome,          Kept},
    {"read block",       2, &Day::read_block,       &Day::transfer_ended,         &Day::block_transfer,   &Day::block_read,        &Day::transfer_outcome,         Kept},
    {"download block",   2, &Day::download_block,   &Day::transfer_ended,         &Day::block_transfer,   &Day::block_downloaded,  &Day::transfer_outcome,         Kept},
    {"record drives",    2, &Day::record_drives,    &Day::multi_axis_trace_ended, &Day::multi_axis_trace, &Day::drives_recorded,   &Day::multi_axis_trace_outcome, Kept},
    {"record one drive", 2, &Day::record_one_drive, &Day::drive_trace_ended,      &Day::drive_trace,      &Day::drive_recorded,    &Day::drive_trace_outcome,      Kept},
    {"run sequence",     2, &Day::run_sequence,     &Day::sequence_ended,         &Day::sequence,         &Day::sequence_run,      &Day::sequence_outcome,         Kept},
    {"set up",           2, &Day::set_up,           &Day::setup_ended,            &Day::setup,            &Day::set_up_again,      &Day::setup_outcome,            Kept},
    {"restart drive",    2, &Day::restart_drive,    &Day::drive_restart_ended,    &Day::drive_restart,    &Day::drive_restarted},
    {"restart network",  1, &Day::restart_network,  &Day::network_restart_ended,  &Day::network_restart,  &Day::network_restarted},
    {.name = "drop telegrams",         .weight = 4, .fault = &Day::drop_telegrams},
    {.name = "delay telegrams",        .weight = 4, .fault = &Day::delay_telegrams},
    {.name = "unplug",                 .weight = 2, .fault = &Day::unplug},
    {.name = "restart amid work",      .weight = 3, .fault = &Day::restart_amid_work},
    {.name = "restart stopped drives", .weight = 2, .fault = &Day::restart_stopped_drives},
    {.name = "lose briefly",           .weight = 3, .fault = &Day::lose_briefly},
}};
// clang-format on

const Day::Kind& Day::kind(std::string_view name) {
    return *std::ranges::find(kKinds, name, &Kind::name);
}

void Day::begin() {
    lose_at_step_ = plan_.loses_a_drive ? between(0, kSteps - 1) : kSteps;
    files().add_device(kDevice);
    rig_.plant.boot({.drives = plan_.drives});
    block_.resize(kBlockSize);
    for (size_t at = 0; at < block_.size(); ++at) block_[at] = static_cast<uint8_t>(at * 7 + at / 251);
    for (uint8_t node = 1; node <= plan_.drives; ++node) {
        drive(node).stop_logging();
        drive(node).parameters().set_bytes(kUserBlock, block_, sim::ParameterStore::Index{3, 4});
        files().write(kDevice, "block" + std::to_string(node), std::string(block_.begin(), block_.end()));
        axes_.push_back(rig_.use_axis(node));
        modules_.push_back(rig_.library().drive_module({.node = node}).value());
    }
    trace_ = rig_.library().trace().value();
    manager_object_ = rig_.library().manager_object().value();
}

Day::Work Day::choose(const Kind& kind, uint8_t node) {
    Work work{.kind = &kind, .node = node};
    if (kind.start == &Day::home) work.value = around_zero(200);
    if (kind.start == &Day::move) work.value = around_zero(2000);
    if (kind.start == &Day::write_parameter) work.value = static_cast<int32_t>(between(0, 1000));
    if (kind.start == &Day::record_one_drive) work.value = static_cast<int32_t>(between(5, 30));
    if (kind.start == &Day::run_sequence) work.value = static_cast<int32_t>(between(2, kSequenceRecords));
    if (kind.start == &Day::record_drives) work.others = {any_node(), any_node()};
    if (kind.start == &Day::restart_drive || kind.start == &Day::restart_network) {
        work.value = kRestarts.at(between(0, kRestarts.size() - 1));
    }
    return work;
}

uint8_t Day::any_present_node() {
    uint8_t node = any_node();
    while (lost(node)) node = any_node();
    return node;
}

const krx::NcMsgBlock& Day::message_of(const Work& work) const {
    if (work.kind->start == &Day::record_drives) return trace()->message;
    if (work.kind->start == &Day::record_one_drive) return drive_module(work.node)->message;
    if (work.kind->start == &Day::restart_network) return manager_object()->message;
    return axis(work.node)->message;
}

uint32_t Day::errors_seen(const krx::NcMsgBlock& message) {
    const krx::NcErrorCounts& count = message.count;
    return acknowledged_[&message] + count.errors + count.warnings + count.function_block;
}

/// An error of the axis that tells of one of its commands: not a notice, and not an error of the work that ends
/// through bytes of its own (services, transfers, sequences, set-ups), which also enters its errors there. Such work
/// shares the axis's slot with the commands, so its error may come while a command is the axis's latest: one that
/// names one of its parameters, or the refusal of a set-up's start.
bool tells_of_a_command(const ErrorRecord& record) {
    static constexpr std::array<uint16_t, 16> kOwnBytesParameters{
        kCycleCounter,    kPlainValue,      kUserBlock,         kUserBlockFirstIndex, kUserBlockSecondIndex,
        kSequenceTarget,  kSequenceBlock,   kSequenceSecondary, kSetupKind,           kSetupMode,
        kRippleField1088, kRippleField1083, kRippleField1084,   kSetupCommand,        kSetupState,
        kSetupResult};
    return std::ranges::find(kNotices, record.number) == kNotices.end() &&
           std::ranges::find(kSetupRefusals, record.number) == kSetupRefusals.end() &&
           std::ranges::find(kOwnBytesParameters, record.par_id) == kOwnBytesParameters.end();
}

uint32_t count_commands_errors(std::span<const ErrorRecord> records) {
    return static_cast<uint32_t>(std::ranges::count_if(records, tells_of_a_command));
}

void Day::acknowledge_all() {
    const auto acknowledge = [&](const motion::Object& object, const krx::NcMsgBlock& message) {
        const std::vector<krx::err_rec> taken = object.take_errors();
        acknowledged_[&message] += static_cast<uint32_t>(taken.size());
        return taken;
    };
    for (uint8_t node = 1; node <= plan_.drives; ++node) {
        std::vector<ErrorRecord> records;
        for (const krx::err_rec& record : acknowledge(axis(node), axis(node)->message)) {
            records.push_back(ErrorRecord::of(record));
        }
        if (!records.empty()) {
            SeenErrors& seen = command_errors_[node - 1];
            seen.acknowledged += count_commands_errors(records);
            seen.looked_at.reset();
        }
        const motion::DriveModule module = drive_module(node);
        acknowledge(module, module->message);
    }
    acknowledge(trace(), trace()->message);
    const motion::ManagerObject manager = manager_object();
    acknowledge(manager, manager->message);
}

uint32_t Day::command_errors(uint8_t node) {
    SeenErrors& seen = command_errors_[node - 1];
    const krx::NcErrorCounts& count = axis(node)->message.count;
    const uint32_t waiting = count.errors + count.warnings + count.function_block;
    if (seen.looked_at != waiting) {
        seen.waiting = count_commands_errors(error_records_of(*axis(node).handle()));
        seen.looked_at = waiting;
    }
    return seen.acknowledged + seen.waiting;
}

/// The commands of an axis take turns at its one command slot: the latest that the day has started is the one whose
/// errors come now. A restart, which drops that command, is not one of them.
bool Day::is_latest_command(const Work& work) const {
    const auto is_command = [&](const Work& each) {
        const auto start = each.kind->start;
        return each.node == work.node && each.started &&
               (start == &Day::init || start == &Day::switch_on || start == &Day::switch_off || start == &Day::home ||
                start == &Day::move || start == &Day::halt || start == &Day::read_parameter ||
                start == &Day::write_parameter);
    };
    const auto latest = std::ranges::find_if(work_.rbegin(), work_.rend(), is_command);
    return latest != work_.rend() && &*latest == &work;
}

soak::Outcome Day::shown(Work& work, bool done) {
    const uint32_t errors = command_errors(work.node);
    if (errors > work.command_errors) {
        // An error that shows in the same look as the done is the job's own too: it is both ends at once. A request
        // or an answer that the network has lost since the start explains an error, and the drive may still do what
        // it was asked: the error and the drive's done are each right.
        const bool own = !work.shown_done && is_latest_command(work);
        const bool explained = telegrams_lost(work.node) != work.telegrams_lost;
        if (own && explained && !work.failed_itself) soak::tally("errors of a command that a lost telegram explains");
        work.failed_itself = work.failed_itself || (own && !explained);
        work.command_errors = errors;
    }
    work.shown_done = work.shown_done || done;
    return {done, work.failed_itself};
}

soak::Outcome Day::service_answer(const Work& work) const {
    const uint16_t answered = axis(work.node)->service.result;
    if (answered == krx::NcServiceRecord::kPending) return {};
    const uint16_t asked = work.kind->start == &Day::read_parameter ? kCycleCounter : kPlainValue;
    return {answered == asked, answered != asked};
}

const void* Day::reported_through(const Work& work) const {
    const auto start = work.kind->start;
    const krx::NcAxisStruct& each = *axis(work.node);
    if (start == &Day::switch_on || start == &Day::switch_off) return &each.controller;
    if (start == &Day::init) return &each.global;
    if (start == &Day::home) return &each.homing;
    if (start == &Day::move) return &each.basis_move;
    if (start == &Day::read_parameter || start == &Day::write_parameter) return &each.service;
    if (start == &Day::read_block || start == &Day::download_block) return &each.data_block;
    if (start == &Day::record_drives) return &trace()->data_object;
    if (start == &Day::record_one_drive) return &drive_module(work.node)->trace;
    if (start == &Day::run_sequence) return &stores_[work.node - 1].sequence;
    if (start == &Day::set_up) return &each.setup;
    return nullptr;
}

NcIfResult Day::set_up(const Work& work) {
    krx::NcSetupCurrentRipple& ripple = axis(work.node)->setup.current_ripple;
    ripple.state.done = ripple.state.error = 0;
    ripple.mode = kRippleMode;
    return axis(work.node).action(krx::NcSubject{kCurrentRippleSetup}, krx::NcAction{kStart});
}

NcIfResult Day::read_block(const Work& work) {
    AxisStore& store = stores_[work.node - 1];
    store.block = {};
    krx::NcDataBlockRecord& record = axis(work.node)->data_block;
    record = {.par_id = krx::DrvParId{kUserBlock},
              .index = {{{krx::DrvParId{kUserBlockFirstIndex}, 3}, {krx::DrvParId{kUserBlockSecondIndex}, 4}}},
              .buffer_size = kBlockSize,
              .buffer = store.block.data()};
    return axis(work.node).action(krx::NcSubject{kDataBlock}, krx::NcAction{kRead});
}

NcIfResult Day::download_block(const Work& work) {
    krx::NcDataBlockRecord& record = axis(work.node)->data_block;
    record = {.par_id = krx::DrvParId{kUserBlock},
              .index = {{{krx::DrvParId{kUserBlockFirstIndex}, 3}, {krx::DrvParId{kUserBlockSecondIndex}, 4}}}};
    krx::text_string_copy(record.device, kDevice);
    krx::text_string_copy(record.name, "block" + std::to_string(work.node));
    record.type = krx::NcDataObjectType{1};
    return axis(work.node).action(krx::NcSubject{kDataBlock}, krx::NcAction{kDownload});
}

/// Downloads a parameter sequence into the drive and starts it there. The request and its records are the axis's own,
/// so a new sequence waits for the end of the one before.
NcIfResult Day::run_sequence(const Work& work) {
    AxisStore& store = stores_[work.node - 1];
    if (sequence_runs(work.node)) return NcIfResult::Busy;
    for (size_t at = 0; at < store.records.size(); ++at) {
        store.records[at] = {.par_id = krx::DrvParId{kSequenceTarget}, .value = {static_cast<uint8_t>(at + 1)}};
    }
    // A start that the manager does not take leaves the request of the one before as it ended.
    const krx::NcDataBlockRequest before = store.sequence;
    store.sequence = {.length = static_cast<uint32_t>(work.value * sizeof(krx::NcParValueRecord)),
                      .data = store.records.data(),
                      .index = kSequenceIndex,
                      .format = 2};
    const NcIfResult result =
        axis(work.node).request(krx::NcSubject{kParameterSequence}, krx::NcAction{kDownloadAndStart}, &store.sequence);
    if (result != NcIfResult::Ok) store.sequence = before;
    return result;
}

/// A multi-axis trace of this drive and two others, for 20 ms, saved to a file when it ends.
NcIfResult Day::record_drives(const Work& work) {
    krx::NcTraceConfig& config =
        trace()->config = {.recording_time = kMultiAxisRecordingTime, .sampling_time = kSamplingTime};
    config.data_points[0] = {&axis(work.node)->header, krx::DrvParId{kCycleCounter}};
    config.data_points[1] = {&axis(work.others[0])->header, krx::DrvParId{kCycleCounter}};
    config.data_points[2] = {&axis(work.others[1])->header, krx::DrvParId{kPlainValue}};
    trace()->data_object = {};
    krx::text_string_copy(trace()->data_object.name, "trace");
    krx::text_string_copy(trace()->data_object.device, kDevice);
    return trace().action(krx::NcSubject{kTrace}, krx::NcAction{kStartAndSave});
}

/// The drive's own trace, through its drive-module object.
NcIfResult Day::record_one_drive(const Work& work) {
    const motion::DriveModule module = drive_module(work.node);
    krx::NcDriveTrace& settings = module->trace;
    settings.par_ids = {};
    settings.par_ids[0] = krx::DrvParId{kCycleCounter};
    settings.sampling_time = kSamplingTime;
    settings.recording_time = 0.001F * static_cast<float>(work.value);
    return module.action(krx::NcSubject{kTrace}, krx::NcAction{kStart});
}

/// The recording is saved at its end: its status leaves the recording, and the data object tells how that went.
bool Day::multi_axis_trace_ended(const Work& work) {
    const krx::NcDataObject& saved = trace()->data_object;
    return !krx::is_recording(trace()->config.status) && (saved.done != 0 || saved.error != 0 || failed(work));
}

bool Day::drive_trace_ended(const Work& work) {
    return !krx::is_recording(drive_module(work.node)->trace.status) || failed(work);
}

void Day::drop_telegrams(uint8_t node) {
    const sim::When when{.skip = between(0, 20), .times = between(1, 6)};
    if (between(0, 1) == 0) {
        drive(node).faults.drop(sim::kAnyParameter, when);
    } else {
        drive(node).faults.drop_answer(sim::kAnyParameter, when);
    }
}

void Day::delay_telegrams(uint8_t node) {
    drive(node).faults.delay(sim::kAnyParameter, between(1, 300), {.skip = between(0, 20), .times = between(1, 4)});
}

void Day::unplug(uint8_t node) {
    drive(node).unplug();
    cut_off_drive(node);
    plug_in_timer(node).start_after(std::chrono::milliseconds(between(1, 1500)));
}

void Day::lose_for_good(uint8_t node) {
    if (between(0, 1) == 0) {
        drive(node).power_off();
    } else {
        drive(node).unplug();
    }
    plug_in_timer(node).stop();
    power_on_timer(node).stop();
    cut_off_drive(node);
    lost_ = node;
}

void Day::disturb() {
    uint32_t total = 0;
    for (const Kind& kind : kKinds) total += kind.weight;
    for (size_t step = 0; step < kSteps && !testing::Test::HasFailure(); ++step) {
        uint32_t pick = between(0, total - 1);
        const Kind* chosen = kKinds.data();
        while (pick >= chosen->weight) pick -= (chosen++)->weight;
        // A power cycle is the rarest fault, and comes on top of the table's choice.
        if (between(0, 15) == 0) {
            power_cycle(any_present_node());
            soak::tally("power cycle");
        }
        if (step == lose_at_step_) {
            lose_for_good(any_node());
            soak::tally("drive lost for good");
        }
        if (chosen->fault != nullptr) {
            (this->*chosen->fault)(any_present_node());
        } else {
            (void)begin_work(*chosen, any_node());
        }
        soak::tally(std::string(chosen->name));
        (void)jobs_.run_for(std::chrono::milliseconds(between(1, 120)));
    }
}

Day::Work* Day::begin_work(const Kind& kind, uint8_t node, std::optional<int32_t> value) {
    Work& work = work_.emplace_back(choose(kind, node));
    if (value) work.value = *value;
    work.errors_at_start = errors_seen(message_of(work));
    work.command_errors = command_errors(node);
    work.telegrams_lost = telegrams_lost(node);
    work.cut_offs = cut_offs_[node - 1];
    work.drive_out_of_reach = !drive(node).cyclic();
    const auto start = kind.start;
    if (kind.outcome != nullptr) jobs_.hand_over(reported_through(work));
    // A trace of several drives records through the trace state of each drive's module too.
    if (start == &Day::record_drives) {
        for (const uint8_t each : {work.node, work.others[0], work.others[1]}) {
            jobs_.hand_over(&drive_module(each)->trace);
        }
    }
    // A new movement of the axis ends the watch of the halt before it, and a restart from the first step resets the
    // drives that it restarts.
    if (start == &Day::move || start == &Day::home) disturb_drive(node);
    const bool resets = work.value == kFullRestart;
    // A refusal or a busy answer ends the job at once.
    if ((this->*start)(work) != NcIfResult::Ok) return nullptr;
    if (resets && start == &Day::restart_drive) cut_off_drive(node);
    if (resets && start == &Day::restart_network) {
        for (uint8_t each = 1; each <= plan_.drives; ++each) cut_off_drive(each);
    }
    work.started = true;
    work.started_at = rig_.plant.now();
    soak::Watch watch;
    if (kind.outcome != nullptr) {
        watch = {[this, &work] { return (this->*work.kind->outcome)(work); }, kind.ending, reported_through(work)};
    }
    const bool never_held = start == &Day::halt || start == &Day::restart_drive || start == &Day::restart_network;
    jobs_.start(
        std::string(kind.name), "drive " + std::to_string(node), (this->*kind.limit)(work),
        [this, &work] { return (this->*work.kind->ended)(work); }, std::move(watch),
        never_held ? soak::Held{} : soak::Held{[this, &work] { return held(work); }});
    // The caller knows that its halt, or its switching off of the controller, cuts short the movement or the homing
    // before it: the drive ends neither, and the axis shows it standing or switched off.
    if (start == &Day::halt || start == &Day::switch_off) {
        for (Work& before : work_) {
            if (before.node == node && (before.kind->start == &Day::move || before.kind->start == &Day::home))
                before.aborted = true;
        }
    }
    if (start == &Day::halt) watch_the_stop(work);
    return &work;
}

sim::Duration Day::held(Work& job) {
    const sim::Duration now = rig_.plant.now();
    // A drive lost for good never runs again: what it held before then still counts, and nothing after.
    const bool down = axis(job.node)->network.initialised == 0 && !lost(job.node);
    if (job.down_since && !down) {
        job.held += now - *job.down_since;
        job.down_since.reset();
    } else if (!job.down_since && down) {
        job.down_since = now;
    }
    return job.held + (job.down_since ? now - *job.down_since : sim::Duration{});
}

sim::Duration Day::halt_time(uint8_t node) {
    // The command that holds the axis's channel when the halt comes makes its remaining requests first. A movement or
    // a homing ends at the halt's request that is under way; the others run to their end.
    // Such a command holds the channel until its caller has seen it done (the last of its requests may still be under
    // way), or, when it failed, up to its limit.
    unsigned ahead = soak::limits::kAutomatic;
    for (const Work& work : work_) {
        if (work.node != node || !work.started) continue;
        const auto start = work.kind->start;
        unsigned requests = 0;
        if (start == &Day::init) requests = soak::limits::kGlobalInit;
        if (start == &Day::switch_on) requests = soak::limits::kSwitchOn;
        if (start == &Day::switch_off) requests = 1;
        const bool service = start == &Day::read_parameter || start == &Day::write_parameter;
        if (service) requests = soak::limits::kService;
        const bool done = service ? service_answer(work).done : work.shown_done;
        const sim::Duration limit = soak::limits::command(drive_record(node), requests);
        if (requests != 0 && !done && rig_.plant.now() < work.started_at + limit) ahead = std::max(ahead, requests);
    }
    // The drive brakes from the highest speed of the day's movements, in either direction; a homing stops at once.
    sim::Duration braking{};
    for (const uint16_t deceleration : {kDecelerationForwards, kDecelerationBackwards}) {
        const auto rate = drive(node).parameters().get<int32_t>(deceleration);
        // A deceleration of 0 is unlimited.
        if (rate <= 0) continue;
        braking = std::max(braking, std::chrono::duration_cast<sim::Duration>(std::chrono::duration<double>(
                                        static_cast<double>(kSpeed) / static_cast<double>(rate))));
    }
    return soak::limits::halt(drive_record(node), ahead, braking);
}

void Day::watch_the_stop(const Work& halt) {
    const uint8_t node = halt.node;
    if (lost(node)) return;
    // A drive that is cut off may run on, and must get the halt as soon as its frames are back.
    if (!drive(node).plugged() && drive(node).state() == sim::ServoDrive::State::System) {
        halts_while_cut_off_.push_back({node, upsets(node)});
        return;
    }
    // One that is off or restarting stands by itself.
    if (!drive(node).cyclic()) return;
    watch_the_standstill(node, rig_.plant.now());
    soak::tally("halts watched for their standstill");
}

void Day::watch_the_standstill(uint8_t node, sim::Duration since) {
    // Until the manager has taken a frame or two of the drive, the axis shows what it showed before the drive was
    // cut off, or what the manager made of giving it up.
    const sim::Duration shown = since + std::chrono::microseconds(uint64_t{drive_record(node).timing.cycle} *
                                                                  soak::limits::kCyclesToShowAStandstill);
    const Upsets before = upsets(node);
    jobs_.start("standstill after a halt", "drive " + std::to_string(node), halt_time(node),
                [this, node, before, shown] {
                    return (rig_.plant.now() >= shown && axis(node).standing()) || upsets(node) != before;
                });
}

void Day::plug_in(uint8_t node) {
    drive(node).plug_in();
    std::erase_if(halts_while_cut_off_, [&](const HaltWhileCutOff& halt) {
        if (halt.node != node) return false;
        // Switched off, reset or moved again meanwhile, or one of its requests lost on the way: it is excused.
        if (upsets(node) == halt.at_halt && drive(node).state() == sim::ServoDrive::State::System) {
            watch_the_standstill(node, rig_.plant.now());
            soak::tally("halts watched for their standstill from the drive's return");
        }
        return true;
    });
}

void Day::restart_amid_work(uint8_t node) {
    static constexpr std::array<std::string_view, 3> kWork{"home", "set up", "move"};
    if (begin_work(kind(kWork.at(between(0, kWork.size() - 1))), node) == nullptr) return;
    // From before the first request of the work to its last.
    (void)jobs_.run_for(std::chrono::microseconds(between(0, 30'000)));
    if (begin_work(kind("restart drive"), node, kQuickRestart) != nullptr) soak::tally("quick restarts amid work");
}

void Day::halt_while_cut_off() {
    const uint8_t node = any_node();
    ASSERT_TRUE(get_ready_to_move(node));
    // Its controller stays on when frames stop, as on a drive that the application has not had supervise them.
    drive(node).parameters().set<uint32_t>(kLiveSignTime, 0);
    const int32_t from = axis(node)->monitor.position;
    ASSERT_NE(begin_work(kind("move"), node, from + kFarAway), nullptr);
    ASSERT_TRUE(jobs_.run_until([&] { return axis(node)->monitor.speed == kSpeed; }, kSettlingTime));

    drive(node).unplug();
    disturb_drive(node);
    ASSERT_NE(begin_work(kind("halt"), node), nullptr);
    // Within the half second after which the manager looks at the drive again, or beyond it, when the manager has
    // given it up.
    (void)jobs_.run_for(std::chrono::milliseconds(between(1, 1500)));
    plug_in(node);
    soak::tally("halts while the drive is cut off");
}

void Day::restart_stopped_drives(uint8_t node) {
    if (plan_.drives < 2) return;
    uint8_t other = any_present_node();
    while (other == node) other = any_present_node();
    if (!get_ready_to_move(other)) return;
    const sim::Duration off = std::chrono::milliseconds(between(1, kLongestOffMs));
    drive(node).power_off();
    power_on_timer(node).stop();
    cut_off_drive(node);
    halt_and_restart_stopped_drives(other);
    // The drive stays off until a moment after the restart, which finds it off.
    power_on_timer(node).start_after(off);
}

void Day::halt_and_restart_stopped_drives(uint8_t node) {
    // Far enough that the axis still moves when it is halted.
    const int32_t from = axis(node)->monitor.position;
    const int32_t target = from + (from > 0 ? -1 : 1) * static_cast<int32_t>(between(1500, 2000));
    if (begin_work(kind("move"), node, target) == nullptr) return;
    // The movement is under way, or its start is still on the channel.
    (void)jobs_.run_for(std::chrono::microseconds(between(0, 50'000)));
    // In one cycle, as a motion library would in one call of its cyclic hook.
    const bool halted = begin_work(kind("halt"), node) != nullptr;
    const bool restarted = begin_work(kind("restart network"), node, kQuickRestart) != nullptr;
    if (halted && restarted) soak::tally("halts while the stopped drives restart");
}

bool Day::get_ready_to_move(uint8_t node) {
    const struct {
        std::string_view kind;
        bool (*done)(const krx::NcAxisStruct& axis);
    } steps[] = {
        {"init", [](const krx::NcAxisStruct& each) { return each.global.initialised != 0; }},
        {"switch on", [](const krx::NcAxisStruct& each) { return each.controller.on != 0; }},
        {"home", [](const krx::NcAxisStruct& each) { return each.homing.done != 0; }},
    };
    for (const auto& step : steps) {
        if (step.done(*axis(node))) continue;
        // The command before may still hold the slot, for most of a minute while the drive waits to be started
        // again: the day tries once in a motion library's cycle, as such a library would. A try that the manager
        // refuses is not the day's work.
        Work* work = nullptr;
        (void)jobs_.poll_until(
            [&] {
                work = begin_work(kind(step.kind), node);
                if (work == nullptr) work_.pop_back();
                return work != nullptr;
            },
            soak::limits::command(drive_record(node), soak::limits::kGlobalInit), kJobsPoll);
        if (work == nullptr) return false;
        const sim::Duration limit = (this->*work->kind->limit)(*work) + kHomingMotion;
        if (!jobs_.run_until([&] { return (this->*work->kind->ended)(*work); }, limit) || !step.done(*axis(node))) {
            return false;
        }
    }
    return true;
}

void Day::lose_briefly(uint8_t node) {
    static constexpr std::array<std::string_view, 3> kWork{"record one drive", "run sequence", "set up"};
    if (begin_work(kind(kWork.at(between(0, kWork.size() - 1))), node) == nullptr) return;
    (void)jobs_.run_for(std::chrono::microseconds(between(0, 50'000)));
    const auto longest = static_cast<uint32_t>(soak::limits::short_loss(drive_record(node)) / 1us);
    drive(node).unplug();
    cut_off_drive(node);
    plug_in_timer(node).start_after(std::chrono::microseconds(between(1, longest)));
    soak::tally("short losses amid work");
}

void Day::end_the_faults() {
    for (uint8_t node = 1; node <= plan_.drives; ++node) {
        if (lost(node)) continue;
        drive(node).faults.clear();
        plug_in(node);
        drive(node).power_on();
        plug_in_timer(node).stop();
        power_on_timer(node).stop();
    }
    // Answers that were held back still arrive, and movements that were under way come to their end.
    (void)jobs_.run_for(kSettlingTime);
}

void Day::find_claims(const Note& note) {
    krx::nc_list& manager = rig_.manager();
    const auto slots = [&](uint8_t node, const krx::NcObj& object) {
        if (object.command.busy != 0) note(node, "command slot of object type", int(object.type));
        if (object.hprio.busy != 0) note(node, "high-priority slot of object type", int(object.type));
    };
    for (uint8_t node = 1; node <= plan_.drives; ++node) {
        krx::NcMod& drive = rig_.drive_record(node);
        // The drive that is lost for good is never started again, but nothing may stay claimed for its objects.
        if (!lost(node) && (drive.phase.coarse != NetPhase::Running || drive.phase.detailed != NetPhase::Running ||
                            rig_.axis(node).network.phase != NetPhase::Running)) {
            note(node, "phase", int(drive.phase.detailed.load()));
        }
        // The manager must know when a drive does not run its system, which refuses all but the boot parameters.
        if (!lost(node) && drive.phase.coarse == NetPhase::Running &&
            this->drive(node).state() != sim::ServoDrive::State::System) {
            note(node, "shown running, but the drive is in state", int(this->drive(node).state()));
        }
        if (drive.acyclic.busy != 0 && !lost(node)) note(node, "acyclic channel", 0);
        if (drive.reinit.busy != 0 && !lost(node)) note(node, "re-initialisation", 0);
        for (size_t channel = 0; channel < drive.channel_count; ++channel) {
            const krx::NcChannel& parameters = drive.channels[channel];
            if (parameters.cyclic.outstanding) note(node, "cyclic parameter channel", int(channel));
            if (parameters.queue.running || parameters.queue.pending != 0 || parameters.queue.hprio_pending != 0) {
                note(node, "command queue", int(channel));
            }
        }
        for (const krx::NcObj& object : drive.objects) {
            // The objects of channels that the drive lacks keep their slots claimed, so that no command reaches them.
            if (object.channel >= drive.channel_count) continue;
            // A drive that has stopped closes the objects that nobody has asked for.
            if (lost(node) && !object.access.allocated) continue;
            slots(node, object);
            if (object.has_axis_struct() && object.work.transfer.type != krx::NcTransferType::None) {
                note(node, "transfer", int(object.work.transfer.type));
            }
            if (object.type == krx::NcObjType::Module && object.access.usable &&
                krx::is_recording(object.module().trace.status)) {
                note(node, "drive trace", int(object.module().trace.status));
            }
        }
    }
    slots(0, manager.trace_object());
    slots(0, manager.manager_object());
    if (manager.multi_axis_trace.running != nullptr) note(0, "multi-axis trace", 0);
}

bool Day::settled() {
    bool any = false;
    find_claims([&](uint8_t, std::string_view, int) { any = true; });
    return !any;
}

bool Day::settles_within(sim::Duration limit) {
    sim::Duration next_look{};
    const bool held = jobs_.poll_until(
        [&] {
            if (rig_.plant.now() < next_look) return false;
            next_look = rig_.plant.now() + kClaimsPoll;
            return settled();
        },
        limit, kJobsPoll);
    // The claims may have gone since the last look.
    return held || (!testing::Test::HasFailure() && settled());
}

std::string Day::what_is_claimed() {
    std::ostringstream claims;
    find_claims([&](uint8_t node, std::string_view what, int detail) {
        claims << (node == 0 ? "manager" : "drive " + std::to_string(node)) << ": " << what << " " << detail << "; ";
    });
    return claims.str();
}

void Day::expect_all_back() {
    if (testing::Test::HasFailure()) return;
    // A job may keep its claims up to its limit, which on a day of a lost drive may be more than a minute away.
    const sim::Duration wait =
        std::max<sim::Duration>(60s, jobs_.last_limit() - rig_.plant.now() + soak::limits::kMargin);
    if (!settles_within(wait)) {
        if (!testing::Test::HasFailure()) {
            ADD_FAILURE() << "A minute after the faults and past every job's limit: " << what_is_claimed();
        }
        return;
    }
    // Each job that is still open ends within its limit, or is named.
    jobs_.await_all();
    soak::tally("jobs that ended in time", jobs_.ended());
}

void Day::expect_nothing_claimed() {
    // The last step of a command may still be on its way.
    (void)rig_.plant.run_until([&] { return settled(); }, 100ms);
    EXPECT_EQ(what_is_claimed(), "");
    EXPECT_EQ(files().open_files(), 0U);
    EXPECT_EQ(rig_.plant.modules().loose_blocks(), 0U);
}

void Day::make_ready() {
    for (const motion::Axis& each : axes_) (void)each.take_errors();
    // A drive loses the block on a power cycle or a download that breaks off.
    for (uint8_t node = 1; node <= plan_.drives; ++node) {
        drive(node).parameters().set_bytes(kUserBlock, block_, sim::ParameterStore::Index{3, 4});
    }
    const struct {
        std::string_view what;
        std::function<NcIfResult(const motion::Axis&)> action;
        unsigned requests;
        bool (*done)(const motion::Axis&);
        sim::Duration motion{};
    } steps[] = {
        {"the init", &motion::Axis::init, soak::limits::kGlobalInit,
         [](const motion::Axis& each) { return each->global.initialised != 0; }},
        {"switching on", &motion::Axis::switch_on, soak::limits::kSwitchOn,
         [](const motion::Axis& each) { return each->controller.on != 0; }},
        // A drive that has been switched off has lost its home.
        {"homing", [](const motion::Axis& each) { return each.home(0); }, soak::limits::kHoming,
         [](const motion::Axis& each) { return each->homing.done != 0 && each.standing(); }, kHomingMotion},
    };
    for (const auto& step : steps) {
        have_each_axis(step.what, step.action);
        if (testing::Test::HasFailure()) return;
        for (const motion::Axis& each : axes_) {
            const uint8_t node = each->header.object->drive->node;
            if (lost(node)) continue;
            ASSERT_TRUE(jobs_.run_until([&] { return step.done(each); },
                                        soak::limits::command(drive_record(node), step.requests) + step.motion))
                << step.what << " of axis " << int(node) << " has not ended; errors "
                << testing::PrintToString(errors_of(*each));
        }
    }
}

bool Day::do_again(const Work& done) {
    Work work = done;
    work.aborted = false;
    work.errors_at_start = errors_seen(message_of(work));
    const Kind& kind = *work.kind;
    // The manager answers busy while a command that it has queued by itself runs: the limit of this one covers that.
    const sim::Duration limit = (this->*kind.limit)(work);
    NcIfResult result = NcIfResult::Busy;
    if (!jobs_.run_until([&] { return (result = (this->*kind.start)(work)) != NcIfResult::Busy; }, limit)) {
        ADD_FAILURE() << on(work) << " is answered busy for longer than its " << testing::PrintToString(limit);
        return false;
    }
    if (result != NcIfResult::Ok) {
        ADD_FAILURE() << on(work) << " is answered " << int(result) << " on a good day";
        return false;
    }
    try {
        soak::await_end(rig_.plant, std::string(kind.name), "drive " + std::to_string(work.node), limit,
                        [&] { return (this->*kind.ended)(work); });
    } catch (const std::exception& overdue) {
        ADD_FAILURE() << overdue.what();
        return false;
    }
    return true;
}

void Day::expect_the_work_done_again() {
    // The day is over: its jobs have had their chance to end a second time. From now on each job's errors are read
    // at its end, one job after the other.
    jobs_.end_watches();
    jobs_.at_each_look({});
    if (testing::Test::HasFailure()) return;
    make_ready();
    if (testing::Test::HasFailure()) return;
    for (const Work& work : work_) {
        if (needs_the_lost_drive(work)) continue;
        for (const motion::Axis& each : axes_) (void)each.take_errors();
        (void)trace().take_errors();
        (void)drive_module(work.node).take_errors();
        if (!do_again(work)) return;
        const std::string differs = (this->*work.kind->differs)(work);
        EXPECT_EQ(differs, "") << on(work) << ", done again without faults";
        if (testing::Test::HasFailure()) return;
        soak::tally("work done again");
    }
}

/// "" when the object has no errors.
std::string errors_in(const motion::Object& object) {
    const std::vector<krx::err_rec> errors = object.take_errors();
    if (errors.empty()) return "";
    std::vector<ErrorRecord> records;
    for (const krx::err_rec& record : errors) records.push_back(ErrorRecord::of(record));
    return "errors " + testing::PrintToString(records);
}

std::string Day::initialised(const Work& work) {
    if (axis(work.node)->global.initialised == 0) return "not initialised; " + errors_in(axis(work.node));
    return errors_in(axis(work.node));
}

std::string Day::switched_on(const Work& work) {
    if (!jobs_.run_until([&] { return axis(work.node)->controller.on != 0; }, soak::limits::kMargin)) {
        return "the controller is off; " + errors_in(axis(work.node));
    }
    return errors_in(axis(work.node));
}

std::string Day::switched_off(const Work& work) {
    const bool off = jobs_.run_until([&] { return axis(work.node)->controller.on == 0; }, soak::limits::kMargin);
    std::string differs = (off ? "" : "the controller is on; ") + errors_in(axis(work.node));
    // The work after it expects the controller on, as it was before.
    if (differs.empty() && !do_again({.kind = &kind("switch on"), .node = work.node})) return "not switched on again";
    return differs;
}

std::string Day::homed(const Work& work) {
    const motion::Axis& each = axis(work.node);
    const bool done =
        jobs_.run_until([&] { return (each->homing.done != 0 && each.standing()) || each.error().has_value(); },
                        homing(work) + kHomingMotion);
    if (!done || each->monitor.position != work.value) {
        return "homed " + std::to_string(each->homing.done) + " at " + std::to_string(each->monitor.position) +
               " for " + std::to_string(work.value) + "; " + errors_in(each);
    }
    return errors_in(each);
}

std::string Day::moved(const Work& work) {
    const motion::Axis& each = axis(work.node);
    const int32_t from = each->monitor.position;
    const bool done = jobs_.run_until(
        [&] { return (each->basis_move.in_position != 0 && each.standing()) || each.error().has_value(); },
        movement(work) + travel(int64_t{work.value} - from));
    if (!done || each->monitor.position != work.value) {
        return "at " + std::to_string(each->monitor.position) + " for " + std::to_string(work.value) + "; " +
               errors_in(each);
    }
    return errors_in(each);
}

std::string Day::halted(const Work& work) {
    // The axis stood already; it shows that it stands from the next cycles on.
    const bool standing = jobs_.run_until([&] { return axis(work.node).standing(); }, soak::limits::kMargin);
    return (standing ? "" : "moves; ") + errors_in(axis(work.node));
}

std::string Day::read_back(const Work& work) {
    // The drive counts its cycles from its last power-up, so the value read is not known here, but it is not 0.
    const uint32_t read = stores_[work.node - 1].read;
    const uint16_t answered = axis(work.node)->service.result;
    if (answered != kCycleCounter || read == 0) {
        return "answered " + std::to_string(answered) + ", read " + std::to_string(read) + "; " +
               errors_in(axis(work.node));
    }
    return errors_in(axis(work.node));
}

std::string Day::written(const Work& work) {
    const auto in_drive = drive(work.node).parameters().get<uint32_t>(kPlainValue);
    const uint16_t answered = axis(work.node)->service.result;
    if (answered != kPlainValue || in_drive != static_cast<uint32_t>(work.value)) {
        return "answered " + std::to_string(answered) + ", the drive has " + std::to_string(in_drive) + " for " +
               std::to_string(work.value) + "; " + errors_in(axis(work.node));
    }
    return errors_in(axis(work.node));
}

std::string Day::block_read(const Work& work) {
    const auto& read = stores_[work.node - 1].block;
    const bool same = std::equal(read.begin(), read.end(), block_.begin(), block_.end());
    return (same ? "" : "other bytes read; ") + errors_in(axis(work.node));
}

std::string Day::block_downloaded(const Work& work) {
    const sim::Blob in_drive = drive(work.node).parameters().bytes(kUserBlock, sim::ParameterStore::Index{3, 4});
    return (in_drive == block_ ? "" : "other bytes in the drive; ") + errors_in(axis(work.node));
}

std::string Day::drives_recorded(const Work& /*work*/) {
    const krx::NcDataObject& saved = trace()->data_object;
    // Its data object is of the default type, a data module.
    const bool written = saved.done == 1 && saved.error == 0 && rig_.plant.modules().find("trace") != nullptr;
    return (written ? ""
                    : "no trace saved (done " + std::to_string(saved.done) + ", error " + std::to_string(saved.error) +
                          "); ") +
           errors_in(trace());
}

std::string Day::drive_recorded(const Work& work) {
    return errors_in(drive_module(work.node));
}

std::string Day::sequence_run(const Work& work) {
    const krx::NcDataBlockRequest& request = stores_[work.node - 1].sequence;
    const auto in_drive = drive(work.node).parameters().get<int32_t>(kSequenceTarget);
    if (request.sequence_ended != 1 || request.error != 0 || in_drive != work.value) {
        return "ended " + std::to_string(request.sequence_ended) + ", error " + std::to_string(request.error) +
               ", the drive has " + std::to_string(in_drive) + " for " + std::to_string(work.value) + "; " +
               errors_in(axis(work.node));
    }
    return errors_in(axis(work.node));
}

std::string Day::set_up_again(const Work& work) {
    const krx::NcSetupState& state = setup_state(work.node);
    if (state.done != 1 || state.error != 0) {
        return "done " + std::to_string(state.done) + ", error " + std::to_string(state.error) + "; " +
               errors_in(axis(work.node));
    }
    return errors_in(axis(work.node));
}

std::string Day::drive_restarted(const Work& work) {
    const motion::Axis& each = axis(work.node);
    const std::string differs = (each->network.initialised != 0 ? "" : "not started; ") + errors_in(each);
    return differs.empty() ? ready_again(work.node) : differs;
}

std::string Day::network_restarted(const Work& /*work*/) {
    // The axes show that their drives run in the cycles after the start-up's end.
    (void)jobs_.run_until(
        [&] {
            for (uint8_t node = 1; node <= plan_.drives; ++node) {
                if (!lost(node) && axis(node)->network.initialised == 0) return false;
            }
            return true;
        },
        soak::limits::kMargin);
    std::string differs = errors_in(manager_object());
    for (uint8_t node = 1; node <= plan_.drives; ++node) {
        if (lost(node)) continue;
        if (axis(node)->network.initialised == 0) differs += "drive " + std::to_string(node) + " not started; ";
        differs += errors_in(axis(node));
    }
    for (uint8_t node = 1; node <= plan_.drives && differs.empty(); ++node) {
        if (!lost(node)) differs = ready_again(node);
    }
    return differs;
}

std::string Day::ready_again(uint8_t node) {
    // A drive started from its first step has lost the block, as after a power cycle.
    drive(node).parameters().set_bytes(kUserBlock, block_, sim::ParameterStore::Index{3, 4});
    for (const std::string_view name : {"init", "switch on", "home"}) {
        const Work work{.kind = &kind(name), .node = node};
        if (!do_again(work)) return "not made ready again";
        if (std::string differs = (this->*work.kind->differs)(work); !differs.empty()) {
            return std::string(name) + " after the restart: " + differs;
        }
    }
    return "";
}

void Day::have_each_axis(std::string_view what, const std::function<NcIfResult(const motion::Axis&)>& action) {
    for (const motion::Axis& each : axes_) {
        if (lost(each->header.object->drive->node)) continue;
        NcIfResult result = NcIfResult::Ok;
        const bool taken = rig_.plant.run_until(
            [&] {
                result = action(each);
                return result != NcIfResult::Busy;
            },
            2s);
        ASSERT_TRUE(taken && result == NcIfResult::Ok)
            << what << " of axis " << int(each->header.object->drive->node) << ": " << int(result);
    }
}

void Day::await_each_axis(std::string_view what, const std::function<bool(const motion::Axis&)>& done) {
    for (const motion::Axis& each : axes_) {
        if (lost(each->header.object->drive->node)) continue;
        ASSERT_TRUE(rig_.plant.run_until([&] { return done(each); }, 10s))
            << what << " of axis " << int(each->header.object->drive->node) << " has not ended; errors "
            << testing::PrintToString(errors_of(*each));
    }
}

void Day::expect_every_axis_homes_and_moves() {
    for (const motion::Axis& each : axes_) (void)each.take_errors();
    std::array<int32_t, kDrives> homes{};
    std::array<int32_t, kDrives> targets{};
    for (size_t i = 0; i < plan_.drives; ++i) {
        homes[i] = static_cast<int32_t>(between(0, 200)) - 100;
        targets[i] = static_cast<int32_t>(between(0, 6000)) - 3000;
    }
    const auto index = [](const motion::Axis& each) { return each->header.object->drive->node - 1; };

    const struct {
        std::string_view what;
        std::function<NcIfResult(const motion::Axis&)> action;
        std::function<bool(const motion::Axis&)> done;
    } steps[] = {
        {"the init", &motion::Axis::init, [](const motion::Axis& each) { return each->global.initialised != 0; }},
        {"switching on", &motion::Axis::switch_on, [](const motion::Axis& each) { return each->controller.on != 0; }},
        {"homing", [&](const motion::Axis& each) { return each.home(homes[index(each)]); },
         [&](const motion::Axis& each) {
             return each->homing.done != 0 && each.standing() && each->monitor.position == homes[index(each)];
         }},
        {"the move", [&](const motion::Axis& each) { return each.move(targets[index(each)], 5000); },
         [&](const motion::Axis& each) {
             return each->basis_move.in_position != 0 && each->monitor.position == targets[index(each)];
         }},
    };
    for (const auto& step : steps) {
        have_each_axis(step.what, step.action);
        if (testing::Test::HasFailure()) return;
        await_each_axis(step.what, step.done);
        if (testing::Test::HasFailure()) return;
    }
    for (const motion::Axis& each : axes_) {
        if (!lost(each->header.object->drive->node)) {
            EXPECT_THAT(errors_of(*each), testing::IsEmpty());
        }
    }
}

/// Has the day run its course on every case; the first failure ends it.
void live_through(Plan plan, soak::ByRun days) {
    soak::for_each_case(days, [plan](uint32_t seed) {
        Day day(seed, plan);
        day.begin();
        day.disturb();
        day.end_the_faults();
        day.expect_all_back();
        if (testing::Test::HasFailure()) return;
        day.expect_nothing_claimed();
        day.expect_the_work_done_again();
        if (testing::Test::HasFailure()) return;
        day.expect_nothing_claimed();
        day.expect_every_axis_homes_and_moves();
        if (testing::Test::HasFailure()) return;
        day.expect_nothing_claimed();
        day.tally_switches();
        soak::tally(plan.loses_a_drive ? "days with a drive lost for good" : "days");
    });
}

TEST(BadDay, EveryJobEndsAndAllWorkIsDoneAgainAsOnAGoodDay) {
    live_through(kEveryDay, {.short_run = 8, .long_run = 240});
}

TEST(BadDay, AHaltWhileItsDriveIsCutOffHasTheAxisStandSoonAfterTheDriveIsBack) {
    soak::for_each_case({.short_run = 8, .long_run = 80}, [](uint32_t seed) {
        Day day(seed, kEveryDay);
        day.begin();
        day.halt_while_cut_off();
        if (testing::Test::HasFailure()) return;
        day.end_the_faults();
        day.expect_all_back();
        if (testing::Test::HasFailure()) return;
        day.expect_nothing_claimed();
    });
}

TEST(BadDay, EveryJobEndsAndTheOthersWorkOnWhenADriveIsLostForGood) {
    live_through(kDayOfALostDrive, {.short_run = 8, .long_run = 120});
}

}  // namespace
}  // namespace test
