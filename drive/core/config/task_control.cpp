// Starts and ends the manager's tasks, and asks for the timing of task classes.
#include "drive/core/config/task_control.h"

#include <algorithm>
#include <cinttypes>

#include "drive/core/support/error_log.h"

namespace krx {
namespace {

/// Only until the task class has told its own.
constexpr uint32_t kInitialPriority = 2;
constexpr uint32_t kStackSize = 8192;
constexpr uint32_t kSmallStackSize = 4096;
constexpr uint8_t kSlowestTaskClass = 4;

// Lets a failing step log its reason and give false in one expression.
bool fail(uint32_t status, const char* text) {
    log_error(status, "%s", text);
    return false;
}

}  // namespace

bool nc_task_install(uint8_t task_class, nc_task& task, RtkTaskEntry entry, void* argument) {
    RtkIdent existing = 0;
    // Finding the name is the failure here. The call itself succeeded, so there is no status to
    // log.
    if (RtkGetIdent(task.name.data(), &existing) == RTK_OK) return fail(0, "NC Task already exists");

    // The context holds each thing as soon as it exists, so that EXIT ends a half-installed task too.
    task.task_class = task_class;
    RtkStatus status =
        RtkCreateTask(task.name.data(), kInitialPriority, kStackSize, kStackSize, 0, entry, argument, &task.ident);
    if (status != RTK_OK) return fail(status, "Create NC Task (see info)");

    uint32_t priority = 0;
    // The subscription needs the ident of the created task, and it is what tells the priority of
    // the class. That is why the task is created with a provisional priority and gets its proper
    // one last.
    task.handle = SubscribeTaskclassYtEvent(task_class, TC_MOMENT_CYCLE_START, task.ident, kCycleEvent, &priority);
    if (task.handle == 0) return fail(0, "Subscribe NC Task");

    status = RtkSetTaskPriority(task.ident, priority);
    return status == RTK_OK || fail(status, "Priority NC Task (see info)");
}

void run_every_cycle(CypEntry cycle, void* argument) {
    for (;;) {
        // A wait that ends with an error is simply repeated, without a call of `cycle`.
        if (RtkReceiveTaskEvent(RTK_CURRENT_TASK, kCycleEvent, RTK_WAIT_FOREVER, nullptr) == RTK_OK) cycle(argument);
    }
}

// After a failure the context is untouched, so nc_task_delete finds nothing of this program in it.
bool nc_task_function_install_cyp(const YtFunct& functions, uint8_t task_class, nc_task& task, CypEntry function,
                                  void* argument, uint8_t position) {
    const char* const name = task.name.data();
    // The extended function also takes the name. It is used wherever the system offers it.
    const bool named = functions.cypCreateDynamicProgEx != nullptr;
    const CypHandle handle = named ? functions.cypCreateDynamicProgEx(function, argument, task_class, position, name)
                                   : functions.cypCreateDynamicProg(function, argument, task_class, position);
    if (handle == 0) {
        log_error(0, "Too few cyclic objects configured or task class 'Cyclic #%u' not configured", task_class);
        log_error(0, "%s: installation: cypCreateDynamicProg() failed", name);
        return false;
    }
    task.task_class = task_class;
    task.handle = handle;
    // Tells nc_task_delete that the handle belongs to a cyclic program and not to an event
    // subscription.
    task.cyclic_program = true;
    if (!named) {
        // Without the extended function the system does not learn the name, so the log links it to
        // the handle: handle 0x1A2B appears as Cyclic_00001a2b.
        log_info(0, "NC task \"%s\" created (Cyclic_%.8" PRIx32 " in task class 'Cyclic #%u')", name, handle,
                 task_class);
    }
    return true;
}

// Goes from number to name, from name to handle and from handle to priority, because the priority
// is asked for by handle.
std::optional<uint32_t> cyclic_priority_of(const YtFunct& functions, uint8_t task_class) {
    std::array<char, 32> buffer{};
    const char* name = functions.TcNo2Name(task_class, buffer.data(), buffer.size());
    // A missing name skips the lookup and gives handle 0 as well. Both failures thus meet below,
    // where `name` tells them apart.
    const TcHandle handle = name != nullptr ? functions.TcGetHandle(name) : 0;
    if (handle != 0) return functions.TcInfoGetCyclicPriority(handle);
    fail(0, name == nullptr ? "TcNo2Name returned NULL" : "TcGetHandle returned NULL");
    return std::nullopt;
}

// The caller chooses the priority, for instance one derived from cyclic_priority_of. No event is
// subscribed and the handle is not written, so deleting such a task comes down to its ident.
bool nc_task_create(nc_task& task, uint32_t priority, RtkTaskEntry entry, void* argument) {
    const char* name = task.name.data();
    if (RtkIdent existing = 0; RtkGetIdent(name, &existing) == RTK_OK) {
        log_error(0, "%s already exists", name);
        return false;
    }
    const RtkStatus status =
        RtkCreateTask(name, priority, kSmallStackSize, kSmallStackSize, 0, entry, argument, &task.ident);
    if (status != RTK_OK) log_error(status, "CreateTask %s error", name);
    return status == RTK_OK;
}

// Both ways pass on the same `argument`, so `cycle` and `body` must expect the same type behind
// it.
bool install_cyclic_work(const YtFunct& functions, uint8_t task_class, nc_task& task, CypEntry cycle, RtkTaskEntry body,
                         void* argument) {
    if (functions.cyclic_programs) {
        return nc_task_function_install_cyp(functions, task_class, task, cycle, argument, CYP_POSITION_FIRST);
    }
    if (nc_task_install(task_class, task, body, argument)) return true;
    // The messages of nc_task_install do not say which task failed, so the name is added here. The
    // cyclic program's installer logs it by itself.
    log_error(0, "%s: Installation", task.name.data());
    return false;
}

void nc_task_delete(const YtFunct& functions, nc_task& task) {
    if (task.cyclic_program) {
        functions.cypDeleteDynamicProg(task.handle);
    } else {
        // The subscription ends before the task does, so that no event is sent to a task that is
        // gone. Each part is tested by itself, because an installation may have stopped halfway.
        if (task.handle != 0) UnsubscribeYtEvent(task.handle);
        if (task.ident != 0) RtkDeleteTask(task.ident);
    }
    // With the fields cleared, a second call does nothing, and the context can be used for a new
    // installation.
    task.cyclic_program = false;
    task.handle = 0;
    task.ident = 0;
}

// The two times can be relied on only if the result is None; after a failure one of them may
// already have been written.
NcErrorNumber nc_get_taskclass_info(uint8_t task_class, uint32_t& cycle_time, uint32_t& max_cycle_time) {
    if (task_class > kSlowestTaskClass) {
        log_error(0, "Invalid task class number: %u", task_class);
        return NcErrorNumber::TaskClassInvalid;
    }
    // A cycle time of 0 counts as unreadable, because init_tk_values divides by it.
    if (const int32_t status = GetTaskclassCycleTime(task_class, &cycle_time); status != TC_OK || cycle_time == 0) {
        log_error(status, "GetTaskclassCycleTime(%u)", task_class);
        return NcErrorNumber::CycleTimeUnreadable;
    }
    if (const int32_t status = GetTaskclassMaxCycleTime(task_class, &max_cycle_time); status != TC_OK) {
        log_error(status, "GetTaskclassMaxCycleTime(%u)", task_class);
        return NcErrorNumber::MaxCycleTimeUnreadable;
    }
    return NcErrorNumber::None;
}

// With a cycle of 2000 and a maximum of 4000 microseconds, the longest delay is 4000 + 2 * 2000 =
// 8000, and 100 ms take 100000 / 2000 + 1 = 51 cycles.
void init_tk_values(NcMod& drive, uint32_t cycle_time, uint32_t max_cycle_time) {
    constexpr uint32_t k100Milliseconds = 100'000;
    drive.timing.cycle = cycle_time;
    drive.timing.max_cycle = max_cycle_time;
    drive.timing.max_delay = max_cycle_time + 2 * cycle_time;
    // The extra cycle makes the count cover at least the full 100 ms despite the integer division.
    // The limit matters for a cycle of 1 microsecond, where 100001 would not fit into 16 bits.
    drive.timing.cycles_per_100ms =
        static_cast<uint16_t>(std::min<uint32_t>(k100Milliseconds / cycle_time + 1, UINT16_MAX));
}

}  // namespace krx
