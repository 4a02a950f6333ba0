// Working with statuses; their values are in QvTraceTypes.h.
#pragma once

#include <cstdint>

#include "trace/include/QvTraceTypes.h"

using Status = QvTraceStatus;

/// True for TRC_PENDING as well, so test for that first where it can occur.
constexpr bool Failed(Status status) {
    return status < 0;
}

/// For TRC_E_OS and TRC_E_DRIVE_BASE, which carry somebody else's number in their low half.
constexpr Status WithCode(Status base, uint32_t code) {
    return static_cast<Status>(base + static_cast<uint16_t>(code));
}

constexpr unsigned CodeOf(Status status) {
    return static_cast<uint16_t>(status);
}

constexpr Status OsFailure(int32_t platformStatus) {
    return WithCode(TRC_E_OS, platformStatus);
}
