// The evaluation of a start trigger.
#pragma once

#include "trace/include/QvTraceBridge.h"

namespace Trace {

/// Whether the trigger fires on this value; updates its state bits. Not-a-number counts as inside the window. Cyclic.
bool Evaluate(Trigger& trigger, double value);

/// Triggers that differ only in their window count as the same.
constexpr bool IsSameTrigger(const Trigger& a, const Trigger& b) {
    return a.condition == b.condition && a.threshold == b.threshold;
}

}  // namespace Trace
