// The armed timers, in the order in which they fire.
#pragma once

#include <vector>

#include "sim/kernel/service.h"

namespace sim {

inline constexpr Duration kNever = Duration::max();

class TimerQueue {
public:
    TimerQueue() = default;
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;
    ~TimerQueue() { clear(); }

    /// A period of zero fires once.
    void arm(Timer& timer, Duration due, Duration period);
    void disarm(Timer& timer);
    void clear();

    Duration next_due() const { return timers_.empty() ? kNever : timers_.back()->due_; }
    void fire_next();

private:
    std::vector<Timer*> timers_;  ///< The next to fire is last.
};

}  // namespace sim
