// Exceptions for where nothing can go on. Nobody catches them: they end in the platform's fatal-error handler.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace KX {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RuntimeException : public Exception {
public:
    RuntimeException(int32_t code, const char* text) : Exception(text), code_(code) {}

    [[noreturn]] static void Throw(int32_t code, const char* text);

    int32_t code() const { return code_; }

private:
    int32_t code_;
};

/// The text is cut to 200 characters.
[[noreturn, gnu::format(printf, 2, 3)]] void ThrowRuntimeException(int32_t code, const char* format, ...);

}  // namespace KX
