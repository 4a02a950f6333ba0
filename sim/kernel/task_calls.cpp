// The platform functions for tasks, task events and the interrupt lock.
#include "sim/kernel/task_calls.h"

#include "platform/kernel.h"
#include "sim/kernel/machine.h"

namespace sim {
namespace {

// How long a task stays off the processor when it only gives it up: long enough for a polling loop to get through a
// time-out of many seconds, short enough to look several times in every cycle.
constexpr Duration kShortestYield = 20us;
// The random part stays below 100 us, so a yield lasts from 20 us to just under 120 us.
constexpr uint32_t kYieldSpreadNs = 100'000;

bool is_priority(uint32_t priority) {
    return priority >= RTK_MIN_PRIORITY && priority <= RTK_MAX_PRIORITY;
}

}  // namespace

// In a timer's callback, RTK_CURRENT_TASK means the interrupted task.
Task& task_of(uint32_t ident) {
    if (ident == RTK_CURRENT_TASK) return scheduler().current();
    Task* task = scheduler().find_task(ident);
    if (task == nullptr) trap("uses the stale task ident " + std::to_string(ident));
    return *task;
}

// Sets the bits before waking, because the waiter looks at them again for itself. An event sent
// twice before it is received arrives once. Switching is left to the caller, so start_cycle can
// notify all subscribers first.
void send_events(Task& task, uint32_t events) {
    task.events |= events;
    scheduler().wake_all(task.event_arrival);
}

extern "C" {

RtkStatus RtkCreateTask(const char* name, uint32_t priority, uint32_t stack_size, uint32_t /*user_stack_size*/,
                        uint32_t options, RtkTaskEntry entry, void* argument, RtkIdent* task) {
    if (call_fails(__func__)) return RTK_E_NO_RESOURCES;
    if (!is_priority(priority) || stack_size == 0 || options != 0 || !entry || !task) return RTK_E_BAD_ARGUMENT;
    Task& created = scheduler().create_task(name_or_empty(name), priority, [=] { entry(argument); });
    created.stack_size = stack_size;
    created.code = reinterpret_cast<const void*>(entry);
    *task = created.ident;
    // A more urgent new task may run here, before the creator returns, so its ident and the other
    // fields are filled in above.
    scheduler().preempt();
    return RTK_OK;
}

RtkStatus RtkDeleteTask(RtkIdent task) {
    if (call_fails_if_named(__func__)) return RTK_E_BAD_IDENT;
    // Does not return when the caller deletes itself.
    scheduler().delete_task(task_of(task));
    scheduler().preempt();
    return RTK_OK;
}

RtkStatus RtkGetTaskPriority(RtkIdent task, uint32_t* priority) {
    if (call_fails_if_named(__func__)) return RTK_E_BAD_IDENT;
    *priority = task_of(task).priority;
    return RTK_OK;
}

RtkStatus RtkSetTaskPriority(RtkIdent task, uint32_t priority) {
    if (call_fails_if_named(__func__) || !is_priority(priority)) return RTK_E_BAD_ARGUMENT;
    scheduler().set_priority(task_of(task), priority);
    // Lowering the caller or raising another task can leave the caller no longer the most urgent.
    scheduler().preempt();
    return RTK_OK;
}

RtkStatus RtkSleepTaskUsec(uint32_t microseconds) {
    platform_call(__func__);
    // Zero still takes time off the processor, so less urgent tasks get a chance to run as well.
    sleep(microseconds != 0 ? std::chrono::microseconds(microseconds)
                            : kShortestYield + Duration(random_below(kYieldSpreadNs)));
    return RTK_OK;
}

RtkStatus RtkSendTaskEvent(RtkIdent task, uint32_t events) {
    // Ident 0 gets an error status, while a stale one ends the run in task_of.
    if (call_fails_if_named(__func__) || task == 0) return RTK_E_BAD_IDENT;
    send_events(task_of(task), events);
    scheduler().preempt();
    return RTK_OK;
}

RtkStatus RtkReceiveTaskEvent(RtkIdent task, uint32_t mask, int32_t timeout, uint32_t* received) {
    // Cleared first, so that a failure or a time-out leaves 0 behind.
    if (received != nullptr) *received = 0;
    if (call_fails_if_named(__func__)) return RTK_E_BAD_IDENT;
    Task& self = scheduler().current();
    if (&task_of(task) != &self) trap("waits for the events of another task");
    // Checked before looking at the events, so a forbidden wait ends the run even when the event
    // is already there.
    if (timeout != RTK_NO_WAIT) scheduler().check_may_wait(self.event_arrival);

    // Fixed once, so that wake-ups for events outside the mask do not prolong the time-out.
    const Duration deadline = deadline_of(timeout);
    // Any event wakes the task: with mask 0x2, the arrival of 0x1 leads to another wait.
    while ((self.events & mask) == 0) {
        if (timeout == RTK_NO_WAIT || !scheduler().wait(self.event_arrival, deadline)) return RTK_E_TIMEOUT;
    }
    if (received != nullptr) *received = self.events & mask;
    // Takes only the bits asked for. With events 0x7 and mask 0x5, the caller receives 0x5 and 0x2
    // stays pending.
    self.events &= ~mask;
    return RTK_OK;
}

uint32_t RtkDisableInterrupts() {
    platform_call(__func__);
    return scheduler().disable_interrupts();
}

void RtkEnableInterrupts(uint32_t previous_state) {
    platform_call(__func__);
    scheduler().enable_interrupts(previous_state);
}

}  // extern "C"
}  // namespace sim
