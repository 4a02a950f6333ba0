// The state of an axis in the terms of the PLCopen state diagram. Cyclic code.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// The state that follows from an axis structure.
[[nodiscard]] PlcOpenAxisState plcopen_state_of(const NcAxisStruct& axis);

/// Shows that state or, where the PLCopen library keeps one of its own, the library's.
void set_PLCopen_AxState(NcObj& object);

}  // namespace krx
