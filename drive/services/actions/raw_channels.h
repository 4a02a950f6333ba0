// Gives a motion library the user data of a drive channel's cyclic frames, to fill or to read by itself.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

constexpr bool is_raw_channel(NcAllocType type) {
    return type >= NcAllocType::RawOutput && type <= NcAllocType::RawUserInput;
}

/// `index` is a `raw_channel_index`. Takes no lock: the requests for one channel come from one caller.
/// A variable that the network driver refuses is answered with the manager's error number for that.
[[nodiscard]] NcIfResult allocate_raw_channel(NcMod& drive, NcAllocType type, uint16_t index, void*& data);

}  // namespace krx
