// What each kind of set-up sends to the drive, and what it reads back afterwards.
#pragma once

#include <cstdint>

#include "drive/core/model/parameter_list.h"
#include "drive/include/axis_struct.h"

namespace krx {

/// Appends the set-up's inputs, if it has any, and the command that starts it.
void append_setup_parameters(const NcAxisSetup& setup, NcSetupCode code, ParameterList& list);

/// Appends the parameters that a run with this mode has determined, to be read into `results`.
void append_setup_results(NcAxisStruct& results, NcSetupCode code, uint16_t mode, ParameterList& list);

/// Such a run needs the movement factors at their defaults, and its list sets them so.
[[nodiscard]] bool overrides_factors(const NcSetupController& setup);

}  // namespace krx
