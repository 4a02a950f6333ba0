// The exclusive mode of the NC test: the commissioning tool takes an axis to itself, and the manager drives a private
// copy of its structure until the tool gives it back. Runs in the idle task, or in the NC link task while the drives
// are being started; never waits.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Moves the axis's exclusive mode on by one step, as its test block asks. The object is an axis or a virtual axis,
/// and no switch of its structure is pending.
void exclusive_mode_step(nc_list& manager, NcObj& axis);

/// Carries the status part of an axis structure over into another.
void copy_ax_status(NcAxisStruct& destination, const NcAxisStruct& source);

}  // namespace krx
