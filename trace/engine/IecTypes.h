// Which IEC types can be recorded, and how a recorded value is read back.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/iec_types.h"

/// Bytes; 0 for a type that cannot be recorded.
constexpr uint8_t IecSizeOf(IEC_TYPE type) {
    constexpr std::array<uint8_t, IEC_LINT> Sizes{1, 1, 2, 4, 1, 2, 4, 4, 0, 8, 4, 4, 4, 8, 0, 4, 1, 2, 4, 8, 0, 0, 8};
    return type >= IEC_BOOL && type <= IEC_LINT ? Sizes[type - IEC_BOOL] : 0;
}

template <typename T>
T LoadUnaligned(const void* address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

/// Calls `visit` with the value as the number that its type makes it; a BOOL as 0 or 1. False for any other type.
template <typename Visitor>
bool VisitIecValue(IEC_TYPE type, const void* value, Visitor&& visit) {
    switch (type) {
        case IEC_BOOL: visit(uint8_t{LoadUnaligned<uint8_t>(value) != 0}); break;
        case IEC_SINT: visit(LoadUnaligned<int8_t>(value)); break;
        case IEC_INT: visit(LoadUnaligned<int16_t>(value)); break;
        case IEC_DINT:
        case IEC_CODE_12: visit(LoadUnaligned<int32_t>(value)); break;
        case IEC_LINT: visit(LoadUnaligned<int64_t>(value)); break;
        case IEC_USINT:
        case IEC_BYTE: visit(LoadUnaligned<uint8_t>(value)); break;
        case IEC_UINT:
        case IEC_WORD: visit(LoadUnaligned<uint16_t>(value)); break;
        case IEC_UDINT:
        case IEC_DWORD:
        case IEC_CODE_11:
        case IEC_CODE_13:
        case IEC_CODE_16: visit(LoadUnaligned<uint32_t>(value)); break;
        case IEC_ULINT:
        case IEC_LWORD: visit(LoadUnaligned<uint64_t>(value)); break;
        case IEC_REAL: visit(LoadUnaligned<float>(value)); break;
        case IEC_LREAL: visit(LoadUnaligned<double>(value)); break;
        default: return false;
    }
    return true;
}

inline std::optional<double> IecValueAsDouble(IEC_TYPE type, const void* value) {
    std::optional<double> result;
    VisitIecValue(type, value, [&](auto number) { result = static_cast<double>(number); });
    return result;
}
