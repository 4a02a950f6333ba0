// Setting a locale for a test or for a whole run.
#include "tests/support/locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace test {

// Switches the C locale of the whole process and reports one that is not installed, rather than
// going on in another. The constructor copies the old name into a string first, because a later
// setlocale may overwrite the text that the query returned.
CommaLocale::CommaLocale() : before_(std::setlocale(LC_ALL, nullptr)) {
    if (std::setlocale(LC_ALL, kCommaLocale) == nullptr) {
        ADD_FAILURE() << "The locale " << kCommaLocale << " is missing; scripts/test generates it";
        return;
    }
    EXPECT_EQ(std::string_view(std::localeconv()->decimal_point), ",");
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_ALL, before_.c_str());
}

bool set_locale_of_run() {
    const char* name = std::getenv("TEST_LOCALE");
    if (name == nullptr) return true;
    if (std::setlocale(LC_ALL, name) != nullptr) return true;
    std::fprintf(stderr, "The locale %s is missing; scripts/test generates it\n", name);
    return false;
}

}  // namespace test
