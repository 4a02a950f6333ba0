// Builds the drives' firmware: the images that a drive carries, and the modules "krx10bsl" and "krx10sys".
#pragma once

#include <array>
#include <vector>

#include "sim/services/module_builder.h"

namespace sim {

enum class FirmwareKind : uint16_t { BootLoader = 1001, System = 1002 };

struct FirmwareDesign {
    struct Range {
        uint8_t lowest;
        uint8_t highest;
    };

    FirmwareKind kind = FirmwareKind::System;
    uint16_t version = 0;
    std::array<uint8_t, 5> date{0x30, 0xB1, 0x60, 0x00, 0x00};  ///< Packed: 2024-05-17 12:00.
    /// A type above 14 stands alone: `lowest` is then ignored.
    Range hardware_types{1, 14};
    Range revisions{0, 15};
    /// Exact; at least 128. The manager reads no module shorter than 512 bytes.
    uint32_t length = 1200;
};

/// One image. Its code is a pattern that differs with every field of `design` and from segment to segment.
Blob build_firmware(const FirmwareDesign& design);

/// Several images of one kind in one module, which takes its version from the first.
Blob build_firmware_container(const std::vector<Blob>& images);

/// An image or a container inside a wrapper.
Blob wrap_firmware(const Blob& module);

}  // namespace sim
