// What the manager learns from the POWERLINK driver about its interfaces and drives. The idle task writes it during the
// first start-up, before the drives get any cyclic work; the mapping is known from init phase 1 on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "drive/include/error_numbers.h"
#include "platform/powerlink.h"

namespace krx {

struct NcMod;

/// The channels that the drives of an interface share. The first of them opens both; 0 is a channel that is not open.
struct SharedChannels {
    bool tried = false;
    uint32_t broadcast_handle = 0;
    uint32_t error_handle = 0;
    err_rec error;
};

/// When the interface may take the next segment of a download by broadcast. Times are microseconds.
struct BroadcastPacing {
    bool participating = false;
    uint32_t last_request = 0;
    std::optional<uint32_t> free_since;
    err_rec error;  ///< Why it takes no further part.
};

/// One per POWERLINK interface. Times are microseconds.
struct plk_if_state {
    bool initialised = false;
    uint8_t index = 0;
    uint8_t bus = 0;
    uint32_t ident = 0;
    uint32_t cycle_time = 0;
    uint32_t async_mtu = 0;
    bool multiplexing = true;  ///< The driver implements it.
    uint32_t mux_prescale = 1;
    uint32_t protocol_version = 1;
    uint8_t output_task_class = 0;
    uint32_t io_image_cycle = 0;   ///< Of the parameter channel through the I/O image.
    NcMod* first_drive = nullptr;  ///< The first real one.
    SharedChannels channels;
    BroadcastPacing download;
};

/// A real drive as the driver knows it.
struct PlkNode {
    plk_if_state* interface = nullptr;  ///< Null until the interface runs, and for a virtual drive.
    uint32_t ident = 0;
    bool multiplexed = false;
    bool pdo_mapping_defined =
        false;  ///< The project maps this station's frames; otherwise the layout is the basic one.
    uint32_t net_time_handle = 0;
};

/// A run of bytes in a drive's frame. One that is not mapped is empty.
struct PdoBlock {
    uint32_t offset = 0;
    uint32_t length = 0;

    bool operator==(const PdoBlock&) const = default;
};

/// Where the blocks of one drive channel lie in the drive's two frames.
struct PdoMapping {
    PdoBlock out_telegram;
    PdoBlock out_user_data;
    PdoBlock in_telegram;
    PdoBlock in_status;
    PdoBlock in_monitor;
    PdoBlock in_user_data;
    std::array<PdoBlock, 3> drive_to_drive;
    bool non_basic_input = false;  ///< Other drives cannot count on the basic layout of this drive's frame.
};

/// The cyclic user data of one direction. Whoever wants them exchanged fills this in, and the start-up creates the
/// variable if it does not exist by then.
struct UserDataVariable {
    bool requested = false;
    uint8_t task_class = 0;
    uint8_t length = 0;
    void* memory = nullptr;  ///< Null for the channel's own `user_data`.
    uint32_t handle = 0;
};

/// Where one direction of a channel's safety data is read from.
struct SafetyVariable {
    char access_letter = '-';
    uint8_t node = 0;
    uint32_t offset = 0;
    uint32_t handle = 0;
};

/// The channel variables of one drive channel. A handle is 0 until its variable has been created.
struct ChannelVariables {
    uint32_t out_telegram = 0;
    uint32_t in_telegram = 0;
    uint32_t in_status = 0;
    uint32_t in_monitor = 0;
    std::array<uint32_t, 3> drive_to_drive{};  ///< By the first block that each covers.
    UserDataVariable out_user_data;
    UserDataVariable in_user_data;
    SafetyVariable out_safety;
    SafetyVariable in_safety;
};

}  // namespace krx
