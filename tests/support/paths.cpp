// The only file that is compiled with a path in it, so that all others can be shared through the compiler cache.
#include "tests/support/paths.h"

namespace test {

std::filesystem::path source_dir() {
    return SOURCE_DIR;
}

}  // namespace test
