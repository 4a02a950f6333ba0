// Error records as the diagnostics documents show them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "drive/core/model/nc_list.h"
#include "drive/services/diagnostics/xml_document.h"

namespace krx {

struct ErrorTexts {
    static constexpr size_t kColumns = 128;
    static constexpr size_t kLines = 3;
    using Line = FixedText<kColumns - 1>;

    Line par_id;
    Line number;
    Line info;
};

/// From the built-in English table; nothing for a record that it has no text for.
[[nodiscard]] std::optional<ErrorTexts> VdgMotion_CreateErrorText(const nc_list& manager, const err_rec& record);

/// An "ErrorRecord" element. A time of 0 seconds is left empty.
void VdgMotion_CreateXmlErrorRecord(XmlDocument& xml, const nc_list& manager, const err_rec_entry& entry,
                                    const ErrorTexts& texts, std::string_view acknowledged = {});

void open_error_list(XmlDocument& xml, std::string_view name);
void close_error_list(XmlDocument& xml);

/// Holds any document of `VdgMotion_CreateXmlErrorList`, so that a lack of memory can be reported too.
inline constexpr size_t kFailureDocumentSize =
    256 + ErrorTexts::kLines * ErrorTexts::kColumns * XmlDocument::kMaxEscapeLength;

/// The answer to an action that has failed.
void VdgMotion_CreateXmlErrorList(XmlDocument& xml, const nc_list& manager, const err_rec_entry& entry,
                                  const ErrorTexts& texts);

}  // namespace krx
