#include "trace/engine/TraceParameters.h"

#include <cmath>

#include "platform/task_class.h"

namespace {

constexpr float TimeLimit = 1'000'000;
constexpr float MinSampleTime = 0.00005F;
constexpr float MaxSampleTime = 100'000;
constexpr double SampleStepsPerSecond = 200'000;
constexpr float DefaultBufferFactor = 32;
constexpr float MaxBufferFactor = 65536;

// Every test is written so that not-a-number fails it.

bool IsWholeNumber(float value, float lowest, float highest) {
    return value >= lowest && value <= highest && value == std::trunc(value);
}

bool IsValidSampleTime(float time) {
    return time == 0 || (time >= MinSampleTime && time <= MaxSampleTime);
}

float RoundSampleTime(float time) {
    return static_cast<float>(std::floor(time * SampleStepsPerSecond + 0.5) / SampleStepsPerSecond);
}

}  // namespace

bool TraceParameters::IsValidTotal(float total, std::optional<float> offset) {
    return total >= MinRecordingTime && total < TimeLimit && !(-offset.value_or(0) > total);
}

bool TraceParameters::IsValidOffset(float offset, std::optional<float> total) {
    return std::abs(offset) < TimeLimit && -offset <= total.value_or(TimeLimit);
}

void TraceParameters::reset() {
    for (std::atomic<float>& value : values_) value = NAN;
    values_[PARAM_PV_TASK_CLASS] = TC_FIRST;
    values_[PARAM_DRIVE_BUFFER_FACTOR] = DefaultBufferFactor;
}

std::optional<float> TraceParameters::get(QvTraceConfigParamEnum id) const {
    const auto index = static_cast<size_t>(id);
    const float value = index < values_.size() ? values_[index].load() : NAN;
    return std::isnan(value) ? std::nullopt : std::optional(value);
}

Status TraceParameters::set(QvTraceConfigParamEnum id, float value) {
    bool valid = false;
    switch (id) {
        case PARAM_PV_TASK_CLASS: valid = IsWholeNumber(value, TC_FIRST, TC_LAST); break;
        case PARAM_DRIVE_BUFFER_FACTOR: valid = IsWholeNumber(value, 1, MaxBufferFactor); break;
        case PARAM_TOTAL_RECORDING_TIME: valid = IsValidTotal(value, get(PARAM_TRIGGER_OFFSET_TIME)); break;
        case PARAM_TRIGGER_OFFSET_TIME: valid = IsValidOffset(value, get(PARAM_TOTAL_RECORDING_TIME)); break;
        case PARAM_PV_SAMPLE_TIME:
        case PARAM_DRIVE_SAMPLE_TIME:
            valid = IsValidSampleTime(value);
            value = RoundSampleTime(value);
            break;
        default: return TRC_E_NO_DATA;
    }
    if (!valid) return TRC_E_INVALID_ARG;
    values_[id] = value;
    return TRC_OK;
}

void TraceParameters::setTiming(float total, float offset) {
    values_[PARAM_TOTAL_RECORDING_TIME] = total;
    values_[PARAM_TRIGGER_OFFSET_TIME] = offset;
}
