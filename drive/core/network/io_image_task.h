// The task "Krx10NetCycSIOS". The I/O scheduler starts it in every cycle of task class 1, and it moves the parameter
// telegrams straight between the process image and the drives' records, however slow the manager's own class is.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Init phase 1: decides whether parameter channels may run through the I/O image. False, and logged, when they are
/// to and the scheduler does not work.
[[nodiscard]] bool choose_io_image_mode(nc_list& manager);

/// The first start-up, once the interfaces have chosen where their channels run: creates this task and the hook tasks
/// that are needed. A failure becomes the init error of the drives that were to use the task.
void install_io_image_tasks(nc_list& manager);

/// EXIT: ends as much as was installed.
void delete_io_image_task(nc_list& manager);

}  // namespace krx
