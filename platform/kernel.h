// The real-time kernel: tasks, task events, FIFOs, semaphores, critical sections and the interrupt lock.
//
// Scheduling is preemptive by strict priority, a higher number first. A cyclic context (see task_class.h) must not
// sleep or wait, except for a critical section. An object may have a name or none (null or empty); names are copied.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Identifies a kernel object. Never 0 for an object that exists, and stale once the object is gone.
typedef uint32_t RtkIdent;

/// RTK_OK or one of the RTK_E_ values, all of which fit in 16 bits.
typedef int32_t RtkStatus;

enum {
    RTK_OK = 0,
    RTK_E_BAD_ARGUMENT = 25200,
    RTK_E_BAD_IDENT = 25201,
    RTK_E_NO_RESOURCES = 25202,
    RTK_E_NOT_FOUND = 25203,
    RTK_E_TIMEOUT = 25204,  ///< Also the answer of a read or wait with RTK_NO_WAIT that would have had to wait.
    RTK_E_FULL = 25205,     ///< No room in a FIFO, or a semaphore at its maximum.
    RTK_E_DELETED = 25206,  ///< The object was deleted while the caller waited for it.
};

/// Time-outs are microseconds, or one of these.
enum { RTK_NO_WAIT = 0, RTK_WAIT_FOREVER = -1 };

/// Stands for the calling task wherever a task is named, except in RtkSendTaskEvent.
enum { RTK_CURRENT_TASK = 0 };

enum { RTK_MIN_PRIORITY = 1, RTK_MAX_PRIORITY = 255 };

/// Finds a task, FIFO, semaphore or critical section by its name; RTK_E_NOT_FOUND when there is none.
RtkStatus RtkGetIdent(const char* name, RtkIdent* ident);

// Tasks

/// A task ends when its entry returns.
typedef void (*RtkTaskEntry)(void* argument);

/// Stores `*task` before the new task first runs, which is at once if it outranks the caller. `options` is 0.
RtkStatus RtkCreateTask(const char* name, uint32_t priority, uint32_t stack_size, uint32_t user_stack_size,
                        uint32_t options, RtkTaskEntry entry, void* argument, RtkIdent* task);

/// Ends a task wherever it is. Its stack is not unwound: no destructor runs and what it allocated stays allocated.
/// Critical sections that it holds are given up. Does not return when the caller deletes itself.
RtkStatus RtkDeleteTask(RtkIdent task);

RtkStatus RtkGetTaskPriority(RtkIdent task, uint32_t* priority);
RtkStatus RtkSetTaskPriority(RtkIdent task, uint32_t priority);

/// Sleeps at least this long. 0 only gives up the processor; a loop that polls for another task calls that each turn.
RtkStatus RtkSleepTaskUsec(uint32_t microseconds);

// Task events: 32 sticky bits per task.

/// Sets event bits of a task. Task 0 answers RTK_E_BAD_IDENT.
RtkStatus RtkSendTaskEvent(RtkIdent task, uint32_t events);

/// Waits for any bit of `mask`, then clears those that are set and reports them in `*received` (0 on failure; may be
/// null). `task` is the caller's own ident or RTK_CURRENT_TASK.
RtkStatus RtkReceiveTaskEvent(RtkIdent task, uint32_t mask, int32_t timeout, uint32_t* received);

// FIFOs: byte queues that are written and read in whole messages.

/// `options` is 0.
RtkStatus RtkCreateFifo(const char* name, uint32_t capacity_bytes, uint32_t options, RtkIdent* fifo);
RtkStatus RtkDeleteFifo(RtkIdent fifo);

/// Writes all `length` bytes or none; RTK_E_FULL when there was no room in time.
RtkStatus RtkWriteFifo(RtkIdent fifo, const void* data, uint32_t length, int32_t timeout);

/// Reads all `length` bytes or none; RTK_E_TIMEOUT when they did not come in time.
RtkStatus RtkReadFifo(RtkIdent fifo, void* data, uint32_t length, int32_t timeout);

// Counting semaphores

RtkStatus RtkCreateSemaphoreEx(const char* name, uint32_t initial_count, uint32_t maximum_count, RtkIdent* semaphore);
RtkStatus RtkDeleteSemaphore(RtkIdent semaphore);
RtkStatus RtkAcquireSemaphore(RtkIdent semaphore, int32_t timeout);

/// RTK_E_FULL when the count is at its maximum.
RtkStatus RtkReleaseSemaphore(RtkIdent semaphore);

// Critical sections: the holder may enter again, and inherits the priority of the tasks that wait for it.

RtkStatus RtkCreateCriticalSection(const char* name, RtkIdent* section);
RtkStatus RtkDeleteCriticalSection(RtkIdent section);
RtkStatus RtkEnterCriticalSection(RtkIdent section);
RtkStatus RtkLeaveCriticalSection(RtkIdent section);

// The interrupt lock: nothing else runs while it is held, so the holder must not wait. It nests.

/// Returns the previous state, to be handed to RtkEnableInterrupts.
uint32_t RtkDisableInterrupts(void);
void RtkEnableInterrupts(uint32_t previous_state);

#ifdef __cplusplus
}
#endif
