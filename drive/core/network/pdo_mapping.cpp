/*
 * Works out at which byte offsets a channel's telegram, status, monitor and user data lie in the
 * drive's cyclic frames. Enabled channels first get a basic layout in which the records of the
 * channels follow one another; if the driver knows a PDO mapping for a real drive, the offsets it
 * reports replace that layout. A channel left without inputs or outputs is disabled, and the
 * safety data is mapped last. The block lists fix one order that both the basic layout and the
 * driver's sub-indices follow.
 */
#include "drive/core/network/pdo_mapping.h"

#include <algorithm>
#include <array>
#include <climits>

#include "drive/core/model/error_records.h"
#include "drive/core/network/powerlink_driver.h"
#include "drive/core/network/safety_mapping.h"
#include "drive/core/support/error_log.h"

namespace krx {
namespace {

// The driver's objects of channel 0. Those of the other channels follow, and the blocks are sub-indices from 1.
constexpr uint16_t kOutputObject = 0x2020;
constexpr uint16_t kInputObject = 0x2030;

// The position in this list is the sub-index less one, and it also pairs the block with its length
// in `basic_mapping`. A change of order must be made in both places.
auto output_blocks(PdoMapping& mapping) {
    return std::array{&mapping.out_telegram, &mapping.out_user_data};
}

// The binding needs exactly three drive-to-drive links; a different number would not compile.
auto input_blocks(PdoMapping& mapping) {
    auto& [first, second, third] = mapping.drive_to_drive;
    return std::array{
        &mapping.in_telegram, &mapping.in_status, &mapping.in_monitor, &mapping.in_user_data, &first, &second, &third};
}

using Blocks = std::span<PdoBlock* const>;

uint32_t total_length(Blocks blocks) {
    uint32_t total = 0;
    for (const PdoBlock* block : blocks) total += block->length;
    return total;
}

// Places the blocks end to end: offset 100 with lengths 8 and 4 gives blocks at 100 and 108. There
// must not be more lengths than blocks, since the iterator is not checked.
void lay_out(Blocks blocks, uint32_t offset, std::initializer_list<uint32_t> lengths) {
    auto block = blocks.begin();
    for (const uint32_t length : lengths) {
        **block++ = {offset, length};
        offset += length;
    }
}

bool verbose(const NcMod& drive) {
    return drive.manager->config.verbose_pdo_mapping != 0;
}

// The query names just the station, without an object. Only the three statuses below mean that
// there is no mapping; any other result leads on to the queries of the single blocks.
bool has_own_mapping(const NcMod& drive, const DriverName& station) {
    pl::PdoQuery query{.device = station.c_str()};
    const char* absence = nullptr;
    switch (driver_action(*drive.manager, 0, pl::Action::GetPdoInfoByObject, query)) {
        case pl::kNotImplemented: absence = "PDO mapping function not implemented"; break;
        case pl::kNoPdoMapping: absence = "No PDO mapping defined"; break;
        case pl::kStationNotActive: absence = "PDO mapping: Station not active"; break;
        default: break;
    }
    if (verbose(drive)) log_warning(0, "Node:%u, %s", drive.node, absence != nullptr ? absence : "PDO mapping defined");
    return absence == nullptr;
}

// The driver counts in bits and the blocks in bytes, so a bit offset of 192 becomes 24. After a
// failure the blocks queried before it already hold their new values.
err_rec query_blocks(const NcMod& drive, const DriverName& station, uint16_t object, Blocks blocks) {
    uint16_t sub_index = 0;
    for (PdoBlock* block : blocks) {
        pl::PdoQuery query{.device = station.c_str(), .index = object, .sub_index = ++sub_index};
        const pl::Status result = driver_action(*drive.manager, 0, pl::Action::GetPdoInfoByObject, query);
        // An unmapped block is no failure. It gets length 0, which later adds nothing to the
        // channel's total.
        if (result == pl::kNotMapped) {
            query.bit_offset = query.bit_length = 0;
        } else if (result != pl::kOk) {
            // The sub-index goes into the upper half, so sub-index 3 of object 0x2030 is logged as
            // 0x00032030.
            log_error(uint32_t{sub_index} << 16 | object, "ODSubIndex<<16 + ODIndex");
            return driver_failure(station.c_str(), "plAction(GET_PDO_INFO) error (see info)",
                                  NcErrorNumber::PlkPdoInfoFailed, result);
        }
        *block = {query.bit_offset / CHAR_BIT, query.bit_length / CHAR_BIT};
        if (verbose(drive)) {
            log_warning(0, "Node:%u, Par:0x%04X,0x%04X Offs:%u(%u) Len:%u(%u)", drive.node, object, sub_index,
                        block->offset, query.bit_offset, block->length, query.bit_length);
        }
    }
    return {};
}

// The real axis, the virtual axis and the module of the channel all get the error, as each of them
// depends on it.
void disable_unmapped_channel(NcMod& drive, uint8_t channel) {
    drive.channels[channel].enabled = false;
    for (NcObj* object : {&drive.axis(channel), &drive.virtual_axis(channel), &drive.module(channel)}) {
        write_err_rec(*object, {.number = NcErrorNumber::ChannelNotMapped});
    }
}

// Compares the total length and the place of the telegram, not the single blocks. A channel
// without inputs passes, so that it does not make the drive's mapping non-basic.
bool input_is_empty_or_basic(PdoMapping& mapping, uint8_t channel) {
    const uint32_t total = total_length(input_blocks(mapping));
    return total == 0 || (total == sizeof(CycInput) && mapping.in_telegram.offset == channel * sizeof(CycInput));
}

err_rec read_own_mapping(NcMod& drive, const DriverName& station) {
    bool basic_input = true;
    for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
        if (!drive.channels[channel].enabled) continue;
        PdoMapping& mapping = drive.channels[channel].mapping;
        const auto outputs = output_blocks(mapping);
        const auto inputs = input_blocks(mapping);

        // For channel 1 this asks for object 0x2021 with sub-indices 1 and 2, and then for 0x2031
        // with 1 to 7.
        err_rec error = query_blocks(drive, station, kOutputObject + channel, outputs);
        if (!error.failed()) error = query_blocks(drive, station, kInputObject + channel, inputs);
        if (error.failed()) return error;

        // One missing direction is enough, since a request without a way back for its answer is of
        // no use. The drive's other channels go on.
        if (total_length(outputs) == 0 || total_length(inputs) == 0) disable_unmapped_channel(drive, channel);
        basic_input = basic_input && input_is_empty_or_basic(mapping, channel);
    }
    // The flag is the same for all channels, so a single deviating channel marks the whole drive.
    // It can be set only after the loop has seen them all.
    for (NcChannel& channel : drive.channels) channel.mapping.non_basic_input = !basic_input;
    return {};
}

}  // namespace

