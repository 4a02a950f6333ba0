// The legacy chart file: all values of a trace side by side, each with a time column of its own.
#pragma once

#include <cstdint>

#include "trace/support/Status.h"

/// Writes in the caller's task, which must not be cyclic.
Status QvTraceDataSaveLegacyCsv(uint32_t ident, const char* device, const char* file);
