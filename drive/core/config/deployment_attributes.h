// The attributes of an "NcObject" element: which objects may have them, and what they set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "drive/core/config/startup_summary.h"
#include "drive/core/support/text.h"
#include "drive/core/support/xml_reader.h"

namespace krx {

enum class [[nodiscard]] Verdict : uint8_t{
    Accepted,
    Skipped,  ///< The object is left out without a word.
    Refused,  ///< The reason is in the error log.
};

/// An element as it was written. The numbers go into the record once they have been checked.
struct DeployedObject {
    NcObjDepl record;
    std::optional<uint32_t> node;
    std::string_view node_text;
    uint32_t channel = 1;
};

/// Reads the attributes of the open element in their order; each is judged by what is known of the object by then.
Verdict read_attributes(StartupSummary& summary, nc_xml_ctx& xml, DeployedObject& object);

Verdict refuse(std::string_view reason);
Verdict refuse(std::string_view subject, std::string_view reason);
Verdict write_log_if_not_in_nccfg(std::string_view name, NcObjDepl::InterfaceType type);

constexpr bool is_axis(NcObjDepl::Type type) {
    return type == NcObjDepl::Type::Axis || type == NcObjDepl::Type::VirtualAxis;
}

template <typename Interface>
Interface* find_interface(std::span<Interface> interfaces, std::string_view name) {
    const auto found =
        std::ranges::find(interfaces, name, [](const Interface& record) { return text_in(record.name); });
    return found != interfaces.end() ? &*found : nullptr;
}

}  // namespace krx