// Channel 0 starts at offset 0 and channel 1 one whole record later, in each direction by the size
// of that direction's record.
PdoMapping basic_mapping(uint8_t channel) {
    constexpr uint32_t kLinkSize = sizeof(CycInput::drive_to_drive[0]);
    PdoMapping mapping;
    lay_out(output_blocks(mapping), channel * sizeof(CycOutput), {sizeof(CycTelegram), kCycUserDataSize});
    lay_out(input_blocks(mapping), channel * sizeof(CycInput),
            {sizeof(CycTelegram), sizeof(DriveStatus), 2 * sizeof(CycMonitor), kCycUserDataSize, kLinkSize, kLinkSize,
             kLinkSize});
    return mapping;
}

bool nc_net_Init_PDO_Mapping(NcMod& drive, err_rec& status) {
    // Done before the return for virtual drives, so that they have a valid layout as well. It is
    // also what remains if no mapping is defined.
    for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
        if (drive.channels[channel].enabled) drive.channels[channel].mapping = basic_mapping(channel);
    }
    if (drive.is_virtual() || drive.manager->config.pdo_mapping_off != 0) return true;

    const DriverName station = station_name(drive);
    drive.plk.pdo_mapping_defined = has_own_mapping(drive, station);
    if (drive.plk.pdo_mapping_defined) {
        if (const err_rec error = read_own_mapping(drive, station); error.failed()) {
            status = error;
            return false;
        }
    }
    // Runs with or without a mapping of the drive's own, but not after a failed query, which has
    // already returned.
    map_safety_data(drive, station);
    return true;
}

}  // namespace krx
