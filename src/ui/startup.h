// Helpers of start-up that are worth testing on their own.
#pragma once

#include <string>

namespace corvane::ui {

// A stored geometry value: optional spaces, an optional sign, decimal digits with an optional
// fraction and exponent ("100", "-15", "6712.5", ".5", "1.234568E+07"). False for any other
// text, and for a value the window cannot take: a position beyond +/-491505 twips (32767 pixels
// at 15 twips a pixel) or a size that is not above 0 and within that limit.
bool ParseGeometry(const std::string& text, bool isSize, float& value);

// The command-line argument as start-up uses it: unchanged, except that one pair of double
// quotes enclosing the whole of it is removed (a dropped path with spaces arrives quoted).
std::string StartArgument(const std::string& commandLineText);

}  // namespace corvane::ui
