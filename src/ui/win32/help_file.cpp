/*
 * Splits help text into numbered topics in one pass over its lines, the topic opened last
 * collecting the ordinary lines that follow it. Ordinary text before the first topic is dropped.
 * Blank edges are trimmed after the pass, once each topic's text is complete.
 */
#include "ui/win32/help_file.h"

#include <algorithm>
#include <cstdlib>

namespace corvane::ui::win32 {

namespace {

// Only empty lines count as blank: "\n\nA\n\nB\n" becomes "A\n\nB", while a line of spaces stays.
void TrimBlankLines(std::string& text) {
    const size_t first = text.find_first_not_of('\n');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of('\n');
    text = text.substr(first, last - first + 1);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Among duplicate numbers the first in file order wins. The result points into topics and is good
// only until that vector changes.
const HelpTopic* HelpFile::Find(int32_t number) const {
    for (const HelpTopic& t : topics)
        if (t.number == number) return &t;
    return nullptr;
}

HelpFile ParseHelpFile(std::string_view content) {
    if (StartsWith(content, "\xEF\xBB\xBF")) content.remove_prefix(3);
    HelpFile file;
    HelpTopic* current = nullptr;
    while (!content.empty()) {
        size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (StartsWith(line, ";")) continue;
        if (StartsWith(line, "@topic ")) {
            std::string rest(line.substr(7));
            char* after = nullptr;
            const long number = std::strtol(rest.c_str(), &after, 10);
            // Without a number the line is ordinary text.
            if (after != rest.c_str()) {
                std::string title(after);
                // "@topic 12  Intro" leaves "  Intro" here and gives "Intro". A title of spaces
                // alone yields npos, which min turns into the full length, so it becomes empty.
                title.erase(0, std::min(title.find_first_not_of(' '), title.size()));
                file.topics.push_back({static_cast<int32_t>(number), title, {}});
                // push_back may move the elements, so the pointer is taken anew after each one.
                current = &file.topics.back();
                continue;
            }
        }
        if (StartsWith(line, "@title ") && !current) {
            file.title = std::string(line.substr(7));
            continue;
        }
        if (StartsWith(line, "@@")) line.remove_prefix(1);
        if (current) {
            current->text.append(line);
            current->text.push_back('\n');
        }
    }
    for (HelpTopic& t : file.topics) TrimBlankLines(t.text);
    return file;
}

}  // namespace corvane::ui::win32
