// Puts a drive that runs its operating system into cyclic operation, and sends it the manager's default values.
// A failure ends up in the drive's `boot.error`.
#pragma once

#include "drive/core/boot/drive_group.h"

namespace krx {

/// Connects the drive's record to its frames, and works out the time-outs that depend on the network's cycle.
[[nodiscard]] bool NetworkInit_InitCyclicPlkOperation(NcMod& drive);

/// Makes the manager assume what holds in a drive that has just started.
void NetworkInit_InitNcManDefaultValues(NcMod& drive);

void BootCycPar_InitKorvexDefaultValues_NcMod_Init(NcMod& drive);
Progress BootCycPar_InitKorvexDefaultValues_NcMod_Execute(NcMod& drive);
[[nodiscard]] bool BootCycPar_InitKorvexDefaultValues_NcMod(NcMod& drive);
void BootCycPar_InitKorvexDefaultValues_AllNcMod(nc_list& manager);

/// The same values over the acyclic channel.
[[nodiscard]] bool NetworkInit_InitKorvexDefaultValues(NcMod& drive);

/// Whether every channel answers a cyclic request.
[[nodiscard]] bool BootCycPar_ReadParTestCycComm(NcMod& drive);

}  // namespace krx
