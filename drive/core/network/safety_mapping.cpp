/*
 * Asks the driver where a drive's SafeOUT and SafeIN entries lie and gives each enabled channel
 * its part of them. A device that stands for the whole drive is tried first; if the driver knows
 * neither of its entries, the channels are looked up under names of their own. `query_entry` turns
 * an answer into a payload size and position, a `share_of_` function picks the channel's part, and
 * `assign` stores that part or the reason why there is none.
 */
#include "drive/core/network/safety_mapping.h"

#include <climits>

namespace krx {
namespace {

constexpr auto kChannelDisabled = static_cast<uint16_t>(NcIfResult::ChannelNotEnabled);
constexpr auto kBadLength = static_cast<uint16_t>(NcIfResult::SafetyFormatMismatch);

// A safety frame carries its payload twice, the first time behind a head; long frames have longer checksums.
constexpr uint32_t kFrameHeadSize = 4;
// Compared with the length of the whole frame in bytes. A payload of 10 takes 2 * 10 + 13 = 33
// bytes and is long; one of 4 takes 2 * 4 + 11 = 19 and is short.
constexpr int32_t kLongFrameFrom = 28;
constexpr int32_t kShortFrameOverhead = 11;
constexpr int32_t kLongFrameOverhead = 13;

// Payload bytes of one channel.
constexpr int32_t kOutSize = 4;
constexpr int32_t kMode2InSize = 10;
constexpr int32_t kMode3InSize = 12;

enum class Direction : uint8_t { Out, In };

/// The driver's answer about one direction.
struct SafetyEntry {
    pl::Status found = pl::kOk;
    uint16_t error = 0;
    SafetyVariable variable;  ///< At the start of the payload.
    int32_t payload = 0;
    bool long_frame = false;
};

/// What one channel gets of an entry.
struct Share {
    int32_t offset = 0;
    int32_t length = 0;
    NcSafetyKind kind = NcSafetyKind::Basic;
    uint16_t error = 0;
};

char access_letter(Direction direction, pl::Access access) {
    if (direction == Direction::In) return access == pl::Access::Input ? 'I' : '-';
    if (access == pl::Access::Output) return 'R';
    return access == pl::Access::OutputReadBack ? 'I' : '-';
}

SafetyEntry query_entry(const NcMod& drive, const DriverName& device, Direction direction) {
    pl::PdoQuery query{.device = device.c_str(), .entry = direction == Direction::Out ? "SafeOUT" : "SafeIN"};
    const pl::Status result = driver_action(*drive.manager, 0, pl::Action::GetPdoInfoByName, query);
    if (result != pl::kOk) return {.found = result, .error = static_cast<uint16_t>(result)};

    const auto length = static_cast<int32_t>(query.bit_length / CHAR_BIT);
    // The offset skips the frame head: a bit offset of 80 gives 10 + 4 = 14, the start of the
    // first copy of the payload.
    SafetyEntry entry{.variable = {.access_letter = access_letter(direction, query.access),
                                   .node = query.node,
                                   .offset = query.bit_offset / CHAR_BIT + kFrameHeadSize},
                      .long_frame = length >= kLongFrameFrom};
    // Halved because the payload is there twice. A frame of 9 bytes gives -1; both share functions
    // answer a negative payload with an error.
    entry.payload = (length - (entry.long_frame ? kLongFrameOverhead : kShortFrameOverhead)) / 2;
    if (entry.variable.access_letter == '-') entry.error = pl::kWrongAccess;
    return entry;
}

/// Of an entry for the whole drive, whose enabled channels take turns.
Share share_of_drive_entry(const SafetyEntry& entry, Direction direction, int32_t turn) {
    Share share{.length = kOutSize, .kind = NcSafetyKind::Mode2};
    if (direction == Direction::In) {
        // A multiple of 10 is taken as Mode2 before 12 is tried. With 24 payload bytes the length
        // becomes 12: turn 0 gets offset 0, turn 1 gets offset 12, and turn 2 would start at 24,
        // past the end, and gets `kNotMapped`.
        share = entry.payload % kMode2InSize == 0 ? Share{.length = kMode2InSize, .kind = NcSafetyKind::Mode2}
                                                  : Share{.length = kMode3InSize, .kind = NcSafetyKind::Mode3};
    }
    if (entry.payload % share.length != 0) return {.error = kBadLength};
    share.offset = turn * share.length;
    return share.offset < entry.payload ? share : Share{.error = pl::kNotMapped};
}

Share share_of_channel_entry(const SafetyEntry& entry, Direction direction) {
    const int32_t most = direction == Direction::Out ? kOutSize : kMode3InSize;
    // An entry with room for no more than its frame carries no data for the channel, which is no fault.
    if (entry.payload < 0 || entry.payload > most || (direction == Direction::Out && entry.long_frame)) {
        return {.error = kBadLength};
    }
    // Mode3 is told by a full payload, 4 bytes out or 12 in. A payload of 10 in is Basic here,
    // unlike in an entry for the whole drive.
    return {.length = entry.payload, .kind = entry.payload == most ? NcSafetyKind::Mode3 : NcSafetyKind::Basic};
}

template <size_t Capacity>
void assign(NcSafetyBlock<Capacity>& block, SafetyVariable& variable, const SafetyEntry& entry, const Share& share) {
    // The entry's own error goes first, since a share worked out from a failed query means
    // nothing. On an error, kind, length and variable keep their former values.
    block.error = entry.error != 0 ? entry.error : share.error;
    if (block.error != 0) return;
    block.kind = share.kind;
    block.length = static_cast<uint16_t>(share.length);
    variable = entry.variable;
    variable.offset += share.offset;
}

void map_channel(const NcMod& drive, NcChannel& channel, const DriverName& station, size_t number) {
    DriverName device = station;
    format_text(device.tail(), ".SS%zu", number);
    text_string_copy(channel.safety.name, device.view());

    const SafetyEntry out = query_entry(drive, device, Direction::Out);
    assign(channel.safety.out, channel.variables.out_safety, out, share_of_channel_entry(out, Direction::Out));
    const SafetyEntry in = query_entry(drive, device, Direction::In);
    assign(channel.safety.in, channel.variables.in_safety, in, share_of_channel_entry(in, Direction::In));
}

}  // namespace

void map_safety_data(NcMod& drive, const DriverName& station) {
    DriverName device = station;
    device.append(".Vigilax1");
    const SafetyEntry out = query_entry(drive, device, Direction::Out);
    const SafetyEntry in = query_entry(drive, device, Direction::In);
    // One known direction is enough. The other then passes its query error on to the enabled
    // channels and is not looked up per channel.
    const bool whole_drive = out.found == pl::kOk || in.found == pl::kOk;

    // Counts enabled channels, not indexes: if channel 0 is disabled, channel 1 takes the first
    // share.
    int32_t turn = 0;
    for (size_t index = 0; index < kChannelsPerDrive; ++index) {
        NcChannel& channel = drive.channels[index];
        NcSafetyRecord& safety = channel.safety;
        if (!channel.enabled) {
            safety.out.error = safety.in.error = kChannelDisabled;
        } else if (whole_drive) {
            text_string_copy(safety.name, station.view());
            assign(safety.out, channel.variables.out_safety, out, share_of_drive_entry(out, Direction::Out, turn));
            assign(safety.in, channel.variables.in_safety, in, share_of_drive_entry(in, Direction::In, turn));
            ++turn;
        } else {
            map_channel(drive, channel, station, index + 1);
        }
        if (safety.out.length != 0 || safety.in.length != 0) drive.manager->safety_data_mapped = true;
    }
}

}  // namespace krx
