// The drive-parameter tables that saving a set-up starts from when the project has none of the wanted name.
// Each is an XML document whose values the upload replaces with the drive's.
#pragma once

#include <string_view>

namespace krx {

extern const std::string_view kAsynchronousMotorSetupTable;
extern const std::string_view kSynchronousMotorSetupTable;
extern const std::string_view kIsqRippleSetupTable;

}  // namespace krx
