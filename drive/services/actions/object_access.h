// How motion libraries get at NC objects. The two entries are declared in library_entries.h.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Counts an object that no deployment record names as used, once.
void set_nc_object_in_use_without_nc_mapping(NcObj& object);

}  // namespace krx
