// Chooses the task that runs and moves virtual time. There is no scheduler stack: the task that stops running fires the
// timers and makes the choice, so a task that is the next to run again needs no switch at all.
#include "sim/kernel/scheduler.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "sim/kernel/controller.h"
#include "sim/kernel/machine.h"

namespace sim {
namespace {

// Virtual time moves when a task is charged for calls, module code or explicit work, and when no
// task can run. `next_event_` is a lower bound for the next tick or timer: once the clock reaches
// it, or `may_switch_` is set, preempt() enters dispatch(), which fires what is due, picks the
// most urgent task and switches fibers. A waiting task points to its reason, and wake_all()
// readies the tasks that point to it. The first failure is recorded and thrown in the host task,
// the one that drives the controller.
constexpr RtkIdent kFirstTaskIdent = 0x1000'0000;
constexpr Duration kTick = std::chrono::microseconds(RPS_TICK_USEC);

constexpr Duration kLeastCallCost = 100ns;
constexpr uint32_t kCallCostSpreadNs = 600;
constexpr uint32_t kCallsPerStall = 64;

// Module code between two charges: a seeded number of function entries, each of which stands for a little work.
constexpr uint32_t kMostEntriesPerCharge = 32;
constexpr Duration kEntryCost = 20ns;
constexpr uint32_t kEntrySeedSalt = 0x5EED'E417;
// Now and then the next event, when it is near, comes early, so that it falls inside module code at an entry that the
// seed chooses. In a task class only a close one does, so that cycles keep their times.
constexpr uint32_t kChargesPerEarlyEvent = 4;
constexpr Duration kLongestEarlinessInCycle = 50us;

/// Urgent work that goes on for this long will never let a run end.
constexpr Duration kStuckAfter = 1s;

/// A Weyl sequence through an integer hash: cheap, and good for every seed.
uint32_t draw_below(uint32_t& state, uint32_t bound) {
    uint32_t bits = state += 0x9E37'79B9;
    bits = (bits ^ (bits >> 16)) * 0x21F0'AAAD;
    bits = (bits ^ (bits >> 15)) * 0x735A'2D97;
    // The high half of the product scales the bits to 0 up to bound - 1: 0x80000000 with a bound
    // of 10 gives 5. A bound of 0 gives 0.
    return static_cast<uint32_t>((uint64_t{bits} * bound) >> 32);
}

/// The task that must run for this one to get on: itself, or the holder of what it waits for.
Task* runnable_for(Task* task) {
    while (task != nullptr && task->state == Task::State::Waiting) task = task->waits_for->holder;
    // The walk ends because wait() refuses to close a circle of holders. A frozen task, or a
    // reason that nobody holds, gives no candidate.
    return task != nullptr && task->state == Task::State::Ready ? task : nullptr;
}

std::string state_of(const Task& task) {
    if (task.state == Task::State::Ready) return "is ready to run";
    if (task.state == Task::State::Frozen) return "is frozen";
    const Task* holder = task.waits_for->holder;
    return "waits for " + task.waits_for->description + (holder ? ", held by " + in_quotes(holder->name) : "");
}

}  // namespace

std::string in_quotes(const std::string& name) {
    return name.empty() ? "(unnamed)" : '"' + name + '"';
}

Task::Task(void (*entry)())
    : fiber(entry ? Fiber(entry) : Fiber()), timeout([this] {
          // make_ready() leaves this flag alone, which lets wait() tell a time-out from a wake-up.
          timed_out = true;
          scheduler().make_ready(*this);
      }) {}

Scheduler::Scheduler(const Config& config, RpsAnchor& anchor)
    : config_(config),
      anchor_(anchor),
      random_state_(config.seed),
      next_tick_(kTick),
      next_ident_(kFirstTaskIdent),
      host_(tasks_.emplace_back(std::make_unique<Task>(nullptr)).get()),
      current_(host_),
      entry_random_state_(config.seed ^ kEntrySeedSalt) {
    host_->ident = next_ident_++;
    host_->name = "host";
    host_->priority = kHostPriority;
}

uint32_t Scheduler::random_below(uint32_t bound) {
    return draw_below(random_state_, bound);
}

// The body does not start here. The task is only made ready, and its fiber enters run_task() when
// a dispatch first chooses it.
Task& Scheduler::create_task(const std::string& name, uint32_t priority, std::function<void()> body) {
    Task& task = *tasks_.emplace_back(std::make_unique<Task>(&run_task));
    task.ident = next_ident_++;
    task.name = name;
    task.priority = priority;
    task.body = std::move(body);
    make_ready(task);
    return task;
}

void Scheduler::run_task() {
    Scheduler& self = scheduler();
    // A new fiber starts here and not behind the switch in switch_to(), so it must itself free a
    // task that ended just before.
    self.ended_.reset();
    Task& task = self.current();
    try {
        task.body();
    } catch (const std::exception& error) {
        fatal_error(std::string("uncaught exception: ") + error.what());
    } catch (...) {
        fatal_error("uncaught exception");
    }
    if (!task.locks.empty()) self.fail("ends while it holds " + task.locks.back()->description);
    self.delete_task(task);
}

void Scheduler::delete_task(Task& task) {
    if (&task == host_ || task.runs_task_class || in_interrupt_) fail("may not delete task " + in_quotes(task.name));
    while (!task.locks.empty()) give_up(*task.locks.back());
    task.timeout.stop();
    task.state = Task::State::Frozen;

    const auto place = std::ranges::find(tasks_, &task, &std::unique_ptr<Task>::get);
    std::unique_ptr<Task> owner = std::move(*place);
    tasks_.erase(place);
    note_progress();
    if (&task != current_) return;

    // A task cannot free the stack that it runs on. It leaves itself to the next task, which
    // resets `ended_`; any other deleted task is freed when `owner` goes out of scope.
    ended_ = std::move(owner);
    if (interrupt_locks_ != 0) fail("ends with interrupts disabled");
    dispatch();
}

// Takes effect at the next preempt() or dispatch(), not at once.
void Scheduler::set_priority(Task& task, uint32_t priority) {
    task.priority = priority;
    may_switch_ = true;
}

Task* Scheduler::find_task(RtkIdent ident) const {
    const auto found = std::ranges::find_if(tasks_, [&](const auto& task) { return task->ident == ident; });
    return found == tasks_.end() ? nullptr : found->get();
}

Usage& Scheduler::current_usage() {
    if (in_interrupt_) return interrupt_usage_;
    return current_->program ? current_->program->usage : current_->usage;
}

void Scheduler::charge_call() {
    // Calls by the host and by timers' callbacks are counted too, though they take no time.
    ++current_usage().calls;
    if (host_or_interrupt()) return;

    // One draw below 600 * 64 = 38400 decides two things: the quotient by 64 is added to the least
    // cost in nanoseconds, and a remainder of 0 asks for a stall. A draw of 6400 costs 100 + 100 =
    // 200 ns and has the remainder 0.
    const uint32_t draw = random_below(kCallCostSpreadNs * kCallsPerStall);
    now_ += kLeastCallCost + Duration(draw / kCallsPerStall);
    // A lock's holder may be running in the place of a task class, whose cycle must not be held up.
    if (draw % kCallsPerStall == 0 && current_->priority < kHostPriority && current_->locks.empty() &&
        interrupt_locks_ == 0) {
        const Duration stall(random_below(static_cast<uint32_t>(config_.longest_stall.count())));
        // A stall stops at the next event and never passes it. At 100 us with a stall of 30 us, an
        // event at 120 us gives 120 us and one at 200 us gives 130 us.
        now_ = std::clamp(next_event_, now_, now_ + stall);
    }
    if (now_ >= next_event_ || may_switch_) preempt();
}

void Scheduler::charge_module_code() {
    // The charge is for the entries of the previous draw, which have now run. The next number is
    // drawn before the early return, so that the countdown is refilled in every case.
    const uint32_t entries = entries_charged_;
    entries_charged_ = entries_left_ = 1 + draw_below(entry_random_state_, kMostEntriesPerCharge);
    // Timers' callbacks and the host take no time; inside its own code the stand-in lets nobody in.
    if (host_or_interrupt() || switches_held_ != 0) return;

    now_ += entries * kEntryCost;
    if (draw_below(entry_random_state_, kChargesPerEarlyEvent) == 0 && current_->locks.empty() &&
        interrupt_locks_ == 0) {
        const Duration longest = current_->priority < kHostPriority ? config_.longest_stall : kLongestEarlinessInCycle;
        const Duration earliness(draw_below(entry_random_state_, static_cast<uint32_t>(longest.count())));
        // With the event 30 us away, an earliness of 40 us moves the clock exactly to it, while 20
        // us leaves the clock alone.
        if (next_event_ - now_ <= earliness) now_ = std::max(now_, next_event_);
    }
    // Lets switch_to() count this switch as one at an entry. It is cleared afterwards because
    // preempt() may find no reason to switch.
    switching_at_entry_ = true;
    preempt();
    switching_at_entry_ = false;
}

void Scheduler::spend(Duration time) {
    if (host_or_interrupt()) return;
    while (time > Duration::zero()) {
        // Stopping at each event makes timers fire on time: 10 us with an event after 4 us goes in
        // slices of 4 and up to 6. With interrupts disabled nothing can fire, so all the time
        // passes at once. An overdue event gives a slice of zero, and preempt() then handles it.
        const Duration slice = interrupt_locks_ != 0 ? time : std::clamp(next_event_ - now_, Duration::zero(), time);
        now_ += slice;
        time -= slice;
        preempt();
    }
}

void Scheduler::preempt() {
    if (host_or_interrupt()) return;
    if (interrupt_locks_ != 0) {
        // No dispatch moves `next_event_` on while interrupts are disabled, so the difference
        // tells how long an event has been overdue.
        if (now_ - next_event_ > kStuckAfter) fail("never enables interrupts again");
    } else if (now_ >= next_event_ || may_switch_) {
        dispatch();
    }
}

void Scheduler::check_may_wait(const Waitable& reason) {
    if (current_program() != nullptr) fail("waits for " + reason.description + " in a cyclic context");
}

bool Scheduler::wait(const Waitable& reason, Duration deadline) {
    if (failure_) throw Failure(*failure_);
    if (in_interrupt_) fail("waits for " + reason.description);
    if (interrupt_locks_ != 0) fail("waits for " + reason.description + " with interrupts disabled");
    check_no_deadlock(reason);

    Task& task = *current_;
    const bool endless_host = &task == host_ && deadline == kNever;
    // An endless wait of the host is given a limit, so a run that gets nowhere ends with a report
    // and does not hang.
    if (endless_host) deadline = now_ + kDefaultLimit;
    if (deadline != kNever) arm(task.timeout, deadline, {});
    ++current_usage().waits;
    task.state = Task::State::Waiting;
    task.waits_for = &reason;
    // Cleared before dispatch(), during which the timer may already set it.
    task.timed_out = false;
    // A host in wait_for_progress() gets to look again whenever another task starts to wait.
    if (&task != host_) note_progress();
    dispatch();

    if (endless_host && task.timed_out) fail_deadline(reason.description);
    return !task.timed_out;
}

void Scheduler::sleep_until(Duration time) {
    check_may_wait(sleeping_);
    // The time-out is the expected end of a sleep, so the result is of no interest.
    wait(sleeping_, time);
}

bool Scheduler::wait_for_progress(Duration deadline) {
    if (current_ != host_) fail("runs the controller from inside it");
    return wait(progress_, deadline);
}

void Scheduler::wake_all(const Waitable& reason) {
    for (const auto& task : tasks_) {
        if (task->waits_for == &reason) make_ready(*task);
    }
}

void Scheduler::make_ready(Task& task) {
    task.timeout.stop();
    task.state = Task::State::Ready;
    task.waits_for = nullptr;
    // A task made ready goes behind those of equal priority that became ready earlier. One that
    // merely keeps running keeps its turn, so equals do not alternate.
    task.turn = next_turn_++;
    may_switch_ = true;
    if (&task == host_) host_ready_since_ = now_;
}

void Scheduler::note_progress() {
    if (host_->waits_for == &progress_) make_ready(*host_);
}

bool Scheduler::try_lock(Lock& lock) {
    if (in_interrupt_) fail("enters " + lock.description);
    if (lock.holder == nullptr) {
        lock.holder = current_;
        current_->locks.push_back(&lock);
    }
    if (lock.holder != current_) return false;
    ++lock.depth;
    return true;
}

void Scheduler::unlock(Lock& lock) {
    if (in_interrupt_ || lock.holder != current_) fail("leaves " + lock.description + ", which it does not hold");
    if (--lock.depth == 0) give_up(lock);
}

void Scheduler::give_up(Lock& lock) {
    // Needs the holder, so it comes before the holder is cleared. The depth does not matter here:
    // a deleted task may have entered several times.
    std::erase(lock.holder->locks, &lock);
    lock.holder = nullptr;
    lock.depth = 0;
    wake_all(lock);
}

uint32_t Scheduler::disable_interrupts() {
    // Gives the previous depth, which enable_interrupts() wants back in reverse order: two nested
    // calls give 0 and 1, and 1 must be handed back first.
    return interrupt_locks_++;
}

void Scheduler::enable_interrupts(uint32_t previous_state) {
    if (interrupt_locks_ == 0 || previous_state != interrupt_locks_ - 1) fail("enables interrupts out of turn");
    --interrupt_locks_;
    preempt();
}

void Scheduler::arm(Timer& timer, Duration due, Duration period) {
    timers_.arm(timer, due, period);
    // Stopping a timer does not move this later again. A value that is too early only costs a
    // needless pass_time(), which works it out anew.
    next_event_ = std::min(next_event_, due);
}

Task* Scheduler::most_urgent() const {
    Task* chosen = nullptr;
    uint32_t priority = 0;
    for (const auto& task : tasks_) {
        if (task->priority < priority) continue;
        // The waiting task's priority counts, but the holder is what runs. If a task of priority
        // 200 waits for a lock held by one of priority 50, the holder goes before a ready task of
        // priority 100.
        Task* candidate = runnable_for(task.get());
        if (candidate == nullptr) continue;
        if (chosen == nullptr || task->priority > priority || candidate->turn < chosen->turn) {
            chosen = candidate;
            priority = task->priority;
        }
    }
    return chosen;
}

void Scheduler::dispatch() {
    for (;;) {
        if (now_ >= next_event_) pass_time();
        // Reset only after the timers have fired, since the choice below already takes in the
        // tasks that they made ready.
        may_switch_ = false;
        if (Task* next = most_urgent()) return switch_to(*next);
        // The host never waits without a deadline, so a timer is left.
        now_ = timers_.next_due();
    }
}

void Scheduler::switch_to(Task& next) {
    // Taken back before the switch, so that the next task's switches are not counted as at an
    // entry.
    const bool at_entry = std::exchange(switching_at_entry_, false);
    if (&next == current_) return;
    ++switches_;
    if (at_entry) ++switches_at_entries_;
    Task& previous = *current_;
    current_ = &next;
    // Returns only when another task switches back to this one. What follows is therefore done by
    // the resumed task: it frees a task that has ended, and the host throws a failure that another
    // task recorded.
    previous.fiber.switch_to(next.fiber);
    ended_.reset();
    if (failure_) throw Failure(*failure_);
}

/// Catches up with the clock: the anchor's tick count and the timers that are due.
void Scheduler::pass_time() {
    if (now_ >= next_tick_) {
        // A clock that is 2.5 ticks past the due tick gives 2 + 1 = 3 ticks, which puts the next
        // one in the future again.
        const int64_t ticks = (now_ - next_tick_) / kTick + 1;
        anchor_.tick_count = anchor_.tick_count + static_cast<uint32_t>(ticks);
        next_tick_ += ticks * kTick;
        check_not_stuck();
    }
    if (timers_.next_due() <= now_) {
        in_interrupt_ = true;
        try {
            while (timers_.next_due() <= now_) timers_.fire_next();
        } catch (const std::exception& error) {
            // With the host as the current task, fail() in a callback throws through here and must
            // pass on unchanged.
            if (failure_) throw;
            fail(std::string("uncaught exception: ") + error.what());
        }
        in_interrupt_ = false;
        note_progress();
    }
    next_event_ = std::min(next_tick_, timers_.next_due());
}

void Scheduler::check_not_stuck() {
    // The host has been ready for more than a virtual second without getting its turn.
    if (host_->state == Task::State::Ready && now_ - host_ready_since_ > kStuckAfter) {
        fail("keeps the processor from all ordinary tasks\n" + describe_tasks());
    }
}

void Scheduler::check_no_deadlock(const Waitable& reason) {
    // Follows the chain from holder to holder; reaching the current task means that this wait
    // would close a circle. A reason without a holder ends the walk.
    for (const Task* task = reason.holder; task != nullptr;
         task = task->waits_for ? task->waits_for->holder : nullptr) {
        if (task == current_) fail("deadlock on waiting for " + reason.description + "\n" + describe_tasks());
    }
}

void Scheduler::fail(const std::string& what) {
    // Only the first failure is kept, as later ones may just follow from it.
    if (!failure_) {
        std::string who = in_interrupt_ ? "a timer's callback" : "task " + in_quotes(current_->name);
        if (const ProgramInfo* program = current_program()) who += ", program " + in_quotes(program->name);
        failure_ =
            "[seed " + std::to_string(config_.seed) + ", " + std::to_string(now_ / 1us) + " us] " + who + ": " + what;
    }
    in_interrupt_ = false;
    if (current_ == host_) throw Failure(*failure_);
    switch_to(*host_);
    std::abort();  // A task that failed is never resumed.
}

void Scheduler::fail_deadline(const std::string& waiting_for) {
    const auto runs = [&](const auto& task) { return task.get() != host_ && task->state == Task::State::Ready; };
    // With no timer left and no other task ready, nothing could have ended the wait, however long
    // the limit.
    const bool deadlock = timers_.next_due() == kNever && std::ranges::none_of(tasks_, runs);
    fail((deadlock ? "deadlock" : "deadline passed") + (" while waiting for " + waiting_for) + "\n" + describe_tasks());
}

void Scheduler::freeze() {
    timers_.clear();
    for (const auto& task : tasks_) {
        task->state = Task::State::Frozen;
        task->waits_for = nullptr;
    }
    // A loop of its own, after all tasks have lost their reason to wait: otherwise giving up a
    // lock would make a frozen task ready again.
    for (const auto& task : tasks_) {
        while (!task->locks.empty()) give_up(*task->locks.back());
    }
    // The host was frozen with the others and has to go on running.
    make_ready(*host_);
    interrupt_locks_ = 0;
    switches_held_ = 0;
    // Otherwise a wait during the shutdown would throw the old failure again.
    failure_.reset();
    frozen_ = true;
}

std::string Scheduler::describe_tasks() const {
    std::string text;
    for (const auto& task : tasks_) {
        if (task.get() == host_) continue;
        text += "  task " + in_quotes(task->name) + " (priority " + std::to_string(task->priority) + ") " +
                state_of(*task) + "\n";
    }
    return text;
}

}  // namespace sim
