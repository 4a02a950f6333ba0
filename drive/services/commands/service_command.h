// The service interface: reads or writes any one drive parameter, as a raw value or as text.
// Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// The command's parameter is the action, with its bits for reserved IDs and for an untraced read.
Progress cmd_service(NcMod& drive, NcObj& object);

}  // namespace krx
