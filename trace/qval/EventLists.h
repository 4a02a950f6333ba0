// The library's latest logbook entries as arrays of texts for front ends, newest first. An entry that the logbook no
// longer has is left out, and empty texts make up for it at the end.
#pragma once

#include <cstdint>

#include "platform/component_objects.h"
#include "trace/support/Status.h"

enum class EventColumn { Severity, EventId, Description, Time };

inline constexpr uint32_t EventListLength = 10;

/// Makes `out` an array of 1 to EventListLength texts.
Status GetEventList(EventColumn column, qval_var_container_t& out);
