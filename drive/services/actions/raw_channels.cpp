#include "drive/services/actions/raw_channels.h"

#include <algorithm>

#include "drive/core/network/channel_variables.h"

namespace krx {
namespace {

constexpr uint8_t kLastRawTaskClass = 3;

/// The parts of a `raw_channel_index`.
struct RawRequest {
    uint8_t channel;  ///< From 0.
    uint8_t task_class;
    uint8_t length;
};

RawRequest unpack(uint16_t index) {
    const auto at_least_one = [](unsigned nibble) { return static_cast<uint8_t>(std::max(nibble & 0xFU, 1U)); };
    return {.channel = static_cast<uint8_t>(at_least_one(index >> 12) - 1),
            .task_class = at_least_one(index >> 8),
            .length = static_cast<uint8_t>(index)};
}

/// The user data of one direction.
struct Window {
    FramePlace place;
    MutableBytes memory;  ///< As much as may be asked for.
    UserDataVariable& variable;
};

Window window_of(const NcMod& drive, NcChannel& channel, bool output) {
    const PdoBlock& block = output ? channel.mapping.out_user_data : channel.mapping.in_user_data;
    const size_t length = drive.is_virtual() ? kCycUserDataSize : std::min<size_t>(block.length, kCycUserDataSize);
    const FramePlace place{drive.bus, drive.node, output ? FrameAccess::Output : FrameAccess::Input, block.offset};
    if (output) {
        return {place, MutableBytes(channel.cyclic.output.user_data).first(length), channel.variables.out_user_data};
    }
    // Incoming data may run on into the first drive-to-drive block.
    constexpr size_t kNextBlock = sizeof(CycInput::drive_to_drive[0]);
    const MutableBytes memory = mutable_bytes_of(channel.cyclic.input).subspan(offsetof(CycInput, user_data));
    return {place, memory.first(length >= kNextBlock ? length + kNextBlock : length), channel.variables.in_user_data};
}

NcIfResult create_variable(const NcMod& drive, const Window& window, const RawRequest& request) {
    err_rec status;
    const bool created = nc_CECreate(*drive.manager, status, window.place, window.memory.first(request.length),
                                     request.task_class, window.variable.handle);
    return created ? NcIfResult::Ok : static_cast<NcIfResult>(status.number);
}

/// Before the drive is in cyclic operation, the request is kept for the start-up to carry out.
NcIfResult request_user_data(const NcMod& drive, const Window& window, const RawRequest& request) {
    UserDataVariable& variable = window.variable;
    if (variable.handle != 0) {
        const bool same =
            variable.requested && variable.task_class == request.task_class && variable.length == request.length;
        return same ? NcIfResult::Busy : NcIfResult::RawChannelConflict;
    }
    if (drive.boot.reached_step >= NetInitReachedStep::CyclicOperation) {
        if (const NcIfResult result = create_variable(drive, window, request); result != NcIfResult::Ok) return result;
    }
    variable.task_class = request.task_class;
    variable.length = request.length;
    variable.requested = true;
    return NcIfResult::Ok;
}

}  // namespace

NcIfResult allocate_raw_channel(NcMod& drive, NcAllocType type, uint16_t index, void*& data) {
    const RawRequest request = unpack(index);
    if (request.channel >= kChannelsPerDrive) return NcIfResult::NotFound;
    NcChannel& channel = drive.channels[request.channel];
    const Window window =
        window_of(drive, channel, type == NcAllocType::RawOutput || type == NcAllocType::RawUserOutput);
    data = window.memory.data();

    if (!channel.enabled) return NcIfResult::ChannelNotEnabled;
    if (channel.plcopen.configured) return NcIfResult::ChannelUsedByPlcOpen;
    const bool at_once = type == NcAllocType::RawOutput || type == NcAllocType::RawInput;
    if (at_once && !drive.phase.initialised) return NcIfResult::NetworkNotInitialised;
    if (at_once && window.variable.handle != 0) return NcIfResult::Busy;
    if (request.task_class > kLastRawTaskClass) return NcIfResult::InvalidTaskClass;
    if (request.length == 0 || request.length > window.memory.size()) return NcIfResult::InvalidLength;

    // The library behind a virtual drive works on the channel's memory directly.
    if (drive.is_virtual())
        return request.task_class == drive.task_class ? NcIfResult::Ok : NcIfResult::InvalidTaskClass;
    return at_once ? create_variable(drive, window, request) : request_user_data(drive, window, request);
}

}  // namespace krx
