// Number and date texts as the window, the settings and the index page show them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace corvane::index {

// A space in place of the sign when not negative, then the digits without separators:
// 12 -> " 12", -3 -> "-3". A float is written with a Single's precision (see SingleText),
// a double with fifteen significant digits.
std::string SignedNumberText(long long value);
inline std::string SignedNumberText(int value) {
    return SignedNumberText(static_cast<long long>(value));
}
inline std::string SignedNumberText(long value) {
    return SignedNumberText(static_cast<long long>(value));
}
std::string SignedNumberText(double value);
std::string SignedNumberText(float value);

// A single-precision number as plain text: whole numbers as plain digits ("100", "-15"),
// otherwise at most seven significant digits without trailing zeros ("6712.5", ".5", "-.25"),
// and an exponent form beyond that range ("1.234568E+07").
std::string SingleText(float value);

// "#,##0": an integer with the thousands separator between groups of three digits.
std::string GroupThousands(int64_t value, const std::string& separator);

// "mm/dd/yyyy", "mm/dd/yyyy hh:mm:ss" and "mm/dd/yyyy hh:mm" with the user's separators.
std::string FormatDate(const platform::LocalTime& t, const platform::Separators& s);
std::string FormatDateTime(const platform::LocalTime& t, const platform::Separators& s);
std::string FormatDateTimeMinutes(const platform::LocalTime& t, const platform::Separators& s);

// Appending forms of the above, for the page writer's hot loop.
void AppendGroupThousands(std::string& out, int64_t value, const std::string& separator);
void AppendDateTime(std::string& out, const platform::LocalTime& t, const platform::Separators& s);

}  // namespace corvane::index
