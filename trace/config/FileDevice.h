// The setting that tells where front ends' exports go.
#pragma once

#include <string>

/// Empty when no element of the configuration database names a device.
std::string GetDefaultFileDevice();
