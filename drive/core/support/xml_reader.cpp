// A pull reader for XML held in memory.
#include "drive/core/support/xml_reader.h"

#include "drive/core/support/text.h"

namespace krx {
namespace {

std::string_view rest(const nc_xml_ctx& xml) {
    return xml.document.substr(xml.position);
}

bool at_end(const nc_xml_ctx& xml) {
    return xml.position == xml.document.size();
}

bool nc_xmlEleBegin(std::string_view text) {
    return text.size() >= 2 && text[0] == '<' &&
           (is_letter(text[1]) || text[1] == ':' || text[1] == '_' || text[1] == '`');
}

bool ends_element(std::string_view text) {
    return text.starts_with("</") || text.starts_with("/>");
}

bool ends_start_tag(std::string_view text) {
    return text.starts_with('>') || text.starts_with("/>");
}

std::nullopt_t give_up(nc_xml_ctx& xml) {
    xml.malformed = true;
    return std::nullopt;
}

/// Moves to the first place whose following text satisfies `stop`, and gives the text passed.
template <typename Stop>
std::optional<std::string_view> scan_until(nc_xml_ctx& xml, Stop stop) {
    const size_t start = xml.position;
    for (; !at_end(xml); ++xml.position) {
        if (stop(rest(xml))) return xml.document.substr(start, xml.position - start);
    }
    return std::nullopt;
}

bool skip_space(nc_xml_ctx& xml) {
    return scan_until(xml, [](std::string_view text) { return !is_space(text[0]); }).has_value();
}

/// Stops at the next start or end of an element. False at the end of the document.
bool find_element_boundary(nc_xml_ctx& xml) {
    return scan_until(xml, [](std::string_view text) { return nc_xmlEleBegin(text) || ends_element(text); })
        .has_value();
}

std::optional<std::string_view> nc_xmlAttrNext(nc_xml_ctx& xml) {
    if (!skip_space(xml)) return give_up(xml);
    if (ends_start_tag(rest(xml))) return std::nullopt;
    const auto name = scan_until(xml, [](std::string_view text) { return is_space(text[0]) || text[0] == '='; });
    if (!name || name->empty()) return give_up(xml);
    return name;
}

std::optional<std::string_view> nc_xmlAttrText(nc_xml_ctx& xml) {
    if (!skip_space(xml) || !rest(xml).starts_with('=')) return give_up(xml);
    ++xml.position;
    if (!skip_space(xml)) return give_up(xml);
    const char quote = rest(xml)[0];
    if (quote != '"' && quote != '\'') return give_up(xml);
    ++xml.position;
    const auto value = scan_until(xml, [quote](std::string_view text) { return text[0] == quote; });
    if (!value) return give_up(xml);
    ++xml.position;
    return value;
}

}  // namespace

std::optional<std::string_view> nc_xmlElOpenNext_GetName(nc_xml_ctx& xml) {
    if (!find_element_boundary(xml)) return xml.depth > 0 ? give_up(xml) : std::nullopt;
    if (ends_element(rest(xml))) return std::nullopt;
    ++xml.position;
    const auto name = scan_until(xml, [](std::string_view text) { return is_space(text[0]) || ends_start_tag(text); });
    if (!name) return give_up(xml);
    ++xml.depth;
    return name;
}

std::optional<XmlAttribute> nc_xmlAttrNext_GetData(nc_xml_ctx& xml) {
    const auto name = nc_xmlAttrNext(xml);
    if (!name) return std::nullopt;
    return XmlAttribute{*name, nc_xmlAttrText(xml).value_or(xml.document.substr(xml.position, 0))};
}

bool nc_xmlElClose(nc_xml_ctx& xml) {
    if (xml.depth == 0) return false;
    size_t nesting = 0;
    while (find_element_boundary(xml)) {
        const bool child_begins = nc_xmlEleBegin(rest(xml));
        xml.position += rest(xml).starts_with("</") ? 2 : 1;
        if (child_begins) {
            ++nesting;
        } else if (nesting > 0) {
            --nesting;
        } else {
            --xml.depth;
            return true;
        }
    }
    xml.malformed = true;
    return false;
}

std::optional<size_t> nc_xmlElAct_PtrAfterLineEnd(nc_xml_ctx& xml) {
    const size_t tag_end = xml.document.find('>', xml.position > 0 ? xml.position - 1 : 0);
    if (tag_end == std::string_view::npos) return std::nullopt;
    xml.position = tag_end + 1;
    return xml.position;
}

}  // namespace krx
