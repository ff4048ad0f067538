/*
 * Turns numbers and local times into display text, digit by digit. Floating-point values go
 * through one routine that asks snprintf for rounded scientific notation and then lays the digits
 * out again as plain or exponent text; the float and double entry points differ in how many digits
 * they ask for. Integers and date fields collect their digits backwards in a small buffer and copy
 * them out in reverse. The appending forms do the work and add to the caller's string, and the
 * forms that return a string wrap them.
 */
#include "index/formats.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvane::index {

namespace {

// The do loop runs at least once, so 0 gives "0"; 24 places hold the 20 digits of the largest
// 64-bit value.
void AppendUnsigned(std::string& out, uint64_t v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) out += digits[--n];
}

// The width is a minimum: 7 at width 2 gives "07", while 12345 at width 4 keeps its five digits. A
// negative value is written as zero.
void AppendPadded(std::string& out, int v, int width) {
    char digits[16];
    int n = 0;
    unsigned u = v < 0 ? 0u : static_cast<unsigned>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    for (int i = n; i < width; ++i) out += '0';
    while (n) out += digits[--n];
}

// The number with `precision` significant digits, written the way the old BASIC Str does it
// (without its sign position): no leading zero before the point, no trailing zeros, and an
// exponent form only beyond the range those digits can show.
std::string ShortText(double value, int precision) {
    // Negative zero compares equal to 0 too, so it leaves here without a minus sign.
    if (value == 0) return "0";
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
    char buf[64];
    // Rounding happens here, before the exponent is read, so a carry moves the number into the
    // right form: 999999999999999.9 at precision 15 becomes 1.00000000000000e+15 and ends as
    // "1E+15".
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    // buf: [-]d.ddddde[+-]xx
    std::string text(buf);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // At precision 7, an exponent of -7 is still written out, as ".0000001", and -8 turns into
    // "1E-08".
    if (exponent >= precision || exponent < -precision) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + exp;
    }
    if (exponent < 0)
        return out + "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    // 6712.5 has exponent 3 and digits "67125", so four digits go before the point; 100 has the
    // single digit "1" and gets two zeros back.
    const size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string WithSign(const std::string& text) { return text[0] == '-' ? text : " " + text; }

}  // namespace

std::string SignedNumberText(long long value) {
    std::string out = value < 0 ? "-" : " ";
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive
    // counterpart does not fit the signed type.
    AppendUnsigned(out, value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                  : static_cast<unsigned long long>(value));
    return out;
}

std::string SignedNumberText(double value) { return WithSign(ShortText(value, 15)); }

std::string SignedNumberText(float value) { return WithSign(SingleText(value)); }

// Widening to double is exact but shows the float's error: .1f is about .100000001490116. Seven
// digits round that back to ".1".
std::string SingleText(float value) { return ShortText(static_cast<double>(value), 7); }

void AppendGroupThousands(std::string& out, int64_t value, const std::string& separator) {
    uint64_t v = static_cast<uint64_t>(value);
    if (value < 0) {
        out += '-';
        v = 0 - v;
    }
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    // After the decrement, n is the number of digits still to come. For 1234567 a separator
    // follows when 6 and 3 are left, giving "1,234,567"; the check on n keeps one from trailing.
    while (n) {
        out += digits[--n];
        if (n && n % 3 == 0) out += separator;
    }
}

std::string GroupThousands(int64_t value, const std::string& separator) {
    std::string out;
    AppendGroupThousands(out, value, separator);
    return out;
}

namespace {
void AppendDate(std::string& out, const platform::LocalTime& t, const platform::Separators& s) {
    AppendPadded(out, t.month, 2);
    out += s.date;
    AppendPadded(out, t.day, 2);
    out += s.date;
    AppendPadded(out, t.year, 4);
}
void AppendHoursMinutes(std::string& out, const platform::LocalTime& t,
                        const platform::Separators& s) {
    AppendPadded(out, t.hour, 2);
    out += s.time;
    AppendPadded(out, t.minute, 2);
}
}  // namespace

void AppendDateTime(std::string& out, const platform::LocalTime& t, const platform::Separators& s) {
    AppendDate(out, t, s);
    out += ' ';
    AppendHoursMinutes(out, t, s);
    out += s.time;
    AppendPadded(out, t.second, 2);
}

std::string FormatDate(const platform::LocalTime& t, const platform::Separators& s) {
    std::string out;
    AppendDate(out, t, s);
    return out;
}

std::string FormatDateTime(const platform::LocalTime& t, const platform::Separators& s) {
    std::string out;
    AppendDateTime(out, t, s);
    return out;
}

std::string FormatDateTimeMinutes(const platform::LocalTime& t, const platform::Separators& s) {
    std::string out;
    AppendDate(out, t, s);
    out += ' ';
    AppendHoursMinutes(out, t, s);
    return out;
}

}  // namespace corvane::index
