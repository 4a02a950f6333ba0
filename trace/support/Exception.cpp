/*
 * Formats a message into a buffer on the stack and throws it as a RuntimeException, with a fixed
 * text in place of an empty one.
 */
#include "trace/support/Exception.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "trace/support/Text.h"

namespace KX {

void RuntimeException::Throw(int32_t code, const char* text) {
    throw RuntimeException(code, IsEmpty(text) ? "<KX::RuntimeError>" : text);
}

void ThrowRuntimeException(int32_t code, const char* format, ...) {
    constexpr size_t MaxLength = 200;
    std::array<char, MaxLength + 1> text{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    // The exception copies the text, so the buffer may go.
    RuntimeException::Throw(code, text.data());
}

}  // namespace KX
