// A matcher for runs that must end in a sim::Failure.
#pragma once

#include <gmock/gmock.h>

#include "sim/kernel/controller.h"

namespace test {

/// Matches a callable that throws a Failure whose message holds all of the parts.
template <typename... Parts>
auto FailsWith(const Parts&... parts) {
    return testing::ThrowsMessage<sim::Failure>(testing::AllOfArray({testing::HasSubstr(parts)...}));
}

}  // namespace test
