/*
 * Looks for the device name in one fixed settings element first and, when that is missing or names
 * none, among the elements of the settings type. Both ways fill the same buffer.
 */
#include "trace/config/FileDevice.h"

#include "trace/config/ConfigElement.h"
#include "trace/include/QvTrace.h"

namespace {

constexpr const char* SettingsElement = "voskQuarvel/Settings";
constexpr const char* SettingsType = "vqvcfg";

using DeviceName = std::array<char, QVTRACE_PATH_SIZE>;

bool ReadDeviceName(DeviceName& name, COSY* element) {
    return !IsEmpty(ReadText(name, element, "FileDeviceName"));
}

// The buffer arrives as an integer, so it must outlive the iteration.
int32_t SeekDeviceName(uintptr_t name, COSY* element) {
    return ReadDeviceName(*reinterpret_cast<DeviceName*>(name), element) ? 0 : 1;
}

}  // namespace

std::string GetDefaultFileDevice() {
    DeviceName name{};
    if (const CosyElement settings{cosyOpenElementByFqn(SettingsElement)}) {
        if (ReadDeviceName(name, settings.get())) return name.data();
    }
    return cosyIterateElements(SettingsType, SeekDeviceName, reinterpret_cast<uintptr_t>(&name)) ? name.data() : "";
}
