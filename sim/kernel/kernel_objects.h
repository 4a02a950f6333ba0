// FIFOs, semaphores and critical sections.
#pragma once

#include <string>
#include <vector>

namespace sim {

/// Of those that exist, oldest first.
std::vector<std::string> kernel_object_names();

}  // namespace sim
