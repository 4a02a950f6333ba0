// Building one line of a CSV or chart file. The numbers read as printf's do in the "C" locale, whatever the locale is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/iec_types.h"

struct CsvFormat {
    char separator = ',';
    char decimalMark = '.';

    /// The format for a user's wishes, of which it drops what would make the file unreadable.
    static CsvFormat From(char separator, char decimalMark);

    bool operator==(const CsvFormat&) const = default;
};

/// Each function adds one cell.
class CsvLine {
public:
    explicit CsvLine(CsvFormat format) : format_(format) {}

    void text(std::string_view text);
    /// In double quotes if it holds the separator.
    void title(std::string_view title);
    void number(uint32_t number);
    /// As seconds with six decimals.
    void seconds(int64_t microseconds);
    /// Empty for the 64-bit integers and for what is not a number.
    void value(IEC_TYPE type, const void* value);

    /// Ends the line and returns it. That is valid until the first cell of the next line is added.
    std::string_view finish();

private:
    /// Starts a cell with room for `size` characters; endCell is given the end of what was written there.
    char* beginCell(size_t size);
    void endCell(const char* end) { length_ = end - buffer_.data(); }
    char* reserve(size_t size);

    CsvFormat format_;
    std::string buffer_;
    size_t length_ = 0;
    bool hasCells_ = false;
};
