// The cycle of a task class, and the table of programs.
#include "sim/kernel/task_classes.h"

#include <algorithm>

#include "sim/kernel/machine.h"
#include "sim/kernel/task_calls.h"

namespace sim {
namespace {

// A handle is this base plus the index in the table. Entries stay there after deletion, so no
// handle is given out twice.
constexpr CypHandle kFirstProgramHandle = 0x3000'0000;

// The gaps leave room for tasks that modules place just above or below a class.
constexpr uint32_t kFirstClassPriority = 250;
// The first class has priority 250, the second 246, the third 242.
constexpr uint32_t kPriorityStep = 4;
// Seven steps fit: 250 - 28 = 222 is still above the host's 221, an eighth step would give 218.
static_assert(kFirstClassPriority - (TC_LAST - TC_FIRST) * kPriorityStep > kHostPriority);

}  // namespace

TaskClass::TaskClass(uint32_t number, const TaskClassConfig& timing)
    : name_("Cyclic#" + std::to_string(number)),
      timing_(timing),
      priority_(kFirstClassPriority - (number - TC_FIRST) * kPriorityStep) {}

void TaskClass::add(Program& program) {
    // The task comes with the first program. A class that has only subscribers needs none.
    if (task_ == nullptr) {
        task_ = &scheduler().create_task(name_, priority_, [this] { serve(); });
        task_->runs_task_class = true;
        // Lets the class's task run with the priority of whoever waits in withdraw.
        end_of_call_.holder = task_;
    }
    // Equal positions keep the order of creation: a new 2 among 1, 2, 2, 5 goes just before the 5.
    programs_.insert(std::ranges::upper_bound(programs_, program.position, {}, &Program::position), &program);
    update_timer();
}

// Returns once the program is no longer being called. A frozen task would never finish the call,
// so it is not waited for.
void TaskClass::withdraw(Program& program) {
    // serve may be walking its copy of the list, where erasing has no effect. This flag makes it
    // skip the program.
    program.withdrawn = true;
    std::erase(programs_, &program);
    update_timer();
    while (task_->program == &program && task_->state != Task::State::Frozen) scheduler().wait(end_of_call_);
}

void TaskClass::subscribe(TcSubscription subscription, RtkIdent task, uint32_t events) {
    subscribers_.push_back({subscription, task, events});
    update_timer();
}

bool TaskClass::unsubscribe(TcSubscription subscription) {
    const size_t removed = std::erase_if(subscribers_, [&](const auto& s) { return s.subscription == subscription; });
    update_timer();
    return removed != 0;
}

void TaskClass::update_timer() {
    if ((programs_.empty() && subscribers_.empty()) || scheduler().frozen()) {
        timer_.stop();
    } else if (!timer_.armed()) {
        // Fires at multiples of the cycle, whenever it is started: with 10 ms, a start at 23 ms
        // fires first at 30 ms.
        timer_.start_every(timing_.cycle);
    }
}

void TaskClass::start_cycle() {
    for (const Subscriber& subscriber : subscribers_) {
        // A subscriber whose task has been deleted is passed over.
        if (Task* task = scheduler().find_task(subscriber.task)) send_events(*task, subscriber.events);
    }
    if (programs_.empty()) return;

    // Still busy means that the last cycle has not finished. With a cycle and a tolerance of 10 ms
    // each, one begun at 0 is let pass at 10 ms and ends the run at 20 ms.
    if (!busy_) {
        cycle_start_ = now() - now() % timing_.cycle;
    } else if (now() - cycle_start_ >= timing_.cycle + timing_.tolerance) {
        trap("task " + in_quotes(name_) + " exceeds its maximum cycle time\n" + scheduler().describe_tasks());
    }
    busy_ = true;
    cycle_due_ = true;
    scheduler().wake_all(next_cycle_);
}

void TaskClass::serve() {
    for (;;) {
        while (!cycle_due_) scheduler().wait(next_cycle_);
        // Cleared before the programs run, so that a cycle that comes due during them is noticed
        // afterwards.
        cycle_due_ = false;
        // A copy, because programs may be added or withdrawn while one runs. A new one first runs
        // in the next cycle.
        this_cycle_ = programs_;
        for (Program* program : this_cycle_) {
            if (!program->suspended && !program->withdrawn) run(*program);
        }
        // A cycle that came due meanwhile starts late.
        busy_ = cycle_due_;
        // The late cycle counts from when it was due: if one begun at 0 ends at 12 ms, with a
        // cycle of 10 ms, the next counts from 10 ms.
        if (busy_) cycle_start_ += timing_.cycle;
    }
}

void TaskClass::run(Program& program) {
    task_->program = &program;
    ++program.runs;
    program.body();
    if (!task_->locks.empty()) trap("returns while it holds " + task_->locks.back()->description);
    // Cleared before the wake-up, because withdraw looks at this field again.
    task_->program = nullptr;
    if (program.withdrawn) scheduler().wake_all(end_of_call_);
}

TaskClasses::TaskClasses() {
    for (uint32_t index = 0; index < classes_.size(); ++index) {
        const TaskClassConfig& timing = config().task_classes[index];
        // Entries without a cycle stay null, which find reports as not configured. It also keeps
        // start_cycle from dividing by zero.
        if (timing.cycle > Duration::zero()) classes_[index] = std::make_unique<TaskClass>(TC_FIRST + index, timing);
    }
}

TaskClass* TaskClasses::find(uint32_t number) {
    return number >= TC_FIRST && number <= TC_LAST ? classes_[number - TC_FIRST].get() : nullptr;
}

TaskClass& TaskClasses::get(uint32_t number) {
    TaskClass* task_class = find(number);
    if (task_class == nullptr) trap("task class " + std::to_string(number) + " is not configured");
    return *task_class;
}

Program& TaskClasses::create_program(uint32_t task_class, uint32_t position, const std::string& name,
                                     std::function<void()> body) {
    TaskClass& owner = get(task_class);
    // Taken before the entry is added, so it matches the new index: the third program gets
    // 0x3000'0002.
    const CypHandle handle = kFirstProgramHandle + programs_.size();
    Program& program = programs_.emplace_back();
    program.handle = handle;
    program.name = name;
    program.task_class = task_class;
    program.position = position;
    program.body = std::move(body);
    // Comes last, because add sorts by position and may create the task that calls the body.
    owner.add(program);
    return program;
}

Program& TaskClasses::program(CypHandle handle) {
    // A handle below the base wraps round to a huge index and fails the same check.
    const size_t index = handle - kFirstProgramHandle;
    if (index >= programs_.size()) trap("uses " + std::to_string(handle) + " as the handle of a program");
    return programs_[index];
}

Program& TaskClasses::live_program(CypHandle handle) {
    Program& found = program(handle);
    // A deleted program stays usable as long as something is attached to it.
    if (found.deleted && found.attachments == 0) trap("uses the stale handle of program " + in_quotes(found.name));
    return found;
}

}  // namespace sim
