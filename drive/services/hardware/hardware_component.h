// Turns what a drive answers about itself, a plug-in card or a motor into texts. Nothing here talks to the drive.
#pragma once

#include <array>
#include <cstdint>

#include "drive/core/model/boot_records.h"
#include "drive/core/support/text.h"

namespace krx {

/// The first hardware has no order texts of its own.
inline constexpr uint8_t kHardwareWithoutOrderText = 1;

/// Stands for a serial number or an order number that a component does not have.
inline constexpr char kNoText[] = "-";

// What `DrvParId::EpromId` selects.
inline constexpr uint16_t kDriveEprom = 0;
inline constexpr uint16_t kFirstSlotEprom = 2;

inline constexpr uint16_t kErasedRevision = 0xFFFF;

/// Decimal if four digits can hold it, otherwise hexadecimal.
[[nodiscard]] FixedText<8> product_code_text(uint32_t code);

/// Its texts are terminated; one that is not known is empty.
struct HardwareComponent {
    HardwareSurvey::Component kind{};
    uint8_t index = 0;     ///< Of the slot, or the motor's channel.
    bool present = false;  ///< False for an empty slot and for a motor that tells nothing.
    uint32_t product_code = 0;
    uint32_t serial_number = 0;
    std::array<char, 37> order{};
    std::array<char, 21> serial{};
    std::array<char, 3> revision{};
};

/// The survey's current component.
[[nodiscard]] HardwareComponent KrxHwInfo_TreatData(const HardwareSurvey& survey, uint8_t hardware_type);

}  // namespace krx
