// The eight task classes and their programs. For sim/kernel only; tests go through Controller.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "sim/kernel/scheduler.h"

namespace sim {

struct Program : ProgramInfo {
    std::function<void()> body;
    const void* code = nullptr;  ///< The entry of a dynamic program.
    bool withdrawn = false;      ///< Taken out of its class.
    bool deleted = false;        ///< Its handle is stale once nothing is attached.
};

/// A class with nothing to run or to notify does not cycle, so that an idle controller skips time in one step.
class TaskClass {
public:
    TaskClass(uint32_t number, const TaskClassConfig& timing);

    const std::string& name() const { return name_; }
    const TaskClassConfig& timing() const { return timing_; }
    uint32_t priority() const { return priority_; }

    void add(Program& program);

    /// Waits for a call in progress, then takes the program out.
    void withdraw(Program& program);

    void subscribe(TcSubscription subscription, RtkIdent task, uint32_t events);
    bool unsubscribe(TcSubscription subscription);

private:
    struct Subscriber {
        TcSubscription subscription;
        RtkIdent task;
        uint32_t events;
    };

    void update_timer();
    void start_cycle();
    [[noreturn]] void serve();
    void run(Program& program);

    std::string name_;
    TaskClassConfig timing_;
    uint32_t priority_;
    Timer timer_{[this] { start_cycle(); }};
    Task* task_ = nullptr;

    std::vector<Program*> programs_;
    std::vector<Program*> this_cycle_;  ///< A copy, because programs come and go while the class runs.
    std::vector<Subscriber> subscribers_;

    bool cycle_due_ = false;
    bool busy_ = false;
    Duration cycle_start_{};
    const Waitable next_cycle_{"its next cycle"};
    Waitable end_of_call_{"a cyclic program to return"};
};

class TaskClasses {
public:
    TaskClasses();

    /// Null when the class is not configured.
    TaskClass* find(uint32_t number);

    /// For the test's side, where a class that is not configured ends the run.
    TaskClass& get(uint32_t number);

    Program& create_program(uint32_t task_class, uint32_t position, const std::string& name,
                            std::function<void()> body);

    /// Any program that was ever created.
    Program& program(CypHandle handle);

    /// A stale handle ends the run.
    Program& live_program(CypHandle handle);

    void withdraw(Program& program) { get(program.task_class).withdraw(program); }
    const std::deque<Program>& programs() const { return programs_; }
    TcSubscription new_subscription() { return ++subscriptions_; }

private:
    std::array<std::unique_ptr<TaskClass>, TC_LAST> classes_;
    std::deque<Program> programs_;
    TcSubscription subscriptions_ = 0;
};

inline TaskClasses& task_classes() {
    return service<TaskClasses>();
}

}  // namespace sim
