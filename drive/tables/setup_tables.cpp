// The built-in set-up tables. They list the parameters that the manager itself sends for each set-up; add those in
// which the drive leaves its results.
#include "drive/tables/setup_tables.h"

namespace krx {

constexpr std::string_view kAsynchronousMotorSetupTable = R"(<KorvexParameterTable>
  <Parameter ID="975" Value="0" />
  <Parameter ID="977" Value="0" />
  <Parameter ID="986" Value="0" />
  <Parameter ID="979" Value="0" />
  <Parameter ID="990" Value="0" />
  <Parameter ID="989" Value="0" />
  <Parameter ID="1283" Value="0" />
  <Parameter ID="976" Value="0" />
  <Parameter ID="978" Value="0" />
  <Parameter ID="980" Value="0" />
  <Parameter ID="981" Value="0" />
  <Parameter ID="982" Value="0" />
  <Parameter ID="983" Value="0" />
  <Parameter ID="984" Value="0" />
  <Parameter ID="985" Value="0" />
  <Parameter ID="987" Value="0" />
  <Parameter ID="988" Value="0" />
  <Parameter ID="974" Value="0" />
  <Parameter ID="991" Value="0" />
  <Parameter ID="992" Value="0" />
  <Parameter ID="993" Value="0" />
</KorvexParameterTable>
)";

constexpr std::string_view kSynchronousMotorSetupTable = R"(<KorvexParameterTable>
  <Parameter ID="975" Value="0" />
  <Parameter ID="976" Value="0" />
  <Parameter ID="977" Value="0" />
  <Parameter ID="986" Value="0" />
  <Parameter ID="979" Value="0" />
  <Parameter ID="982" Value="0" />
  <Parameter ID="983" Value="0" />
  <Parameter ID="987" Value="0" />
  <Parameter ID="1283" Value="0" />
  <Parameter ID="978" Value="0" />
  <Parameter ID="980" Value="0" />
  <Parameter ID="981" Value="0" />
  <Parameter ID="984" Value="0" />
  <Parameter ID="985" Value="0" />
  <Parameter ID="974" Value="0" />
  <Parameter ID="991" Value="0" />
  <Parameter ID="992" Value="0" />
  <Parameter ID="993" Value="0" />
</KorvexParameterTable>
)";

constexpr std::string_view kIsqRippleSetupTable = R"(<KorvexParameterTable>
  <Parameter ID="878" Value="0" />
  <Parameter ID="1131" Value="0" />
  <Parameter ID="1134" Value="0" />
</KorvexParameterTable>
)";

}  // namespace krx
