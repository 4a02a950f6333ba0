// Where the value of a process variable or a dynamic data point comes from.
#pragma once

#include <cstdint>

#include "platform/iec_types.h"
#include "trace/include/QvTraceDynDp.h"
#include "trace/support/Status.h"

/// Has either an address or a getter.
struct ValueSource {
    IEC_TYPE type = IEC_NONE;
    uint8_t size = 0;  ///< 1, 2, 4 or 8.
    const void* address = nullptr;
    QvTraceValueGetter getter = nullptr;

    bool operator==(const ValueSource&) const = default;
};

/// Finds a dynamic data point (a name that begins with '*') or a process variable that can be recorded.
Status ResolveValueSource(const char* name, ValueSource& source);
