// Gives NC objects and their application structures their first values, and finds them by their address.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

struct NcObjPlace {
    NcMod& drive;
    NcObjType type;
    uint8_t channel;
    NcStructHeader& structure;  ///< Of the kind that `type` calls for.
};

void init_nc_obj(NcObj& object, const NcObjPlace& place);

/// The size that an object's application structure states: the part that belongs to the motion library.
[[nodiscard]] uint16_t stated_size(NcObjType type);

/// Presets that no init-parameter module may change.
void nc_obj_init_after_read_initpar_mod(nc_list& manager);

// Both give null when there is none.
[[nodiscard]] NcMod* find_drive(const nc_list& manager, NcDriveKind kind, uint32_t interface_index, uint32_t node);
[[nodiscard]] NcObj* find_object(const NcMod& drive, NcObjType type, uint32_t channel);

}  // namespace krx
