// The drive manager as a motion library uses it: INIT, the start-up of the drives and a movement; or a transfer or a
// multi-axis trace on drives that have started.
#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "drive/core/support/text.h"
#include "sim/services/files.h"
#include "sim/services/module_store.h"
#include "tests/drive/support/drive_rig.h"
#include "tests/soak/failing_calls/scenario.h"
#include "tests/soak/failing_calls/stock.h"
#include "tests/soak/support/drive_limits.h"
#include "tests/soak/support/jobs.h"

namespace failing_calls {
namespace {

using krx::NcIfResult;
using test::DriveRig;

constexpr const char* kDevice = "DATA";
constexpr uint16_t kCycles = 1704;  ///< A parameter by which a simulated drive counts its cycles.

/// The start-up of the drives, or a re-initialisation: the longest waits that it states (45 s for the cyclic
/// communication, 150 s for the drive's system parameters, 90 s for burning a system module) one after the other, with
/// room for the requests between them.
constexpr sim::Duration kStartUp = 600s;

/// A simulated drive homes in 20 ms; this is fifty times as long.
constexpr sim::Duration kHomingMotion = 1s;

using soak::limits::block_requests;
using soak::limits::kTraceRequestsPerDrive;

class ManagerScenario : public Scenario {
public:
    explicit ManagerScenario(uint32_t seed) : rig_({.seed = seed}) { files().add_device(kDevice); }

    sim::Controller& controller() override { return rig_.plant; }

    Leftovers unload() override {
        rig_.plant.manager_module().unload();
        return take_stock(rig_.plant);
    }

protected:
    sim::Plant& plant() { return rig_.plant; }
    sim::Files& files() { return plant().service<sim::Files>(); }

    void boot(size_t drives) {
        plant().boot({.drives = drives});
        plant().run_for(10ms);
        log_seen_ = plant().error_log().size();
    }

    /// Notes what the error log has received since the last call.
    void note_log(Stated& stated) {
        const std::vector<sim::ErrorLogEntry>& log = plant().error_log();
        for (; log_seen_ < log.size(); ++log_seen_) {
            stated.push_back("error log " + testing::PrintToString(log[log_seen_]));
        }
    }

    /// Notes the object's errors and warnings, which it acknowledges.
    static void note_errors(const motion::Object& object, const std::string& name, Stated& stated) {
        for (const krx::err_rec& record : object.take_errors()) {
            stated.push_back(name + " " + testing::PrintToString(test::ErrorRecord::of(record)));
        }
    }

    static const krx::NcMod& drive_of(const motion::Object& object) { return *object.handle()->object->drive; }

    /// Issues an action again in later cycles while the manager answers busy, which it may do while the command
    /// before runs: for at most `limit`. False, and noted, when it is refused.
    bool issue(const std::string& name, const std::string& on, sim::Duration limit,
               const std::function<NcIfResult()>& action, Stated& stated) {
        NcIfResult result = NcIfResult::Busy;
        soak::await_end(plant(), name + ", answered busy", on, limit,
                        [&] { return (result = action()) != NcIfResult::Busy; });
        if (result == NcIfResult::Ok) return true;
        stated.push_back(name + " answers " + std::to_string(static_cast<int>(result)));
        return false;
    }

    /// Runs until the job has ended as its caller sees it: the condition, which reads the application structure,
    /// holds, or the object shows an error; the object's errors were taken before the start. False for the error,
    /// which is noted.
    bool settle(const motion::Object& object, const std::string& name, const std::string& on, sim::Duration limit,
                const sim::Controller::Condition& done, Stated& stated) {
        soak::await_end(plant(), name, on, limit, [&] { return done() || object.error().has_value(); });
        if (!object.error()) return true;
        note_errors(object, name, stated);
        return false;
    }

