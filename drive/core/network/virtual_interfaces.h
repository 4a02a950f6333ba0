// Connects virtual drives to their library, which from then on takes the place of the network. Idle task.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Logs the time-outs that another module has set.
void HVL_NcCfg_SpecialPar_Info(const nc_list& manager);

/// Both complete the node records, the drives' time-outs and the broadcast area of one interface.
void HVL_IF_Init(nc_list& manager, const vdrive::Configuration& library, const vdrive::Interface& interface);
void SIM_IF_Init(nc_list& manager, const vdrive::Configuration& library, const vdrive::Interface& interface);

/// `name` is the library's in the error log. From a success on, the library's drives are computed.
[[nodiscard]] bool HVL_CallStartFunction(VirtualLibrary& library, err_rec& status, const ncmod_properties& module,
                                         const char* name);

}  // namespace krx
