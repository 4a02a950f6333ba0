// Clears a drive of commands before it is started again. Cyclic code; both functions take "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Drops the queued commands of axes at once. Those of drive modules are in the idle task's hands, and are asked to
/// end.
void ResetCommandNcMod(NcMod& drive);

/// `Running` while some command is still to be waited for.
Progress TestCommandNcMod(NcMod& drive);

}  // namespace krx
