// A module of the build, loaded from its real shared library.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "drive/include/krx10man_module.h"
#include "trace/include/QvTraceModule.h"

namespace sim {

class Controller;

/// Calls the INIT entry at `address` with the phase.
using InitCall = int32_t (*)(void* address, uint32_t phase);

/// An INIT entry that takes the phase as a pointer gets it as a pointer-sized integer.
template <typename Result, typename Phase>
int32_t call_init_entry(Result (*entry)(Phase), uint32_t phase) {
    if constexpr (std::is_pointer_v<Phase>) {
        return static_cast<int32_t>(entry(reinterpret_cast<Phase>(uintptr_t{phase})));
    } else {
        return static_cast<int32_t>(entry(phase));
    }
}

/// Calls an INIT entry as the function type that its module declares for it, `Entry`.
template <typename Entry>
int32_t call_init(void* address, uint32_t phase) {
    return call_init_entry(reinterpret_cast<Entry*>(address), phase);
}

/// Calls the EXIT entry at `address`. The result is wide enough for a signed or an unsigned one of 32 bits.
using ExitCall = int64_t (*)(void* address);

/// Calls an EXIT entry as the function type that its module declares for it, `Entry`, and keeps the result's value.
template <typename Entry>
int64_t call_exit(void* address) {
    using Result = std::invoke_result_t<Entry*>;
    static_assert(std::is_integral_v<Result> && sizeof(Result) <= sizeof(uint32_t), "EXIT gives a 32-bit number");
    return reinterpret_cast<Entry*>(address)();
}

struct ModuleFile {
    const char* file;  ///< In the build's lib folder.
    const char* init_entry;
    const char* exit_entry;
    InitCall init_call = &call_init<int32_t(uint32_t)>;  ///< As the module declares its INIT entry.
    ExitCall exit_call = &call_exit<int32_t()>;          ///< As the module declares its EXIT entry.
};

inline constexpr ModuleFile kTraceModule{"libQvTrace.so", "QvTraceSysInit", "QvTraceShutdown",
                                         &call_init<decltype(QvTraceSysInit)>, &call_exit<decltype(QvTraceShutdown)>};
inline constexpr ModuleFile kDriveModule{"krx10man.so", "nc_man_init", "nc_man_exit", &call_init<decltype(nc_man_init)>,
                                         &call_exit<decltype(nc_man_exit)>};

/// Made by Controller::open or load. Every step runs in the task "loader" while the rest of the controller goes on.
class Module {
public:
    /// Maps the library and runs its static constructors.
    Module(Controller& controller, const ModuleFile& file);
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    /// Call the INIT and EXIT entries and return their results. EXIT's keeps its value as its entry declares it.
    int32_t init(uint32_t phase);
    int64_t exit();

    /// Calls EXIT unless that was the last entry called, runs the static destructors and unmaps the library. The run
    /// fails if the library stays in memory or leaves a task or cyclic program behind.
    void unload();

    bool loaded() const { return handle_ != nullptr; }

    /// An exported function, as in `function<decltype(QvTraceRecorder)>("QvTraceRecorder")`. It must exist.
    template <typename Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(address_of(name));
    }

private:
    void* address_of(const char* name) const;
    void check_nothing_is_left() const;

    Controller& controller_;
    ModuleFile file_;
    std::string path_;
    void* handle_ = nullptr;
    bool needs_exit_ = false;
};

}  // namespace sim
