// The error log of the controller, its fatal-error handler and the event marks of its profiler.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { ER_SEVERITY_ERROR = 1, ER_SEVERITY_WARNING = 2, ER_SEVERITY_INFO = 3 };

/// Appends an entry and copies the text. `options` is 0. Never waits and never stops the controller.
void ER_write_string(uint32_t number, uint32_t value, uint32_t severity, uint32_t options, const char* text);

/// The number under which ER_fatal_error writes its entry.
enum { ER_NUMBER_FATAL = 9999 };

/// Writes the text to the error log and resets the controller. The end of an exception that nobody catches.
__attribute__((noreturn)) void ER_fatal_error(const char* text);

/// By name. Sets a mark in the profiler's recording; `data` may be null. Never waits.
void UserLogEvent(uint32_t group, uint32_t event, const void* data, uint32_t length);

#ifdef __cplusplus
}
#endif
