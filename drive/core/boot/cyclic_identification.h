// Identifies a drive that has no identification block over the cyclic channel, if its boot loader serves that channel.
// All such drives are asked at the same time, where the acyclic way takes them one by one.
#pragma once

#include "drive/core/boot/drive_group.h"

namespace krx {

/// Connects the first channel of a drive that can be asked this way, and marks it. False with `boot.error`.
[[nodiscard]] bool BootCycPar_GetNcSysModDat_Enable_NcMod(NcMod& drive);
void BootCycPar_GetNcSysModDat_Enable_AllNcMod(nc_list& manager);

void BootCycPar_GetNcSysModDat_NcMod_Init(NcMod& drive);

/// A drive that does not get in step is marked for the acyclic way; any other failure is its `boot.error`.
Progress BootCycPar_GetNcSysModDat_NcMod_Execute(NcMod& drive);

void BootCycPar_GetNcSysModDat_AllNcMod(nc_list& manager);

}  // namespace krx
