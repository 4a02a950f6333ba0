#include "trace/engine/StartTrigger.h"

namespace Trace {
namespace {

bool Holds(const Trigger& trigger, double value) {
    const double distance = value - trigger.threshold;
    const bool above = distance > trigger.window;
    const bool below = distance < -trigger.window;
    switch (trigger.condition) {
        case IN_WINDOW:
        case ENTER_WINDOW: return !above && !below;
        case OUT_OF_WINDOW:
        case LEAVE_WINDOW: return above || below;
        case ABOVE_THRESHOLD:
        case GOES_ABOVE_WINDOW: return above;
        case BELOW_THRESHOLD:
        case GOES_BELOW_WINDOW: return below;
    }
    return false;
}

bool IsEdge(QvTraceTriggerConditionEnum condition) {
    return condition == ENTER_WINDOW || condition == LEAVE_WINDOW || condition == GOES_ABOVE_WINDOW ||
           condition == GOES_BELOW_WINDOW;
}

}  // namespace

bool Evaluate(Trigger& trigger, double value) {
    if (!Holds(trigger, value)) {
        trigger.state = Trigger::Armed;
        return false;
    }
    trigger.state |= IsEdge(trigger.condition) ? Trigger::Held : Trigger::Held | Trigger::Armed;
    return (trigger.state & Trigger::Armed) != 0;
}

}  // namespace Trace
