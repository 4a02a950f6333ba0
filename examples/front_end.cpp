// A front end sets up a recording through the component objects, stores its configuration, reads it and exports it.
#include "sim/peers/front_end.h"

#include <algorithm>
#include <cmath>

#include "examples/scene.h"
#include "sim/kernel/controller.h"
#include "sim/services/config_database.h"
#include "sim/services/files.h"
#include "sim/services/host_program.h"
#include "sim/services/variables.h"
#include "trace/include/QvTraceTypes.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kTension = "Winder:tension";

void configure(const sim::ComponentObject& config) {
    const uint32_t statuses[] = {
        config.invoke("AddDataPoint", {kTension}).status,
        config.invoke("SetStartTrigger", {int32_t{GOES_ABOVE_WINDOW}, kTension, 130.0, 0.0}).status,
        config.set("Timing_TotalRecordingTime", 0.4F),
        config.set("Timing_TriggerOffsetTime", -0.1F),
        config.set("RecordedDataName", "tension"),
        config.invoke("SaveTraceConfig").status,
    };
    demo::expect(std::ranges::count(statuses, 0U) == std::ssize(statuses), "every setting is accepted");
    demo::say("It finds \"NewTraceConfig\" with %zu members, edits it and stores this:",
              config.type().members().size());
    demo::say("  %s", config.get("CurrentTrcConfig").text().c_str());
}

void record(const sim::ComponentObject& config, const sim::ComponentObject& recorded) {
    demo::expect(config.invoke("Activate").status == 0, "the recording starts");
    while (config.get("TraceStatus").integer() != DATA_AVAILABLE) sim::sleep(20ms);

    const sim::Reply reply = recorded.invoke("GetRecordedDataArray", {kTension, uint16_t{8192}, int64_t{0}}, 2);
    demo::expect(reply.status == 0, "the values can be read");
    const std::vector<double> values = reply.values[0].reals();
    const auto peak = std::ranges::max_element(values);
    const int64_t delay = reply.values[1].integers()[peak - values.begin()] - recorded.get("TriggerTime").integer();
    demo::say("From \"NewTraceRecord\" it reads %zu values. The highest is %.1f N, %.0f ms after the trigger.",
              values.size(), *peak, static_cast<double>(delay) / 1000);
}

void save(const sim::ComponentObject& config) {
    const auto newest = [&](const char* list) { return config.get(list).texts().front(); };
    demo::expect(QvTraceStatus(config.invoke("SaveData", {";", "."}).status) == TRC_PENDING, "the export starts");
    while (!newest("strArrayDescription").starts_with("SaveData")) sim::sleep(20ms);
    demo::say("It calls \"SaveData\" and watches the event list: %s  %s", newest("strArrayTime").c_str(),
              newest("strArrayDescription").c_str());
}

void play(const std::filesystem::path& out) {
    float tension = 0;
    sim::Controller controller;
    controller.service<sim::Files>().add_device("USER", out);
    controller.service<sim::ConfigDatabase>().elements["voskQuarvel/Settings"] = {
        "vqvcfg", {{"FileDeviceName", "STRING", "USER"}}};
    controller.service<sim::Variables>().add(kTension, tension);
    controller.add_program(1, [&] {  // A splice runs through after a second.
        const float since = std::chrono::duration<float>(sim::now() - 1s).count();
        tension = 100 + 60 * std::exp(-400 * since * since);
    });

    controller.load(sim::kTraceModule);
    controller.await([] { return sim::ComponentObject::find("NewTraceRecord").has_value(); });
    controller.call([] {
        const sim::ComponentObject config = sim::ComponentObject::find("NewTraceConfig").value();
        configure(config);
        record(config, sim::ComponentObject::find("NewTraceRecord").value());
        save(config);
    });

    const auto packed = sim::run_host_program({"tar", "-xzOf", out / "tension.tar.gz", "./tension_001.csv"});
    demo::expect(packed && exists(out / "tension_wq.csv"), "an archive and a chart file");
    demo::say("tension.tar.gz holds tension_001.csv with %d lines; tension_wq.csv is the chart file.",
              static_cast<int>(std::ranges::count(*packed, '\n')));
}

const demo::Scene scene{15, "front-end", "A front end records a signal and exports it as an archive", play};

}  // namespace
