#include "trace/engine/KrxDrvWrapper.h"

#include <algorithm>
#include <atomic>

#include "trace/support/System.h"

namespace {

// Tasks that fill these at the same time store the same values.
std::atomic<KrxDrvActionFunction*> pfn_lvtKrxDrv_action;
std::atomic<int32_t> CachedKrxVersion = -1;

}  // namespace

Status InitKrxDrvWrapper() {
    pfn_lvtKrxDrv_action = FindFunction<KrxDrvActionFunction>(KRXDRV_ACTION_SYMBOL);
    return pfn_lvtKrxDrv_action != nullptr ? TRC_OK : TRC_E_NO_DRIVER;
}

int32_t CallKrxDrvAction(KrxDrvAction action, void* data, int32_t size) {
    if (pfn_lvtKrxDrv_action == nullptr && Failed(InitKrxDrvWrapper())) return TRC_E_NO_DRIVER;
    KrxDrvActionFunction* const function = pfn_lvtKrxDrv_action;
    return function != nullptr ? int32_t{static_cast<uint16_t>(function(action, data, size))} : TRC_E_NO_DRIVER;
}

int32_t GetKrxDrvVersion() {
    if (CachedKrxVersion >= 0 && pfn_lvtKrxDrv_action != nullptr) return CachedKrxVersion;
    KRXDRV_VERSION VersionInfo{};
    const int32_t result = CallKrxDrvAction(KRXDRV_GET_VERSION, VersionInfo);
    if (result == 0) {
        const uint32_t major = std::min<uint32_t>(VersionInfo.major, INT16_MAX);
        CachedKrxVersion = static_cast<int32_t>(major << 16 | std::min<uint32_t>(VersionInfo.minor, UINT16_MAX));
    } else {
        CachedKrxVersion = result > 0 ? 0 : -1;
    }
    return CachedKrxVersion;
}
