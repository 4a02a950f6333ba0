// Sends the segments of an operating system once per interface instead of once per drive. Nobody answers them, so
// they are paced: the drives must have stored one before the next arrives.
#pragma once

#include <cstdint>

#include "drive/core/boot/sysmod_image.h"
#include "drive/core/network/acyclic_channel.h"

namespace krx {

/// Whether the drive's firmware is recent enough to take broadcast segments.
[[nodiscard]] bool ncsys_dl_broadcast_ok(const NcMod& drive);

/// Decides whether all drives that are getting the module can get it by broadcast, and if so prepares their interfaces.
[[nodiscard]] bool ncsys_dl_broadcast_begin(nc_list& manager, const NcSysModDescriptor& module);

/// Waits until every participating interface is ready, and sends on each. One that fails takes no further part.
void ncsys_dl_broadcast_segment(nc_list& manager, const AcycRequest& segment, uint8_t counter);

/// False, with the download's cause filled in, once a segment could not be sent on the drive's interface.
[[nodiscard]] bool ncsys_dl_broadcast_reached(NcMod& drive);

}  // namespace krx
