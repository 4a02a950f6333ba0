/*
 * Checks a name by cutting recognised pieces off the front of a view until nothing more fits; the
 * name is well formed when nothing is left. The helpers leave the view alone when they return
 * false.
 */
#include "trace/engine/DataPointName.h"

#include <algorithm>

#include "trace/support/Text.h"

namespace {

constexpr std::string_view GlobalScope = "::";

bool IsSegmentCharacter(char c) {
    return IsLetter(c) || IsDigit(c) || std::string_view("_[]+,-").find(c) != std::string_view::npos;
}

bool Skip(std::string_view& text, std::string_view start) {
    if (!text.starts_with(start)) return false;
    text.remove_prefix(start.size());
    return true;
}

// The double colon goes first. Were the single one tried before it, "a::b" would leave an empty
// segment and fail.
bool SkipSeparator(std::string_view& text) {
    return Skip(text, GlobalScope) || Skip(text, ":") || Skip(text, ".");
}

bool SkipSegment(std::string_view& text) {
    const size_t length = std::ranges::find_if_not(text, IsSegmentCharacter) - text.begin();
    text.remove_prefix(length);
    return length != 0;
}

}  // namespace

bool IsWellFormedName(std::string_view name) {
    Skip(name, "*");
    SkipSeparator(name);
    do {
        if (!SkipSegment(name)) return false;
    } while (SkipSeparator(name));
    return name.empty();
}

bool HasPrefix(std::string_view name, std::string_view prefix) {
    // So "*Krx:" matches the prefix "*KRX:", but "*krx:" does not.
    return name.starts_with(prefix.substr(0, 2)) && EqualsIgnoringCase(name.substr(0, prefix.size()), prefix);
}

const char* WithoutGlobalScope(const char* name) {
    return ViewOf(name).starts_with(GlobalScope) ? name + GlobalScope.size() : name;
}
