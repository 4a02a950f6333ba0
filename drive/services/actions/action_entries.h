// The entries for NC actions, besides those of library_entries.h that every object points to.
// Any task may call them.
#pragma once

#include <cstdint>

#include "drive/core/model/library_entries.h"
#include "drive/core/model/nc_list.h"

namespace krx {

NcIfResult CNC_ncaction_hw(NcStructHeader* handle, NcSubject subject, NcAction action, uint16_t flags);
NcIfResult McNcaction_pParStruct(nc_list* manager, void* request, void* argument, NcSubject subject, NcAction action,
                                 uint16_t function_block);

/// For the diagnostics interface.
[[nodiscard]] NcIfResult VdgMotion_ncaction_hw(NcObj& object, NcSubject subject, NcAction action);

/// For the NC link.
[[nodiscard]] NcIfResult MotionComp_ncaction_hw(NcObj& object, NcSubject subject, NcAction action);

}  // namespace krx