    /// Issues an action and waits for its end as `settle` does.
    bool act_on(const motion::Object& object, const std::string& name, const std::string& on, uint16_t subject,
                uint16_t action, sim::Duration limit, const sim::Controller::Condition& done, Stated& stated) {
        return issue(
                   name, on, limit, [&] { return object.action(krx::NcSubject{subject}, krx::NcAction{action}); },
                   stated) &&
               settle(object, name, on, limit, done, stated);
    }

    /// Waits for the done or the error byte of a job that has them, and notes the object's errors.
    bool await_bytes(const motion::Object& object, const std::string& name, const std::string& on, sim::Duration limit,
                     const uint8_t& done, const uint8_t& error, Stated& stated) {
        soak::await_end(plant(), name, on, limit, [&] { return done != 0 || error != 0; });
        return noted_end(object, name, error, stated);
    }

    /// Notes the object's errors once a job has ended. The record of a failure reaches the object in the cycles after
    /// the error byte, and one that never comes is noted too.
    bool noted_end(const motion::Object& object, const std::string& name, const uint8_t& error, Stated& stated) {
        if (error != 0) (void)plant().run_until([&] { return object.error().has_value(); }, soak::limits::kMargin);
        const size_t before = stated.size();
        note_errors(object, name, stated);
        if (error != 0 && stated.size() == before) stated.push_back(name + ": error byte without an error record");
        return stated.size() == before;
    }

    DriveRig rig_;
    size_t log_seen_ = 0;
};

/// Load and boot are failed together with the movement after them, which must then fail in the open too.
class LoadBootAndMove final : public ManagerScenario {
public:
    using ManagerScenario::ManagerScenario;

    void prepare() override { plant().open_manager({.drives = 2}); }

    std::string act(Stated& stated) override {
        for (const uint32_t phase : {0, 1}) {
            if (const int32_t result = plant().manager_module().init(phase); result != 0) {
                stated.push_back("INIT " + std::to_string(phase) + " returns " + std::to_string(result));
            }
        }
        note_log(stated);
        if (!rig_.published()) return "no manager is published";

        // An error of the INIT, which every axis shows, keeps the drives from starting.
        const std::array axes{rig_.use_axis(1), rig_.use_axis(2)};
        const krx::NcManagerStartup& startup = plant().manager_status().startup;
        const auto init_failed = [&] {
            return std::ranges::all_of(axes, [](const motion::Axis& axis) { return axis.error().has_value(); });
        };
        soak::await_end(plant(), "the start-up", "both drives", kStartUp,
                        [&] { return startup.done != 0 || init_failed(); });
        started_ = startup.done != 0;
        plant().run_for(10ms);
        note_log(stated);
        note_errors(rig_.library().manager_object().value(), "manager", stated);
        return report(axes, stated);
    }

    /// A drive that has failed to start is started again by the manager itself, unless its set-up in the INIT has
    /// failed: such a drive is never started. An INIT that has failed stays failed: the manager's FIFOs and critical
    /// sections outlive it, and a new load refuses to start beside them.
    std::optional<std::string> again(Stated& stated) override {
        const auto never_started = [&](uint8_t node) { return rig_.drive_record(node).init_error.failed(); };
        if (!started_ || never_started(1) || never_started(2)) return std::nullopt;
        const std::array axes{rig_.use_axis(1), rig_.use_axis(2)};
        soak::await_end(plant(), "the re-initialisation", "both drives", kStartUp, [&] {
            return std::ranges::all_of(axes, [](const motion::Axis& axis) { return axis->network.initialised != 0; });
        });
        plant().run_for(10ms);
        note_log(stated);
        note_errors(rig_.library().manager_object().value(), "manager", stated);
        return report(axes, stated);
    }

private:
    /// The phases of both axes, and the movement of the second where its drive has come up.
    std::string report(const std::array<motion::Axis, 2>& axes, Stated& stated) {
        std::ostringstream result;
        for (uint8_t node = 1; node <= 2; ++node) {
            const motion::Axis& axis = axes[node - 1];
            note_errors(axis, "axis " + std::to_string(node), stated);
            result << "axis " << int{node} << ": network " << int{axis->network.initialised} << ", phase "
                   << static_cast<int>(axis->network.phase) << "\n";
        }
        // As a motion library does, it leaves an axis alone whose drive has not come up.
        if (started_ && axes[1]->network.initialised != 0) result << move(axes[1], stated);
        note_log(stated);
        return result.str();
    }

