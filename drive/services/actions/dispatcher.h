// The one dispatcher behind all action entries. It answers an action, posts it to the idle task, or queues a command
// for it. It runs in the caller's task, allocates nothing and waits for no more than a critical section.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

[[nodiscard]] NcIfResult ncaction_hw_execute(NcObj& object, NcSubject subject, NcAction action, uint16_t flags);

}  // namespace krx
