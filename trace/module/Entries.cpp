// The entries that the loader calls.
#include <cstdint>

#include "trace/blocks/BkgdProcessing.h"
#include "trace/export/WriterTask.h"
#include "trace/include/QvTraceModule.h"
#include "trace/support/Logbook.h"
#include "trace/support/System.h"

extern "C" int QvTraceSysInit(const void* phase) {
    static bool started = false;

    const RpsAnchor& system = *KX::Core::_GetSysGlobalsPtr();
    if (system.service_mode != 0) return 0;
    const auto number = reinterpret_cast<uintptr_t>(phase);
    if (number == 0 || system.logbooks_locked == 0) EnableQuarvelLogbookCreation = true;
    if (started || number != 1) return 0;
    started = InitializeBkgdProcessing() == RTK_OK;
    return started ? 0 : 1;
}

/// EXIT. Recordings and the unlock task go on until the static destructors end them.
extern "C" int QvTraceShutdown() {
    ShutdownBkgdProcessing();  // First, since a queued job may still start a writer.
    StopWriterTasks();
    return 0;
}
