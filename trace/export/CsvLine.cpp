/*
 * Builds a line cell by cell in one buffer that is reused from line to line. A cell starts with
 * beginCell, which makes room and puts the separator, and ends with endCell, which sets the new
 * length; finish adds the line end and resets for the next line. Numbers go through std::to_chars,
 * so no locale plays a part.
 */
#include "trace/export/CsvLine.h"

#include <algorithm>
#include <charconv>
#include <concepts>

#include "trace/engine/IecTypes.h"
#include "trace/support/EpochClock.h"

namespace {

constexpr size_t MaxNumberLength = 32;
constexpr std::string_view LineEnd = "\r\n";

char* Print(char* out, std::integral auto number) {
    return std::to_chars(out, out + MaxNumberLength, number).ptr;
}

template <std::floating_point Number>
char* Print(char* out, Number number, char decimalMark) {
    // So few digits keep binary rounding noise out: 0.1f prints as 0.1, where 9 digits would give
    // 0.100000001.
    constexpr int Digits = std::same_as<Number, float> ? 8 : 15;
    char* const end = std::to_chars(out, out + MaxNumberLength, number, std::chars_format::general, Digits).ptr;
    if (decimalMark != '.') std::replace(out, end, '.', decimalMark);
    return end;
}

}  // namespace

CsvFormat CsvFormat::From(char separator, char decimalMark) {
    // A comma as separator lands here too and brings back the decimal point, so 1,5 cannot split
    // into two cells.
    if (std::string_view("\t| :;").find(separator) == std::string_view::npos) return {};
    return {separator, decimalMark == ',' ? ',' : '.'};
}

char* CsvLine::reserve(size_t size) {
    if (buffer_.size() < length_ + size) buffer_.resize(length_ + size);
    return buffer_.data() + length_;
}

char* CsvLine::beginCell(size_t size) {
    char* out = reserve(1 + size);
    // A flag decides, not the length, since an empty first cell leaves length_ at 0.
    if (hasCells_) *out++ = format_.separator;
    hasCells_ = true;
    return out;
}

void CsvLine::text(std::string_view text) {
    endCell(std::ranges::copy(text, beginCell(text.size())).out);
}

void CsvLine::title(std::string_view title) {
    if (title.find(format_.separator) == std::string_view::npos) return text(title);
    text('"' + std::string(title) + '"');
}

void CsvLine::number(uint32_t number) {
    endCell(Print(beginCell(MaxNumberLength), number));
}

void CsvLine::seconds(int64_t microseconds) {
    char* out = beginCell(2 * MaxNumberLength);
    if (microseconds < 0) *out++ = '-';
    // Negating as unsigned works even for the smallest int64_t. For -1500000 the prints give -, 1
    // and 1500000, whose first digit then becomes the mark: -1.500000.
    const uint64_t magnitude = microseconds < 0 ? -static_cast<uint64_t>(microseconds) : microseconds;
    out = Print(out, magnitude / UsecsPerSecond);
    // A leading 1 keeps the fraction's zeros, and holds the place of the decimal mark.
    endCell(Print(out, static_cast<uint32_t>(UsecsPerSecond + magnitude % UsecsPerSecond)));
    *out = format_.decimalMark;
}

void CsvLine::value(IEC_TYPE type, const void* value) {
    char* out = beginCell(MaxNumberLength);
    VisitIecValue(type, value, [&]<typename Number>(Number number) {
        if constexpr (std::floating_point<Number>) {
            out = Print(out, number, format_.decimalMark);
        } else if constexpr (sizeof(Number) < sizeof(uint64_t)) {
            out = Print(out, number);
        }
    });
    // If nothing was printed, out is still at the cell's start and the cell stays empty.
    endCell(out);
}

std::string_view CsvLine::finish() {
    const char* const end = std::ranges::copy(LineEnd, reserve(LineEnd.size())).out;
    length_ = 0;
    hasCells_ = false;
    return {buffer_.data(), end};
}
