// The syntax of data-point names.
#pragma once

#include <string_view>

/// An optional '*', then segments of letters, digits and "_[]+,-", separated (and perhaps led) by ".", ":" or "::".
bool IsWellFormedName(std::string_view name);

/// For prefixes such as "*KRX:". The first letter has to match exactly, the others in any case.
bool HasPrefix(std::string_view name, std::string_view prefix);

/// The name without a leading "::", which only says that a variable is global.
const char* WithoutGlobalScope(const char* name);
