// The twelve diagnostics actions. For the diagnostics task.
#pragma once

#include <cstdint>

#include "drive/services/diagnostics/vdg_call.h"

namespace krx {

/// Checks the code and the ident, then runs the action or releases its output. A failure sets the call's status.
[[nodiscard]] bool run_action(VdgCall& call, uint32_t ident, VdgAction action);

}  // namespace krx
