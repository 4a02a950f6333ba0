// Reads drive-parameter XML documents, one "Parameter" element at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "drive/core/support/xml_reader.h"
#include "drive/include/error_numbers.h"

namespace krx {

/// A "Parameter" element.
struct KrxXmlParameter {
    DrvParId id{};
    std::string_view value;  ///< Lies in the document.
    uint16_t version_from = 0;
};

/// Walks a document: `KrxParReader reader{document};` and then `rd_next_xml_krx_par`.
struct KrxParReader {
    std::string_view document;
    KrxXmlParameter parameter;  ///< The one read last.
    uint32_t count = 0;         ///< Of the enabled parameters so far.
    nc_xml_ctx xml;
    bool opened = false;
};

enum class [[nodiscard]] KrxParResult : int8_t{Error = -1, End = 0, Parameter = 1};

/// Opens a document and its root element.
[[nodiscard]] bool init_xml_krx_par(std::string_view document, err_rec& status, nc_xml_ctx& xml);

/// Reads the next enabled parameter, depth first through the groups.
KrxParResult rd_next_xml_krx_par(KrxParReader& reader, err_rec& status);

}  // namespace krx
