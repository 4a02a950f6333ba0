// The one reader of numbers against the C library's own in the "C" locale, while the host has set a decimal comma.
#include "common/leading_number.h"

#include <gmock/gmock.h>
#include <locale.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <ios>
#include <string>

#include "tests/support/locale.h"

namespace common {
namespace {

class LeadingDouble : public testing::Test {
protected:
    LeadingDouble() : c_locale_(newlocale(LC_ALL_MASK, "C", nullptr)) {}
    ~LeadingDouble() override { freelocale(c_locale_); }

    /// What `strtod` makes of the text in the "C" locale.
    LeadingNumber<double> c_library(const std::string& text) const {
        char* end = nullptr;
        const double value = strtod_l(text.c_str(), &end, c_locale_);
        return {value, static_cast<size_t>(end - text.c_str())};
    }

private:
    test::CommaLocale locale_;
    locale_t c_locale_;
};

/// Equal bits, but any two NaNs of one sign are equal: the C library keeps a payload that the value has no use for.
bool same_value(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

TEST_F(LeadingDouble, ReadsWhatTheCLibraryReadsAndNoFurther) {
    const std::string many_digits = "1" + std::string(400, '0') + "e-100";
    const std::string many_hex_digits = "0x1" + std::string(40, '0') + "1p-160";
    const std::string texts[] = {
        // Nothing to read, blanks and signs.
        "", " ", "+", "-", "+-1", "-+1", "--1", "++1", "x1", " - 1",
        // Decimal numbers and what ends them.
        "0", "-0", "+0", " \t\n\v\f\r12", "-1.5", ".5", "5.", ".", "-.", "1,5", "12.5 3", "1.5x",
        "000000000000000000000000000001e-5", "0.1", "2.2250738585072014e-308", many_digits,
        // Decimal exponents with none, one or two signs.
        "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "1e-", "1e+-5", "1e-+5", "1e--5", "1e++5", "1e 5", "1.e3", ".e3",
        // Hexadecimal numbers, with and without digits after the prefix.
        "0x", "0X", "-0x", "0x1", "0X1F", "0xg", "0x.", "0x.8", "-0x.8", "0x1.8", "0xA.8p1", "0x1e3", "0x 1", "00x1",
        "+0x1p1", many_hex_digits,
        // Binary exponents with none, one or two signs.
        "0x1p", "0x1p+", "0x1p-", "0x1p3", "0X1P3", "0x1p+3", "0x1p-3", "0x1.p1", "0x.p1", "0x1p+-1", "0x1p-+1",
        "0x1p--1", "0x1p++1", "-0x1p+-1", "0x1p+-7000", "0x1p-+7000",
        // Infinity and NaN.
        "inf", "INF", "-inf", "infinity", "-Infinity", "infinit", "infx", "in", "nan", "NAN", "-nan", "nan(12)", "nan(",
        "nan()", "nan(a_b)x", "nan(1 2)", "nanx", "na",
        // Overflow.
        "1e309", "-1e309", "1e99999999999999999999", "1.7976931348623157e308", "1.7976931348623159e308", "0x1p1024",
        "-0x1p1024", "0x1p99999999999999999999", "0x1.fffffffffffffp1023", "0x1.fffffffffffff8p1023",
        // Underflow, to denormals and to 0.
        "1e-400", "-1e-400", "1e-310", "4.9e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
        "1e-99999999999999999999", "0.0000000001e-320", "1000e-400", "0e99999", "0x0p99999", "0x1p-1074", "-0x1p-1074",
        "0x1p-1075", "0x1.8p-1075", "0x1p-1080", "0x1p-99999999999999999999"};
    for (const std::string& text : texts) {
        // A digit behind the end of the text shows a reader that looks beyond it.
        const std::string stored = text + "7";
        const LeadingNumber<double> number = leading_double(std::string_view(stored).substr(0, text.size()));
        const LeadingNumber<double> expected = c_library(text);
        EXPECT_TRUE(same_value(number.value, expected.value))
            << '"' << text << "\" reads as " << std::hexfloat << number.value << ", not " << expected.value;
        EXPECT_EQ(number.length, expected.length) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace common
