// The two lists kept beside the thumbnails in Corvane.thumbs: "failed.txt", the photos that
// could not be decoded, and "records.txt", what each current thumbnail was made from. Each is a
// title line, then one line per file; empty when it would list nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/platform.h"

namespace corvane::index {

// A list file is read a piece at a time, line by line, and keeps only the lines of the names
// `keep` admits (folded; every line when it is empty). At most kListBytesPerName bytes are read
// for each of the `names` it can admit, and a line longer than that is passed over without being
// held: a long list costs what the folder holds, and a crafted one no more.
constexpr size_t kListBytesPerName = 4096;
struct ListFilter {
    std::function<bool(const std::string& key)> keep;
    size_t names = 0;
};

// A file time as the lists and the thumbnails' records write it.
std::string TimeText(const platform::LocalTime& t);

// The failed list: one line per photo, "size<TAB>time<TAB>name" (no file name holds a tab or a
// line break), by folded name.
struct FailedEntry {
    std::string name;
    int64_t size = 0;
    std::string time;
};
using FailedList = std::map<std::string, FailedEntry>;

FailedList ParseFailedList(const std::string& text);
// `asWritten`: the file holds exactly FailedListText of what was kept (an empty or unreadable one
// the empty text), so that a list nothing changed in is not written again.
FailedList ReadFailedList(platform::FileSystem& fs, const std::string& path,
                          const ListFilter& filter, bool& asWritten);
std::string FailedListText(const FailedList& list);

// The record list: for each current thumbnail, its own size and time as the folder listing
// gives them, its frame size and its record; "size<TAB>time<TAB>width<TAB>height<TAB>record<TAB>
// name" per line, by folded name. A thumbnail whose listed size and time still match its line
// is known without opening it. Only a thumbnail listed as changed strictly before the list was
// written is taken from it: one written in the same second as the list (or later, or by
// someone else since) is read as before.
struct RecordEntry {
    std::string name;  // the thumbnail's file name
    int64_t size = 0;
    std::string time;
    int width = 0, height = 0;
    std::string record;
};
using RecordList = std::map<std::string, RecordEntry>;

RecordList ParseRecordList(const std::string& text);
// As ReadFailedList, with RecordListText.
RecordList ReadRecordList(platform::FileSystem& fs, const std::string& path,
                          const ListFilter& filter, bool& asWritten);

// The listing shows the thumbnail as its line recorded it, and the list was written after that
// (a later second): the line can be trusted without opening the thumbnail.
bool Vouched(const RecordEntry& e, const platform::DirEntry& now, const std::string& listTime);

std::string RecordListText(const RecordList& list);

}  // namespace corvane::index
