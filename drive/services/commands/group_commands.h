// The commands that initialise a parameter group. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/services/commands/list_engine.h"

namespace krx {

/// Initialises the group of one of the seven group commands. Another command may run this as a part of itself,
/// starting from step 0; the channel's `list.ok` then tells it how the group ended.
Progress cmd_init(NcMod& drive, NcObj& object, NcCmdCode group_code, OnError on_error);

Progress cmd_contr_init_sw_on(NcMod& drive, NcObj& object);

/// Tells the PLCopen library, where it is present, how an initialisation ended.
void report_init(NcMod& drive, NcObj& object, bool succeeded);

}  // namespace krx
