// The two ladders that take drives from power-on into cyclic operation: one for all drives together, and one for a
// single drive while the others run. Both block the idle task, for minutes if firmware has to be burnt.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Starts all drives; `FirstStart` also sets up the interfaces. A drive that fails keeps the reason in `boot.error`,
/// for the NC application task to publish.
void BasisInitExecute(nc_list& manager, BasisInitState request);

/// Settles the drives that `BasisInitExecute` has left out.
void BasisInitEpilogue(nc_list& manager, BasisInitState request);

/// Readies a drive for a restart of all drives. Cyclic code: called in every cycle until all drives have finished.
Progress BasisInitPrologue(NcMod& drive, BasisInitState request);

/// Starts one drive from a step of the ladder, and gives the reason if it fails. An unknown step does nothing.
[[nodiscard]] err_rec NetworkInit(NcMod& drive, NetInitReachedStep start);

}  // namespace krx
