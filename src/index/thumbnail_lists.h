// The two lists kept beside the thumbnails in Corvane.thumbs: "failed.txt", the photos that
// could not be decoded, and "records.txt", what each current thumbnail was made from. Each is a
// title line, then one line per file; empty when it would list nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "index/page_content.h"
#include "platform/platform.h"

namespace corvane::index {

// A list file is read a piece at a time, line by line, and keeps only the lines of the names
// `keep` admits (folded; every line when it is empty), and of the record list's photo lines
// (see RecordEntry) those whose photo `keepPhoto` admits. At most kListBytesPerName bytes are read
// for each of the `names` it can admit, and a line longer than that is passed over without being
// held: a long list costs what the folder holds, and a crafted one no more.
constexpr size_t kListBytesPerName = 4096;
struct ListFilter {
    std::function<bool(const std::string& key)> keep;
    std::function<bool(const std::string& key)> keepPhoto;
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
//
// The line of a photo's thumbnail (not its 2x) also holds what the photo says of itself, so that
// a later run need not open the photo: eight fields between the record and the name,
// "taken<TAB>make<TAB>model<TAB>exposure<TAB>f-number<TAB>ISO<TAB>focal length<TAB>caption",
// each empty where the photo says nothing (fractions as "1/250"). A line without them (as
// written before they were kept) still vouches for its thumbnail. A photo shown as itself has
// a line of its own with them: the photo's size and time, its size as shown, the record "photo";
// it is trusted as a thumbnail's line is, by the photo's size and time.
struct RecordEntry {
    std::string name;  // the thumbnail's file name; a photo line's, the photo's
    int64_t size = 0;
    std::string time;
    int width = 0, height = 0;
    std::string record;
    std::optional<PhotoFacts> facts{};  // none when the line holds none
    bool Photo() const { return record == kPhotoRecord; }
    static constexpr const char* kPhotoRecord = "photo";
};
// By folded name, a photo line by PhotoRecordKey (no thumbnail's key can be one).
using RecordList = std::map<std::string, RecordEntry>;
std::string PhotoRecordKey(const std::string& photoName);
// The line of a photo shown as itself, as `line` shows it, by its size and time as listed.
RecordEntry PhotoRecord(const std::string& photoName, int64_t size, const std::string& time,
                        const ThumbnailLine& line);

RecordList ParseRecordList(const std::string& text);
// As ReadFailedList, with RecordListText.
RecordList ReadRecordList(platform::FileSystem& fs, const std::string& path,
                          const ListFilter& filter, bool& asWritten);

// The listing shows the thumbnail as its line recorded it, and the list was written after that
// (a later second): the line can be trusted without opening the thumbnail.
bool Vouched(const RecordEntry& e, const platform::DirEntry& now, const std::string& listTime);
bool Vouched(const RecordEntry& e, int64_t size, const std::string& time,
             const std::string& listTime);

std::string RecordListText(const RecordList& list);

}  // namespace corvane::index
