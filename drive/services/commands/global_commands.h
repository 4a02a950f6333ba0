// The commands that concern all parameter groups of an axis. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

// The option byte that a global init starts with. From the first group on it counts the groups.
inline constexpr uint8_t kGlobalInitFirstGroup = 1;
inline constexpr uint8_t kGlobalInitLoadModule = 255;

/// Has the init-parameter module loaded, sends the groups, or does both.
Progress cmd_global_init(NcMod& drive, NcObj& object);

/// Has the init-parameter module written.
Progress cmd_global_save(NcMod& drive, NcObj& object);

}  // namespace krx
