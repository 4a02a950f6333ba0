// Lays the manager record out, with its drives, its NC objects and the network trace. Init phase 0.
#pragma once

#include <cstdint>

#include "drive/core/config/startup_summary.h"
#include "drive/core/model/nc_list.h"

namespace krx {

/// The size of the one allocation.
[[nodiscard]] uint32_t nc_list_size(const StartupSummary& summary);

/// Builds everything in zeroed memory of that size. The record refers to the summary's memory from then on.
/// What is wrong with the deployment's settings becomes the record's init error.
[[nodiscard]] nc_list& nc_list_init(MutableBytes memory, const StartupSummary& summary);

}  // namespace krx
