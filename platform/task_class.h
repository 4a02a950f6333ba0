// Task classes and the cyclic programs that they run.
//
// A controller has up to eight task classes; class 1 has the highest priority, and all outrank ordinary tasks. Once per
// cycle a class runs its programs one after the other. Code called from there is in a cyclic context.
// Functions marked "by name" are not offered by every system generation and are looked up (see system.h).
#pragma once

#include <stdint.h>

#include "platform/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TC_FIRST = 1, TC_LAST = 8 };

enum { TC_OK = 0, TC_E_NOT_CONFIGURED = 27300, TC_E_BAD_HANDLE = 27301 };

/// Identifies a PLC program or a dynamic cyclic program; 0 is none.
typedef uint32_t CypHandle;

/// Identifies a task class; 0 is none.
typedef uint32_t TcHandle;

/// Identifies a subscription to a task class's cycle; 0 is none.
typedef uint32_t TcSubscription;

/// Non-zero when the task (RTK_CURRENT_TASK: the caller) is a task class running its programs.
int32_t TcIsCyclicContext(RtkIdent task);

/// The program that the caller runs in, or 0 outside a cyclic context.
CypHandle TcGetCurrentProgramId(void);

/// Both leave `*microseconds` unchanged on failure. The maximum is the cycle time plus the class's tolerance.
int32_t GetTaskclassCycleTime(uint32_t task_class, uint32_t* microseconds);
int32_t GetTaskclassMaxCycleTime(uint32_t task_class, uint32_t* microseconds);

/// By name. Writes the class's name into `buffer` and returns that; null for no such class or too small a buffer.
char* TcNo2Name(uint32_t task_class, char* buffer, uint32_t size);

/// By name. 0 when no class has this name.
TcHandle TcGetHandle(const char* name);

/// By name. The priority at which the class runs its programs.
uint32_t TcInfoGetCyclicPriority(TcHandle task_class);

/// By name. How far the release of the class's outputs is displaced within its cycle, in microseconds.
uint32_t TcInfoGetCycleOutputReleaseDisplacement(TcHandle task_class);

// Ordinary tasks that follow a task class

enum { TC_MOMENT_CYCLE_START = 1 };

/// Sends `events` to `task` at that moment of every cycle. `*priority` is the priority that lets the task run ahead of
/// the class's programs. Returns 0 on failure.
TcSubscription SubscribeTaskclassYtEvent(uint32_t task_class, uint32_t moment, RtkIdent task, uint32_t events,
                                         uint32_t* priority);
int32_t UnsubscribeYtEvent(TcSubscription subscription);

// Cyclic programs

typedef void (*CypEntry)(void* argument);

/// A class runs its programs by rising position, and those of one position in the order of their creation.
enum { CYP_POSITION_FIRST = 0, CYP_POSITION_PLC = 128, CYP_POSITION_LAST = 255 };

/// Calls `entry(argument)` in every cycle of the class, from its next cycle on; that may be before the call returns.
/// `name` may be null. Returns 0 on failure.
CypHandle cypCreateDynamicProgEx(CypEntry entry, void* argument, uint32_t task_class, uint32_t position,
                                 const char* name);

/// By name. The older form, without a name.
CypHandle cypCreateDynamicProg(CypEntry entry, void* argument, uint32_t task_class, uint32_t position);

/// The program is not called again; a call in progress goes on. A program may suspend itself.
int32_t cypSuspend(CypHandle program);

/// Waits for a call in progress to end, then removes the program. Not for a cyclic context.
int32_t cypDeleteDynamicProg(CypHandle program);

/// Keeps a program and its variables in memory until the matching cypDetach. Attachments are counted.
int32_t cypAttach(CypHandle program);
int32_t cypDetach(CypHandle program);

/// The number of the program's task class.
uint32_t cypGetTcNo(CypHandle program);

#ifdef __cplusplus
}
#endif
