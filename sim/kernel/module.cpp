// The loader: opens a module's shared library, calls its entries and makes sure that it really goes again.
#include "sim/kernel/module.h"

#include <dlfcn.h>

#include <filesystem>
#include <utility>

#include "sim/kernel/controller.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/task_classes.h"

namespace sim {
namespace {

// Opens a module's shared library, calls its INIT and EXIT entries and closes it, each step as a
// call through the controller with the loader's name and priority. `handle_` tells whether the
// library is open, and `needs_exit_` whether unload() still has to call EXIT. After closing, the
// dynamic linker is asked whether the library has really gone and whether a task or program still
// has code in it.
std::string path_of(const char* file) {
    static const auto build_folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build_folder / "lib" / file;
}

CallOptions as_loader() {
    return {.name = "loader", .priority = config().loader_priority};
}

// dladdr() gives 0 for an address inside no loaded object, which is how code of a closed library
// shows. Null does not count.
bool is_unmapped(const void* code) {
    Dl_info info{};
    return code != nullptr && dladdr(code, &info) == 0;
}

bool is_in_memory(const std::string& path) {
    // RTLD_NOLOAD loads nothing but still takes a reference to a library that is there. Without
    // the dlclose() the check itself would keep it in memory.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

}  // namespace

Module::Module(Controller& controller, const ModuleFile& file)
    : controller_(controller), file_(file), path_(path_of(file.file)) {
    // dlopen() would only hand out the existing mapping again, without running the static
    // constructors.
    if (is_in_memory(path_)) trap(path_ + " is loaded already");
    controller_.call(
        [&] {
            // The C library's loader runs the static constructors, and must finish before anyone opens another module.
            const SwitchesHeld inside_the_loader(scheduler());
            handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle_ == nullptr) trap(dlerror());
        },
        as_loader());
}

int32_t Module::init(uint32_t phase) {
    void* const entry = address_of(file_.init_entry);
    // Set before the call, so EXIT is still due whatever INIT returns.
    needs_exit_ = true;
    return controller_.call([&] { return file_.init_call(entry, phase); }, as_loader());
}

int64_t Module::exit() {
    needs_exit_ = false;
    void* const entry = address_of(file_.exit_entry);
    return controller_.call([&] { return file_.exit_call(entry); }, as_loader());
}

void Module::unload() {
    if (!loaded()) return;
    if (needs_exit_) exit();
    controller_.call(
        [&] {
            {
                const SwitchesHeld inside_the_loader(scheduler());
                // The handle is cleared before the static destructors run, so loaded() is already
                // false for them.
                dlclose(std::exchange(handle_, nullptr));
            }
            check_nothing_is_left();
        },
        as_loader());
}

void* Module::address_of(const char* name) const {
    void* address = loaded() ? dlsym(handle_, name) : nullptr;
    if (address == nullptr) trap(path_ + (loaded() ? " does not export " : " is not loaded to call ") + name);
    return address;
}

void Module::check_nothing_is_left() const {
    if (is_in_memory(path_)) trap(path_ + " stays in memory after it was closed");
    // Frozen tasks never run again, so what is left of them does no harm to the closed code.
    if (scheduler().frozen()) return;
    for (const auto& task : scheduler().tasks()) {
        if (is_unmapped(task->code)) trap(path_ + " leaves task " + in_quotes(task->name) + " behind");
    }
    for (const Program& program : task_classes().programs()) {
        if (!program.withdrawn && is_unmapped(program.code)) {
            trap(path_ + " leaves program " + in_quotes(program.name) + " behind");
        }
    }
}

}  // namespace sim
