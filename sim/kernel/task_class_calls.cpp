// The platform functions for task classes and cyclic programs.
#include <cstring>

#include "platform/task_class.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/task_calls.h"
#include "sim/kernel/task_classes.h"

namespace sim {
namespace {

// A handle is this base plus the class number: class 3 has 0x4000'0003. A bare class number wraps
// round in task_class_of's subtraction, is not found and ends the run.
constexpr TcHandle kTaskClassHandleBase = 0x4000'0000;

TaskClass& task_class_of(TcHandle handle) {
    TaskClass* task_class = task_classes().find(handle - kTaskClassHandleBase);
    if (task_class == nullptr) trap("uses " + std::to_string(handle) + " as the handle of a task class");
    return *task_class;
}

CypHandle create_dynamic_program(CypEntry entry, void* argument, uint32_t task_class, uint32_t position,
                                 const char* name) {
    // Checked here because TaskClasses::create_program would end the run for a class that is not
    // configured. The caller gets handle 0 instead.
    if (entry == nullptr || position > CYP_POSITION_LAST || task_classes().find(task_class) == nullptr) return 0;
    Program& program =
        task_classes().create_program(task_class, position, name_or_empty(name), [=] { entry(argument); });
    // Without this mark, cypDeleteDynamicProg refuses the program.
    program.dynamic = true;
    program.code = reinterpret_cast<const void*>(entry);
    return program.handle;
}

}  // namespace

extern "C" {

int32_t TcIsCyclicContext(RtkIdent task) {
    platform_call(__func__);
    // Another task counts as cyclic only while a class is calling a program on it. Between two
    // programs, even the task of a class does not.
    return task == RTK_CURRENT_TASK ? in_cyclic_context() : task_of(task).program != nullptr;
}

CypHandle TcGetCurrentProgramId() {
    platform_call(__func__);
    const ProgramInfo* program = scheduler().current_program();
    // Also 0 in a timer's callback, even if it interrupted a program.
    return program != nullptr ? program->handle : 0;
}

int32_t GetTaskclassCycleTime(uint32_t task_class, uint32_t* microseconds) {
    // A class that is not configured gives the same status as a failure that a test wants, and
    // leaves the output untouched.
    if (call_fails_if_named(__func__) || !task_classes().find(task_class)) return TC_E_NOT_CONFIGURED;
    *microseconds = to_microseconds(task_classes().get(task_class).timing().cycle);
    return TC_OK;
}

int32_t GetTaskclassMaxCycleTime(uint32_t task_class, uint32_t* microseconds) {
    if (call_fails_if_named(__func__) || !task_classes().find(task_class)) return TC_E_NOT_CONFIGURED;
    // The same sum that start_cycle allows before it ends the run: a cycle of 10 ms with a
    // tolerance of 5 ms gives 15000.
    const TaskClassConfig& timing = task_classes().get(task_class).timing();
    *microseconds = to_microseconds(timing.cycle + timing.tolerance);
    return TC_OK;
}

char* TcNo2Name(uint32_t task_class, char* buffer, uint32_t size) {
    if (call_fails_if_named(__func__) || !task_classes().find(task_class)) return nullptr;
    const std::string& name = task_classes().get(task_class).name();
    // The buffer needs room for the closing zero: "Cyclic#1" has 8 characters and takes a size of
    // at least 9.
    if (name.size() >= size) return nullptr;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

TcHandle TcGetHandle(const char* name) {
    if (call_fails_if_named(__func__) || name == nullptr) return 0;
    // Classes that are not configured leave gaps in the range, for which find gives null.
    for (uint32_t number = TC_FIRST; number <= TC_LAST; ++number) {
        const TaskClass* task_class = task_classes().find(number);
        if (task_class != nullptr && task_class->name() == name) return kTaskClassHandleBase + number;
    }
    return 0;
}

// Handle 0, which TcGetHandle returns for an unknown name, ends the run here.
uint32_t TcInfoGetCyclicPriority(TcHandle task_class) {
    platform_call(__func__);
    return task_class_of(task_class).priority();
}

uint32_t TcInfoGetCycleOutputReleaseDisplacement(TcHandle task_class) {
    platform_call(__func__);
    return to_microseconds(task_class_of(task_class).timing().output_displacement);
}

// Hands back the class's priority plus one. A task that takes it runs ahead of the class's
// programs and still below the next more urgent class, which is four higher.
TcSubscription SubscribeTaskclassYtEvent(uint32_t task_class, uint32_t moment, RtkIdent task, uint32_t events,
                                         uint32_t* priority) {
    if (call_fails(__func__) || moment != TC_MOMENT_CYCLE_START || !task_classes().find(task_class)) return 0;
    TaskClass& owner = task_classes().get(task_class);
    const TcSubscription subscription = task_classes().new_subscription();
    // Stores the real ident instead of RTK_CURRENT_TASK, since start_cycle looks the task up
    // later, when another one may be current.
    owner.subscribe(subscription, task_of(task).ident, events);
    *priority = owner.priority() + 1;
    return subscription;
}

int32_t UnsubscribeYtEvent(TcSubscription subscription) {
    platform_call(__func__);
    if (subscription == 0) return TC_E_BAD_HANDLE;
    // A subscription does not tell its class, so each one is asked until one had it.
    for (uint32_t number = TC_FIRST; number <= TC_LAST; ++number) {
        TaskClass* task_class = task_classes().find(number);
        if (task_class != nullptr && task_class->unsubscribe(subscription)) return TC_OK;
    }
    trap("cancels the stale subscription " + std::to_string(subscription));
}

CypHandle cypCreateDynamicProgEx(CypEntry entry, void* argument, uint32_t task_class, uint32_t position,
                                 const char* name) {
    // The check stands here and not in the shared helper, so that __func__ gives the name of the
    // function the module called.
    return call_fails(__func__) ? 0 : create_dynamic_program(entry, argument, task_class, position, name);
}

CypHandle cypCreateDynamicProg(CypEntry entry, void* argument, uint32_t task_class, uint32_t position) {
    return call_fails(__func__) ? 0 : create_dynamic_program(entry, argument, task_class, position, nullptr);
}

int32_t cypSuspend(CypHandle program) {
    platform_call(__func__);
    if (program == 0) return TC_E_BAD_HANDLE;
    // Takes effect when serve next comes to the program, perhaps still in this cycle. A call in
    // progress runs to its end.
    task_classes().live_program(program).suspended = true;
    return TC_OK;
}

int32_t cypDeleteDynamicProg(CypHandle program) {
    platform_call(__func__);
    if (program == 0) return TC_E_BAD_HANDLE;
    // withdraw may wait for the call in progress to end. A program that deleted itself would wait
    // for its own return.
    if (in_cyclic_context()) trap("deletes a program in a cyclic context");
    Program& found = task_classes().live_program(program);
    // A deleted program that is still attached passes live_program, so withdrawn is what catches a
    // second deletion.
    if (!found.dynamic || found.withdrawn) trap("may not delete program " + in_quotes(found.name));
    task_classes().withdraw(found);
    // Set only after the wait in withdraw, so the program's last call can still use its own
    // handle.
    found.deleted = true;
    return TC_OK;
}

int32_t cypAttach(CypHandle program) {
    platform_call(__func__);
    if (program == 0) return TC_E_BAD_HANDLE;
    // Keeps the handle valid after the program is deleted, but does not make it run again.
    ++task_classes().live_program(program).attachments;
    return TC_OK;
}

int32_t cypDetach(CypHandle program) {
    platform_call(__func__);
    if (program == 0) return TC_E_BAD_HANDLE;
    Program& found = task_classes().live_program(program);
    if (found.attachments == 0) trap("detaches program " + in_quotes(found.name) + ", which is not attached");
    // For a deleted program, the last detach makes the handle stale.
    --found.attachments;
    return TC_OK;
}

uint32_t cypGetTcNo(CypHandle program) {
    platform_call(__func__);
    return program == 0 ? 0 : task_classes().live_program(program).task_class;
}

}  // extern "C"
}  // namespace sim
