// The test's side of the controller: the program's own thread waits as a task while the others run.
#include "sim/kernel/controller.h"

#include <cstdio>
#include <cstdlib>

#include "sim/kernel/kernel_objects.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/task_classes.h"

namespace sim {
namespace {

// Lets the test's thread drive the scheduler: functions that run or wait hand over to it until a
// time or a condition is reached, and the others look things up in the scheduler, the task classes
// or the machine. Most waiting goes through run_until, on which await, join, remove_program and
// cycle_until build. The seed lies outside the class, so it can still be read after the controller
// is gone.
std::optional<uint32_t> seed_in_use;

}  // namespace

std::optional<uint32_t> latest_seed() {
    return seed_in_use;
}

Controller::Controller(const Config& config) : machine_(std::make_unique<Machine>(config)) {
    seed_in_use = config.seed;
    // The kernel's own services come first, so that they outlive all others.
    heap();
    // The names are discarded; the call is made only to bring the service into being at this
    // point.
    kernel_objects();
    task_classes();
}

Controller::~Controller() {
    // Read before power_off, which may fail itself. A failure that follows an earlier one is only
    // printed; a first one aborts, since a destructor must not let it escape.
    const bool failed_before = scheduler().failed();
    try {
        power_off();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "While the controller was switched off: %s\n", failure.what());
        if (!failed_before) std::abort();
    }
}

Module& Controller::open(const ModuleFile& file) {
    // Each module has its own allocation, so the returned reference stays valid when the vector
    // grows.
    return *modules_.emplace_back(std::make_unique<Module>(*this, file));
}

Module& Controller::load(const ModuleFile& file) {
    Module& module = open(file);
    for (const uint32_t phase : {0, 1}) {
        // Phase 1 is reached only if phase 0 returned 0. A module that fails here is already in
        // modules_, so power_off unloads it as well.
        if (module.init(phase) != 0) trap(std::string(file.init_entry) + " fails in phase " + std::to_string(phase));
    }
    return module;
}

void Controller::power_off() {
    // Tasks stop first, so that none runs module code during unloading, and pending fault requests
    // go, so that they do not strike there.
    scheduler().freeze();
    faults().clear();
    // The modules stay in the vector, so a second power_off, such as the destructor's, calls
    // unload on them again.
    for (size_t index = modules_.size(); index-- > 0;) modules_[index]->unload();
}

void Controller::run_for(Duration time) {
    sleep(time);
}

void Controller::run_cycles(uint32_t task_class, uint32_t cycles) {
    const Duration cycle = task_classes().get(task_class).timing().cycle;
    // Counts from the start of the current cycle: at 25 ms with a 10 ms cycle, 3 cycles lead to (2
    // + 3) * 10 = 50 ms.
    scheduler().sleep_until((now() / cycle + cycles) * cycle);
}

bool Controller::run_until(const Condition& condition, Duration limit) {
    const Duration deadline = now() + limit;
    // The condition is tested before the deadline, so it is tried once even with a limit of zero,
    // and still counts if it comes true right at the deadline.
    while (!condition()) {
        if (now() >= deadline) return false;
        scheduler().wait_for_progress(deadline);
    }
    return true;
}

void Controller::await(const Condition& condition, Duration limit) {
    if (!run_until(condition, limit)) scheduler().fail_deadline("a condition");
}

RtkIdent Controller::spawn(const std::string& name, uint32_t priority, Action body) {
    return scheduler().create_task(name, priority, std::move(body)).ident;
}

void Controller::join(RtkIdent task, Duration limit) {
    // A task has ended when the scheduler no longer finds it. After a timeout it still exists, so
    // its name can be read below.
    if (run_until([&] { return scheduler().find_task(task) == nullptr; }, limit)) return;
    scheduler().fail_deadline("task " + in_quotes(scheduler().find_task(task)->name) + " to end");
}

CypHandle Controller::add_program(uint32_t task_class, Action body, const std::string& name) {
    return task_classes().create_program(task_class, CYP_POSITION_PLC, name, std::move(body)).handle;
}

void Controller::remove_program(CypHandle program) {
    Program& found = task_classes().live_program(program);
    // Withdrawn first, so that no new cycle calls it while the attachments run out; it counts as
    // deleted only after that.
    task_classes().withdraw(found);
    if (!run_until([&] { return found.attachments == 0; }, kDefaultLimit)) {
        scheduler().fail_deadline("program " + in_quotes(found.name) + " to be detached");
    }
    found.deleted = true;
}

bool Controller::cycle_until(uint32_t task_class, const Condition& step, Duration limit) {
    bool done = false;
    // Once done is set, step is not called again, even if another cycle comes before the
    // withdrawal.
    const CypHandle handle = add_program(task_class, [&] { done = done || step(); });
    const bool in_time = run_until([&] { return done; }, limit);
    // Needed after a timeout too: the program's body refers to locals of this function, which are
    // gone once it returns.
    task_classes().withdraw(task_classes().program(handle));
    return in_time;
}

void Controller::run_once_in(uint32_t task_class, const Action& body) {
    const auto step = [&] {
        body();
        return true;
    };
    if (!cycle_until(task_class, step, kDefaultLimit)) scheduler().fail_deadline("a program to run");
}

std::vector<TaskInfo> Controller::tasks() const {
    std::vector<TaskInfo> infos;
    for (const auto& task : scheduler().tasks()) {
        // Copies each entry, so the result does not follow later changes. Entries without a body
        // are left out too.
        if (task->body && !task->runs_task_class) infos.push_back(*task);
    }
    return infos;
}

std::optional<TaskInfo> Controller::task(const std::string& name) const {
    for (const TaskInfo& info : tasks()) {
        // If several tasks share the name, the oldest one is returned.
        if (info.name == name) return info;
    }
    return std::nullopt;
}

std::vector<ProgramInfo> Controller::programs() const {
    std::vector<ProgramInfo> infos;
    for (const Program& program : task_classes().programs()) {
        if (!program.withdrawn) infos.push_back(program);
    }
    return infos;
}

Controller::Action Controller::body_of(CypHandle handle) const {
    return task_classes().program(handle).body;
}

ProgramInfo Controller::program(CypHandle handle) const {
    return task_classes().program(handle);
}

Usage Controller::dynamic_program_usage() const {
    Usage total;
    for (const Program& program : task_classes().programs()) {
        // Unlike programs(), this does not skip withdrawn programs.
        if (program.dynamic) total = total + program.usage;
    }
    return total;
}

std::vector<std::string> Controller::kernel_objects() const {
    return kernel_object_names();
}

std::string Controller::describe_tasks() const {
    return scheduler().describe_tasks();
}

uint64_t Controller::switches() const {
    return scheduler().switches();
}

uint64_t Controller::switches_at_function_entries() const {
    return scheduler().switches_at_entries();
}

RpsAnchor& Controller::anchor() {
    return machine_->anchor;
}

Faults& Controller::faults() {
    return machine_->faults;
}

}  // namespace sim
