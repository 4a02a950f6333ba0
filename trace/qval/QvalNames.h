// Finding the members of a component object by their names.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "trace/support/LeadingNumber.h"
#include "trace/support/Text.h"

constexpr uint32_t CalculateDjbHash(const char* text) {
    constexpr uint32_t Factor = 33;
    uint32_t hash = 0;
    for (const char c : ViewOf(text)) hash = hash * Factor + static_cast<uint8_t>(c);
    return hash;
}

/// A text as a key, without a copy.
struct QvalRawStringWrapper {
    const char* text;

    bool operator==(const QvalRawStringWrapper& other) const {
        return text == other.text || (text != nullptr && other.text != nullptr && ViewOf(text) == other.text);
    }

    struct Hash {
        size_t operator()(const QvalRawStringWrapper& key) const { return CalculateDjbHash(key.text); }
    };
};

/// Finds the rows of static tables by their `name`.
template <typename Row>
class QvalNameMap {
public:
    template <typename Table>
    void add(const Table& table) {
        for (const Row& row : table) rows_.emplace(QvalRawStringWrapper{row.name}, &row);
    }

    /// Null when there is none.
    const Row* find(const char* name) const {
        const auto found = rows_.find({name});
        return found != rows_.end() ? found->second : nullptr;
    }

private:
    std::unordered_map<QvalRawStringWrapper, const Row*, QvalRawStringWrapper::Hash> rows_;
};

/// For members that are numbered from 1 behind a prefix: the number less 1, however large; -1 for any other name.
inline int IndexInName(const char* name, std::string_view prefix) {
    if (!ViewOf(name).starts_with(prefix)) return -1;
    const int32_t number = ReadLeadingSigned(ViewOf(name).substr(prefix.size())).value;
    return number > 0 ? number - 1 : -1;
}
