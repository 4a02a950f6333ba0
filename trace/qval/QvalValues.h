// Reading the values that front ends pass, and filling those that they get.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "trace/engine/IecTypes.h"
#include "trace/qval/QvalApi.h"
#include "trace/support/Status.h"

constexpr bool IsScalar(const qval_var_container_t& value) {
    return static_cast<uint32_t>(value.type) <= QVAL_LAST_SCALAR_TYPE && (value.flags & QVAL_FLAG_ARRAY) == 0;
}

/// Null for a value that is not a text.
constexpr const char* TextOf(const qval_var_container_t& value) {
    return IsScalar(value) && value.type == IEC_STRING ? value.value.text : nullptr;
}

/// The value's bytes as they are: front ends pass the declared type, and it is not looked at.
template <typename Number>
Number NumberOf(const qval_var_container_t& value) {
    return LoadUnaligned<Number>(&value.value);
}

/// The input arguments of a method. One that was not passed is a null text, or the number 0.
class QvalArguments {
public:
    QvalArguments(int count, const qval_var_container_t* values) : values_(values, count) {}

    const char* text(size_t index) const { return index < values_.size() ? TextOf(values_[index]) : nullptr; }

    template <typename Number>
    Number number(size_t index) const {
        return index < values_.size() ? NumberOf<Number>(values_[index]) : Number{};
    }

private:
    std::span<const qval_var_container_t> values_;
};

constexpr Status StatusOfFilling(qval_result_t result) {
    return static_cast<uint8_t>(result) != 0 ? TRC_OK : TRC_E_VALUE_ALLOC;
}

// Each of these fills a value with the IEC type that matches its argument.

inline Status SetValue(qval_var_container_t& out, int32_t value) {
    qvalVarSetInt32(&out, IEC_DINT, value);
    return TRC_OK;
}

inline Status SetValue(qval_var_container_t& out, int64_t value) {
    qvalVarSetInt64(&out, IEC_LINT, value);
    return TRC_OK;
}

inline Status SetValue(qval_var_container_t& out, float value) {
    qvalVarSetFloat(&out, value);
    return TRC_OK;
}

inline Status SetValue(qval_var_container_t& out, double value) {
    qvalVarSetDouble(&out, value);
    return TRC_OK;
}

inline Status SetValue(qval_var_container_t& out, const char* text) {
    return StatusOfFilling(qvalVarAttachString(&out, text));
}

inline Status SetValue(qval_var_container_t& out, const std::string& text) {
    return SetValue(out, text.c_str());
}

/// Makes `out` an array of `count` elements, and returns them; none when the service refuses.
template <typename Element>
std::span<Element> MakeArray(qval_var_container_t& out, IEC_TYPE type, uint32_t count) {
    static_assert(sizeof(Element) == sizeof out.value);
    if (Failed(StatusOfFilling(qvalInitTypeArrayVar(&out, type, count)))) return {};
    return {static_cast<Element*>(out.value.elements), count};
}
