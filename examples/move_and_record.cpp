// The main job, with both modules: the drives boot, a PLC program homes an axis and moves it, and the trace recorder
// records the movement and saves it as CSV.
#include <cstdio>

#include "examples/motion_library/motion_library.h"
#include "examples/plc_steps.h"
#include "examples/scene.h"
#include "sim/project/plant.h"
#include "sim/services/files.h"
#include "sim/services/variables.h"
#include "trace/include/QvTrace.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kDevice = "RESULTS";
constexpr const char* kPosition = "Feed.Position";
constexpr const char* kSpeed = "Feed.Speed";

// Taken per second, and with the 100,000 that make_ready() sets as acceleration, each ramp lasts
// 0.2 s and covers 2,000, and the 6,000 between them take 0.3 s. The move of 0.7 s thus ends
// within the recording.
constexpr int32_t kTarget = 10'000;
constexpr float kTopSpeed = 20'000;

// N comes from the array itself, so the bound fits the field. A longer text is cut to N - 1
// characters and still ends in a NUL.
template <size_t N>
void set_text(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

/// The recorder's function blocks, as the PLC program uses them.
class Recording {
public:
    Recording(sim::Plant& plant, const sim::Module& library) : plant_(plant), library_(library) {}

    /// Records position and speed, from a little before the axis starts to move.
    void arm() {
        // This block has to end first, because its Ident ties the data points, the trigger, the
        // timing, the recorder and the CSV export to one configuration.
        execute("QvTraceConfigCreate", create_);
        for (const char* name : {kPosition, kSpeed}) {
            QvTraceConfigAddDataPointType point{.Ident = create_.Ident};
            set_text(point.DataPointName, name);
            execute("QvTraceConfigAddDataPoint", point);
        }
        QvTraceConfigAddStartTriggerType trigger{.Ident = create_.Ident, .Condition = ABOVE_THRESHOLD};
        set_text(trigger.DataPointName, kSpeed);
        execute("QvTraceConfigAddStartTrigger", trigger);
        // The negative offset starts the recording 0.1 s before the trigger, which leaves 0.9 s of
        // the total for what follows.
        QvTraceConfigSetTimingType timing{.Ident = create_.Ident, .TotalRecordingTime = 1, .TriggerOffsetTime = -0.1F};
        execute("QvTraceConfigSetTiming", timing);

        recorder_ = {.Ident = create_.Ident, .Enable = 1};
        await_recorder("the recorder waits for its trigger", recorder_.WaitingForTrigger);
    }

    void save(const char* file) {
        await_recorder("the recording ends", recorder_.DataAvailable);
        QvTraceDataSaveCsvType csv{.Ident = create_.Ident};
        set_text(csv.DeviceName, kDevice);
        set_text(csv.FileName, file);
        execute("QvTraceDataSaveCsv", csv);
    }

private:
    // Execute stays set while the block is called once per cycle. An Error ends the wait as Done
    // does, so that it fails at once under the block's name. The block may be a local of the
    // caller, since nothing here calls it after the return.
    template <typename Block>
    void execute(const char* name, Block& block) {
        const auto call = library_.function<void(Block*)>(name);
        block.Execute = 1;
        demo::cycle_until(plant_, name, [&] {
            call(&block);
            return block.Done || block.Error;
        });
        demo::expect(!block.Error, name);
    }

    // `state` must refer to an output of recorder_: each call updates it, and the condition reads
    // it afresh. recorder_ is a member because arm() and save() go on calling the same instance.
    void await_recorder(const char* expectation, const bool& state) {
        const auto call = library_.function<decltype(QvTraceRecorder)>("QvTraceRecorder");
        demo::cycle_until(plant_, expectation, [&] {
            call(&recorder_);
            return state;
        });
    }

    sim::Plant& plant_;
    const sim::Module& library_;
    QvTraceConfigCreateType create_{};
    QvTraceRecorderType recorder_{};
};

void play(const std::filesystem::path& out) {
    sim::Plant plant;
    plant.service<sim::Files>().add_device(kDevice, out);
    Recording recording(plant, plant.load(sim::kTraceModule));
    plant.boot({.drives = 2});
    const motion::Axis axis = motion::Manager::find().value().axis("Axis1").value();
    demo::say("Two drives are in cyclic operation after %d ms.", static_cast<int>(plant.now() / 1ms));

    demo::make_ready(plant, axis);
    demo::say("Axis1 is initialised, switched on and homed.");

    plant.service<sim::Variables>().add(kPosition, axis->monitor.position);
    plant.service<sim::Variables>().add(kSpeed, axis->monitor.speed);
    recording.arm();
    // This standstill of 200 ms is longer than the 100 ms that the recording reaches back before
    // its trigger.
    plant.run_for(200ms);
    demo::say("The recorder waits for %s to rise.", kSpeed);

    const auto started = plant.now();
    const auto move = [&] { return axis.move(kTarget, kTopSpeed); };
    demo::command(plant, axis, "the axis arrives", move, axis->basis_move.in_position);
    demo::expect(axis->monitor.position == kTarget, "the axis stands at its target");
    demo::say("The axis has moved to %d in %d ms.", axis->monitor.position,
              static_cast<int>((plant.now() - started) / 1ms));

    recording.save("movement");
    // save() is given the bare name; the file that is read carries a number and an extension.
    demo::show_excerpt(out / "movement_001.csv", 100);
}

const demo::Scene scene{60, "move-and-record", "An axis is homed and moved while the recorder traces it", play};

}  // namespace
