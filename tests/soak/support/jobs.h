// Jobs that a strong check starts: function blocks, actions, commands, transfers, recordings. Each must end, with done
// or an error, within its limit: the time-out that the module states for it plus a margin, or a bound that the check
// derives from the size of the work. One that does not is a failure that names it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/kernel/controller.h"

namespace soak {

struct Job {
    std::string what;  ///< "homing", "QvTraceConfigCreate"
    std::string on;    ///< "axis 3", "trace object 0x00123450"
    sim::Duration started{};
    sim::Duration limit{};
    /// That a restart which keeps its drive running has held the job since its start: the job ends by the drive's
    /// result once the drive runs again, so its limit runs on by as much.
    sim::Duration held{};

    /// "homing on axis 3, started at 1234.567 ms, has not ended within its 660.000 ms"
    std::string overdue() const;
};

/// What a job's own bytes show of its two ends: done, and its failure.
struct Outcome {
    bool done = false;
    bool failed = false;
    bool operator==(const Outcome&) const = default;
};

/// How a job's bytes may go on once it has ended.
enum class Ending : uint8_t {
    /// Its end alone sets them (a transfer's done and error bytes, a service record's result word): they stay as the
    /// job left them until the caller starts the next job through them.
    Kept,
    /// `done` mirrors what the drive shows (homed, in position, controller on) and may come and go with it; an error
    /// after the end belongs to whatever comes next. Only `done` after a failure is a second end.
    Shown,
};

/// How the once-only end of a job is judged: from its start until the watch ends, a job may show its failure or its
/// done, never both, and then nothing else.
struct Watch {
    std::function<Outcome()> outcome;
    Ending ending = Ending::Kept;
    /// The caller's bytes that the job reports through; a later job through the same bytes takes them over.
    const void* through = nullptr;
};

/// How long the job's drive has been held by restarts since the job's start, up to now.
using Held = std::function<sim::Duration()>;

/// Runs until `ended` holds; a std::runtime_error that names the job when it does not within the job's limit.
void await_end(sim::Controller& controller, const Job& job, const sim::Controller::Condition& ended);

/// The same for a job that starts now.
void await_end(sim::Controller& controller, std::string what, std::string on, sim::Duration limit,
               const sim::Controller::Condition& ended);

/// Jobs that run side by side while the check goes on with other work.
class Jobs {
public:
    explicit Jobs(sim::Controller& controller) : controller_(controller) {}

    /// Watches a job that starts now: for its end within its limit by `ended`, and, with a `watch`, for an end that
    /// comes only once, until `end_watches`. With `held`, the limit runs on for as long as restarts hold its drive.
    void start(std::string what, std::string on, sim::Duration limit, sim::Controller::Condition ended,
               Watch watch = {}, Held held = {});

    /// Before the caller changes `through` for a new job: takes a last look at the jobs that report through those
    /// bytes, and watches them no more.
    void hand_over(const void* through);
    /// The same for every job's own bytes: the caller goes on with other work.
    void end_watches();
    /// Looks at the jobs' own bytes once in this time, as a caller that reads them once a cycle does, rather than at
    /// every step of the controller.
    void look_at_ends_every(sim::Duration period) { ends_period_ = period; }
    /// What the caller does at each of those looks, before it reads the ends: a motion library takes the errors of
    /// its objects in its cycle, so that none is lost in a full queue while it waits.
    void at_each_look(std::function<void()> caller) { caller_ = std::move(caller); }

    /// Runs the controller as `run_for` and `run_until` do, watching the jobs. A job that passes its limit stops the
    /// run and is a test failure; then both return false.
    bool run_for(sim::Duration time);
    bool run_until(const sim::Controller::Condition& condition, sim::Duration limit);

    /// As `run_until`, for a long wait in which no job's end shows for less than `step`: looks at the jobs and at the
    /// condition once in `step` of virtual time and just after each job's limit, rather than at every step of the
    /// controller, which makes a wait of a minute far cheaper. A job is still judged overdue exactly as by `run_until`.
    bool poll_until(const sim::Controller::Condition& condition, sim::Duration limit, sim::Duration step);

    /// Runs until every job has ended, each within its limit, or one has not.
    void await_all();

    /// When the last of the open jobs reaches its limit; zero without open jobs.
    sim::Duration last_limit();

    /// Of those not yet seen to end.
    size_t open() const { return open_.size(); }
    /// How many have been seen to end.
    uint64_t ended() const { return ended_; }

private:
    struct Watched {
        Job job;
        sim::Controller::Condition ended;
        Held held;

        /// The last moment at which it may still end.
        sim::Duration deadline() {
            if (held) job.held = held();
            return job.started + job.limit + job.held;
        }
    };

    /// A job whose own bytes are watched, from its start on, for an end that comes once.
    struct Ends {
        Job job;
        Watch watch;
        std::optional<Outcome> first;  ///< Its first end, once it has shown.
        sim::Duration first_at{};
    };

    /// Forgets the jobs that have ended. False, after a failure for the first one, when a job is overdue or has
    /// ended twice.
    bool all_in_time();
    /// False, after a failure, when the job shows a second end.
    bool ends_once(Ends& ends, sim::Duration now);

    sim::Controller& controller_;
    std::vector<Watched> open_;
    std::vector<Ends> ends_;
    sim::Duration ends_period_{};
    std::function<void()> caller_;
    std::optional<sim::Duration> ends_looked_at_;
    uint64_t ended_ = 0;
    bool overdue_ = false;  ///< Or ended twice: a failure that ends the run.
};

}  // namespace soak
