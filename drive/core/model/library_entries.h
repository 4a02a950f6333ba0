// The entries that the entry record and the NC objects point to. The services define them; init phase 0 stores their
// addresses. Motion libraries call them from any task.
#pragma once

#include <cstdint>

#include "drive/include/entry_record.h"

namespace krx {

/// Allocates an object by its address, or answers a pseudo request. `*out` may be set although the result is a refusal.
NcIfResult ncalloc_hw(uint16_t network, uint16_t node, uint16_t type, uint16_t index, uint32_t* out, nc_list* manager);

/// Finds an object by its access name and, unless the mode is `kAccessLookUpOnly`, allocates it.
NcIfResult ncaccess_hw(uint8_t mode, const char* access_name, uint32_t* out, nc_list* manager);

NcIfResult ncaction_hw(NcObj* object, NcSubject subject, NcAction action);
NcIfResult MC_ncaction_hw(NcObj* object, NcSubject subject, NcAction action, uint16_t function_block);
NcIfResult vgx_action_hw(NcStructHeader* handle, NcSafetyAction action, void* out, uint32_t size);

}  // namespace krx
