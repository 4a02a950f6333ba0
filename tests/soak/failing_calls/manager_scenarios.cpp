// The drive manager as a motion library uses it: INIT, the start-up of the drives and a movement; or a transfer or a
// multi-axis trace on drives that have started.
#include <algorithm>
#include <array>
#include <sstream>

#include "drive/core/support/text.h"
#include "sim/services/files.h"
#include "sim/services/module_store.h"
#include "tests/drive/support/drive_rig.h"
#include "tests/soak/failing_calls/scenario.h"
#include "tests/soak/failing_calls/stock.h"

namespace failing_calls {
namespace {

using krx::NcIfResult;
using test::DriveRig;

constexpr const char* kDevice = "DATA";
constexpr uint16_t kCycles = 1704;  ///< A parameter by which a simulated drive counts its cycles.

/// A command that neither ends nor states an error within this time hangs.
constexpr sim::Duration kPatience = 30s;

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

    /// Issues an action again in later cycles while the manager is busy. False, and noted, when it is refused.
    bool issue(const std::string& name, const std::function<NcIfResult()>& action, Stated& stated) {
        NcIfResult result = NcIfResult::Busy;
        if (!plant().run_until([&] { return (result = action()) != NcIfResult::Busy; }, kPatience)) {
            throw std::runtime_error(name + " stays busy");
        }
        if (result == NcIfResult::Ok) return true;
        stated.push_back(name + " answers " + std::to_string(static_cast<int>(result)));
        return false;
    }

    /// Runs until the condition holds or the object has an error. False for the error, which is noted.
    bool settle(const motion::Object& object, const std::string& name, const sim::Controller::Condition& done,
                Stated& stated) {
        if (!plant().run_until([&] { return done() || object.error().has_value(); }, kPatience)) {
            throw std::runtime_error(name + " neither ends nor states an error");
        }
        if (!object.error()) return true;
        note_errors(object, name, stated);
        return false;
    }

    /// Runs until the object's command slots are free again, and notes its errors.
    bool command(const motion::Object& object, const std::string& name, Stated& stated) {
        const krx::NcObj& record = *object.handle()->object;
        const auto free = [&] { return record.command.busy == 0 && record.hprio.busy == 0; };
        if (!plant().run_until(free, kPatience)) throw std::runtime_error(name + " keeps its command slot");
        const size_t before = stated.size();
        note_errors(object, name, stated);
        return stated.size() == before;
    }

    /// Issues an action and waits for the end of its command.
    bool act_on(const motion::Object& object, const std::string& name, uint16_t subject, uint16_t action,
                Stated& stated) {
        return issue(
                   name, [&] { return object.action(krx::NcSubject{subject}, krx::NcAction{action}); }, stated) &&
               command(object, name, stated);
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
        plant().await([&] { return startup.done != 0 || init_failed(); }, 600s);
        const bool started = startup.done != 0;
        plant().run_for(10ms);
        note_log(stated);

        std::ostringstream result;
        note_errors(rig_.library().manager_object().value(), "manager", stated);
        for (uint8_t node = 1; node <= 2; ++node) {
            const motion::Axis& axis = axes[node - 1];
            note_errors(axis, "axis " + std::to_string(node), stated);
            result << "axis " << int{node} << ": network " << int{axis->network.initialised} << ", phase "
                   << static_cast<int>(axis->network.phase) << "\n";
        }
        // As a motion library does, it leaves an axis alone whose drive has not come up.
        if (started && axes[1]->network.initialised != 0) result << move(axes[1], stated);
        note_log(stated);
        return result.str();
    }

private:
    /// Its global init, switching on, homing and a movement.
    std::string move(const motion::Axis& axis, Stated& stated) {
        const bool moved = act_on(axis, "global init", 4, 512, stated) &&
                           act_on(axis, "switching on", 105, 258, stated) &&
                           issue(
                               "homing", [&] { return axis.home(100); }, stated) &&
                           settle(
                               axis, "homing", [&] { return axis->homing.done != 0 && axis.standing(); }, stated) &&
                           command(axis, "homing", stated) &&
                           issue(
                               "move", [&] { return axis.move(600, 5000); }, stated) &&
                           settle(
                               axis, "move", [&] { return axis->basis_move.in_position != 0; }, stated);
        if (!moved) return {};
        return "in position at " + std::to_string(axis->monitor.position) + ", drive at " +
               std::to_string(plant().drive(2).channel().axis.position());
    }
};

class Transfer final : public ManagerScenario {
public:
    using ManagerScenario::ManagerScenario;

    void prepare() override {
        boot(1);
        for (size_t at = 0; at < 1000; ++at) block_.push_back(static_cast<uint8_t>(1 + at * 7 + at / 251));
        files().write(kDevice, "sent", std::string(block_.begin(), block_.end()));
    }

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
        if (!act_on(axis, name, 162, action, stated)) return false;
        const krx::NcObj& object = *axis.handle()->object;
        if (!plant().run_until([&] { return object.work.transfer.type == krx::NcTransferType::None; }, kPatience)) {
            throw std::runtime_error(name + " does not end");
        }
        const size_t before = stated.size();
        note_errors(axis, name, stated);
        return stated.size() == before;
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

    std::string act(Stated& stated) override {
        const bool recorded = act_on(trace(), "trace", 304, 601, stated) && finished(stated);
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

    bool finished(Stated& stated) {
        const krx::nc_list& record = rig_.manager();
        if (!plant().run_until([&] { return record.multi_axis_trace.running == nullptr; }, kPatience)) {
            throw std::runtime_error("the trace does not end");
        }
        const size_t before = stated.size();
        note_errors(trace(), "trace", stated);
        return stated.size() == before;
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
