/*
 * Pins the exact text that the index formatters give for numbers, thousands groups and dates. The
 * tests share no state: each one compares results with literal strings, and the tables add the
 * input value to a failure.
 */
#include <gtest/gtest.h>

#include "index/formats.h"

namespace corvane::index {
namespace {

// The first character is the sign's place: a space for zero and above, a minus below. Fractions
// lose the zero before the point, so 0.1 gives " .1".
TEST(Formats, SignedNumberText) {
    EXPECT_EQ(SignedNumberText(12), " 12");
    EXPECT_EQ(SignedNumberText(0), " 0");
    EXPECT_EQ(SignedNumberText(-3), "-3");
    EXPECT_EQ(SignedNumberText(40000LL), " 40000");
    // The minimum is written as a subtraction because 9223372036854775808 alone does not fit a
    // long long.
    EXPECT_EQ(SignedNumberText(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(SignedNumberText(6700.0f), " 6700");
    EXPECT_EQ(SignedNumberText(-15.0f), "-15");
    EXPECT_EQ(SignedNumberText(6712.5f), " 6712.5");
    EXPECT_EQ(SignedNumberText(0.1), " .1");
    EXPECT_EQ(SignedNumberText(1234567.25), " 1234567.25");
}

// 1234567 still fits seven digits, while 12345678 has eight and is rounded to 1.234568E+07.
TEST(Formats, SingleTextKeepsASinglesSevenDigits) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {100.0f, "100"},
        {-15.0f, "-15"},
        {6700.0f, "6700"},
        {6712.5f, "6712.5"},
        {0.0f, "0"},
        {0.5f, ".5"},
        {-0.25f, "-.25"},
        {0.1f, ".1"},
        {1.0f / 3.0f, ".3333333"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {1e20f, "1E+20"},
    };
    for (const auto& c : cases) EXPECT_EQ(SingleText(c.value), c.text) << c.value;
}

TEST(Formats, GroupThousands) {
    const struct {
        int64_t value;
        const char* sep;
        // The non-breaking space literals are split because a hex escape swallows the hex digits
        // after it.
        const char* text;
    } cases[] = {
        {0, ",", "0"},
        {999, ",", "999"},
        {1000, ",", "1,000"},
        {12345, ",", "12,345"},
        {2147483648LL, ",", "2,147,483,648"},
        {3000000000LL, ".", "3.000.000.000"},
        {1234567, "\xC2\xA0",
         "1\xC2\xA0"
         "234\xC2\xA0"
         "567"},  // multi-byte separator
        {-1234567, ",", "-1,234,567"},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupThousands(c.value, c.sep), c.text) << c.value;
}

TEST(Formats, DatesPadAndUseTheUsersSeparators) {
    const platform::LocalTime t{2003, 3, 1, 4, 5, 9};
    const platform::Separators us;
    const platform::Separators de{".", ":", "."};
    EXPECT_EQ(FormatDate(t, us), "03/01/2003");
    EXPECT_EQ(FormatDateTime(t, us), "03/01/2003 04:05:09");
    EXPECT_EQ(FormatDateTimeMinutes(t, us), "03/01/2003 04:05");
    EXPECT_EQ(FormatDate(t, de), "03.01.2003");
    // Separators change but the order stays month, day, year; 987 is padded to 0987.
    EXPECT_EQ(FormatDateTime({987, 12, 31, 23, 59, 58}, de), "12.31.0987 23:59:58");
}

}  // namespace
}  // namespace corvane::index
