// A pull reader for XML held in memory. It knows elements, attributes and quoted values, and no entities, comments or
// text content. Names and values are views into the document, which is never written and needs no terminator.
//
//     nc_xml_ctx xml = nc_xmlMemOpen(document);
//     if (nc_xmlElOpenNext_GetName(xml) != "Root") ...
//     while (auto child = nc_xmlElOpenNext_GetName(xml)) {
//         while (auto attribute = nc_xmlAttrNext_GetData(xml)) ...
//         nc_xmlElClose(xml);
//     }
//     if (xml.malformed) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace krx {

struct nc_xml_ctx {
    std::string_view document;
    size_t position = 0;
    uint32_t depth = 0;  ///< Elements opened and not yet closed.
    /// Set for good when the document ends inside an element or an attribute has no quoted value. Such a document also
    /// looks like one with no further element, so whoever acts on what was read asks this first.
    bool malformed = false;
};

struct XmlAttribute {
    std::string_view name;
    std::string_view value;  ///< Empty when it cannot be read.
};

[[nodiscard]] inline nc_xml_ctx nc_xmlMemOpen(std::string_view document) {
    return {.document = document};
}

/// Opens the next child of the current element and gives its name; nothing when the current element ends first.
[[nodiscard]] std::optional<std::string_view> nc_xmlElOpenNext_GetName(nc_xml_ctx& xml);

/// The next attribute of the element just opened.
[[nodiscard]] std::optional<XmlAttribute> nc_xmlAttrNext_GetData(nc_xml_ctx& xml);

/// Leaves the current element, skipping what is left of it. False when none is open or the document ends first.
bool nc_xmlElClose(nc_xml_ctx& xml);

/// Moves behind the end of the current tag and gives that position; nothing when the document ends first.
[[nodiscard]] std::optional<size_t> nc_xmlElAct_PtrAfterLineEnd(nc_xml_ctx& xml);

}  // namespace krx
