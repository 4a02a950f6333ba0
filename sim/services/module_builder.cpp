// Builds module images and takes them apart again.
#include "sim/services/module_builder.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

/// A packed name is a number whose digits are the characters; digit 0 ends the name.
constexpr std::string_view kNameCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
constexpr uint64_t kNameBase = kNameCharacters.size() + 1;

uint32_t word_at(std::span<const uint8_t> image, size_t offset) {
    uint32_t value = 0;
    for (const uint8_t byte : image.subspan(offset, 4)) value = value << 8 | byte;
    return value;
}

uint32_t section_count(std::span<const uint8_t> image) {
    return image[offsetof(ModuleHeader, section_count)];
}

uint32_t section_start(std::span<const uint8_t> image, uint32_t section) {
    return word_at(image, module_section_entry(section));
}

uint32_t checksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 1;
    for (const uint8_t byte : bytes) sum = sum * 31 + byte;
    return sum;
}

/// Stores the low bytes of `value`, big-endian, and tells whether they were there already.
bool update(std::span<uint8_t> field, uint32_t value) {
    Blob wanted;
    put_be(wanted, 0, field.size(), value);
    const bool matched = std::ranges::equal(field, wanted);
    std::ranges::copy(wanted, field.begin());
    return matched;
}

}  // namespace

void put_bytes(Blob& blob, size_t offset, std::span<const uint8_t> bytes) {
    blob.resize(std::max(blob.size(), offset + bytes.size()));
    std::ranges::copy(bytes, std::span(blob).subspan(offset).begin());
}

void put_le(Blob& blob, size_t offset, size_t size, uint32_t value) {
    blob.resize(std::max(blob.size(), offset + size));
    for (size_t i = 0; i < size; ++i, value >>= 8) blob[offset + i] = static_cast<uint8_t>(value);
}

void put_be(Blob& blob, size_t offset, size_t size, uint32_t value) {
    put_le(blob, offset, size, value);
    std::ranges::reverse(std::span(blob).subspan(offset, size));
}

std::optional<KxName> pack_module_name(std::string_view name) {
    if (name.empty() || name.size() > kModuleNameMax) return std::nullopt;
    uint64_t number = 0;
    for (auto character = name.rbegin(); character != name.rend(); ++character) {
        const size_t digit = kNameCharacters.find(*character);
        if (digit == std::string_view::npos) return std::nullopt;
        number = number * kNameBase + digit + 1;
    }
    KxName packed;
    for (auto byte = packed.rbegin(); byte != packed.rend(); ++byte, number >>= 8) *byte = static_cast<uint8_t>(number);
    return packed;
}

std::string unpack_module_name(const KxName& packed) {
    uint64_t number = 0;
    for (const uint8_t byte : packed) number = number << 8 | byte;
    std::string name;
    for (; number % kNameBase != 0 && name.size() < kModuleNameMax; number /= kNameBase) {
        name += kNameCharacters[static_cast<size_t>(number % kNameBase) - 1];
    }
    return name;
}

Blob build_module(const ModuleDesign& design) {
    const auto name = pack_module_name(design.name);
    if (!name) throw std::invalid_argument("not a module name: " + design.name);

    std::vector<Blob> sections = design.sections;
    if (sections.empty()) sections.emplace_back();
    sections[0].resize(std::max(sections[0].size(), sizeof(ModuleStamp)));
    sections[0][offsetof(ModuleStamp, version)] = static_cast<uint8_t>(design.version >> 8);
    sections[0][offsetof(ModuleStamp, revision)] = static_cast<uint8_t>(design.version);

    Blob image(module_section_entry(sections.size() + 1));
    put_bytes(image, offsetof(ModuleHeader, magic), kModuleMagic);
    put_bytes(image, offsetof(ModuleHeader, name), *name);
    image[offsetof(ModuleHeader, type)] = design.type;
    image[offsetof(ModuleHeader, format)] = kModuleFormat;
    image[offsetof(ModuleHeader, section_count)] = static_cast<uint8_t>(sections.size());
    image[offsetof(ModuleHeader, attributes)] = kModuleAttributes;
    for (uint32_t section = 0; section < sections.size(); ++section) {
        put_be(image, module_section_entry(section), 4, image.size());
        put_bytes(image, image.size(), sections[section]);
    }
    put_be(image, module_section_entry(sections.size()), 4, image.size());
    image.resize(module_total_length(image.size()));
    put_be(image, offsetof(ModuleHeader, length), 4, image.size());
    seal_module(image);
    return image;
}

Blob build_nc_module(const NcModuleDesign& design) {
    Blob head;
    put_bytes(head, kModuleInfoOffset, std::array{design.nc_type, design.software_id});
    put_bytes(head, head.size(), design.info);
    std::vector<Blob> sections{head, design.section1, design.data};
    sections.insert(sections.end(), design.further_sections.begin(), design.further_sections.end());
    return build_module({.name = design.name, .version = design.version, .sections = sections});
}

bool is_valid_module(std::span<const uint8_t> image) {
    if (image.size() < sizeof(ModuleHeader) || !std::ranges::equal(image.first(2), kModuleMagic)) return false;
    const uint32_t count = section_count(image);
    uint32_t end = module_section_entry(count + 1);
    if (count == 0 || end > image.size()) return false;
    for (uint32_t section = 0; section <= count; ++section) {
        if (section_start(image, section) < end) return false;
        end = section_start(image, section);
    }
    return end <= image.size() && module_total_length(end) <= module_length(image) &&
           module_length(image) <= image.size() && module_section(image, 0)->size() >= sizeof(ModuleStamp);
}

std::optional<std::span<const uint8_t>> module_section(std::span<const uint8_t> image, uint32_t section) {
    if (section >= section_count(image)) return std::nullopt;
    const uint32_t start = section_start(image, section);
    return image.subspan(start, section_start(image, section + 1) - start);
}

uint32_t module_length(std::span<const uint8_t> image) {
    return word_at(image, offsetof(ModuleHeader, length));
}

bool seal_module(std::span<uint8_t> image) {
    return seal_module(image, image);
}

bool seal_module(std::span<uint8_t> image, std::span<const uint8_t> changed) {
    constexpr size_t kHeaderChecksum = offsetof(ModuleHeader, header_checksum);
    bool matched = update(image.subspan(kHeaderChecksum, 2), checksum(image.first(kHeaderChecksum)));
    const uint32_t padded = module_padded_length(section_start(image, section_count(image)));
    const auto first = static_cast<uint32_t>(changed.data() - image.data());
    const uint32_t end = std::min<uint32_t>(first + changed.size(), padded);
    for (uint32_t index = first / kModuleChecksumBlock; index * kModuleChecksumBlock < end; ++index) {
        const uint32_t start = index * kModuleChecksumBlock;
        const auto block = image.subspan(start, std::min(kModuleChecksumBlock, padded - start));
        matched = update(image.subspan(padded + 4 * index, 4), checksum(block)) && matched;
    }
    return matched;
}

}  // namespace sim
