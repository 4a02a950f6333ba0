// The string interner: equal texts share one pointer, so names compare by address. For any task, without a lock.
// A text stays readable until the library is unloaded, even after its last reference has gone.
#pragma once

#include <cstdint>
#include <memory>

/// The shared text, with one reference more. Null for a null or empty text, or when memory runs out.
const char* AddHashedString(const char* text);

/// The shared text if anybody holds a reference to it, else null.
const char* _FindHashedString(const char* text);

/// Gives up one reference. Does nothing for a pointer that is not a shared text itself.
void FreeHashedString(const char* text);

uint32_t _CalculateHashValue(const char* text);

/// Frees every text. The last step of unloading.
void DestroyHashedStrings();

struct HashedStringDeleter {
    void operator()(const char* text) const { FreeHashedString(text); }
};

/// Owns one reference.
using HashedString = std::unique_ptr<const char, HashedStringDeleter>;

inline HashedString Intern(const char* text) {
    return HashedString(AddHashedString(text));
}
