// The drive manager's multi-axis trace: two drives record their own movement, on the trigger of one of them.
#include <cstdio>
#include <string>

#include "examples/motion_library/motion_library.h"
#include "examples/plc_steps.h"
#include "examples/scene.h"
#include "sim/services/files.h"

namespace {

using namespace std::chrono_literals;
using krx::NcAction;
using krx::NcDataObjectFormat;
using krx::NcSubject;

constexpr const char* kDevice = "RESULTS";

// Parameters of the simulated drive.
constexpr krx::DrvParId kPosition{sim::wire::par::kPosition};
constexpr krx::DrvParId kSpeed{sim::wire::par::kSpeed};

/// Records both positions, from a little before the first axis starts to move.
void configure(const motion::Trace& trace, const motion::Axis& first, const motion::Axis& second) {
    // The assignment replaces the whole configuration, so members not named here return to their
    // defaults. One second sampled every 2 ms gives about 500 samples per axis, some 50 of them
    // from before the trigger. Only the first axis triggers; the second is recorded along with it.
    trace->config = {
        .recording_time = 1,
        .sampling_time = 0.002F,
        .delay = -0.1F,
        .trigger = {.handle = first.handle(), .par_id = kSpeed, .condition = krx::NcTriggerCondition::GoesAboveWindow},
        .data_points = {{{first.handle(), kPosition}, {second.handle(), kPosition}}},
    };
    // The name has no extension: the same destination serves axes.mtc, axes.bin and axes.csv in
    // turn.
    krx::NcDataObject& result = trace->data_object;
    std::snprintf(result.device.data(), result.device.size(), "%s", kDevice);
    std::snprintf(result.name.data(), result.name.size(), "axes");
    result.type = krx::NcDataObjectType::File;
}

void play(const std::filesystem::path& out) {
    sim::Plant plant;
    plant.service<sim::Files>().add_device(kDevice, out);
    plant.boot({.drives = 2});
    const motion::Manager manager = motion::Manager::find().value();
    const motion::Axis first = manager.axis("Axis1").value();
    const motion::Axis second = manager.axis("Axis2").value();
    const motion::Trace trace = manager.trace().value();
    demo::make_ready(plant, first);
    demo::make_ready(plant, second);

    // Both saves, and the recording between them, report in the one data_object.done, so each has
    // to end before the next begins.
    const auto save = [&](NcSubject subject, const char* expectation) {
        const auto action = [&] { return trace.action(subject, NcAction::Save); };
        demo::command(plant, trace, expectation, action, trace->data_object.done);
    };
    configure(trace, first, second);
    save(NcSubject::TraceConfig, "the configuration is saved");
    demo::say("Two axes are homed, and the trace's configuration is in axes.mtc.");

    // Only issued, not awaited: the end comes after the recording, and that needs the movement
    // below. Waiting here would run into the 5 s limit.
    demo::issue(plant, "the trace starts", [&] { return trace.action(NcSubject::Trace, NcAction::StartAndSave); });
    // Gives the drives more than the 0.1 s of history that the delay asks for.
    plant.run_for(300ms);
    demo::say("Both drives wait for Axis1 to move.");
    demo::issue(plant, "Axis1 moves", [&] { return first.move(10'000, 20'000); });
    plant.run_for(200ms);
    // Axis1 was started 200 ms earlier and set off the trigger, so this movement begins well
    // inside the second that is recorded.
    demo::issue(plant, "Axis2 moves", [&] { return second.move(-4'000, 10'000); });
    demo::await(plant, trace, "the recording is saved", trace->data_object.done);
    demo::say("The recording has ended: %d bytes in axes.bin.", static_cast<int>(file_size(out / "axes.bin")));

    // Just the format changes; device, name and type stay as configure() set them.
    trace->data_object.format = NcDataObjectFormat::Csv;
    save(NcSubject::Trace, "the recording is exported");
    demo::show_excerpt(out / "axes.csv", 50);
}

const demo::Scene scene{65, "record-drives", "Two drives record their movement on one trigger", play};

}  // namespace
