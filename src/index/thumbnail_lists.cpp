#include "index/thumbnail_lists.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/case_fold.h"

namespace corvane::index {

namespace {

// A piece of a list read at once: few opens of the file however long it is.
constexpr size_t kListPieceBytes = 1024 * 1024;
const char kFailedListTitle[] = "Corvane: photos that could not be decoded (size, time, name)";
const char kRecordListTitle[] =
    "Corvane: thumbnails and what they were made from (size, time, width, height, record, name)";

// 1 to `most` decimal digits.
bool AllDigits(const std::string& s, size_t most) {
    return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

bool ParseFailedLine(const std::string& line, FailedEntry& e) {
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos || tab1 == 0) return false;  // the title, or not ours
    const std::string sizeText = line.substr(0, tab1);
    if (!AllDigits(sizeText, 18)) return false;
    e.size = std::stoll(sizeText);
    e.time = line.substr(tab1 + 1, tab2 - tab1 - 1);
    e.name = line.substr(tab2 + 1);
    return !e.name.empty();
}

std::string FailedLine(const FailedEntry& e) {
    return std::to_string(e.size) + "\t" + e.time + "\t" + e.name;
}

bool ParseRecordLine(const std::string& line, RecordEntry& e) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; fields.size() < 5 && (tab = line.find('\t', from)) != std::string::npos;
         from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    if (fields.size() < 5 || !AllDigits(fields[0], 18) || !AllDigits(fields[2], 9) ||
        !AllDigits(fields[3], 9))
        return false;  // the title, or not ours
    e.size = std::stoll(fields[0]);
    e.time = fields[1];
    e.width = std::stoi(fields[2]);
    e.height = std::stoi(fields[3]);
    e.record = fields[4];
    e.name = line.substr(from);
    return !e.name.empty() && e.width > 0 && e.height > 0;
}

std::string RecordLine(const RecordEntry& e) {
    return std::to_string(e.size) + "\t" + e.time + "\t" + std::to_string(e.width) + "\t" +
           std::to_string(e.height) + "\t" + e.record + "\t" + e.name;
}

// Each line of a file as ForEachLine's kFileLines gives it, from at most `maxBytes` read a piece
// at a time; `crlf` when it ended in a CR and a line feed. A line longer than kListBytesPerName
// is visited empty and `tooLong`, and a line the bound cut off not at all. True when the file was
// read to its end, or could not be read at all (as an empty one).
bool ForEachListLine(
    platform::FileSystem& fs, const std::string& path, uint64_t maxBytes,
    const std::function<void(const std::string& line, bool crlf, bool tooLong)>& visit) {
    std::string piece, line;
    bool tooLong = false;
    uint64_t offset = 0;
    bool ended = false;
    while (offset < maxBytes) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(kListPieceBytes, maxBytes - offset));
        if (!fs.ReadAt(path, offset, want, piece)) {
            if (offset == 0) return true;
            break;
        }
        offset += piece.size();
        for (size_t start = 0; start < piece.size();) {
            const size_t feed = piece.find('\n', start);
            const size_t end = feed == std::string::npos ? piece.size() : feed;
            if (!tooLong && line.size() + (end - start) > kListBytesPerName) {
                tooLong = true;
                line = std::string();
            }
            if (!tooLong) line.append(piece, start, end - start);
            if (feed == std::string::npos) break;
            const bool cr = !line.empty() && line.back() == '\r';
            if (cr) line.pop_back();
            visit(line, cr, tooLong);
            line.clear();
            tooLong = false;
            start = feed + 1;
        }
        if (piece.size() < want) {
            ended = true;
            break;
        }
    }
    if (!ended) return false;
    if (!line.empty() || tooLong) {  // a last line without a line feed
        if (!line.empty() && line.back() == '\r') line.pop_back();
        visit(line, false, tooLong);
    }
    return true;
}

// A list read through `filter`. It is as written when it is the title and then one line per
// entry, each as the list writes it, in the list's order, each ending in CR LF, none dropped.
template <typename Entry>
std::map<std::string, Entry> ReadList(platform::FileSystem& fs, const std::string& path,
                                      const ListFilter& filter, const char* title,
                                      bool (*parse)(const std::string&, Entry&),
                                      std::string (*lineText)(const Entry&), bool& asWritten) {
    std::map<std::string, Entry> list;
    size_t lines = 0;
    bool inOrder = true;
    std::string lastKey;
    const uint64_t maxBytes = (static_cast<uint64_t>(filter.names) + 1) * kListBytesPerName;
    const bool whole =
        ForEachListLine(fs, path, maxBytes, [&](const std::string& line, bool crlf, bool tooLong) {
            const bool first = lines++ == 0;
            Entry e;
            if (tooLong || !parse(line, e)) {
                if (!(first && crlf && line == title)) inOrder = false;
                return;
            }
            std::string key = platform::FoldText(e.name);
            if (filter.keep && !filter.keep(key)) {
                inOrder = false;
                return;
            }
            if (first || !crlf || (!list.empty() && !(lastKey < key)) || lineText(e) != line)
                inOrder = false;
            lastKey = key;
            list[std::move(key)] = std::move(e);
        });
    asWritten = whole && (lines == 0 || (inOrder && !list.empty()));
    return list;
}

}  // namespace

std::string TimeText(const platform::LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

FailedList ParseFailedList(const std::string& text) {
    FailedList list;
    platform::ForEachLine(text, platform::Lines::kFileLines, [&](const std::string& line) {
        FailedEntry e;
        if (ParseFailedLine(line, e)) list[platform::FoldText(e.name)] = std::move(e);
    });
    return list;
}

FailedList ReadFailedList(platform::FileSystem& fs, const std::string& path,
                          const ListFilter& filter, bool& asWritten) {
    return ReadList<FailedEntry>(fs, path, filter, kFailedListTitle, ParseFailedLine, FailedLine,
                                 asWritten);
}

std::string FailedListText(const FailedList& list) {
    if (list.empty()) return std::string();
    std::string text = std::string(kFailedListTitle) + "\r\n";
    for (const auto& [key, e] : list) text += FailedLine(e) + "\r\n";
    return text;
}

RecordList ParseRecordList(const std::string& text) {
    RecordList list;
    platform::ForEachLine(text, platform::Lines::kFileLines, [&](const std::string& line) {
        RecordEntry e;
        if (ParseRecordLine(line, e)) list[platform::FoldText(e.name)] = std::move(e);
    });
    return list;
}

RecordList ReadRecordList(platform::FileSystem& fs, const std::string& path,
                          const ListFilter& filter, bool& asWritten) {
    return ReadList<RecordEntry>(fs, path, filter, kRecordListTitle, ParseRecordLine, RecordLine,
                                 asWritten);
}

bool Vouched(const RecordEntry& e, const platform::DirEntry& now, const std::string& listTime) {
    return now.size == e.size && TimeText(now.modified) == e.time && e.time < listTime;
}

std::string RecordListText(const RecordList& list) {
    if (list.empty()) return std::string();
    std::string text = std::string(kRecordListTitle) + "\r\n";
    for (const auto& [key, e] : list) text += RecordLine(e) + "\r\n";
    return text;
}

}  // namespace corvane::index
