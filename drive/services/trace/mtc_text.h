// A multi-axis trace's configuration as the XML text of a ".mtc" file; see docs/formats.md. For the idle task and the
// diagnostics task. A failure sets the number of `status` and its information; success leaves it alone.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/xml_reader.h"

namespace krx {

/// Enough for the text of this configuration.
[[nodiscard]] size_t mtc_buffer_size(const NcTraceConfig& config);

/// The text in a data module also has a "FileDescription". Gives the text's length, or 0.
[[nodiscard]] size_t write_mutrc_cfg_to_mtc(const nc_list& manager, const NcTraceConfig& config,
                                            NcDataObjectType destination, std::span<char> buffer, err_rec& status);

/// A reader that has opened the document's root.
[[nodiscard]] std::optional<nc_xml_ctx> init_xml_mtc(std::string_view document, err_rec& status);

[[nodiscard]] std::optional<NcTraceConfig> read_xml_mtc_mutrc(const nc_list& manager, std::string_view document,
                                                              err_rec& status);

/// A level with or without "ncENTRY", in either order: "ncENTRY + ncABOVE_WINDOW".
[[nodiscard]] std::optional<NcTriggerCondition> ParIDTraceTrigger_EventValue_for_ConditionText(std::string_view text);

}  // namespace krx
