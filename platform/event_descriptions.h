// Readable texts for the logbook entries that hold only an event id and arguments. A result of 0 is success.
#pragma once

#include <cstdint>

/// Copies the text of an event, with its placeholders, into at most `size` bytes.
using EvdescTextSource = int (*)(int32_t event_id, char* buffer, uint32_t size);

/// The library's own.
struct EvdescProvider {
    EvdescTextSource source;
};

extern "C" {

/// The system's texts, as an EvdescTextSource.
int textSysFetchText(int32_t event_id, char* buffer, uint32_t size);

int evdescInitializeProvider(EvdescProvider* provider, EvdescTextSource source);
void evdescDeInitializeProvider(EvdescProvider* provider);

/// Fills the event's text with `arguments`, the binary data of its entry or null, and copies at most `size` bytes.
int evdescGetFromEventId(EvdescProvider* provider, int32_t event_id, const void* arguments, uint32_t length,
                         char* buffer, uint32_t size);
}
