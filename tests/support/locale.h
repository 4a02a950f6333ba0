// Runs a test in a locale that writes numbers with a decimal comma, as a program that hosts the modules may set.
#pragma once

#include <string>

namespace test {

/// The locale that the tests use for this; `scripts/test` generates it where it is missing.
inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

/// Sets `kCommaLocale` for its lifetime and the locale before it again afterwards. A test fails when the locale is
/// missing.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    std::string before_;
};

/// Sets the locale named by the environment variable TEST_LOCALE for the whole run, when it is set. False when that
/// locale is missing, so that a run meant for it cannot pass in another.
bool set_locale_of_run();

}  // namespace test
