// The layout of firmware images, containers and wrappers.
#include "sim/project/firmware_module.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

constexpr uint8_t kSystemModule = 'O';
constexpr uint8_t kWrapper = 'A';

// Section 0, behind the stamp.
constexpr size_t kHardwareTypes = 29;
constexpr size_t kParameter = 30;
constexpr size_t kRevisions = 32;
constexpr size_t kExtendedType = 33;
constexpr size_t kHeadSize = 64;

// At most 14, so that a plain range cannot be taken for a marker: its largest byte is 0xEE, below
// 254 and 255. A highest type of 15 could give 0xFF.
constexpr uint8_t kHighestPlainType = 14;
constexpr uint8_t kContainer = 254;
constexpr uint8_t kTypeIsExtended = 255;
constexpr uint32_t kShortest = 128;

uint8_t nibbles(FirmwareDesign::Range range) {
    // The range 2 to 5 becomes 0x25. Both ends must be below 16, or they spill out of their four
    // bits.
    return static_cast<uint8_t>(range.lowest << 4 | range.highest);
}

Blob head_of(const FirmwareDesign& design) {
    Blob head(kHeadSize);
    put_bytes(head, offsetof(ModuleStamp, revision_date), design.date);
    const bool extended = design.hardware_types.highest > kHighestPlainType;
    head[kHardwareTypes] = extended ? kTypeIsExtended : nibbles(design.hardware_types);
    // An extended type has a byte to itself, so only the highest type is kept and the lowest is
    // dropped.
    head[kExtendedType] = extended ? design.hardware_types.highest : 0;
    head[kRevisions] = nibbles(design.revisions);
    put_be(head, kParameter, sizeof design.kind, static_cast<uint32_t>(design.kind));
    return head;
}

Blob code_of(const Blob& head, uint32_t seed, size_t length) {
    // Mixes in each byte of the head, so images that differ in date, hardware or kind also differ
    // in their code. Equal designs always give equal code.
    for (const uint8_t byte : head) seed = seed * 31 + byte;
    Blob code(length);
    // Takes the top byte of each step, since the low bits of such a generator repeat after a short
    // period.
    std::ranges::generate(code, [&seed] { return static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24); });
    return code;
}

/// A module of the same name, version and section 0 as `model`.
ModuleDesign modelled_on(const Blob& model, uint8_t type) {
    const auto head = module_section(model, 0).value();
    KxName name;
    std::copy_n(model.begin() + offsetof(ModuleHeader, name), name.size(), name.begin());
    // The version is the high byte and the revision the low one: 0x10 and 0x23 give 0x1023.
    const auto version = static_cast<uint16_t>(head[offsetof(ModuleStamp, version)] << 8 |  //
                                               head[offsetof(ModuleStamp, revision)]);
    return {unpack_module_name(name), type, version, {Blob(head.begin(), head.end())}};
}

}  // namespace

Blob build_firmware(const FirmwareDesign& design) {
    if (design.length < kShortest) throw std::invalid_argument("a firmware image has no room for its header");
    // The code follows section 0, which has a fixed size.
    const uint32_t code_start = module_section_entry(3) + kHeadSize;
    // Starts at the full length and steps back until a module whose code ends there fits into
    // `length`. This takes the module's overhead from `module_total_length` instead of repeating
    // its rules here.
    uint32_t code_end = design.length;
    while (module_total_length(code_end) > design.length) --code_end;

    const Blob head = head_of(design);
    Blob image = build_module({.name = design.kind == FirmwareKind::System ? "krx10sys" : "krx10bsl",
                               .type = kSystemModule,
                               .version = design.version,
                               .sections = {head, code_of(head, design.version, code_end - code_start)}});
    // Fills the bytes that the module left over, so that the image has exactly the length asked
    // for.
    image.resize(design.length, 0xFF);
    // The header still has the length from before the filling. Sealing comes last, as it has to
    // cover this change too.
    put_be(image, offsetof(ModuleHeader, length), sizeof design.length, design.length);
    seal_module(image);
    return image;
}

Blob build_firmware_container(const std::vector<Blob>& images) {
    // The first image lends its name, version and head to the container. `at` throws for an empty
    // list.
    ModuleDesign container = modelled_on(images.at(0), kSystemModule);
    // Overwrites the first image's hardware types in the container's copy of the head; the images
    // themselves stay unchanged.
    container.sections[0][kHardwareTypes] = kContainer;
    container.sections.insert(container.sections.end(), images.begin(), images.end());
    return build_module(container);
}

Blob wrap_firmware(const Blob& module) {
    ModuleDesign wrapper = modelled_on(module, kWrapper);
    // The whole module, header included, becomes section 1. The wrapper's section 0 is a copy of
    // the module's own, so the hardware types can be read without unwrapping.
    wrapper.sections.push_back(module);
    return build_module(wrapper);
}

}  // namespace sim
