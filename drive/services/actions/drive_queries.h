// Entries that tell a motion library about an axis's drive; `vgx_action_hw` is declared in library_entries.h.
// Any task may call them. They take no lock.
#pragma once

#include <cstdint>

#include "drive/include/actions.h"

namespace krx {

NcIfResult KorvexHwInfoVersionIndependent(NcStructHeader* handle, void* out, uint32_t size, uint16_t sub_index);

}  // namespace krx
