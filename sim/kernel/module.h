// A module of the build, loaded from its real shared library.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

class Controller;

struct ModuleFile {
    const char* file;  ///< In the build's lib folder.
    const char* init_entry;
    const char* exit_entry;
};

inline constexpr ModuleFile kTraceModule{"libQvTrace.so", "QvTraceSysInit", "QvTraceShutdown"};
inline constexpr ModuleFile kDriveModule{"krx10man.so", "nc_man_init", "nc_man_exit"};

/// Made by Controller::open or load. Every step runs in the task "loader" while the rest of the controller goes on.
class Module {
public:
    /// Maps the library and runs its static constructors.
    Module(Controller& controller, const ModuleFile& file);
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    /// Call the INIT and EXIT entries and return their results.
    int32_t init(uint32_t phase);
    int32_t exit();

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
