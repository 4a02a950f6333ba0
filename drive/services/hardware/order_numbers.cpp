// The order-number table and the templates.
#include "drive/services/hardware/order_numbers.h"

#include <algorithm>
#include <array>
#include <optional>

#include "drive/core/model/nc_mod.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

struct OrderNumber {
    uint32_t product_code;
    std::string_view text;
};

constexpr OrderNumber KRX_SAP_INFO_BIN_DAT[] = {
    {1001, "DRIVE-1-SMALL"}, {1002, "DRIVE-1-MEDIUM"}, {1003, "DRIVE-1-LARGE"},
    {2001, "CARD-NETWORK"},  {2002, "CARD-ENCODER"},   {2003, "CARD-IO"},
};
static_assert(std::ranges::is_sorted(KRX_SAP_INFO_BIN_DAT, {}, &OrderNumber::product_code));

struct Templates {
    uint8_t hardware_type;
    std::optional<uint32_t> product_type;  ///< Of the drive; without one, any.
    const char* drive;
    const char* card;  ///< The card's product type follows.
};

constexpr const char* kAnyCard = "CARD-x-";

constexpr Templates kTemplates[] = {
    {1, {}, "DRIVE-1-xxx", "CARD-1-"},
    {4, {}, "DRIVE-4-xxx", "CARD-4-"},
    {5, 0, "DRIVE-5-SINGLE-xxx", "CARD-5-"},
    {5, 1, "DRIVE-5-DUAL-xxx", "CARD-5-"},
    {5, {}, "DRIVE-5-xxx", "CARD-5-"},
    {6, {}, "DRIVE-6-xxx", "CARD-6-"},
    {7, {}, "DRIVE-7-xxx", "CARD-7-"},
    {8, {}, "DRIVE-8-xxx", "CARD-8-"},
    {9, 0, "DRIVE-9-SINGLE-xxx", "CARD-9-"},
    {9, 1, "DRIVE-9-DUAL-xxx", "CARD-9-"},
    {9, {}, "DRIVE-9-xxx", "CARD-9-"},
    {12, {}, "DRIVE-12-xxx", "CARD-12-"},
    {18, {}, "DRIVE-18-xxx", kAnyCard},
    {DriveIdentity::kInControllerType, {}, "KORVEX HVL", kAnyCard},
    {DriveIdentity::kSimulatedType, {}, "KORVEX Simulation", kAnyCard},
};

const Templates* find_templates(uint8_t hardware_type, std::optional<uint32_t> product_type) {
    const auto* found = std::ranges::find_if(kTemplates, [&](const Templates& row) {
        return row.hardware_type == hardware_type && (!row.product_type || row.product_type == product_type);
    });
    return found != std::end(kTemplates) ? found : nullptr;
}

}  // namespace

std::string_view KrxHwInfo_KrxSapInfo(uint32_t product_code) {
    const auto* row = std::ranges::lower_bound(KRX_SAP_INFO_BIN_DAT, product_code, {}, &OrderNumber::product_code);
    return row != std::end(KRX_SAP_INFO_BIN_DAT) && row->product_code == product_code ? row->text : "";
}

void write_drive_order_template(std::span<char> text, uint8_t hardware_type, uint32_t product_type) {
    if (const Templates* templates = find_templates(hardware_type, product_type)) {
        text_string_copy(text, templates->drive);
    } else {
        format_text(text, "Unknown KORVEX %d", hardware_type);
    }
}

void write_card_order_template(std::span<char> text, uint8_t hardware_type, uint32_t product_type) {
    const Templates* templates = find_templates(hardware_type, std::nullopt);
    format_text(text, "%s%3lu", templates != nullptr ? templates->card : kAnyCard,
                static_cast<unsigned long>(product_type));
}

}  // namespace krx
