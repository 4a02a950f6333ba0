// Sets up the broadcast area of an interface, and hands out its places. An area that cannot be used does not keep its
// drives from starting: it keeps the error for whoever asks for a place.
#pragma once

#include "drive/core/model/nc_list.h"
#include "platform/virtual_drives.h"

namespace krx {

[[nodiscard]] inline BroadcastArea& broadcast_area_of(const NcMod& drive) {
    return drive.manager->coupling.areas[static_cast<size_t>(drive.transport)][drive.interface_index];
}

/// For a POWERLINK interface that runs. Idle task.
void nc_plk_if_init_MN_PRes(nc_list& manager, const plk_if_state& interface);

/// For an interface of a library. Idle task.
void nc_virt_if_init_MN_PRes(BroadcastArea& area, const vdrive::Configuration& library,
                             const vdrive::Interface& interface, bool time_stamps);

/// A place in an area.
struct BroadcastPlace {
    uint8_t* address = nullptr;
    uint16_t bit_offset = 0;  ///< In the frame, as a receiving drive is told.
};

// Both are for the area of `receiver`, take "Krx10NwcCritS" and do not wait otherwise. After a failure nothing is
// taken.

/// Has `source` copied into the area in each cycle of the slot's task class. A source that is copied there already
/// keeps its place.
[[nodiscard]] bool kpnwc_init_copy_rec_data(const NcMod& receiver, err_rec& status, const CopyRecord& wanted,
                                            BroadcastPlace& place);

/// A place that the application writes into by itself.
[[nodiscard]] bool take_broadcast_data_point(const NcMod& receiver, err_rec& status, BroadcastPlace& place);

}  // namespace krx
