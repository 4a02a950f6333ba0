#include "sim/services/event_descriptions.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "sim/kernel/service.h"

namespace sim {
namespace {

constexpr int kFailed = 1;
constexpr std::string_view kPlaceholder = "{}";

enum Tag : char { Text = 1, Int32 = 68, Uint32 = 69 };

/// Takes the first argument off an entry's data.
std::optional<std::string> take_argument(std::string_view& data) {
    if (data.empty()) return std::nullopt;
    const char tag = data.front();
    data.remove_prefix(1);
    if (const size_t length = data.find('\0'); tag == Text && length != std::string_view::npos) {
        std::string text(data.substr(0, length));
        data.remove_prefix(length + 1);
        return text;
    }
    uint32_t word = 0;
    if ((tag != Int32 && tag != Uint32) || data.size() < sizeof word) return std::nullopt;
    std::memcpy(&word, data.data(), sizeof word);
    data.remove_prefix(sizeof word);
    return tag == Int32 ? std::to_string(static_cast<int32_t>(word)) : std::to_string(word);
}

/// A text that fills the buffer gets no terminator.
void copy_out(const std::string& text, char* buffer, uint32_t size) {
    (text + '\0').copy(buffer, size);
}

}  // namespace

extern "C" {

int textSysFetchText(int32_t event_id, char* buffer, uint32_t size) {
    const auto& texts = service<EventDescriptions>().texts;
    if (call_fails(__func__) || !texts.contains(event_id)) return kFailed;
    copy_out(texts.at(event_id), buffer, size);
    return 0;
}

int evdescInitializeProvider(EvdescProvider* provider, EvdescTextSource source) {
    if (call_fails(__func__)) return kFailed;
    provider->source = source;
    ++service<EventDescriptions>().open_providers;
    return 0;
}

void evdescDeInitializeProvider(EvdescProvider* provider) {
    platform_call(__func__);
    if (provider->source == nullptr) trap("ends a description provider that was not initialised");
    provider->source = nullptr;
    --service<EventDescriptions>().open_providers;
}

int evdescGetFromEventId(EvdescProvider* provider, int32_t event_id, const void* arguments, uint32_t length,
                         char* buffer, uint32_t size) {
    std::array<char, 256> pattern{};
    if (call_fails(__func__) || provider->source(event_id, pattern.data(), pattern.size() - 1) != 0) return kFailed;
    std::string text = pattern.data();
    std::string_view data(static_cast<const char*>(arguments), length);
    for (size_t at = text.find(kPlaceholder); at != std::string::npos;) {
        const std::optional<std::string> argument = take_argument(data);
        if (!argument) break;
        text.replace(at, kPlaceholder.size(), *argument);
        at = text.find(kPlaceholder, at + argument->size());
    }
    copy_out(text, buffer, size);
    return 0;
}

}  // extern "C"

}  // namespace sim
