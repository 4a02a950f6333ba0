// The NC link as a commissioning tool sees it: the header that the entry record leads to, and the table of NC objects
// behind it. Both are laid out byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drive/include/nc_types.h"

namespace krx {

/// In the manager record; the entry record leads to it. Filled in by init phase 0, the table by init phase 1.
struct NcLinkHeader {
    static constexpr uint16_t kTableRequested = 1;
    static constexpr std::array<uint8_t, 4> kMarkers = {0x98, 0xBA, 0xDC, 0xFE};  ///< 0xBA98, 0xFEDC

    uint8_t laid_out = 0;              ///< 0
    uint8_t phase1_reached = 0;        ///< 1
    uint16_t manager_version = 0;      ///< 2
    uint16_t request = 0;              ///< 4 The tool asks for the table with `kTableRequested`.
    uint16_t result = 0;               ///< 6 Why there is no table, or why the request could not be passed on.
    uint16_t status = 0;               ///< 8 Of the allocation or FIFO write that `result` tells of.
    std::array<uint8_t, 4> table{};    ///< 10 Address of the `NcLinkTableHead`, little-endian; 0 while there is none.
    std::array<uint8_t, 4> markers{};  ///< 14 `kMarkers` once the table is there.
};
static_assert(sizeof(NcLinkHeader) == 18 && offsetof(NcLinkHeader, table) == 10);

/// What the link answers in the header's result word, the table head's hand-over error and an action result.
enum class NcLinkResult : uint16_t {
    None = 0,
    NoObjects = 10652,
    NoMemory = 10901,        ///< For the table; the heap's status stands beside it.
    HandoverFailed = 10906,  ///< The request could not be passed on; the FIFO's status stands beside it.
    NotExclusive = 10910,    ///< An action on an axis that the tool has not taken.
};

[[nodiscard]] constexpr uint16_t link_word(NcLinkResult result) {
    return static_cast<uint16_t>(result);
}

/// Marks a manager or a drive with an initialisation error, in the table.
inline constexpr uint16_t kLinkInitErrorMark = 0x2968;

/// The table's head, followed by one entry for each NC object.
struct NcLinkTableHead {
    uint16_t handover_error;   ///< 0 Of the last request that the link task passed on to the idle task.
    uint16_t fifo_status;      ///< 2 Of that FIFO write.
    uint16_t manager_version;  ///< 4
    uint16_t init_error;       ///< 6 `kLinkInitErrorMark` or 0.
    uint16_t object_count;     ///< 8
    Reserved<2> reserved10;    ///< 10
};
static_assert(sizeof(NcLinkTableHead) == 12);

/// One NC object. The address is not aligned, so it is kept as bytes.
struct NcLinkEntry {
    NcObjType type;                    ///< 0
    uint8_t node;                      ///< 2
    uint8_t channel;                   ///< 3 From 0.
    uint8_t interface_index;           ///< 4
    Reserved<1> reserved5;             ///< 5
    NcDriveKind drive_kind;            ///< 6 0 for the objects that belong to no drive.
    uint16_t init_error;               ///< 8 `kLinkInitErrorMark` or 0.
    std::array<uint8_t, 4> structure;  ///< 10 Address of its application structure, little-endian.
    std::array<uint8_t, 10> identity;  ///< 14 From the object: `NcLinkIdentity`.
};
static_assert(sizeof(NcLinkEntry) == 24 && offsetof(NcLinkEntry, structure) == 10);

/// What an entry tells the tool of the object itself, beyond its address: the handle that every action tests, the
/// object's index in the manager's list, the size of its structure and the manager's identifier.
struct [[gnu::packed]] NcLinkIdentity {
    NcObj* object;
    uint16_t index;
    uint16_t structure_size;
    uint8_t software_id;
    uint8_t drive_channels;
};
static_assert(sizeof(NcLinkIdentity) == 10);

/// The address word at byte 10 of an entry and of the header.
inline std::array<uint8_t, 4> link_address(const void* address) {
    const auto word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 24)};
}

}  // namespace krx