    /// Its global init, switching on, homing and a movement.
    std::string move(const motion::Axis& axis, Stated& stated) {
        constexpr int32_t kHome = 100;
        constexpr int32_t kTarget = 600;
        constexpr float kSpeed = 5000;
        const krx::NcMod& drive = drive_of(axis);
        const std::string on = "axis 2";
        // The homing and the movement each initialise their parameter group before the start.
        const sim::Duration homing = soak::limits::command(drive, soak::limits::kHoming);
        const sim::Duration moving = soak::limits::command(drive, soak::limits::kMovement);
        // Twice the time of the way at the commanded speed, for the ramps.
        const auto way = std::chrono::duration_cast<sim::Duration>(
            2 * std::chrono::duration<float>(std::abs(static_cast<float>(kTarget - kHome)) / kSpeed));
        const bool moved =
            act_on(
                axis, "global init", on, 4, 512, soak::limits::command(drive, soak::limits::kGlobalInit),
                [&] { return axis->global.initialised != 0; }, stated) &&
            act_on(
                axis, "switching on", on, 105, 258, soak::limits::command(drive, soak::limits::kSwitchOn),
                [&] { return axis->controller.on != 0; }, stated) &&
            issue(
                "homing", on, homing, [&] { return axis.home(kHome); }, stated) &&
            settle(
                axis, "homing", on, homing + kHomingMotion, [&] { return axis->homing.done != 0 && axis.standing(); },
                stated) &&
            issue(
                "move", on, homing, [&] { return axis.move(kTarget, kSpeed); }, stated) &&
            settle(
                axis, "move", on, moving + way, [&] { return axis->basis_move.in_position != 0; }, stated);
        if (!moved) return {};
        return "in position at " + std::to_string(axis->monitor.position) + ", drive at " +
               std::to_string(plant().drive(2).channel().axis.position());
    }

    bool started_ = false;
};

class Transfer final : public ManagerScenario {
public:
    using ManagerScenario::ManagerScenario;

    void prepare() override {
        boot(1);
        for (size_t at = 0; at < 1000; ++at) block_.push_back(static_cast<uint8_t>(1 + at * 7 + at / 251));
        files().write(kDevice, "sent", std::string(block_.begin(), block_.end()));
    }

    std::optional<std::string> again(Stated& stated) override { return act(stated); }

    std::string act(Stated& stated) override {
        const motion::Axis axis = rig_.use_axis(1);
        krx::NcDataBlockRecord& record = axis->data_block;
        record = {.par_id = krx::DrvParId{1711}, .index = {{{krx::DrvParId{1712}, 3}, {krx::DrvParId{1713}, 4}}}};
        krx::text_string_copy(record.device, kDevice);
        const bool moved = transfer(axis, "sent", 339, stated) && transfer(axis, "back", 338, stated);
        note_log(stated);
        if (!moved) return {};
        const sim::Blob in_drive = plant().drive(1).parameters().bytes(1711, sim::ParameterStore::Index{3, 4});
        const std::optional<std::string> back = files().read(kDevice, "back");
        const auto as_sent = [&](bool same) { return same ? "as sent" : "other bytes"; };
        return std::string("in the drive: ") + as_sent(in_drive == block_) +
               ", uploaded: " + (back ? as_sent(*back == std::string(block_.begin(), block_.end())) : "no file");
    }

private:
    /// Downloads or uploads block 1711 through a file.
    bool transfer(const motion::Axis& axis, const char* file, uint16_t action, Stated& stated) {
        krx::NcDataBlockRecord& record = axis->data_block;
        krx::text_string_copy(record.name, file);
        record.type = krx::NcDataObjectType{1};
        const std::string name = std::string(action == 339 ? "download of " : "upload to ") + file;
        // The idle task does the transfer, which ends through the record's done and error bytes.
        const sim::Duration limit =
            block_requests(block_.size()) * soak::limits::acyclic_request(drive_of(axis)) + soak::limits::kMargin;
        const bool issued = issue(
            name, "axis 1", limit, [&] { return axis.action(krx::NcSubject{162}, krx::NcAction{action}); }, stated);
        return issued && await_bytes(axis, name, "axis 1", limit, record.done, record.error, stated);
    }

