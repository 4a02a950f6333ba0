// Turns the errors that safety drives write into the safety logbook into error records of their axes. Init phase 1
// hooks it up, the NC application task notices new entries, and the idle task reads them.
#pragma once

#include <optional>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Init phase 1. Failures are logged and leave the logger inactive; the phase goes on.
void init_Tutelar_LogErr_To_AxStruct(nc_list& manager);

/// The NC application task, once the drives run: posts the idle task's message when the logbook has grown. Cyclic.
void poll_safety_logger(nc_list& manager);

/// The idle task: reports every entry that came since the last call.
void read_safety_logger(nc_list& manager);

/// The NC error code of a safety event, counted from `NcErrorNumber::SafetyBase`, as the logger reports it.
[[nodiscard]] uint16_t safety_error_code(uint16_t event_code, uint32_t info, std::span<const SafetyTranslation> table);

}  // namespace krx
