// Tasks, waiting and virtual time: the core of the stand-in. For sim/kernel only; services use service.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "sim/kernel/config.h"
#include "sim/kernel/fiber.h"
#include "sim/kernel/timer_queue.h"
#include "sim/kernel/usage.h"

namespace sim {

struct Task;

/// The program's own thread is a task too: above every ordinary task, below every task class.
inline constexpr uint32_t kHostPriority = 221;

/// Something to wait for. Waiters are all woken together and look again for themselves.
struct Waitable {
    std::string description;
    Task* holder = nullptr;  ///< Runs with the priority of those who wait.
};

/// A re-entrant lock.
struct Lock : Waitable {
    uint32_t depth = 0;
};

struct Task : TaskInfo {
    enum class State { Ready, Waiting, Frozen };

    /// Null for the host, which has its stack already.
    explicit Task(void (*entry)());

    std::function<void()> body;
    const void* code = nullptr;  ///< The entry that was given to RtkCreateTask.
    Fiber fiber;

    State state = State::Ready;
    uint64_t turn = 0;  ///< Orders ready tasks of one priority.
    const Waitable* waits_for = nullptr;
    Timer timeout;
    bool timed_out = false;

    uint32_t events = 0;
    const Waitable event_arrival{"a task event"};
    std::vector<Lock*> locks;

    bool runs_task_class = false;
    ProgramInfo* program = nullptr;  ///< The one that a task class is calling.
};

class Scheduler {
public:
    Scheduler(const Config& config, RpsAnchor& anchor);

    Duration now() const { return now_; }
    uint32_t random_below(uint32_t bound);

    // Tasks

    Task& create_task(const std::string& name, uint32_t priority, std::function<void()> body);

    /// Does not return when `task` is the running one.
    void delete_task(Task& task);

    void set_priority(Task& task, uint32_t priority);
    Task* find_task(RtkIdent ident) const;
    const std::vector<std::unique_ptr<Task>>& tasks() const { return tasks_; }

    /// In a timer's callback, the task that was interrupted.
    Task& current() { return *current_; }
    bool in_interrupt() const { return in_interrupt_; }
    ProgramInfo* current_program() const { return in_interrupt_ ? nullptr : current_->program; }
    Usage& current_usage();

    // Scheduling

    /// Charges the running task for a platform call, and lets whatever is more urgent run.
    void charge_call();
    void spend(Duration time);

    /// Switches if the running task has made a more urgent one ready.
    void preempt();

    /// Counts a function entry of module code. Only a build that instruments module code calls it, from the hook that
    /// the compiler places at each entry. Most entries only count down; every so often the code since the last charge
    /// costs time and may be preempted, as a platform call may.
    void enter_module_function() {
        if (--entries_left_ == 0) charge_module_code();
    }

    /// While held, module code runs without switches: the stand-in is inside code of its own that another task must
    /// not enter, such as the C library's loader running a module's static constructors.
    void hold_switches() { ++switches_held_; }
    void release_switches() { --switches_held_; }

    /// Switches from one task to another, and those of them that happened at a function entry of module code.
    uint64_t switches() const { return switches_; }
    uint64_t switches_at_entries() const { return switches_at_entries_; }

    /// Ends the run unless the caller is one that may sleep or wait.
    void check_may_wait(const Waitable& reason);

    /// False when the deadline came first.
    bool wait(const Waitable& reason, Duration deadline = kNever);
    void sleep_until(Duration time);
    void wake_all(const Waitable& reason);

    /// For the host: waits until a task has stopped running or a timer has fired. False when the deadline came first.
    bool wait_for_progress(Duration deadline);

    /// Takes the lock if it is free or the caller's already.
    bool try_lock(Lock& lock);
    void unlock(Lock& lock);
    void give_up(Lock& lock);

    uint32_t disable_interrupts();
    void enable_interrupts(uint32_t previous_state);

    void arm(Timer& timer, Duration due, Duration period);
    void disarm(Timer& timer) { timers_.disarm(timer); }

    // The end of a run

    /// Hands the processor to the host, where a Failure is thrown.
    [[noreturn]] void fail(const std::string& what);
    [[noreturn]] void fail_deadline(const std::string& waiting_for);
    bool failed() const { return failure_.has_value(); }

    /// Stops all present tasks and timers for good and frees all locks. Tasks created afterwards run, even after a
    /// failure.
    void freeze();
    bool frozen() const { return frozen_; }

    std::string describe_tasks() const;

private:
    friend struct Task;

    static void run_task();
    void make_ready(Task& task);
    void charge_module_code();
    void note_progress();
    Task* most_urgent() const;
    void dispatch();
    void switch_to(Task& next);
    void pass_time();
    void check_not_stuck();
    void check_no_deadlock(const Waitable& reason);
    bool host_or_interrupt() const { return in_interrupt_ || current_ == host_; }

    const Config& config_;
    RpsAnchor& anchor_;
    uint32_t random_state_;

    Duration now_{};
    Duration next_tick_{};
    Duration next_event_{};  ///< No timer fires and no tick passes before this.
    TimerQueue timers_;

    std::vector<std::unique_ptr<Task>> tasks_;
    std::unique_ptr<Task> ended_;  ///< Kept until the processor has left its stack.
    RtkIdent next_ident_;
    Task* host_;
    Task* current_;
    uint64_t next_turn_ = 0;
    Duration host_ready_since_{};

    bool may_switch_ = false;  ///< A task became ready or a priority changed since the last choice.
    bool in_interrupt_ = false;
    uint32_t interrupt_locks_ = 0;
    Usage interrupt_usage_;

    bool frozen_ = false;
    std::optional<std::string> failure_;

    // Function entries of module code. Their own random sequence leaves the costs of platform calls as they are.
    uint32_t entry_random_state_;
    uint32_t entries_left_ = 1;
    uint32_t entries_charged_ = 1;  ///< The budget that `entries_left_` counts down.
    uint32_t switches_held_ = 0;
    bool switching_at_entry_ = false;
    uint64_t switches_ = 0;
    uint64_t switches_at_entries_ = 0;

    const Waitable sleeping_{"the end of its sleep"};
    const Waitable progress_{"the run to end"};
};

/// Holds switches at function entries of module code for as long as it exists.
class SwitchesHeld {
public:
    explicit SwitchesHeld(Scheduler& scheduler) : scheduler_(scheduler) { scheduler_.hold_switches(); }
    SwitchesHeld(const SwitchesHeld&) = delete;
    SwitchesHeld& operator=(const SwitchesHeld&) = delete;
    ~SwitchesHeld() { scheduler_.release_switches(); }

private:
    Scheduler& scheduler_;
};

/// How messages name a task or another object.
std::string in_quotes(const std::string& name);

}  // namespace sim
