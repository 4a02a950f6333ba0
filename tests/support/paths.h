// Where tests find files of the repository.
#pragma once

#include <filesystem>

namespace test {

/// The root of the repository.
std::filesystem::path source_dir();

}  // namespace test