    sim::Blob block_;
};

class DriveTrace final : public ManagerScenario {
public:
    using ManagerScenario::ManagerScenario;

    void prepare() override {
        boot(2);
        krx::NcTraceConfig& config = trace()->config = {.recording_time = 0.02F, .sampling_time = 0.001F};
        for (uint8_t node = 1; node <= 2; ++node) {
            config.data_points.at(node - 1) = {&rig_.axis(node).header, krx::DrvParId{kCycles}};
        }
        trace()->data_object = {.type = krx::NcDataObjectType{0}, .format = krx::NcDataObjectFormat{0}};
        krx::text_string_copy(trace()->data_object.name, "result");
    }

    std::optional<std::string> again(Stated& stated) override { return act(stated); }

    std::string act(Stated& stated) override {
        // The idle task sets the drives up while the command waits for it. The recording is saved at its end, and the
        // data object's done and error bytes tell how that went; a trace whose start has failed must end too.
        const bool started = issue(
            "trace", "the trace object", requests(),
            [&] { return trace().action(krx::NcSubject{304}, krx::NcAction{601}); }, stated);
        const bool recorded = started && finished(stated);
        note_log(stated);
        if (!recorded) return {};
        std::ostringstream result;
        const ModuleObject* const module = plant().modules().find("result");
        result << "result: " << (module == nullptr ? "missing" : std::to_string(module->sections.size()) + " sections");
        for (uint8_t node = 1; node <= 2; ++node) {
            result << ", drive " << int{node} << ": " << plant().drive(node).channel().trace.samples().size()
                   << " samples";
        }
        return result.str();
    }

private:
    motion::Trace trace() { return rig_.library().trace().value(); }

    /// The requests to both drives.
    sim::Duration requests() {
        return 2 * kTraceRequestsPerDrive * soak::limits::acyclic_request(rig_.drive_record(1)) + soak::limits::kMargin;
    }

    bool finished(Stated& stated) {
        const krx::NcTraceConfig& config = trace()->config;
        const krx::NcDataObject& saved = trace()->data_object;
        // The recording is saved at its end: its status leaves the recording, and the data object's done or error
        // byte, or an error on the trace object where it fails before, tells how it went.
        const motion::Trace object = trace();
        soak::await_end(plant(), "the trace", "the trace object",
                        soak::limits::recording(config.recording_time, config.sampling_time) + requests(), [&] {
                            return !krx::is_recording(config.status) &&
                                   (saved.done != 0 || saved.error != 0 || object.error().has_value());
                        });
        return noted_end(object, "the trace", saved.error, stated);
    }
};

}  // namespace

std::unique_ptr<Scenario> manager_load_boot_and_move(uint32_t seed) {
    return std::make_unique<LoadBootAndMove>(seed);
}

std::unique_ptr<Scenario> block_transfer(uint32_t seed) {
    return std::make_unique<Transfer>(seed);
}

std::unique_ptr<Scenario> drive_trace(uint32_t seed) {
    return std::make_unique<DriveTrace>(seed);
}

}  // namespace failing_calls
