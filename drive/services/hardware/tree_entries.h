// Enters drives, their plug-in cards and their motors into the controller's hardware tree. Idle task.
#pragma once

#include "drive/core/model/nc_list.h"
#include "drive/services/hardware/hardware_component.h"

namespace krx {

/// The first component of a survey replaces whatever the tree had below the drive's node. A drive that the tree does
/// not know is left out.
void KrxHwInfo_InsertHwTree(NcMod& drive, const HardwareComponent& component);

/// Writes the whole tree as text, if the system can.
void KrxHwInfo_CreateHwTreeTextFile(const char* path);

}  // namespace krx
