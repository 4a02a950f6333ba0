// A configuration as the line of JSON that front ends read.
#pragma once

#include <string>

#include "trace/config/QvalTraceConfig.h"

/// Lists only the data points and start triggers that are in use, each with the number of its slot.
std::string JsonOf(const QvTrace2::QvalTraceConfig& config);
