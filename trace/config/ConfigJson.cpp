#include "trace/config/ConfigJson.h"

#include <cstdio>

#include "trace/config/ConfigElement.h"

using QvTrace2::QvalTraceConfig;

namespace {

std::string Escaped(char c) {
    constexpr std::string_view Special = "\"\\\b\f\n\r\t";
    constexpr std::string_view Letters = "\"\\bfnrt";
    if (const size_t index = Special.find(c); index != std::string_view::npos) return {'\\', Letters[index]};
    if (static_cast<uint8_t>(c) >= ' ') return {c};
    std::array<char, sizeof "\\u0000"> text{};
    std::snprintf(text.data(), text.size(), "\\u%04x", static_cast<uint8_t>(c));
    return text.data();
}

std::string Quoted(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) json += Escaped(c);
    return json + '"';
}

std::string TimingOf(const QvalTraceConfig& config) {
    std::string json = R"({ "TotalRecordingTime":)" + Quoted(NumberText(config.totalRecordingTime));
    json += R"(, "TriggerOffsetTime":)" + Quoted(NumberText(config.triggerOffsetTime));
    json += R"(, "KORVEXSampleTime":)" + Quoted(NumberText(config.korvexSampleTime));
    json += R"(, "PVTaskClass":)" + Quoted(std::to_string(config.taskClass));
    json += R"(, "PlcSampleTime":)" + Quoted(NumberText(config.plcSampleTime));
    return json + " }";
}

// The members of a slot's entry behind its ID; nothing for a slot that is not in use.

std::string MembersOf(const std::string& dataPoint) {
    return dataPoint.empty() ? "" : R"(,"Name":)" + Quoted(dataPoint);
}

std::string MembersOf(const QvalTraceConfig::StartTrigger& trigger) {
    if (!trigger.inUse()) return "";
    std::string json = R"(,"DataPoint":)" + Quoted(trigger.dataPoint);
    json += R"(,"Event":)" + std::to_string(trigger.condition);
    json += R"(,"Threshold":)" + Quoted(NumberText(trigger.threshold));
    json += R"(,"Window":)" + Quoted(NumberText(trigger.window));
    return json;
}

template <typename Slots>
std::string ListOf(const Slots& slots) {
    std::string entries;
    for (size_t index = 0; index < slots.size(); ++index) {
        const std::string members = MembersOf(slots[index]);
        if (members.empty()) continue;
        if (!entries.empty()) entries += ',';
        entries += R"({"ID":)" + std::to_string(index + 1) + members + '}';
    }
    return '[' + entries + ']';
}

}  // namespace

std::string JsonOf(const QvalTraceConfig& config) {
    std::string json = R"({ "TypeID":)" + Quoted(config.typeIdent);
    json += R"(, "Timing":)" + TimingOf(config);
    json += R"(, "DataPoints":)" + ListOf(config.dataPoints);
    json += R"(, "Triggers":)" + ListOf(config.startTriggers);
    return json + " }";
}
