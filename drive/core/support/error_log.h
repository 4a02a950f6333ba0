// Entries in the controller's error log. Any task may write them; nothing here waits or allocates.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/error_log.h"

namespace krx {

enum class LogNumber : uint16_t {
    AnchorChainBroken = 10501,
    OwnModuleMissing = 10503,
    NoMemory = 10522,
    StartUpFailed = 10530,
    ConfigurationError = 10550,      ///< The value is an error number.
    ConfigurationErrorInfo = 10551,  ///< The value is that error's additional information.
    ErrorText = 10560,
    NoteText = 10561,  ///< A warning or an information.
    FunctionMissing = 10760,
};

enum class Severity : uint8_t {
    Error = ER_SEVERITY_ERROR,
    Warning = ER_SEVERITY_WARNING,
    Info = ER_SEVERITY_INFO,
};

/// The manager's identifier among the NC software. It is the value of entries that have nothing else to tell.
inline constexpr uint8_t kOwnSoftwareId = 128;

// printf-style. A text is cut after 255 characters.

[[gnu::format(printf, 4, 5)]] void log_entry(LogNumber number, uint32_t value, Severity severity, const char* format,
                                             ...);
[[gnu::format(printf, 2, 3)]] void log_error(uint32_t value, const char* format, ...);    ///< ErrorText
[[gnu::format(printf, 2, 3)]] void log_warning(uint32_t value, const char* format, ...);  ///< NoteText
[[gnu::format(printf, 2, 3)]] void log_info(uint32_t value, const char* format, ...);     ///< NoteText

/// An error entry whose text comes from outside, such as a name in a document.
void log_error_text(std::string_view text);

/// An entry that says everything with its numbers; its text is the manager's name.
void log_numbers(LogNumber number, uint32_t value, Severity severity = Severity::Error);

}  // namespace krx
