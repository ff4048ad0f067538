/*
 * Folds case one char at a time through LowerAscii, comparing in place without lowered copies, and
 * splits text into lines for a callback.
 */
#include "platform/ascii_text.h"

namespace corvane::platform {

std::string LowerAsciiText(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // The size test must come first: with a longer suffix the subtraction would wrap and substr
    // would throw.
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

void ForEachLine(std::string_view text, Lines lines,
                 const std::function<void(const std::string&)>& visit) {
    const bool file = lines == Lines::kFileLines;
    size_t start = 0;
    // "a\n" gives just "a" as file lines, otherwise "a" and an empty line; empty text gives none
    // or one.
    while (file ? start < text.size() : start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        // Past the last line this is size + 1, which ends the loop in both modes.
        start = end + 1;
        if (file && !line.empty() && line.back() == '\r') line.pop_back();
        visit(line);
    }
}

}  // namespace corvane::platform
