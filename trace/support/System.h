// Small questions to the operating system.
#pragma once

#include <cstdint>

#include "platform/kernel.h"
#include "platform/system.h"
#include "platform/task_class.h"

namespace KX::Core {

const RpsAnchor* _GetSysGlobalsPtr();

}  // namespace KX::Core

/// The stack of every task of the library.
inline constexpr uint32_t TaskStackSize = 32768;

/// True on a simulation target.
bool IsYtSim();

/// A function that the system or another module exports, or null.
void* GetAddressOfSymbol(const char* name);

template <typename Function>
Function* FindFunction(const char* name) {
    return reinterpret_cast<Function*>(GetAddressOfSymbol(name));
}

inline void SleepUsecs(uint32_t microseconds) {
    RtkSleepTaskUsec(microseconds);
}

inline bool InCyclicContext() {
    return TcIsCyclicContext(RTK_CURRENT_TASK) != 0;
}

/// Microseconds; `fallback` when the platform does not know the class.
uint32_t CycleTimeOf(uint32_t taskClass, uint32_t fallback);

/// For shutting down: gives other tasks a few seconds to make `done` true, and no more.
template <typename Predicate>
void WaitAWhileFor(Predicate done) {
    constexpr uint32_t StepUsecs = 1000;
    constexpr uint32_t Steps = 5000;
    for (uint32_t step = 0; step < Steps && !done(); ++step) SleepUsecs(StepUsecs);
}

/// Ends the work of a task that another task is going to delete.
[[noreturn]] void AwaitDeletion();
