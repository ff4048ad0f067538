// The help file: UTF-8 text with numbered topics. A line "@topic N Title" starts topic N; the
// lines after it, up to the next such line, are its text. An optional "@title Text" line
// before the first topic names the help window. Lines starting with ";" are comments, and
// "@@" at the start of a line stands for a literal "@".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ui::win32 {

struct HelpTopic {
    int32_t number = 0;
    std::string title;
    std::string text;  // lines joined by "\n", without blank lines at either end
};

struct HelpFile {
    std::string title;
    std::vector<HelpTopic> topics;  // in file order

    const HelpTopic* Find(int32_t number) const;
};

HelpFile ParseHelpFile(std::string_view content);

}  // namespace corvane::ui::win32
