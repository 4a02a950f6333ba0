// Calling the drive driver, which is bound by name at first use.
#pragma once

#include <cstdint>

#include "platform/drive_driver.h"
#include "trace/support/Status.h"

/// TRC_E_NO_DRIVER when the driver is not there.
Status InitKrxDrvWrapper();

/// 0, the driver's refusal as a positive number, or TRC_E_NO_DRIVER.
int32_t CallKrxDrvAction(KrxDrvAction action, void* data, int32_t size);

template <typename Record>
int32_t CallKrxDrvAction(KrxDrvAction action, Record& record) {
    return CallKrxDrvAction(action, &record, sizeof record);
}

/// The major version in the high half and the minor one in the low; 0 for a driver that does not tell, -1 for none.
int32_t GetKrxDrvVersion();
