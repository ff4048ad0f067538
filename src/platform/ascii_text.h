// Letter case of ASCII text, and a text's lines. Switches, extensions and drive letters are
// ASCII; names in other scripts are folded by case_fold.h instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvane::platform {

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
std::string LowerAsciiText(std::string text);
// Equal when ASCII letter case is ignored; every other byte compares as it stands.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

enum class Lines {
    kEveryPiece,  // each piece between line feeds as it stands, an empty last one included
    kFileLines,   // lines of a file: no piece after a final line feed, a CR before it dropped
};
// Calls `visit` with each line of `text`, split at its line feeds.
void ForEachLine(std::string_view text, Lines lines,
                 const std::function<void(const std::string&)>& visit);

}  // namespace corvane::platform
