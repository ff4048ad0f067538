/*
 * Reads and writes the two tab-separated lists as text, and decides whether a recorded thumbnail
 * still matches its folder listing. A parser turns each line into an entry under its folded name
 * and passes over lines that do not have its shape, the title among them. The text functions write
 * the same field order back, in the map's key order, so what they write can be parsed again.
 */
#include "index/thumbnail_lists.h"

#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/case_fold.h"

namespace corvane::index {

namespace {

// The lists are small; a larger file is not ours to read whole.
constexpr size_t kListMaxBytes = 16 * 1024 * 1024;
const char kFailedListTitle[] = "Corvane: photos that could not be decoded (size, time, name)";
const char kRecordListTitle[] =
    "Corvane: thumbnails and what they were made from (size, time, width, height, record, name)";

// 1 to `most` decimal digits.
bool AllDigits(const std::string& s, size_t most) {
    return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string ReadListText(platform::FileSystem& fs, const std::string& path) {
    std::string text;
    if (!fs.ReadHead(path, kListMaxBytes, text)) text.clear();
    return text;
}

// Fixed width with zero padding, so for four-digit years text order is time order, which Vouched
// relies on: "2024-03-09T08:05:00" sorts before "2024-03-10T00:00:00".
std::string TimeText(const platform::LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

FailedList ParseFailedList(const std::string& text) {
    FailedList list;
    platform::ForEachLine(text, platform::Lines::kFileLines, [&](const std::string& line) {
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || tab1 == 0) return;  // the title, or not ours
        const std::string sizeText = line.substr(0, tab1);
        // At most 18 digits stay below 10^18, which int64_t holds, so stoll cannot throw.
        if (!AllDigits(sizeText, 18)) return;
        FailedEntry e;
        e.size = std::stoll(sizeText);
        e.time = line.substr(tab1 + 1, tab2 - tab1 - 1);
        e.name = line.substr(tab2 + 1);
        // std::move is only a cast here, so the name is still whole when the key is folded. A
        // later line with the same folded name replaces the earlier one.
        if (!e.name.empty()) list[platform::FoldText(e.name)] = std::move(e);
    });
    return list;
}

std::string FailedListText(const FailedList& list) {
    if (list.empty()) return std::string();
    std::string text = std::string(kFailedListTitle) + "\r\n";
    for (const auto& [key, e] : list)
        text += std::to_string(e.size) + "\t" + e.time + "\t" + e.name + "\r\n";
    return text;
}

RecordList ParseRecordList(const std::string& text) {
    RecordList list;
    platform::ForEachLine(text, platform::Lines::kFileLines, [&](const std::string& line) {
        std::vector<std::string> fields;
        size_t from = 0;
        // The count is tested first, so after the fifth tab the search stops and `from` stays at
        // the start of the name.
        for (size_t tab; fields.size() < 5 && (tab = line.find('\t', from)) != std::string::npos;
             from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        // Nine digits reach 999,999,999 at most, within a 32-bit int's 2,147,483,647, so stoi
        // cannot overflow.
        if (fields.size() < 5 || !AllDigits(fields[0], 18) || !AllDigits(fields[2], 9) ||
            !AllDigits(fields[3], 9))
            return;  // the title, or not ours
        RecordEntry e;
        e.size = std::stoll(fields[0]);
        e.time = fields[1];
        e.width = std::stoi(fields[2]);
        e.height = std::stoi(fields[3]);
        e.record = fields[4];
        e.name = line.substr(from);
        if (!e.name.empty() && e.width > 0 && e.height > 0)
            list[platform::FoldText(e.name)] = std::move(e);
    });
    return list;
}

bool Vouched(const RecordEntry& e, const platform::DirEntry& now, const std::string& listTime) {
    return now.size == e.size && TimeText(now.modified) == e.time && e.time < listTime;
}

std::string RecordListText(const RecordList& list) {
    if (list.empty()) return std::string();
    std::string text = std::string(kRecordListTitle) + "\r\n";
    // Time and record must hold no tab or line break, since the parser splits at the first five
    // tabs.
    for (const auto& [key, e] : list)
        text += std::to_string(e.size) + "\t" + e.time + "\t" + std::to_string(e.width) + "\t" +
                std::to_string(e.height) + "\t" + e.record + "\t" + e.name + "\r\n";
    return text;
}

}  // namespace corvane::index
