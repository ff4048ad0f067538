#include "index/thumbnail_lists.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "index/image_header.h"
#include "platform/ascii_text.h"
#include "platform/case_fold.h"

namespace corvane::index {

namespace {

// A piece of a list read at once: few opens of the file however long it is.
constexpr size_t kListPieceBytes = 1024 * 1024;
const char kFailedListTitle[] = "Corvane: photos that could not be decoded (size, time, name)";
const char kRecordListTitle[] =
    "Corvane: thumbnails and what they were made from (size, time, width, height, record, [date "
    "taken, make, model, exposure, f-number, ISO, focal length, caption,] name)";
// A record line's fields before its name: without the photo's facts, and with them.
constexpr size_t kRecordFields = 5;
constexpr size_t kFactFields = 8;

// 1 to `most` decimal digits.
bool AllDigits(std::string_view s, size_t most) {
    return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

// The value of text that AllDigits accepted with at most 19 digits: it cannot overflow.
uint64_t DigitsValue(std::string_view s) {
    uint64_t v = 0;
    for (const char c : s) v = v * 10 + static_cast<uint64_t>(c - '0');
    return v;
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

// Appended in place: the whole record list is written out of one string, a line a photo.
void AppendNumber(std::string& out, uint64_t n) {
    char digits[20];
    size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    out.append(digits + at, sizeof digits - at);
}

void AppendSigned(std::string& out, int64_t n) {
    if (n < 0) out += '-';
    AppendNumber(out, n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
}

void AppendFraction(std::string& out, const Rational& r) {
    if (!r.Known()) return;
    AppendNumber(out, r.num);
    out += '/';
    AppendNumber(out, r.den);
}

// Empty, or "n/d" as FractionText writes it; false for anything else.
bool ParseFraction(std::string_view text, Rational& r) {
    r = Rational();
    if (text.empty()) return true;
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view num = text.substr(0, slash), den = text.substr(slash + 1);
    if (!AllDigits(num, 10) || !AllDigits(den, 10)) return false;
    const uint64_t n = DigitsValue(num), d = DigitsValue(den);
    if (n == 0 || d == 0 || n > 0xFFFFFFFF || d > 0xFFFFFFFF) return false;
    r = {static_cast<uint32_t>(n), static_cast<uint32_t>(d)};
    return true;
}

// A time as TimeText writes it ("2003-01-02T03:04:05"), or empty.
bool IsTakenText(std::string_view t) {
    if (t.empty()) return true;
    if (t.size() != 19) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
        if (want == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != want) return false;
    }
    return true;
}

// The eight fields of a photo's facts; false unless each is as the header reader gives it.
bool ParseFacts(const std::string_view* f, PhotoFacts& facts) {
    facts.taken = f[0];
    facts.make = f[1];
    facts.model = f[2];
    facts.caption = f[7];
    facts.iso = 0;
    if (!f[5].empty()) {
        if (!AllDigits(f[5], 10) || DigitsValue(f[5]) == 0 || DigitsValue(f[5]) > 0x7FFFFFFF)
            return false;
        facts.iso = static_cast<int>(DigitsValue(f[5]));
    }
    return IsTakenText(facts.taken) && CleanText(facts.make, kMaxCameraTextBytes) == facts.make &&
           CleanText(facts.model, kMaxCameraTextBytes) == facts.model &&
           CleanText(facts.caption, kMaxCaptionBytes) == facts.caption &&
           ParseFraction(f[3], facts.exposure) && ParseFraction(f[4], facts.fNumber) &&
           ParseFraction(f[6], facts.focalLength);
}

void AppendFacts(std::string& out, const PhotoFacts& f) {
    out.append(f.taken).append(1, '\t').append(f.make).append(1, '\t').append(f.model);
    out += '\t';
    AppendFraction(out, f.exposure);
    out += '\t';
    AppendFraction(out, f.fNumber);
    out += '\t';
    if (f.iso > 0) AppendSigned(out, f.iso);
    out += '\t';
    AppendFraction(out, f.focalLength);
    out.append(1, '\t').append(f.caption);
}

bool ParseRecordLine(const std::string& line, RecordEntry& e) {
    // No name holds a tab: the name is what follows the last one. The fields are looked at in
    // place: a rerun reads a line for every photo of the folder.
    constexpr size_t kMostFields = kRecordFields + kFactFields;
    std::string_view fields[kMostFields + 1];
    size_t count = 0;
    const std::string_view text(line);
    size_t from = 0;
    for (size_t tab; count <= kMostFields && (tab = text.find('\t', from)) != std::string::npos;
         from = tab + 1)
        fields[count++] = text.substr(from, tab - from);
    if ((count != kRecordFields && count != kMostFields) || !AllDigits(fields[0], 18) ||
        !AllDigits(fields[2], 9) || !AllDigits(fields[3], 9))
        return false;  // the title, or not ours
    e.size = static_cast<int64_t>(DigitsValue(fields[0]));
    e.time = fields[1];
    e.width = static_cast<int>(DigitsValue(fields[2]));
    e.height = static_cast<int>(DigitsValue(fields[3]));
    e.record = fields[4];
    e.name = line.substr(from);
    e.facts.reset();
    if (count > kRecordFields) {
        PhotoFacts facts;
        if (!ParseFacts(fields + kRecordFields, facts)) return false;
        e.facts = std::move(facts);
    }
    // A photo's line is of no use without its facts.
    return !e.name.empty() && e.width > 0 && e.height > 0 && (e.facts || !e.Photo());
}

void AppendRecordLine(std::string& out, const RecordEntry& e) {
    AppendSigned(out, e.size);
    out.append(1, '\t').append(e.time).append(1, '\t');
    AppendSigned(out, e.width);
    out += '\t';
    AppendSigned(out, e.height);
    out.append(1, '\t').append(e.record).append(1, '\t');
    if (e.facts) {
        AppendFacts(out, *e.facts);
        out += '\t';
    }
    out += e.name;
}

std::string RecordLine(const RecordEntry& e) {
    std::string line;
    AppendRecordLine(line, e);
    return line;
}

std::string ListKey(const FailedEntry& e) { return platform::FoldText(e.name); }
std::string ListKey(const RecordEntry& e) {
    return e.Photo() ? PhotoRecordKey(e.name) : platform::FoldText(e.name);
}
bool Admitted(const ListFilter& filter, const FailedEntry& e) {
    return !filter.keep || filter.keep(platform::FoldText(e.name));
}
bool Admitted(const ListFilter& filter, const RecordEntry& e) {
    const auto& keep = e.Photo() ? filter.keepPhoto : filter.keep;
    return !keep || keep(platform::FoldText(e.name));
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
            std::string key = ListKey(e);
            if (!Admitted(filter, e)) {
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
    // Written by hand where each field has its usual digits: a rerun writes several times for
    // every photo of the folder, and the C library's formatting is slow under Windows.
    auto within = [](int v, int most) { return v >= 0 && v <= most; };
    if (within(t.year, 9999) && within(t.month, 99) && within(t.day, 99) && within(t.hour, 99) &&
        within(t.minute, 99) && within(t.second, 99)) {
        std::string text = "0000-00-00T00:00:00";
        auto put = [&text](size_t at, int v, int digits) {
            for (int i = digits - 1; i >= 0; --i, v /= 10)
                text[at + static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
        };
        put(0, t.year, 4);
        put(5, t.month, 2);
        put(8, t.day, 2);
        put(11, t.hour, 2);
        put(14, t.minute, 2);
        put(17, t.second, 2);
        return text;
    }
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
        if (ParseRecordLine(line, e)) list[ListKey(e)] = std::move(e);
    });
    return list;
}

RecordList ReadRecordList(platform::FileSystem& fs, const std::string& path,
                          const ListFilter& filter, bool& asWritten) {
    return ReadList<RecordEntry>(fs, path, filter, kRecordListTitle, ParseRecordLine, RecordLine,
                                 asWritten);
}

std::string PhotoRecordKey(const std::string& photoName) {
    // A tab starts no file name.
    return "\t" + platform::FoldText(photoName);
}

RecordEntry PhotoRecord(const std::string& photoName, int64_t size, const std::string& time,
                        const ThumbnailLine& line) {
    return {photoName, size, time, line.width, line.height, RecordEntry::kPhotoRecord, line.facts};
}

bool Vouched(const RecordEntry& e, const platform::DirEntry& now, const std::string& listTime) {
    return Vouched(e, now.size, TimeText(now.modified), listTime);
}

bool Vouched(const RecordEntry& e, int64_t size, const std::string& time,
             const std::string& listTime) {
    return size == e.size && time == e.time && e.time < listTime;
}

std::string RecordListText(const RecordList& list) {
    if (list.empty()) return std::string();
    std::string text = std::string(kRecordListTitle) + "\r\n";
    for (const auto& [key, e] : list) {
        AppendRecordLine(text, e);
        text += "\r\n";
    }
    return text;
}

}  // namespace corvane::index
