// Reads drive-parameter XML documents.
#include "drive/core/support/parameter_xml.h"

#include <optional>

#include "drive/core/support/status.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

using enum NcErrorNumber;

// Groups below the root; the root itself is not counted.
constexpr uint32_t kMaxGroupDepth = 10;

struct ParameterElement {
    std::optional<DrvParId> id;
    std::optional<std::string_view> value;
    uint16_t version_from = 0;
    bool disabled = false;
};

// Reads all attributes before it closes the element. If one is repeated, the last one counts.
ParameterElement read_parameter_element(nc_xml_ctx& xml) {
    ParameterElement element;
    while (const auto attribute = nc_xmlAttrNext_GetData(xml)) {
        if (attribute->name == "ID") {
            // A number that is too large must not turn into the ID of another parameter.
            const uint32_t id = decimal_value(attribute->value);
            // "70000" leaves the ID empty, and `accept` then reports it as missing.
            element.id = id <= UINT16_MAX ? std::optional(static_cast<DrvParId>(id)) : std::nullopt;
        } else if (attribute->name == "Value") {
            element.value = attribute->value;
        } else if (attribute->name == "VersionFrom") {
            element.version_from = nc_text_to_UINT(attribute->value);
        } else if (attribute->name == "Disabled") {
            // "true" and "True" count as well; any other text, such as "1", leaves the parameter
            // enabled.
            element.disabled = nc_strupr(attribute->value) == "TRUE";
        }
    }
    nc_xmlElClose(xml);
    return element;
}

KrxParResult refuse(err_rec& status, NcErrorNumber number, uint32_t info = 0) {
    set_error(status, number, info);
    return KrxParResult::Error;
}

KrxParResult accept(KrxParReader& reader, const ParameterElement& element, err_rec& status) {
    // The information is the place among the enabled parameters, counted from one: after four
    // accepted ones, a faulty fifth reports 5.
    if (!element.id) return refuse(status, ParTableIdMissing, reader.count + 1);
    if (!element.value) return refuse(status, ParTableValueMissing, reader.count + 1);
    reader.parameter = {*element.id, *element.value, element.version_from};
    ++reader.count;
    return KrxParResult::Parameter;
}

}  // namespace

bool init_xml_krx_par(std::string_view document, err_rec& status, nc_xml_ctx& xml) {
    xml = nc_xmlMemOpen(document);
    const auto root = nc_xmlElOpenNext_GetName(xml);
    if (!root) return set_error(status, ParTableNoElement);
    return root == "KorvexParameters" || root == "KorvexParameterTable" || set_error(status, ParTableRootInvalid);
}

KrxParResult rd_next_xml_krx_par(KrxParReader& reader, err_rec& status) {
    nc_xml_ctx& xml = reader.xml;
    if (!reader.opened && !init_xml_krx_par(reader.document, status, xml)) return KrxParResult::Error;
    // Set only after a successful opening, so a call after a failed one tries the opening again.
    reader.opened = true;

    while (!xml.malformed) {
        const auto name = nc_xmlElOpenNext_GetName(xml);
        const uint32_t groups = xml.depth - 1;
        if (name == "Parameter") {
            const ParameterElement element = read_parameter_element(xml);
            // An element cut short by malformed XML is not handed out; the loop ends and the error
            // follows. A disabled one is passed over even if its ID or value is missing.
            if (!xml.malformed && !element.disabled) return accept(reader, element, status);
        } else if (name) {
            if (groups > kMaxGroupDepth) return refuse(status, ParTableNestedTooDeep, kMaxGroupDepth);
            // Read past its attributes, whose values may hold anything.
            while (nc_xmlAttrNext_GetData(xml)) {
            }
        } else if (groups > 0) {
            // No further element in this group: closing it resumes the walk in the enclosing one,
            // which gives depth-first order without recursion.
            nc_xmlElClose(xml);
        } else if (!xml.malformed) {
            return KrxParResult::End;
        }
    }
    // Reached only when the document is malformed.
    return refuse(status, XmlOpenFailed);
}

}  // namespace krx
