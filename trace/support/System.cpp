/*
 * Wraps queries to the operating system, keeping the anchor and the simulation query in static
 * atomics after their first use.
 */
#include "trace/support/System.h"

#include <atomic>

namespace {

int32_t IsYtSimByAnchor() {
    return KX::Core::_GetSysGlobalsPtr()->target_kind == RPS_TARGET_SIMULATION;
}

}  // namespace

// The caches below need no lock: tasks that fill one at the same time store the same value.

const RpsAnchor* KX::Core::_GetSysGlobalsPtr() {
    static std::atomic<const RpsAnchor*> anchor;
    // A null result is not kept as the answer; the next call asks again.
    if (anchor == nullptr) anchor = GetRpsAnchorAddress(0);
    return anchor;
}

bool IsYtSim() {
    static std::atomic<decltype(&targetIsYtSim)> query;
    if (query == nullptr) {
        auto* const found = FindFunction<decltype(targetIsYtSim)>("targetIsYtSim");
        // Without the exported function, the target kind in the anchor decides.
        query = found != nullptr ? found : IsYtSimByAnchor;
    }
    return query.load()() != 0;
}

void* GetAddressOfSymbol(const char* name) {
    void* address = nullptr;
    uint32_t info = 0;
    return name != nullptr && SystemGotSearch(name, &address, &info) == SYS_OK ? address : nullptr;
}

uint32_t CycleTimeOf(uint32_t taskClass, uint32_t fallback) {
    uint32_t microseconds = fallback;
    GetTaskclassCycleTime(taskClass, &microseconds);
    // A time of 0 counts as unknown, so the result is 0 only if the fallback is.
    return microseconds != 0 ? microseconds : fallback;
}

void AwaitDeletion() {
    constexpr uint32_t NapUsecs = 60'000'000;
    // The loop keeps the task from ever returning to its caller.
    for (;;) SleepUsecs(NapUsecs);
}
