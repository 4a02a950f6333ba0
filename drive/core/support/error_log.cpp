// Entries in the controller's error log.
#include "drive/core/support/error_log.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "drive/core/support/text.h"

namespace krx {
namespace {

constexpr size_t kMaxTextLength = 255;

void write(LogNumber number, uint32_t value, Severity severity, const char* text) {
    ER_write_string(static_cast<uint32_t>(number), value, static_cast<uint32_t>(severity), 0, text);
}

[[gnu::format(printf, 4, 0)]] void write_formatted(LogNumber number, uint32_t value, Severity severity,
                                                   const char* format, va_list arguments) {
    std::array<char, kMaxTextLength + 1> text{};
    std::vsnprintf(text.data(), text.size(), format, arguments);
    write(number, value, severity, text.data());
}

}  // namespace

void log_entry(LogNumber number, uint32_t value, Severity severity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_formatted(number, value, severity, format, arguments);
    va_end(arguments);
}

void log_error(uint32_t value, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_formatted(LogNumber::ErrorText, value, Severity::Error, format, arguments);
    va_end(arguments);
}

void log_warning(uint32_t value, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_formatted(LogNumber::NoteText, value, Severity::Warning, format, arguments);
    va_end(arguments);
}

void log_info(uint32_t value, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_formatted(LogNumber::NoteText, value, Severity::Info, format, arguments);
    va_end(arguments);
}

void log_error_text(std::string_view text) {
    write(LogNumber::ErrorText, 0, Severity::Error, FixedText<kMaxTextLength>(text).c_str());
}

void log_numbers(LogNumber number, uint32_t value, Severity severity) {
    write(number, value, severity, "KRX10MAN");
}

}  // namespace krx
