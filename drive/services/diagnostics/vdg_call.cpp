// The input and the output of a diagnostics action.
#include "drive/services/diagnostics/vdg_call.h"

#include <algorithm>

#include "drive/core/support/xml_reader.h"

namespace krx {

using enum NcErrorNumber;

// Reads an action's attributes from the caller's XML and hands the finished document back through
// the caller's record. Parsing checks the root's name and fills the views named by the action,
// which refer to the input and need it to stay in place. The handed-out copy belongs to the given
// heap buffer and lasts until that buffer is released or replaced.
bool VdgCall::VdgMotionAction_InitParseXmlInput(std::string_view root,
                                                std::initializer_list<InputAttribute> attributes) {
    constexpr size_t kMaxValueLength = 79;
    const VdgXmlText input = record.input;
    if (input.address == nullptr) return fail(VdgXmlAddressZero);
    if (input.length == 0) return fail(VdgXmlLengthZero);

    nc_xml_ctx xml = nc_xmlMemOpen({input.address, input.length});
    const auto name = nc_xmlElOpenNext_GetName(xml);
    if (!name) return fail(VdgXmlNoElement);
    if (*name != root) return fail(VdgXmlRootInvalid);

    while (const auto given = nc_xmlAttrNext_GetData(xml)) {
        const InputAttribute* wanted = std::ranges::find(attributes, given->name, &InputAttribute::name);
        // Attributes nobody asked for are skipped, and a repeated one overwrites the earlier
        // value. A value of 100 characters is cut to its first 79.
        if (wanted != attributes.end()) wanted->value = given->value.substr(0, kMaxValueLength);
    }
    return true;
}

bool VdgCall::release(HeapBuffer& output) {
    return output.free() == 0 || fail(VdgMemoryFreeFailed);
}

bool VdgCall::hand_out(const XmlDocument& xml, HeapBuffer& output) {
    constexpr size_t kWord = sizeof(uint32_t);
    // Tested before the release, so an incomplete document leaves the previous output in place.
    if (!xml.complete()) return fail(VdgMemoryAllocFailed);
    if (!release(output)) return false;

    // Whole words, with room for a terminator.
    const std::string_view text = xml.view();
    // 7 characters take 8 bytes and 8 take 12, so at least one byte is left over.
    if (output.allocate((text.size() / kWord + 1) * kWord) != 0) return fail(VdgMemoryAllocFailed);
    auto* const copy = reinterpret_cast<char*>(output.data());
    // The length reported is that of the text, without the spare bytes.
    record.output = {copy, text.copy(copy, text.size())};
    return true;
}

}  // namespace krx
