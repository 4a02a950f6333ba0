// The numeric parameters of a trace object and the values that they may take.
#pragma once

#include <array>
#include <atomic>
#include <optional>

#include "trace/support/Status.h"

inline constexpr float MinRecordingTime = 0.001F;

/// Of fixed size, since PLC programs set parameters in their cycle while other tasks read them.
class TraceParameters {
public:
    TraceParameters() { reset(); }

    /// Back to the defaults; the times have none.
    void reset();

    std::optional<float> get(QvTraceConfigParamEnum id) const;

    /// Checks the value, also against the other parameters, and stores it. Sample times are rounded to 5 µs.
    Status set(QvTraceConfigParamEnum id, float value);

    /// Stores two values that have passed the checks below against each other.
    void setTiming(float total, float offset);

    static bool IsValidTotal(float total, std::optional<float> offset);
    static bool IsValidOffset(float offset, std::optional<float> total);

private:
    std::array<std::atomic<float>, PARAM_DRIVE_SAMPLE_TIME + 1> values_;  ///< By id; not-a-number when not set.
};
