// The byte layout of a module as it lies in module memory. Numbers in an image are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// A module name in the controller's packed form; see `conv_asc2kxstr`.
using KxName = std::array<uint8_t, 8>;

/// The most characters that a module name can have.
inline constexpr size_t kModuleNameMax = 10;

inline constexpr std::array<uint8_t, 2> kModuleMagic{0x2B, 0x97};
inline constexpr uint8_t kModuleTypeData = 'F';
inline constexpr uint8_t kModuleFormat = 2;
inline constexpr uint8_t kModuleAttributes = 0x40;

/// The first bytes of every module. The section table follows: `section_count` + 1 offsets of four bytes each, counted
/// from the start of the module. A section ends where the next begins; the last offset is the end of the last section.
struct ModuleHeader {
    std::array<uint8_t, 2> magic;
    uint8_t type;
    uint8_t format;
    KxName name;
    uint8_t reserved_12;
    uint8_t section_count;
    std::array<uint8_t, 4> length;  ///< Of the whole module, checksums included.
    std::array<uint8_t, 8> reserved_18;
    uint8_t attributes;
    std::array<uint8_t, 3> reserved_27;
    std::array<uint8_t, 2> header_checksum;  ///< Zero until `MO_chk_checksum` has sealed the module.
};
static_assert(sizeof(ModuleHeader) == 32 && alignof(ModuleHeader) == 1);
static_assert(offsetof(ModuleHeader, section_count) == 13 && offsetof(ModuleHeader, attributes) == 26);

/// Where the section table holds the start of `section`.
constexpr uint32_t module_section_entry(uint32_t section) {
    return sizeof(ModuleHeader) + 4 * section;
}

/// The first bytes of section 0 of every module.
struct ModuleStamp {
    uint8_t version;
    std::array<uint8_t, 5> version_date;  ///< T5 date.
    uint8_t revision;
    std::array<uint8_t, 5> revision_date;  ///< T5 date.
    std::array<uint8_t, 16> reserved;
};
static_assert(sizeof(ModuleStamp) == 28 && alignof(ModuleStamp) == 1);

/// In section 0 of a data module, the creator's own description of the module follows the stamp.
inline constexpr uint32_t kModuleInfoOffset = sizeof(ModuleStamp);

/// Behind its last section, padded to a multiple of four, a module has a four-byte checksum for each started block.
inline constexpr uint32_t kModuleChecksumBlock = 508;

/// Where the checksums begin in a module whose last section ends at `content_end`.
constexpr uint32_t module_padded_length(uint32_t content_end) {
    return (content_end + 3) & ~uint32_t{3};
}

/// The whole length of a module whose last section ends at `content_end`, which is not 0.
constexpr uint32_t module_total_length(uint32_t content_end) {
    const uint32_t padded = module_padded_length(content_end);
    return padded + 4 * ((padded - 1) / kModuleChecksumBlock + 1);
}
