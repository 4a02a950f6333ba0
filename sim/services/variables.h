// The process variables of the PLC programs and their declared types. The memory stays the caller's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/variables.h"

struct DataTypeSection {
    struct Enumeration {};
    struct Structure {};
    std::vector<std::variant<DerivedTypeInfo, Enumeration, Structure>> types;
};

namespace sim {

/// IEC_NONE for a type that is not elementary.
template <typename T>
constexpr IEC_TYPE iec_type_of() {
    if constexpr (std::is_same_v<T, bool>) return IEC_BOOL;
    if constexpr (std::is_same_v<T, int8_t>) return IEC_SINT;
    if constexpr (std::is_same_v<T, int16_t>) return IEC_INT;
    if constexpr (std::is_same_v<T, int32_t>) return IEC_DINT;
    if constexpr (std::is_same_v<T, int64_t>) return IEC_LINT;
    if constexpr (std::is_same_v<T, uint8_t>) return IEC_USINT;
    if constexpr (std::is_same_v<T, uint16_t>) return IEC_UINT;
    if constexpr (std::is_same_v<T, uint32_t>) return IEC_UDINT;
    if constexpr (std::is_same_v<T, uint64_t>) return IEC_ULINT;
    if constexpr (std::is_same_v<T, float>) return IEC_REAL;
    if constexpr (std::is_same_v<T, double>) return IEC_LREAL;
    return IEC_NONE;
}

class Variables {
public:
    /// A number gets its IEC type, an enum an enumeration, anything else a structure. The result may be changed.
    template <typename T>
    VariableInfo& add(const std::string& name, T& value) {
        if constexpr (iec_type_of<T>() != IEC_NONE) return add(name, value, iec_type_of<T>());
        return add(name, value, std::is_enum_v<T> ? declare_enumeration() : declare_structure());
    }

    template <typename T>
    VariableInfo& add(const std::string& name, T& value, IEC_TYPE type) {
        return variables_[name] = {.address = &value, .size = sizeof(T), .count = 1, .type = type};
    }

    template <typename T>
    VariableInfo& add(const std::string& name, T& value, DataTypeRef type) {
        return variables_[name] = {.address = &value, .size = sizeof(T), .count = 1, .data_type = type};
    }

    /// `count` elements of another type.
    DataTypeRef derive(IEC_TYPE base, uint32_t count = 1);
    DataTypeRef derive(DataTypeRef base, uint32_t count = 1);
    DataTypeRef declare_enumeration();
    DataTypeRef declare_structure();

    /// Null when there is none.
    const VariableInfo* find(const std::string& name) const;
    const DataTypeSection* section(uint32_t module) const;

private:
    DataTypeRef declare(const decltype(DataTypeSection::types)::value_type& type);

    std::map<std::string, VariableInfo> variables_;
    DataTypeSection section_;
};

}  // namespace sim
