// Running a program of the host, such as tar.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

/// Runs the program that the first argument names, without a shell, and returns its output; nothing when it fails.
std::optional<std::string> run_host_program(std::vector<std::string> arguments);

}  // namespace sim
