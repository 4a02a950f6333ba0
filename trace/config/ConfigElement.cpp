#include "trace/config/ConfigElement.h"

#include <charconv>

#include "trace/support/LeadingNumber.h"

namespace {

constexpr EnumText<QvTraceTriggerConditionEnum> EventTable[] = {
    {IN_WINDOW, "qvTRACE_IN_WINDOW_EVENT"},
    {OUT_OF_WINDOW, "qvTRACE_OUT_OF_WINDOW_EVENT"},
    {ABOVE_THRESHOLD, "qvTRACE_ABOVE_THRESHOLD_EVENT"},
    {BELOW_THRESHOLD, "qvTRACE_BELOW_THRESHOLD_EVENT"},
    {ENTER_WINDOW, "qvTRACE_ENTER_WINDOW_EVENT"},
    {LEAVE_WINDOW, "qvTRACE_LEAVE_WINDOW_EVENT"},
    {GOES_ABOVE_WINDOW, "qvTRACE_GOES_ABOVE_WINDOW_EVENT"},
    {GOES_BELOW_WINDOW, "qvTRACE_GOES_BELOW_WINDOW_EVENT"},
};

constexpr EnumText<QvTraceTaskClassEnum> TaskClassTable[] = {
    {TrcCyclic_1, "TrcCyclic_1"}, {TrcCyclic_2, "TrcCyclic_2"}, {TrcCyclic_3, "TrcCyclic_3"},
    {TrcCyclic_4, "TrcCyclic_4"}, {TrcCyclic_5, "TrcCyclic_5"}, {TrcCyclic_6, "TrcCyclic_6"},
    {TrcCyclic_7, "TrcCyclic_7"}, {TrcCyclic_8, "TrcCyclic_8"},
};

constexpr EnumText<QvTraceErrorReactionEnum> ErrorReactionTable[] = {
    {TrcarCONTINUE, "TrcarCONTINUE"},
    {TrcarSTOP, "TrcarSTOP"},
};

constexpr int RealDigits = 6;
constexpr int LrealDigits = 15;

/// Holds any number that is written here: one that lost the end of its exponent would be another number.
using NumberBuffer = std::array<char, 32>;

std::string WithDigits(double value, int digits) {
    NumberBuffer text{};
    return {text.data(), std::to_chars(text.begin(), text.end(), value, std::chars_format::general, digits).ptr};
}

struct Number {
    double value;
    bool wholeText;
};

std::optional<Number> ReadNumber(COSY* element, const char* key, const char* typeName) {
    if (IsEmpty(typeName)) typeName = cosyGetPropertyType(element, key);
    NumberBuffer buffer{};
    const std::string_view text = ReadText(buffer, element, key, IsEmpty(typeName) ? COSY_LREAL : typeName);
    if (text.empty()) return std::nullopt;

    const LeadingNumber<double> number = ReadLeadingDouble(text);
    return Number{number.value, number.length == text.size()};
}

}  // namespace

constinit const EnumTextMap<QvTraceTriggerConditionEnum> MapEvents{EventTable};
constinit const EnumTextMap<QvTraceTaskClassEnum> MapTaskClass{TaskClassTable};
constinit const EnumTextMap<QvTraceErrorReactionEnum> MapErrorReaction{ErrorReactionTable};

std::string NumberText(float value) {
    return WithDigits(value, RealDigits);
}

std::string NumberText(double value) {
    return WithDigits(value, LrealDigits);
}

const char* ReadText(std::span<char> buffer, COSY* element, const char* key, const char* typeName) {
    const uint32_t room = buffer.size() - 1;
    uint32_t length = 0;
    if (!cosyGetPropertyValue(element, key, typeName, room, buffer.data(), &length)) length = 0;
    buffer[std::min(length, room)] = '\0';
    return buffer.data();
}

bool readStringValue(std::string& out, COSY* element, const char* key) {
    uint32_t size = 0;
    if (!cosyGetPropertySize(element, key, &size) || size == 0) return false;
    std::string buffer(size, '\0');
    uint32_t length = 0;
    if (!cosyGetPropertyValue(element, key, COSY_STRING, size, buffer.data(), &length) || length != size) return false;
    out = buffer.c_str();
    return true;
}

bool readIeeeValue(double& out, COSY* element, const char* key, const char* typeName) {
    const std::optional<Number> number = ReadNumber(element, key, typeName);
    if (number) out = number->value;
    return number.has_value();
}

bool ReadIeeeValue(double& out, COSY* element, const char* key, const char* typeName) {
    const std::optional<Number> number = ReadNumber(element, key, typeName);
    if (!number || !number->wholeText) return false;
    out = number->value;
    return true;
}

bool writeStringValue(COSY* element, const char* key, const char* text) {
    return cosySetProperty(element, key, COSY_STRING, text, 0);
}

bool writeRealValue(COSY* element, const char* key, float value) {
    return cosySetProperty(element, key, COSY_REAL, NumberText(value).c_str(), 0);
}

bool writeIeeeValue(COSY* element, const char* key, double value) {
    return cosySetProperty(element, key, COSY_LREAL, NumberText(value).c_str(), 0);
}
