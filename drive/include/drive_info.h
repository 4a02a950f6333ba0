// What a motion library can learn about a drive: its hardware and its safety data.
// Comments begin with the byte offset in the record.
#pragma once

#include "drive/include/nc_types.h"

namespace krx {

/// The texts that identify a drive or a plug-in card.
struct NcComponentTexts {
    std::array<char, 20> order;    ///< 0
    std::array<char, 20> serial;   ///< 20
    std::array<char, 4> revision;  ///< 40
};

struct NcMotorTexts {
    std::array<char, 36> order;    ///< 0
    std::array<char, 20> serial;   ///< 36
    std::array<char, 4> revision;  ///< 56
};

/// Filled by `NcAction::HardwareInfo` on the service subject.
struct NcDriveInfo {
    uint8_t valid;                          ///< 0
    Reserved<3> reserved1;                  ///< 1
    NcComponentTexts drive;                 ///< 4
    std::array<NcComponentTexts, 4> slots;  ///< 48
    std::array<NcMotorTexts, 3> motors;     ///< 224 By channel.
    Reserved<4> reserved404;                ///< 404
};
static_assert(kIsSharedRecord<NcDriveInfo, 408>);

/// The answer of `KorvexHwInfoVersionIndependent`, which stays the same in all versions of the manager.
struct NcHardwareSummary {
    static constexpr uint16_t kSubIndex = 1;

    uint8_t valid;                ///< 0
    uint8_t network_initialised;  ///< 1
    uint8_t hardware_type;        ///< 2
    uint8_t product_type;         ///< 3
    uint16_t drive_version;       ///< 4
    uint16_t software;            ///< 6 The `NcSoftwareId` in the high byte.
};
static_assert(kIsSharedRecord<NcHardwareSummary, 8>);

/// How a drive lays out its safety data.
enum class NcSafetyKind : uint8_t { Basic = 0, Mode2 = 2, Mode3 = 3 };

/// One direction of a channel's safety data.
template <std::size_t Capacity>
struct NcSafetyBlock {
    uint8_t valid;                       ///< 0 The data are exchanged with the frame.
    NcSafetyKind kind;                   ///< 1
    uint16_t error;                      ///< 2 Why they are not.
    std::array<uint8_t, Capacity> data;  ///< 4
    uint16_t length;                     ///< Bytes of `data` in use; tells the formats apart.
    Reserved<2> reserved;
};

/// The safety data of a drive channel, as the safety controller exchanges them with the drive.
struct NcSafetyRecord {
    std::array<char, 48> name;  ///< 0 Of the axis.
    NcSafetyBlock<4> out;       ///< 48
    Reserved<12> reserved60;    ///< 60
    NcSafetyBlock<12> in;       ///< 72
};
static_assert(kIsSharedRecord<NcSafetyRecord, 92>);
static_assert(offsetof(NcSafetyRecord, out.length) == 56 && offsetof(NcSafetyRecord, in.length) == 88);

/// Actions of `vgx_action_hw`, with the size of their answers. Control and status bits come as one byte each.
enum class NcSafetyAction : uint16_t {
    GetRecord = 1,     ///< 4 bytes: the address of the `NcSafetyRecord`.
    ReadBasicOut = 2,  ///< 24 bytes
    ReadBasicIn = 3,   ///< 40 bytes
    ReadMode2Out = 4,  ///< 32 bytes
    ReadMode2In = 5,   ///< 44 bytes
    ReadMode3Out = 6,  ///< 36 bytes
    ReadMode3In = 7,   ///< 48 bytes
};

}  // namespace krx
