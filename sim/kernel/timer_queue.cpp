// Arming and firing timers.
#include "sim/kernel/timer_queue.h"

#include <algorithm>

#include "sim/kernel/machine.h"

namespace sim {

// Keeps the armed timers sorted with the earliest at the back, where firing pops it. A new timer
// goes in front of those due at the same time, so equals fire in the order of arming.
void TimerQueue::arm(Timer& timer, Duration due, Duration period) {
    disarm(timer);
    timer.due_ = due;
    timer.period_ = period;
    timer.armed_ = true;
    timers_.insert(std::ranges::find_if(timers_, [&](const Timer* other) { return other->due_ <= due; }), &timer);
}

void TimerQueue::disarm(Timer& timer) {
    if (timer.armed_) std::erase(timers_, &timer);
    timer.armed_ = false;
}

void TimerQueue::clear() {
    for (Timer* timer : timers_) timer->armed_ = false;
    timers_.clear();
}

void TimerQueue::fire_next() {
    Timer& timer = *timers_.back();
    timers_.pop_back();
    timer.armed_ = false;
    // Armed again before the callback runs, so that the callback can stop or restart the timer.
    // Counting from the due time avoids drift.
    if (timer.period_ > Duration::zero()) arm(timer, timer.due_ + timer.period_, timer.period_);
    timer.callback_();
}

void Timer::start_at(Duration time) {
    scheduler().arm(*this, time, {});
}

void Timer::start_every(Duration period, Duration offset) {
    if (period <= Duration::zero()) trap("a periodic timer needs a period");
    // Firing times lie on a grid from time zero: at 25 with period 10 and offset 3, 23 has passed,
    // so the first is 33.
    Duration first = now() / period * period + offset % period;
    if (first <= now()) first += period;
    scheduler().arm(*this, first, period);
}

void Timer::stop() {
    // A timer may outlive the controller, which disarms it then.
    if (armed_) scheduler().disarm(*this);
}

}  // namespace sim
