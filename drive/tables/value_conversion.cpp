// Formats and parses parameter values. Drives and both processors are little-endian, so values are copied as they are.
#include "drive/tables/value_conversion.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "drive/tables/number_text.h"
#include "drive/tables/t5_date.h"

namespace krx {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr int kRealDigits = 8;

/// The parameters that give the types of a value's numbers: the members of a structure, or the parameter itself.
std::span<const DrvParId> numbers_of(const par_desc& descriptor, const ParDescTable& table) {
    return descriptor.type == ParType::Structure ? members_of(descriptor, table) : std::span(&descriptor.id, 1);
}

bool all_numeric(std::span<const DrvParId> ids, const ParDescTable& table) {
    return std::ranges::all_of(ids, [&](DrvParId id) { return number_size(par_type(id, table)) != 0; });
}

std::to_chars_result format_number(char* first, char* last, ParType type, uint32_t bits) {
    switch (type) {
        case ParType::Int8: return std::to_chars(first, last, static_cast<int8_t>(bits));
        case ParType::Int16: return std::to_chars(first, last, static_cast<int16_t>(bits));
        case ParType::Int32: return std::to_chars(first, last, static_cast<int32_t>(bits));
        case ParType::Bool:
        case ParType::UInt8: return std::to_chars(first, last, static_cast<uint8_t>(bits));
        case ParType::UInt16: return std::to_chars(first, last, static_cast<uint16_t>(bits));
        case ParType::Real:
            return std::to_chars(first, last, std::bit_cast<float>(bits), std::chars_format::general, kRealDigits);
        default: return std::to_chars(first, last, bits);
    }
}

/// The buffer holds the four longest numbers with their separators.
void append_number(ValueText& value, ParType type, uint32_t bits) {
    if (value.text_length != 0) value.buffer[value.text_length++] = ' ';
    char* const start = value.buffer.data();
    const char* end = format_number(start + value.text_length, start + value.buffer.size(), type, bits).ptr;
    value.text_length = static_cast<uint16_t>(end - start);
}

void format_numbers(ValueText& value, std::span<const DrvParId> ids, std::span<const uint8_t> data,
                    const ParDescTable& table) {
    for (const DrvParId id : ids) {
        const ParType type = par_type(id, table);
        uint32_t bits = 0;
        std::memcpy(&bits, data.data(), number_size(type));
        data = data.subspan(number_size(type));
        append_number(value, type, bits);
    }
}

void format_date(ValueText& value, std::span<const uint8_t> data) {
    T5Date packed;
    std::ranges::copy(data.first(packed.size()), packed.begin());
    const DateRecord date = unpack_date_time_t5(packed);
    value.text_length = static_cast<uint16_t>(
        std::snprintf(value.buffer.data(), value.buffer.size(), "%u/%02u/%02u,%02u:%02u:%02u.%02u", date.year,
                      date.month, date.day, date.hour, date.minute, date.second, date.hundredths));
}

/// The number that the text begins with, in the bits of its type.
LeadingNumber<uint32_t> parse_number(ParType type, std::string_view text) {
    if (type == ParType::Real) {
        const LeadingNumber<double> real = leading_double(text);
        return {std::bit_cast<uint32_t>(static_cast<float>(real.value)), real.length};
    }
    if (text.starts_with("0x") || text.starts_with("0X")) return leading_unsigned(text, 16);
    if (type == ParType::Int8 || type == ParType::Int16 || type == ParType::Int32) {
        const LeadingNumber<int32_t> number = leading_signed(text, 10);
        return {static_cast<uint32_t>(number.value), number.length};
    }
    return leading_unsigned(text, 10);
}

WriteValue parse_numbers(std::span<const DrvParId> ids, std::string_view text, const ParDescTable& table) {
    WriteValue value;
    for (const DrvParId id : ids) {
        const ParType type = par_type(id, table);
        const LeadingNumber<uint32_t> number = parse_number(type, text);
        if (number.length == 0) return {.error = NcErrorNumber::TextToValueFailed};
        std::memcpy(&value.data[value.length], &number.value, number_size(type));
        value.length += number_size(type);
        text.remove_prefix(std::min(number.length + 1, text.size()));
    }
    return value;
}

}  // namespace

uint16_t copy_service_par_dat(DrvParId id, const void* source, void* destination, const ParDescTable& table) {
    const uint16_t known = len_par_dat(id, table);
    const uint16_t length = known == kUnknownParLength ? kShortValueMax : known;
    if (length <= kShortValueMax) std::memcpy(destination, source, length);
    return length;
}

ValueText number_to_text(ParType type, uint32_t bits) {
    ValueText value{.length = number_size(type)};
    append_number(value, type, bits);
    return value;
}

ValueText convert_rd_dat_to_text(DrvParId id, std::span<const uint8_t> data, const ParDescTable& table) {
    const par_desc* descriptor = ptr_par_desc(id, table);
    if (descriptor == nullptr) return {.error = NcErrorNumber::ParameterIdUnknown};
    if (descriptor->type == ParType::None) return {};

    ValueText value{.length = len_par_dat(id, table)};
    const bool complete = value.length <= data.size();
    if (is_byte_string(descriptor->type)) {
        if (complete && value.length <= kShortValueMax) {
            std::memcpy(value.buffer.data(), data.data(), value.length);
            value.text_length = value.length;
        }
    } else if (descriptor->type == ParType::DateTime) {
        if (complete) format_date(value, data);
    } else {
        const auto numbers = numbers_of(*descriptor, table);
        if (!all_numeric(numbers, table)) return {.error = NcErrorNumber::ValueToTextFailed};
        if (complete) format_numbers(value, numbers, data, table);
    }
    return value;
}

WriteValue convert_text_to_wr_dat(DrvParId id, std::string_view text, const ParDescTable& table) {
    const par_desc* descriptor = ptr_par_desc(id, table);
    if (descriptor == nullptr) return {.error = NcErrorNumber::ParameterIdUnknown};
    if (descriptor->type == ParType::None) return {};

    if (is_byte_string(descriptor->type)) {
        WriteValue value{.length = descriptor->extent};
        if (value.length <= kShortValueMax) std::ranges::copy(text.substr(0, value.length), value.data.begin());
        return value;
    }
    const auto numbers = numbers_of(*descriptor, table);
    if (!all_numeric(numbers, table)) return {.error = NcErrorNumber::TextToValueFailed};
    return parse_numbers(numbers, text, table);
}

}  // namespace krx
