/*
 * Holds jobs on a simulated controller to their time limits and checks that an outcome, once
 * shown, does not turn into another that its kind of ending rules out. Jobs::start files a job
 * among the open ones and, if it has an outcome to read, among the watched ends as well. The run
 * and poll methods advance the clock and call all_in_time as they go. The first breach adds a test
 * failure and sets overdue_, after which all_in_time keeps returning false. The free await_end
 * functions wait for a single job and throw instead.
 */
#include "tests/soak/support/jobs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace soak {
namespace {

// Whole microseconds with three decimals, so 12345 microseconds read as 12.345 ms.
std::string milliseconds(sim::Duration time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms",
                  static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(time).count()) / 1000.0);
    return text;
}

std::string shown(const Outcome& outcome) {
    if (outcome.done && outcome.failed) return "done and failure at once";
    if (outcome.done) return "done";
    return outcome.failed ? "failure" : "neither done nor failure";
}

}  // namespace

std::string Job::overdue() const {
    std::string text = what + " on " + on + ", started at " + milliseconds(started) + ", has not ended within its " +
                       milliseconds(limit);
    if (held > sim::Duration{}) text += " and the " + milliseconds(held) + " that restarts held its drive";
    return text;
}

void await_end(sim::Controller& controller, const Job& job, const sim::Controller::Condition& ended) {
    // Counted from the job's start, not from this call; if the limit has already passed, the wait
    // is zero rather than negative.
    const sim::Duration left = job.started + job.limit - controller.now();
    if (!controller.run_until(ended, std::max(left, sim::Duration{}))) throw std::runtime_error(job.overdue());
}

void await_end(sim::Controller& controller, std::string what, std::string on, sim::Duration limit,
               const sim::Controller::Condition& ended) {
    await_end(controller, {std::move(what), std::move(on), controller.now(), limit}, ended);
}

void Jobs::start(std::string what, std::string on, sim::Duration limit, sim::Controller::Condition ended, Watch watch,
                 Held held) {
    const Job job{std::move(what), std::move(on), controller_.now(), limit};
    // A job without an outcome function is held to its limit only.
    if (watch.outcome) ends_.push_back({job, std::move(watch)});
    open_.push_back({job, std::move(ended), std::move(held)});
}

// Returns false once it has reported a breach. The first look that shows done or failure is
// stored, and later looks are compared with it.
bool Jobs::ends_once(Ends& ends, sim::Duration now) {
    const Outcome outcome = ends.watch.outcome();
    if (!ends.first) {
        if (!outcome.done && !outcome.failed) return true;
        ends.first = outcome;
        ends.first_at = now;
        if (!outcome.done || !outcome.failed) return true;
        ADD_FAILURE() << ends.job.what << " on " << ends.job.on << ", started at " << milliseconds(ends.job.started)
                      << ", shows done and failure at once at " << milliseconds(now);
        return false;
    }
    // A kept ending may not change at all, so done followed by neither is a breach. For other
    // endings that is accepted, and only a failure followed by done counts.
    const bool second = ends.watch.ending == Ending::Kept ? outcome != *ends.first
                                                          : ends.first->failed && outcome.done && !ends.first->done;
    if (!second) return true;
    ADD_FAILURE() << ends.job.what << " on " << ends.job.on << ", started at " << milliseconds(ends.job.started)
                  << ", ended with " << shown(*ends.first) << " at " << milliseconds(ends.first_at)
                  << " and then shows " << shown(outcome) << " at " << milliseconds(now);
    return false;
}

void Jobs::hand_over(const void* through) {
    if (through == nullptr) return;
    const sim::Duration now = controller_.now();
    // Watches through the same object get a last look and are dropped, so what it shows later is
    // not held against the earlier job. They go even after a breach, but then without another
    // report.
    std::erase_if(ends_, [&](Ends& before) {
        if (before.watch.through != through) return false;
        if (!overdue_ && !ends_once(before, now)) overdue_ = true;
        return true;
    });
}

void Jobs::end_watches() {
    const sim::Duration now = controller_.now();
    for (Ends& ends : ends_) {
        if (!overdue_ && !ends_once(ends, now)) overdue_ = true;
    }
    ends_.clear();
}

bool Jobs::all_in_time() {
    if (overdue_) return false;
    const sim::Duration now = controller_.now();
    // Outcomes are read once per period, and on the first call; the open jobs below are checked on
    // every call.
    if (!ends_looked_at_ || now - *ends_looked_at_ >= ends_period_) {
        ends_looked_at_ = now;
        // Runs before the outcomes are read, so they reflect what it has just done.
        if (caller_) caller_();
        for (Ends& ends : ends_) {
            if (!ends_once(ends, now)) {
                overdue_ = true;
                return false;
            }
        }
        // Nothing can follow a done that is only shown.
        std::erase_if(ends_, [](const Ends& ends) {
            return ends.watch.ending == Ending::Shown && ends.first && ends.first->done;
        });
    }
    for (auto job = open_.begin(); job != open_.end();) {
        // The end is tested before the deadline, so a job found ended is not reported as late. At
        // exactly its deadline a job is still in time.
        if (job->ended()) {
            job = open_.erase(job);
            ++ended_;
        } else if (now > job->deadline()) {
            ADD_FAILURE() << job->job.overdue();
            overdue_ = true;
            return false;
        } else {
            ++job;
        }
    }
    return true;
}

bool Jobs::run_for(sim::Duration time) {
    // A condition that never holds: the run ends at the time or at an overdue job.
    return !controller_.run_until([&] { return !all_in_time(); }, time) && all_in_time();
}

sim::Duration Jobs::last_limit() {
    sim::Duration last{};
    for (Watched& open : open_) last = std::max(last, open.deadline());
    return last;
}

void Jobs::await_all() {
    // The extra millisecond carries the clock past the latest deadline, because a job is overdue
    // only after it.
    const sim::Duration left = last_limit() - controller_.now();
    (void)controller_.run_until([&] { return !all_in_time() || open_.empty(); }, left + std::chrono::milliseconds(1));
    (void)all_in_time();
}

bool Jobs::run_until(const sim::Controller::Condition& condition, sim::Duration limit) {
    bool held = false;
    (void)controller_.run_until(
        [&] {
            // Stops the run on a breach while held stays false, so the caller can tell this from
            // the condition being met.
            if (!all_in_time()) return true;
            held = condition();
            return held;
        },
        limit);
    return held && !overdue_;
}

// Tests the condition only between stretches of running, at most one step apart, and once more at
// the deadline. The step has to be above zero, or the clock would stand still.
bool Jobs::poll_until(const sim::Controller::Condition& condition, sim::Duration limit, sim::Duration step) {
    const sim::Duration deadline = controller_.now() + limit;
    while (all_in_time()) {
        if (condition()) return true;
        const sim::Duration now = controller_.now();
        if (now >= deadline) return false;
        // The first moment at which an open job is overdue is one step of the clock beyond its limit.
        sim::Duration next = std::min(deadline, now + step);
        for (Watched& open : open_) {
            const sim::Duration overdue = open.deadline() + sim::Duration{1};
            // In clock units, at 100 with a step of 20 and a job due at 105, the next stop is 106
            // instead of 120, so the overdue job is caught at once.
            if (overdue > now) next = std::min(next, overdue);
        }
        controller_.run_for(next - now);
    }
    return false;
}

}  // namespace soak
