// Carries what the deployment records say into the manager record, its drives and its NC objects. Init phase 0.
// A setting that makes no sense becomes the manager's init error.
#pragma once

#include <optional>
#include <string_view>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Nothing for a text that is none of the eight allowed.
[[nodiscard]] std::optional<NetworkInitSettings> read_NetworkInit(std::string_view text);

/// The flags word and the start-up settings of the manager's own records.
void read_depl_nc_man_attr(nc_list& manager);

/// Links each record with its NC object, both ways. The drives are laid out; their objects need not be.
void link_deployment(nc_list& manager);

/// Applies the records of a drive's objects, which have their application structures by now.
void apply_deployment(NcMod& drive);

}  // namespace krx
