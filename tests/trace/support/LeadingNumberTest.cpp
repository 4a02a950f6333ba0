// Numbers read from stored texts as in the "C" locale while the host has set a locale with a decimal comma.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "tests/support/locale.h"
#include "trace/support/LeadingNumber.h"

namespace {

class LeadingNumbers : public testing::Test {
    // Holds the comma locale during each test. A conversion that followed it would read "1,5" as
    // 1.5 and stop "0.002" after the first 0.
    test::CommaLocale locale_;
};

constexpr double Infinity = std::numeric_limits<double>::infinity();

TEST_F(LeadingNumbers, ReadARealAsStrtodDoesInTheCLocale) {
    const struct {
        std::string_view text;
        double value;
        size_t length;
    } cases[] = {
        {"0.002", 0.002, 5},    {" +1.5x", 1.5, 5},  {"1,5", 1, 1}, {"-.5e-3", -0.0005, 6},
        {"1e+", 1, 1},          {"0x1p-2", 0.25, 6}, {"0x", 0, 1},  {"-Infinity", -Infinity, 9},
        {"1e400", Infinity, 5}, {"1e-400", 0, 6},    {"", 0, 0},    {"--1", 0, 0},
        {"nn", 0, 0},
    };
    // The length counts what was used, with leading blanks and sign: 5 for " +1.5x". An exponent
    // or "0x" without digits is left out, so "1e+" gives 1 and length 1.
    for (const auto& each : cases) {
        const LeadingNumber<double> number = ReadLeadingDouble(each.text);
        EXPECT_EQ(number.value, each.value) << each.text;
        EXPECT_EQ(number.length, each.length) << each.text;
    }
    EXPECT_TRUE(std::isnan(ReadLeadingDouble("NaN").value));
}

TEST_F(LeadingNumbers, ReadIntegersAsStrtoulAndStrtolDoInTheCLocale) {
    EXPECT_THAT(ReadLeadingUnsigned(" +12]"), testing::FieldsAre(12, 4));
    // The sign is applied within 32 bits, so -1 becomes 2^32 - 1. Too large a number is held at
    // the limit, yet all its digits count towards the length.
    EXPECT_THAT(ReadLeadingUnsigned("-1"), testing::FieldsAre(4294967295, 2));
    EXPECT_THAT(ReadLeadingUnsigned("99999999999"), testing::FieldsAre(4294967295, 11));
    EXPECT_THAT(ReadLeadingUnsigned("x1"), testing::FieldsAre(0, 0));
    EXPECT_THAT(ReadLeadingSigned("-2147483649"), testing::FieldsAre(std::numeric_limits<int32_t>::min(), 11));
    EXPECT_THAT(ReadLeadingSigned("2147483648]"), testing::FieldsAre(std::numeric_limits<int32_t>::max(), 10));
    EXPECT_THAT(ReadLeadingSigned("\t-7"), testing::FieldsAre(-7, 3));
}

}  // namespace
