/*
 * Builds temporary names and recognises them by peeling the same parts off the end, so both
 * directions must change together.
 */
#include "platform/temporary_name.h"

namespace corvane::platform {

namespace {

// 1 to 10 decimal digits (a process id or a try fits) at the end of `text`, taken off it.
bool TakeDigitsFromEnd(std::string_view& text) {
    size_t n = 0;
    // An eleventh digit stays in `text`, so the caller's check for the separator before the number
    // fails.
    while (n < text.size() && n < 10 && text[text.size() - 1 - n] >= '0' &&
           text[text.size() - 1 - n] <= '9')
        ++n;
    if (n == 0) return false;
    text.remove_suffix(n);
    return true;
}

bool TakeFromEnd(std::string_view& text, std::string_view part) {
    if (text.size() < part.size() || text.substr(text.size() - part.size()) != part) return false;
    text.remove_suffix(part.size());
    return true;
}

}  // namespace

std::string TemporaryName(std::string_view name, unsigned long pid, unsigned n) {
    std::string temp = "~";
    if (!name.empty()) (temp += name) += '.';
    return temp + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
}

bool IsTemporaryName(std::string_view entry, std::string_view& name) {
    std::string_view rest = entry;
    // Taken from the end, as the name itself may hold dots, digits and hyphens; no part taken
    // contains "~", so it is still there to remove.
    if (rest.empty() || rest.front() != '~' || !TakeFromEnd(rest, ".tmp") ||
        !TakeDigitsFromEnd(rest) || !TakeFromEnd(rest, "-") || !TakeDigitsFromEnd(rest))
        return false;
    rest.remove_prefix(1);
    // "~.12-0.tmp" is refused: the dot needs a name before it.
    if (!rest.empty() && (!TakeFromEnd(rest, ".") || rest.empty())) return false;
    std::string_view beneath;
    // "~~a.txt.12-0.tmp.34-1.tmp" leaves "~a.txt.12-0.tmp" here, which in turn gives "a.txt".
    name = IsTemporaryName(rest, beneath) ? beneath : rest;
    return true;
}

}  // namespace corvane::platform
