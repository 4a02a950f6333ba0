// Builds module images as an engineering tool would, and takes them apart again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/module_image.h"

namespace sim {

using Blob = std::vector<uint8_t>;

inline Blob blob_of(std::string_view text) {
    return {text.begin(), text.end()};
}

/// Store the low `size` bytes of `value` at `offset`; the blob grows to hold them.
void put_le(Blob& blob, size_t offset, size_t size, uint32_t value);
void put_be(Blob& blob, size_t offset, size_t size, uint32_t value);
void put_bytes(Blob& blob, size_t offset, std::span<const uint8_t> bytes);

/// Nothing for a name that a module cannot have.
std::optional<KxName> pack_module_name(std::string_view name);
std::string unpack_module_name(const KxName& packed);

/// A library or a program, as far as the module table is concerned.
inline constexpr uint8_t kModuleTypeProgram = 'P';

struct ModuleDesign {
    std::string name;
    uint8_t type = kModuleTypeData;
    uint16_t version = 0x1000;   ///< Written into the stamp, for which section 0 is lengthened if need be.
    std::vector<Blob> sections;  ///< From section 0.
};

/// The whole image, checksums included.
Blob build_module(const ModuleDesign& design);

/// A data module with an NC information record.
struct NcModuleDesign {
    std::string name;
    uint8_t nc_type = 0;
    Blob data;  ///< Section 2.
    uint16_t version = 0x1000;
    uint8_t software_id = 128;
    std::array<uint8_t, 10> info{};  ///< The record from its byte 2 on.
    Blob section1;
    std::vector<Blob> further_sections;  ///< From section 3.
};

Blob build_nc_module(const NcModuleDesign& design);

/// Whether the header and the section table of `image` are sound, and its stated length lies within it.
bool is_valid_module(std::span<const uint8_t> image);

// These want a valid image.

std::optional<std::span<const uint8_t>> module_section(std::span<const uint8_t> image, uint32_t section);
uint32_t module_length(std::span<const uint8_t> image);
/// Writes the checksums, and tells whether they were right already.
bool seal_module(std::span<uint8_t> image);
/// The same for the blocks that `changed`, a part of the image, touches.
bool seal_module(std::span<uint8_t> image, std::span<const uint8_t> changed);

}  // namespace sim
