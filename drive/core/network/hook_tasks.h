// One task for each task class in which the manager has work besides its own, created when it is first needed.
// The functions here are for the idle task; what they install is cyclic code.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Names the tasks. Init phase 0.
void init_task_class_hooks(nc_list& manager);

/// Creates the task of a class from 1 to 8, unless it exists.
[[nodiscard]] bool install_mc_taskclass_function(nc_list& manager, err_rec& status, uint8_t task_class);

/// Has a function of the motion library called in each cycle of a class. A class keeps its first function.
void install_function_hook(nc_list& manager, NcHookRequest& request, err_rec& status);

/// Chooses the task class of a channel's PLCopen cyclic data, and sees to it that the library's hook runs there.
[[nodiscard]] bool init_mc_taskclass_function(NcMod& drive, err_rec& status, uint8_t channel, uint8_t& task_class);

/// Has the task class compute drives that do not run in the manager's.
[[nodiscard]] bool extra_HVL_task_install(nc_list& manager, err_rec& status);

/// Calls the class's function, if it has one. Cyclic.
void call_function_hook(nc_list& manager, uint8_t task_class);

}  // namespace krx
