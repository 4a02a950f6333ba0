// The platform functions for the anchor record, lookup by name and system settings.
#include "sim/kernel/symbols.h"

#include <dlfcn.h>

#include "platform/system.h"
#include "sim/kernel/machine.h"

namespace sim {
namespace {

// Takes the base address of the loaded object that contains the address as its identity. Null when
// dladdr knows no such object.
const void* file_holding(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

/// The build exports just the platform functions from the program, so its dynamic symbols are the table.
void* find_platform_function(const std::string& name) {
    // RTLD_DEFAULT also searches the shared libraries, so a C library name such as memcpy can be
    // found here. The comparison of the holding files below then turns it down.
    void* address = dlsym(RTLD_DEFAULT, name.c_str());
    // Worked out once: SystemGotSearch is defined in this file, so its address stands for the
    // program.
    static const void* const program = file_holding(reinterpret_cast<void*>(&SystemGotSearch));
    return address != nullptr && file_holding(address) == program ? address : nullptr;
}

}  // namespace

// A hidden name stays absent even if it is published afterwards, until it is revealed. A published
// function comes before the program's own.
void* Symbols::find(const std::string& name) const {
    if (hidden_.contains(name)) return nullptr;
    const auto found = published_.find(name);
    return found != published_.end() ? found->second : find_platform_function(name);
}

SystemSettings::SystemSettings() {
    // Counts every entry, including those with no cycle, so that entry i belongs to class TC_FIRST
    // + i, as it does in TaskClasses.
    uint32_t number = TC_FIRST;
    for (const TaskClassConfig& task_class : config().task_classes) {
        values["CYCLICSYSTEM/TASKCLASSES/TC#" + std::to_string(number++) + "/OutputDisplacement"] =
            static_cast<int32_t>(to_microseconds(task_class.output_displacement));
    }
}

extern "C" {

RpsAnchor* GetRpsAnchorAddress(uint32_t index) {
    platform_call(__func__);
    if (index != 0) trap("asks for anchor record " + std::to_string(index));
    return &machine().anchor;
}

uint16_t SystemGotSearch(const char* name, void** address, uint32_t* info) {
    platform_call(__func__);
    *address = service<Symbols>().find(name_or_empty(name));
    if (info != nullptr) *info = 0;
    return *address != nullptr ? SYS_OK : SYS_E_NOT_FOUND;
}

void* sysSymFindByName(const char* name) {
    platform_call(__func__);
    // Strips one underscore: "_fooRead" looks up "fooRead". Without it the answer is null, even
    // for a published name.
    return name != nullptr && name[0] == '_' ? service<Symbols>().find(name + 1) : nullptr;
}

int32_t targetIsYtSim() {
    platform_call(__func__);
    return machine().anchor.target_kind == RPS_TARGET_SIMULATION;
}

int32_t YTRegDirectGetLong(const char* path) {
    platform_call(__func__);
    const auto& values = service<SystemSettings>().values;
    const auto found = values.find(name_or_empty(path));
    // An unknown path reads as 0 and cannot be told from a setting of 0.
    return found != values.end() ? found->second : 0;
}

}  // extern "C"
}  // namespace sim
