/*
 * Keeps one shared copy of each text in a hash table of 31 linked lists, with a reference count
 * per entry. Adding finds or inserts the entry and then counts a reference; freeing only lowers
 * the count. Entries stay in their lists at count 0, which is what lets readers walk without a
 * lock, until DestroyHashedStrings frees them all.
 */
#include "trace/support/HashedString.h"

#include <array>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/heap.h"
#include "trace/support/Text.h"

namespace {

/// The characters follow in the same allocation. Only `usage` changes once an entry is in its bucket.
struct Entry {
    static constexpr uint32_t NeverReleased = 1;
    static constexpr uint32_t Made = 2;
    // The count sits above the low 12 bits, which are left to the flags: a made entry with two
    // references holds 2 + 2 * 4096 = 8194.
    static constexpr uint32_t OneReference = 4096;

    Entry* next;
    std::atomic<uint32_t> usage;
    uint32_t hash;

    char* text() { return reinterpret_cast<char*>(this + 1); }
    bool isReferenced() const { return usage >= OneReference || (usage & NeverReleased) != 0; }

    void addReference() {
        // A count that overflows can no longer be trusted to reach 0.
        if (usage.fetch_add(OneReference) > UINT32_MAX - OneReference) usage |= NeverReleased;
    }

    void dropReference() {
        // Compare and exchange, not a plain subtraction, so that a count of 0 stays 0 when tasks
        // release at the same time.
        uint32_t seen = usage;
        while (seen >= OneReference && (seen & NeverReleased) == 0) {
            if (usage.compare_exchange_weak(seen, seen - OneReference)) return;
        }
    }
};

/// Lists only ever grow at their head, so a reader needs no lock.
std::array<std::atomic<Entry*>, 31> StrBucketTable;

std::atomic<Entry*>& BucketOf(uint32_t hash) {
    return StrBucketTable[hash % StrBucketTable.size()];
}

Entry* Search(Entry* entry, uint32_t hash, const char* text) {
    while (entry != nullptr && (entry->hash != hash || std::strcmp(entry->text(), text) != 0)) entry = entry->next;
    return entry;
}

Entry* Find(const char* text) {
    if (IsEmpty(text)) return nullptr;
    const uint32_t hash = _CalculateHashValue(text);
    return Search(BucketOf(hash), hash, text);
}

Entry* Insert(const char* text) {
    const size_t size = std::strlen(text) + 1;
    void* const memory = tlsf_malloc(sizeof(Entry) + size);
    if (memory == nullptr) return nullptr;
    auto* const entry = new (memory) Entry{nullptr, Entry::Made, _CalculateHashValue(text)};
    std::memcpy(entry->text(), text, size);

    std::atomic<Entry*>& bucket = BucketOf(entry->hash);
    // A failed exchange puts the current head into `next`, so the search covers the list as it is
    // now. The new entry is not yet visible to others and can be freed at once.
    while (!bucket.compare_exchange_weak(entry->next, entry)) {
        // The bucket is not as last seen: another task may have entered the same text meanwhile.
        if (Entry* const twin = Search(entry->next, entry->hash, text)) {
            tlsf_free(entry);
            return twin;
        }
    }
    return entry;
}

}  // namespace

// The upper half is a 16-bit hash, the lower the length. For "A": (5382 * 31 + 65) mod 65536 =
// 35835, then 35835 * 65536 + 1.
uint32_t _CalculateHashValue(const char* text) {
    const std::string_view characters = ViewOf(text);
    auto hash = static_cast<uint16_t>(5381 + characters.size());
    for (const char c : characters) hash = static_cast<uint16_t>(hash * 31 + static_cast<uint8_t>(c));
    return (uint32_t{hash} << 16) ^ characters.size();
}

const char* AddHashedString(const char* text) {
    if (IsEmpty(text)) return nullptr;
    Entry* entry = Find(text);
    if (entry == nullptr) entry = Insert(text);
    if (entry == nullptr) return nullptr;
    entry->addReference();
    return entry->text();
}

// Takes no reference, and hides entries whose count is back at 0.
const char* _FindHashedString(const char* text) {
    Entry* const entry = Find(text);
    return entry != nullptr && entry->isReferenced() ? entry->text() : nullptr;
}

void FreeHashedString(const char* text) {
    Entry* const entry = Find(text);
    // Only the pointer that AddHashedString returned counts; an equal text elsewhere releases
    // nothing.
    if (entry != nullptr && entry->text() == text) entry->dropReference();
}

// Frees entries whatever their count, so no task may still use the table or a text from it.
void DestroyHashedStrings() {
    for (std::atomic<Entry*>& bucket : StrBucketTable) {
        for (Entry* entry = bucket.exchange(nullptr); entry != nullptr;) {
            Entry* const next = entry->next;
            tlsf_free(entry);
            entry = next;
        }
    }
}
