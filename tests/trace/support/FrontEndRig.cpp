/*
 * Drives the recorder through its component objects, as a front end does. start() comes first,
 * because config() and recorded() take the value of a lookup that finds nothing until the library
 * has registered them. recordNow() then chains the calls of one recording in their order, with
 * awaitStatus() between them. The PrintTo functions make failed expectations readable.
 */
#include "tests/trace/support/FrontEndRig.h"

namespace sim {

void PrintTo(const Value& value, std::ostream* out) {
    *out << "type " << value.type << ": " << testing::PrintToString(value.content);
}

void PrintTo(const ConfigMember& member, std::ostream* out) {
    *out << member.key << ' ' << member.type << " = " << member.value.value_or("(none)");
}

}  // namespace sim

namespace test {

void FrontEndRig::start() {
    load();
    controller.await([] { return sim::ComponentObject::find("NewTraceRecord").has_value(); });
    controller.run_for(1ms);
}

Code FrontEndRig::invoke(const std::string& method, const std::vector<sim::Value>& inputs) {
    return controller.call([&] { return config().invoke(method, inputs).status; });
}

std::vector<std::string> FrontEndRig::dataPoints() {
    std::vector<std::string> names;
    for (int number = 1; number <= 32; ++number) names.push_back(get("DataPoint" + std::to_string(number)).text());
    while (!names.empty() && names.back().empty()) names.pop_back();
    return names;
}

void FrontEndRig::awaitStatus(QvTraceRecorderStateEnum state) {
    controller.call([state] {
        while (get("TraceStatus").integer() != state) sim::sleep(1ms);
    });
}

void FrontEndRig::recordNow(const std::vector<std::string>& names, float seconds) {
    for (const std::string& name : names) EXPECT_EQ(invoke("AddDataPoint", {name}), 0U) << name;
    EXPECT_EQ(set("Timing_TotalRecordingTime", seconds), 0U);
    EXPECT_EQ(invoke("Activate"), 0U);
    awaitStatus(WAIT_START_TRIGGER);
    EXPECT_EQ(invoke("ForceStart"), 0U);
    controller.run_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    awaitStatus(DATA_AVAILABLE);
}

}  // namespace test
