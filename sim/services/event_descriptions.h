// The texts of typed logbook entries.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/event_descriptions.h"

namespace sim {

struct EventDescriptions {
    /// By event id. Each "{}" takes the entry's next argument, as far as those are texts or 32-bit integers.
    std::map<uint32_t, std::string> texts;
    int open_providers = 0;
};

}  // namespace sim
