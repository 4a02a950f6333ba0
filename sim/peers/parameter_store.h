// What a drive channel remembers: plain values and data blocks, some of them once for each value of an index parameter.
#pragma once

#include <array>
#include <map>
#include <optional>

#include "sim/peers/wire.h"

namespace sim {

class ParameterStore {
public:
    struct Declaration {
        wire::DataType type = wire::DataType::Int32;
        bool block = false;                 ///< Travels in segments.
        uint32_t fixed_length = 0;          ///< Of a block that is a text: it exists from the start, as zeros.
        std::array<uint16_t, 2> indices{};  ///< The parameters whose values select among several of this one.
    };
    using Index = std::array<uint16_t, 2>;

    /// A parameter that is declared neither here nor by the drive itself is a plain signed value.
    void declare(uint16_t id, const Declaration& declaration) { declared_[id] = declaration; }
    Declaration declaration(uint16_t id) const;

    /// The bytes last written; null when there are none. Without `index`, the index parameters' values apply.
    const wire::Bytes* find(uint16_t id, std::optional<Index> index = {}) const;
    void set_bytes(uint16_t id, wire::Bytes bytes, std::optional<Index> index = {});

    wire::Bytes bytes(uint16_t id, std::optional<Index> index = {}) const;
    bool contains(uint16_t id) const { return find(id) != nullptr; }

    /// Zero for a parameter that was never written.
    template <typename T>
    T get(uint16_t id, std::optional<Index> index = {}) const {
        const wire::Bytes* value = find(id, index);
        return value != nullptr ? wire::get<T>(*value) : T{};
    }
    template <typename T>
    void set(uint16_t id, T value) {
        set_bytes(id, wire::pack(value));
    }

    Index current_index(uint16_t id) const;

    /// Forgets the values, as at a reset; the declarations stay.
    void clear() { values_.clear(); }

    /// For comparing two drives, or one drive before and after.
    using Values = std::map<std::pair<uint16_t, Index>, wire::Bytes>;
    const Values& values() const { return values_; }

private:
    std::map<uint16_t, Declaration> declared_;
    Values values_;
};

}  // namespace sim
