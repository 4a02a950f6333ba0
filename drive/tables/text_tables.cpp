// Checks error-text tables against the descriptors, and finds texts in them.
#include "drive/tables/text_tables.h"

#include <algorithm>
#include <cstring>

#include "drive/tables/descriptors.h"

namespace krx {
namespace {

struct Fault {
    NcErrorNumber number;
    uint16_t info;

    Fault(NcErrorNumber error, uint32_t value) : number(error), info(static_cast<uint16_t>(value)) {}
    Fault(NcErrorNumber error, EtxSection section) : number(error), info(static_cast<uint16_t>(section)) {}
};

const TextRecord& record_at(const TextList& list, size_t position) {
    return list.records[std::min(position, list.records.size() - 1)];
}

std::string_view text_from(std::string_view texts, size_t offset) {
    texts.remove_prefix(offset);
    return texts.substr(0, texts.find('\0'));
}

/// Reads an index and its texts from a module's sections, step by step.
class ListReader {
public:
    ListReader(const EtxSections& sections, EtxSection index, EtxSection texts)
        : index_section_(index),
          texts_section_(texts),
          index_(sections[static_cast<size_t>(index) - 1]),
          texts_(sections[static_cast<size_t>(texts) - 1]) {}

    [[nodiscard]] const TextList& list() const { return list_; }

    std::optional<Fault> read_index() {
        if (index_.empty()) return Fault(NcErrorNumber::ErrorTextSectionEmpty, index_section_);
        const Fault too_short(NcErrorNumber::ErrorTextSectionTooShort, index_section_);
        if (index_.size() < sizeof(header_)) return too_short;
        std::memcpy(&header_, index_.data(), sizeof(header_));
        const auto records = index_.subspan(sizeof(header_));
        if (records.size() < header_.count.value() * sizeof(TextRecord)) return too_short;
        list_.records = {reinterpret_cast<const TextRecord*>(records.data()), header_.count.value()};
        return std::nullopt;
    }

    std::optional<Fault> read_texts() {
        if (texts_.empty()) return Fault(NcErrorNumber::ErrorTextSectionEmpty, texts_section_);
        list_.texts = {reinterpret_cast<const char*>(texts_.data()), texts_.size()};
        // A text that starts at or before the last NUL also ends inside the section.
        const size_t last_nul = list_.texts.rfind('\0');
        const auto ends_inside = [&](const TextRecord& record) {
            return last_nul != std::string_view::npos && record.offset.value() + record.label_distance <= last_nul;
        };
        if (texts_.size() < header_.texts_size.value() || !std::ranges::all_of(list_.records, ends_inside)) {
            return Fault(NcErrorNumber::ErrorTextSectionTooShort, texts_section_);
        }
        return std::nullopt;
    }

    /// Texts are found by the position of a descriptor, so both must list the same numbers.
    template <typename Descriptor, typename Key>
    [[nodiscard]] std::optional<Fault> compare(std::span<const Descriptor> descriptors, Key Descriptor::*key,
                                               NcErrorNumber mismatch, NcErrorNumber end_missing) const {
        uint32_t number = 0;
        for (size_t i = 0; i < list_.records.size(); ++i) {
            number = list_.records[i].number.value();
            if (i >= descriptors.size() || static_cast<Key>(number) != descriptors[i].*key) {
                return Fault(mismatch, number);
            }
        }
        if (number != kClosingNumber) return Fault(end_missing, 0);
        return std::nullopt;
    }

private:
    EtxSection index_section_;
    EtxSection texts_section_;
    std::span<const uint8_t> index_;
    std::span<const uint8_t> texts_;
    TextIndexHeader header_{};
    TextList list_;
};

std::optional<Fault> read_lists(ListReader& errors, ListReader& parameters) {
    if (auto fault = errors.read_index()) return fault;
    if (auto fault = parameters.read_index()) return fault;
    if (auto fault = errors.read_texts()) return fault;
    if (auto fault = parameters.read_texts()) return fault;
    if (auto fault = errors.compare(own_errinf_desc(), &errinf_desc::number, NcErrorNumber::ErrorTextErrorIndexMismatch,
                                    NcErrorNumber::ErrorTextErrorIndexEndMissing)) {
        return fault;
    }
    return parameters.compare(own_par_desc().descriptors, &par_desc::id, NcErrorNumber::ErrorTextParameterIndexMismatch,
                              NcErrorNumber::ErrorTextParameterIndexEndMissing);
}

}  // namespace

std::string_view TextList::text(size_t position) const {
    return text_from(texts, record_at(*this, position).offset.value());
}

std::optional<std::string_view> TextList::label(size_t position) const {
    const TextRecord& record = record_at(*this, position);
    if (record.label_distance == 0) return std::nullopt;
    return text_from(texts, record.offset.value() + record.label_distance);
}

void attach_text_sections(etx_ele& element, const EtxSections& sections) {
    ListReader errors(sections, EtxSection::ErrorIndex, EtxSection::ErrorTexts);
    ListReader parameters(sections, EtxSection::ParameterIndex, EtxSection::ParameterTexts);
    if (const auto fault = read_lists(errors, parameters)) {
        element.init_error = fault->number;
        element.init_info = fault->info;
        return;
    }
    element.errors = errors.list();
    element.parameters = parameters.list();
}

void append_etx_ele(etx_ele*& list, etx_ele& element) {
    etx_ele** link = &list;
    while (*link != nullptr) link = &(*link)->next;
    *link = &element;
}

const etx_ele* ptr_etx_ele(const etx_ele* list, std::string_view name) {
    while (list != nullptr && name != list->name.data()) list = list->next;
    return list;
}

}  // namespace krx
