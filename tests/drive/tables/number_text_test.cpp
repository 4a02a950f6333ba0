// Numbers in texts read and written as in the "C" locale while the host has set a locale with a decimal comma.
#include "drive/tables/number_text.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "tests/support/locale.h"

namespace krx {
namespace {

// GoogleTest builds a new fixture for each test, so the comma locale is set before the test body
// runs and its guard is destroyed afterwards. The tests never touch the member; it only has to
// exist.
class NumberText : public testing::Test {
    test::CommaLocale locale_;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST_F(NumberText, ReadsARealAsStrtodDoesInTheCLocale) {
    const struct {
        std::string_view text;
        double value;
        // Counts the characters used, leading blanks and sign included: "  -1.5e3xyz" gives 2 + 6
        // = 8. It is 0 when there is no number. An incomplete exponent or hexadecimal prefix is
        // left unread, so "1e+" and "0x" use one character each.
        size_t length;
    } cases[] = {
        {"0.002", 0.002, 5},
        {"  -1.5e3xyz", -1500, 8},
        {"+.5", 0.5, 3},
        {"1,5", 1, 1},
        {"12.5 3", 12.5, 4},
        {"\t\n7.", 7, 4},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"0x1p-2", 0.25, 6},
        {"-0x.8", -0.5, 5},
        {"0X1P+4", 16, 6},
        {"0x", 0, 1},
        {"0xg", 0, 1},
        {"inf", kInfinity, 3},
        {"-Infinity", -kInfinity, 9},
        {"1e400", kInfinity, 5},
        {"-1e400", -kInfinity, 6},
        {"1e-400", 0, 6},
        {"1000e-400", 0, 9},
        {"1e-310", 1e-310, 6},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"--1", 0, 0},
        {"+-1", 0, 0},
    };
    for (const auto& each : cases) {
        const LeadingNumber<double> number = leading_double(each.text);
        // An exact comparison is right here, because the reader has to give the same double as the
        // literal. Too large a number becomes infinity and too small a one 0, both with their full
        // length.
        EXPECT_EQ(number.value, each.value) << each.text;
        EXPECT_EQ(number.length, each.length) << each.text;
    }
    // Needs signbit(), since -0.0 compares equal to 0.0 and the table could not tell them apart.
    EXPECT_TRUE(std::signbit(leading_double("-1e-400").value));
    const LeadingNumber<double> nan = leading_double("nan(12)x");
    // A NaN is not equal even to itself, so it cannot stand in the table either.
    EXPECT_TRUE(std::isnan(nan.value));
    EXPECT_EQ(nan.length, 7U);
}

TEST_F(NumberText, ReadsIntegersAsStrtoulAndStrtolDoInTheCLocale) {
    // A minus sign wraps around, so "-1" gives 4294967295. A number beyond 32 bits stops at the
    // maximum, but all its digits count as read: 20 for the longest one.
    const struct {
        std::string_view text;
        int base;
        uint32_t value;
        size_t length;
    } unsigned_cases[] = {
        {"42", 10, 42, 2},
        {" +7", 10, 7, 3},
        {"\t\n 5", 10, 5, 4},
        {"-1", 10, 4294967295, 2},
        {"4294967295", 10, 4294967295, 10},
        {"4294967296", 10, 4294967295, 10},
        {"99999999999999999999", 10, 4294967295, 20},
        {"0x10", 10, 0, 1},
        {"0x10", 16, 16, 4},
        {"-0x10", 16, 4294967280, 5},
        {"ff", 16, 255, 2},
        {"0x", 16, 0, 1},
        {"0xg", 16, 0, 1},
        {"", 10, 0, 0},
        {"x", 10, 0, 0},
        {" - 5", 10, 0, 0},
    };
    for (const auto& each : unsigned_cases) {
        const LeadingNumber<uint32_t> number = leading_unsigned(each.text, each.base);
        EXPECT_EQ(number.value, each.value) << each.text;
        EXPECT_EQ(number.length, each.length) << each.text;
    }

    // Signed numbers stop at the nearer limit, and the length again covers all digits.
    const struct {
        std::string_view text;
        int32_t value;
        size_t length;
    } signed_cases[] = {
        {"-2147483648", std::numeric_limits<int32_t>::min(), 11},
        {"-2147483649", std::numeric_limits<int32_t>::min(), 11},
        {"2147483648", std::numeric_limits<int32_t>::max(), 10},
        {"-12abc", -12, 3},
        {"+0", 0, 2},
    };
    for (const auto& each : signed_cases) {
        const LeadingNumber<int32_t> number = leading_signed(each.text, 10);
        EXPECT_EQ(number.value, each.value) << each.text;
        EXPECT_EQ(number.length, each.length) << each.text;
    }
}

std::string general(double value, int digits) {
    std::array<char, 32> text{};
    EXPECT_TRUE(format_general(text, value, digits));
    return text.data();
}

// The buffer has to take the largest double: a sign, 309 digits, the point and 16 decimals make
// 327 characters.
std::string fixed(double value, int decimals) {
    std::array<char, 400> text{};
    EXPECT_TRUE(format_fixed(text, value, decimals));
    return text.data();
}

TEST_F(NumberText, WritesAsPrintfDoesInTheCLocale) {
    EXPECT_EQ(general(0.002, 6), "0.002");
    EXPECT_EQ(general(1234567, 6), "1.23457e+06");
    EXPECT_EQ(general(100000, 6), "100000");
    EXPECT_EQ(general(1e-5, 6), "1e-05");
    EXPECT_EQ(general(-0.0, 6), "-0");
    // 0.1F is not exactly 0.1 as a double. Eight significant digits round the difference away, and
    // the 16 decimals below show it.
    EXPECT_EQ(general(0.1F, 8), "0.1");
    EXPECT_EQ(general(-kInfinity, 8), "-inf");
    EXPECT_EQ(fixed(0.25, 6), "0.250000");
    EXPECT_EQ(fixed(0.1F, 16), "0.1000000014901161");
    EXPECT_EQ(fixed(-std::numeric_limits<double>::max(), 16).size(), 1 + 309 + 1 + 16U);
}

// Four characters hold three of the text and the NUL, so "12.500000" is cut to "12." and the
// function returns false.
TEST_F(NumberText, CutsWhatDoesNotFit) {
    std::array<char, 4> text{};
    EXPECT_FALSE(format_fixed(text, 12.5, 6));
    EXPECT_STREQ(text.data(), "12.");
    EXPECT_FALSE(format_general(text, 1234567, 6));
    EXPECT_STREQ(text.data(), "1.2");
}

}  // namespace
}  // namespace krx
