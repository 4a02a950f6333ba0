// The CSV export: a data file for each sample block, and an index of them. Not for a cyclic context.
#pragma once

#include <string>

#include "trace/engine/TraceConfig.h"
#include "trace/export/CsvLine.h"

/// Writes `name`.csv and `name`_001.csv, `name`_002.csv and so on. What was written before a failure stays.
Status WriteCsvFiles(const TraceConfig& trace, const std::string& device, const std::string& name, CsvFormat format);
