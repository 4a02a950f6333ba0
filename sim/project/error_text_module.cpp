// Writes the four sections of an error-text module.
#include "sim/project/error_text_module.h"

namespace sim {
namespace {

constexpr uint8_t kErrorTextType = 13;

struct TextSections {
    Blob index;
    Blob texts;
};

void append_le(Blob& blob, size_t size, size_t value) {
    put_le(blob, blob.size(), size, value);
}

void append_text(Blob& blob, const std::string& text) {
    // The closing zero separates the texts, as the index gives no lengths.
    blob.insert(blob.end(), text.begin(), text.end());
    blob.push_back(0);
}

TextSections build_sections(const std::vector<TextEntry>& entries) {
    Blob records;
    Blob texts;
    for (const TextEntry& entry : entries) {
        append_le(records, 2, entry.number);
        // The offset is taken before the text is appended, so it is where the text will start. It
        // has three bytes.
        append_le(records, 3, texts.size());
        // The distance from the text to its label, or 0 for none. "Stop" with the label "Axis"
        // gives offset 0 and distance 5, and the next text starts at 10. The distance has one
        // byte, so a labelled text can have 254 characters at most.
        append_le(records, 1, entry.label.empty() ? 0 : entry.text.size() + 1);
        append_text(texts, entry.text);
        if (!entry.label.empty()) append_text(texts, entry.label);
    }
    // Put together last, because the total size of the texts precedes the records.
    Blob index;
    append_le(index, 2, entries.size());
    append_le(index, 4, texts.size());
    put_bytes(index, index.size(), records);
    return {index, texts};
}

}  // namespace

NcModuleDesign error_text_module(const ErrorTextDesign& design) {
    const TextSections errors = build_sections(design.errors);
    const TextSections parameters = build_sections(design.parameters);
    // The errors have their texts in `data` and their index in `section1`, whereas the parameters'
    // index comes before their texts.
    return {.name = design.name,
            .nc_type = kErrorTextType,
            .data = errors.texts,
            .version = design.version,
            .section1 = errors.index,
            .further_sections = {parameters.index, parameters.texts}};
}

}  // namespace sim
