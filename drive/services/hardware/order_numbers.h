// Order numbers for hardware that does not tell its own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace krx {

/// The order number of a product code of the oldest hardware; empty for an unknown code.
[[nodiscard]] std::string_view KrxHwInfo_KrxSapInfo(uint32_t product_code);

// As much as the types alone say.

void write_drive_order_template(std::span<char> text, uint8_t hardware_type, uint32_t product_type);
void write_card_order_template(std::span<char> text, uint8_t hardware_type, uint32_t product_type);

}  // namespace krx
