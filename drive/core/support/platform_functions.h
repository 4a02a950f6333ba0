// Platform functions that not every operating system has. They are looked up by name at start-up; a null pointer is a
// missing function, and switches its feature off.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/data_modules.h"
#include "platform/error_log.h"
#include "platform/files.h"
#include "platform/io_scheduler.h"
#include "platform/system.h"
#include "platform/task_class.h"

namespace krx {

/// What is logged when a function is missing.
enum class BindLevel : uint8_t { Silent = 0, Error = 1, Warning = 2 };

struct YtFunct {
    bool old_module_interface = false;  ///< The newer one is not complete.
    bool cyclic_programs = false;       ///< They can be created and deleted.

    decltype(&::TcGetCurrentProgramId) TcGetCurrentProgramId = nullptr;  ///< Always there.
    decltype(&::cypGetTcNo) cypGetTcNo = nullptr;                        ///< Always there.
    decltype(&::siosGetTimeStamp) siosGetTimeStamp = nullptr;
    decltype(&::siosClockGetTime) siosClockGetTime = nullptr;
    decltype(&::DT_TO_DTStructure) DT_TO_DTStructure = nullptr;
    decltype(&::DTStructure_TO_DT) DTStructure_TO_DT = nullptr;
    decltype(&::cypCreateDynamicProg) cypCreateDynamicProg = nullptr;
    decltype(&::cypCreateDynamicProgEx) cypCreateDynamicProgEx = nullptr;
    decltype(&::cypDeleteDynamicProg) cypDeleteDynamicProg = nullptr;
    decltype(&::UserLogEvent) UserLogEvent = nullptr;  ///< Also null unless the deployment asks for these events.
    decltype(&::siosGetTimeUsec) siosGetTimeUsec = nullptr;
    decltype(&::siosGetTickUsec) siosGetTickUsec = nullptr;
    decltype(&::TcNo2Name) TcNo2Name = nullptr;
    decltype(&::TcGetHandle) TcGetHandle = nullptr;
    decltype(&::TcInfoGetCycleOutputReleaseDisplacement) TcInfoGetCycleOutputReleaseDisplacement = nullptr;
    decltype(&::YTRegDirectGetLong) YTRegDirectGetLong = nullptr;
    decltype(&::CopyKxmModuleByName) CopyKxmModuleByName = nullptr;

    // Bound only where parameter channels may run through the I/O image.
    decltype(&::siosActivateNotification) siosActivateNotification = nullptr;
    decltype(&::siosCheckCycleTimeOn) siosCheckCycleTimeOn = nullptr;
    decltype(&::siosSubscribeNotification) siosSubscribeNotification = nullptr;
    decltype(&::siosUnsubscribeNotification) siosUnsubscribeNotification = nullptr;
    decltype(&::siosTakeDataTypeMutex) siosTakeDataTypeMutex = nullptr;
    decltype(&::siosReleaseDataTypeMutex) siosReleaseDataTypeMutex = nullptr;
    decltype(&::imgConsumerAlloc) imgConsumerAlloc = nullptr;
    decltype(&::imgConsumerAct) imgConsumerAct = nullptr;
    decltype(&::TcInfoGetCyclicPriority) TcInfoGetCyclicPriority = nullptr;

    // The older module interface.
    decltype(&::SS_get_tab) SS_get_tab = nullptr;
    decltype(&::KX_install) KX_install = nullptr;
    decltype(&::MO_modul_search) MO_modul_search = nullptr;

    // The newer module interface.
    decltype(&::moGetFirst) moGetFirst = nullptr;
    decltype(&::moGetNext) moGetNext = nullptr;
    decltype(&::moFindByName) moFindByName = nullptr;
    decltype(&::moHandleToDataObjId) moHandleToDataObjId = nullptr;
    decltype(&::moGetNameRef) moGetNameRef = nullptr;
    decltype(&::moGetModulePtr) moGetModulePtr = nullptr;
    decltype(&::moGetType) moGetType = nullptr;
    decltype(&::moGetMemType) moGetMemType = nullptr;
    decltype(&::moAttach) moAttach = nullptr;
    decltype(&::moDetach) moDetach = nullptr;
    decltype(&::moOffset) moOffset = nullptr;
    decltype(&::moReadS) moReadS = nullptr;
    decltype(&::moGetVersion) moGetVersion = nullptr;
    decltype(&::moGetRevision) moGetRevision = nullptr;
    decltype(&::KX_installEx) KX_installEx = nullptr;
};

/// What the transfers write their results with. Bound in init phase 1.
struct FileFunctions {
    bool available = false;  ///< All seven file functions were found.
    decltype(&::FileCreate) FileCreate = nullptr;
    decltype(&::FileOpen) FileOpen = nullptr;
    decltype(&::FileClose) FileClose = nullptr;
    decltype(&::FileRead) FileRead = nullptr;
    decltype(&::FileWrite) FileWrite = nullptr;
    decltype(&::FileCopy) FileCopy = nullptr;
    decltype(&::FileDelete) FileDelete = nullptr;

    decltype(&::ncda_wr) ncda_wr = nullptr;  ///< Always there once phase 1 has succeeded.
};

[[nodiscard]] void* find_yt_function(const char* name, BindLevel level);
[[nodiscard]] void* find_global_function(const char* name, BindLevel level);

/// Binds from the symbol table, where names begin with an underscore. True when the function was found.
template <typename Function>
bool get_p_yt_function(const char* name, Function*& slot, BindLevel level) {
    slot = reinterpret_cast<Function*>(find_yt_function(name, level));
    return slot != nullptr;
}

/// Binds from the global function table. True when the function was found.
template <typename Function>
bool get_p_global_function(const char* name, Function*& slot, BindLevel level) {
    slot = reinterpret_cast<Function*>(find_global_function(name, level));
    return slot != nullptr;
}

/// False, with the missing names in the error log, when the manager cannot run on this operating system.
[[nodiscard]] bool InitYtFunct(YtFunct& functions);

void nc_read_fileio_fun(FileFunctions& functions);

/// False, and logged, when `ncda_wr` is missing.
[[nodiscard]] bool nc_read_ncda_fun(FileFunctions& functions);

}  // namespace krx
