// The commands that start and halt movements. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// The option byte of a homing or a movement. An action starts with one of the first two.
enum class MovePhase : uint8_t { Start = 0, Prepare = 1, WriteOption = 2, InitGroup = 3 };

/// A homing, or the basis movement whose subject is the command's parameter.
Progress cmd_move(NcMod& drive, NcObj& object);

/// A halt, the halt of a basis movement, or the stop of a set-up.
Progress hprio_cmd_move_stop(NcMod& drive, NcObj& object);

/// Ends a start, so that the drive's status counts again. One that failed gets its earlier identification back. A halt
/// that is under way keeps both for itself.
void end_move_start(NcChannel& channel, NcObj& object, bool started);

}  // namespace krx
