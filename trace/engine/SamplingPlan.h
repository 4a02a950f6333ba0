// How the times of a process-variable recording turn into cycles and records.
#pragma once

#include <cstdint>
#include <optional>

/// The most bytes that the records of one recording take.
inline constexpr uint32_t SampleBufferLimit = 16'000'000;

struct SamplingRequest {
    float totalTime;  ///< Seconds, as are the next two.
    float triggerOffset;
    std::optional<float> sampleTime;
    uint32_t cycleUsecs;
    uint32_t recordSize;
};

struct SamplingPlan {
    enum class Remark {
        None,
        Raised,    ///< The buffer limit has decided the sample time.
        Adjusted,  ///< No whole number of cycles comes close to the sample time asked for.
    };

    uint64_t divider;     ///< Cycles from one record to the next.
    uint32_t capacity;    ///< Records; even.
    uint32_t preTrigger;  ///< Records kept from before the trigger.
    uint64_t delay;       ///< The cycle of the first record, counting the trigger's as 1; 0 is 1 too.
    float sampleTime;     ///< Seconds, as it turns out.
    Remark remark;
};

SamplingPlan PlanSampling(const SamplingRequest& request);
