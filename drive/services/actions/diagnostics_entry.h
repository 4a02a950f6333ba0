// What `ncalloc_hw` needs of the diagnostics interface, which defines it.
#pragma once

#include <cstdint>

#include "drive/core/model/configuration.h"
#include "drive/include/diagnostics.h"

namespace krx {

/// Only queues the action, except that the first call creates the diagnostics task.
uint32_t VdgMotionAction_Frame(uint32_t ident, VdgAction action, VdgMotionActionRec* record);

/// Whether the record deploys an axis or a virtual axis of this manager.
[[nodiscard]] bool VdgMotion_Axis(const NcObjDepl& record);

}  // namespace krx
