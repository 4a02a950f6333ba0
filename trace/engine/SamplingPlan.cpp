#include "trace/engine/SamplingPlan.h"

#include <algorithm>
#include <cmath>

namespace {

/// In single precision, which rounds a time such as 0.1F back to the microseconds that were meant.
float ToUsecs(float seconds) {
    return seconds * 1e6F;
}

uint64_t Ceil(double value) {
    return static_cast<uint64_t>(std::ceil(value));
}

uint64_t SmallestDivider(const SamplingRequest& request) {
    const float bytes =
        ToUsecs(request.totalTime) * static_cast<float>(request.recordSize) / static_cast<float>(request.cycleUsecs);
    return Ceil(bytes / static_cast<float>(SampleBufferLimit));
}

uint64_t RequestedDivider(const SamplingRequest& request) {
    // Just under a million, so that a time a hair above a whole number of cycles does not cost another one.
    constexpr double UsecsPerSecond = 999'999;
    return std::max<uint64_t>(1, Ceil(request.sampleTime.value_or(0) * UsecsPerSecond / request.cycleUsecs));
}

/// More than half a cycle or a tenth away from what was asked for.
bool IsFarOff(float effective, float requested, uint32_t cycleUsecs) {
    const double difference = std::abs(double{effective} - requested);
    return difference * 2e6 > cycleUsecs || difference * 10 > requested;
}

}  // namespace

SamplingPlan PlanSampling(const SamplingRequest& request) {
    const double cycle = request.cycleUsecs;
    const uint64_t requested = RequestedDivider(request);

    SamplingPlan plan{};
    plan.divider = std::max(requested, SmallestDivider(request));
    const double period = cycle * static_cast<double>(plan.divider);
    plan.sampleTime = static_cast<float>(period / 1e6);
    if (plan.divider > requested) {
        plan.remark = SamplingPlan::Remark::Raised;
    } else if (request.sampleTime && IsFarOff(plan.sampleTime, *request.sampleTime, request.cycleUsecs)) {
        plan.remark = SamplingPlan::Remark::Adjusted;
    }

    const uint64_t wanted = Ceil(ToUsecs(request.totalTime) / period + 1.5);
    plan.capacity = static_cast<uint32_t>(std::min<uint64_t>(wanted, SampleBufferLimit / request.recordSize)) & ~1U;

    // The lead makes an offset of 0 keep the record from just before the trigger.
    constexpr double LeadUsecs = 100;
    const double cycles = (ToUsecs(request.triggerOffset) - LeadUsecs) / cycle;
    if (cycles >= 0) {
        plan.delay = static_cast<uint64_t>(cycles);
    } else {
        const uint64_t history = Ceil(-cycles / static_cast<double>(plan.divider));
        plan.preTrigger = static_cast<uint32_t>(std::min<uint64_t>(history, plan.capacity));
    }
    return plan;
}
