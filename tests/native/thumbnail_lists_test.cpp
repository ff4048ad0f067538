#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "index/thumbnail_lists.h"

namespace corvane::testing {
namespace {

using index::FailedList;
using index::RecordList;

TEST(ThumbnailLists, EachListReadsBackWhatItWrote) {
    FailedList failed;
    failed["img_1.jpg"] = {"IMG_1.JPG", 123456789012345678, "2003-01-02T03:04:05"};
    // Keys are lower case and the text carries only the name, so the parser has to fold the case
    // again to find the key, beyond ASCII too: these bytes are é and É in UTF-8. The size above
    // has 18 digits, the most a line may have.
    failed["\xc3\xa9t\xc3\xa9.png"] = {"\xc3\x89T\xc3\x89.png", 0, "1980-01-01T00:00:00"};
    const std::string failedText = index::FailedListText(failed);
    // A backward search from position 0 can match only there, so this asks whether the text starts
    // with the title.
    EXPECT_EQ(failedText.rfind("Corvane: ", 0), 0u) << failedText;
    EXPECT_NE(failedText.find("123456789012345678\t2003-01-02T03:04:05\tIMG_1.JPG\r\n"),
              std::string::npos)
        << failedText;
    const FailedList failedBack = index::ParseFailedList(failedText);
    ASSERT_EQ(failedBack.size(), failed.size());
    for (const auto& [key, e] : failed) {
        ASSERT_EQ(failedBack.count(key), 1u) << key;
        EXPECT_EQ(failedBack.at(key).name, e.name);
        EXPECT_EQ(failedBack.at(key).size, e.size);
        EXPECT_EQ(failedBack.at(key).time, e.time);
    }

    RecordList records;
    records["a.jpg.jpg"] = {
        "A.jpg.jpg", 5120, "2011-05-06T07:08:09",
        267,         200,  "Corvane thumbnail v1; size=1; time=2011-05-06T07:08:09; box=0x200"};
    records["b c.gif.jpg"] = {"b c.gif.jpg", 1, "2011-05-06T07:08:10", 1, 99999, "r"};
    const RecordList recordsBack = index::ParseRecordList(index::RecordListText(records));
    ASSERT_EQ(recordsBack.size(), records.size());
    for (const auto& [key, e] : records) {
        ASSERT_EQ(recordsBack.count(key), 1u) << key;
        const index::RecordEntry& back = recordsBack.at(key);
        EXPECT_EQ(back.name, e.name);
        EXPECT_EQ(back.size, e.size);
        EXPECT_EQ(back.time, e.time);
        EXPECT_EQ(back.width, e.width);
        EXPECT_EQ(back.height, e.height);
        EXPECT_EQ(back.record, e.record);
    }

    // Nothing to list: no text at all, not even the title.
    EXPECT_EQ(index::FailedListText({}), "");
    EXPECT_EQ(index::RecordListText({}), "");
}

// Only well-formed lines count; the title and anything else are passed over.
// A time is written with every field's digits, whatever the field holds: the lists and the
// thumbnails' own records compare these texts.
TEST(ThumbnailLists, ATimeIsWrittenAsPrintfWouldWriteIt) {
    const platform::LocalTime times[] = {
        {2003, 1, 2, 3, 4, 5},       {1980, 1, 1, 0, 0, 0},      {2107, 12, 31, 23, 59, 59},
        {0, 0, 0, 0, 0, 0},          {9999, 99, 99, 99, 99, 99}, {10000, 1, 2, 3, 4, 5},
        {-1, 1, 1, 0, 0, 0},         {2024, 100, 7, 8, 9, 10},   {2024, 2, -3, 24, 60, 61},
        {123456, -12, 345, 6, 7, 8},
    };
    for (const platform::LocalTime& t : times) {
        char want[64];
        std::snprintf(want, sizeof want, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        EXPECT_EQ(index::TimeText(t), want);
    }
}

TEST(ThumbnailLists, LinesThatAreNotOursArePassedOver) {
    struct Case {
        const char* line;
        bool taken;
    };
    const Case failedLines[] = {
        {"12\t2003-01-02T03:04:05\ta.jpg", true},
        {"Corvane: photos that could not be decoded (size, time, name)", false},
        {"\tt\ta.jpg", false},                     // no size
        {"1x\tt\ta.jpg", false},                   // not a number
        {"1234567890123456789\tt\ta.jpg", false},  // beyond 18 digits
        {"12\tt\t", false},                        // no name
        {"12\ta.jpg", false},                      // no time
    };
    const Case recordLines[] = {
        {"12\tt\t3\t4\trecord\ta.jpg.jpg", true},
        {"Corvane: thumbnails and what they were made from (size, time, width, height, record, "
         "name)",
         false},
        {"12\tt\t0\t4\trecord\ta.jpg.jpg", false},           // no width
        {"12\tt\t3\t4x\trecord\ta.jpg.jpg", false},          // not a number
        {"12\tt\t1234567890\t4\trecord\ta.jpg.jpg", false},  // beyond 9 digits
        {"x\tt\t3\t4\trecord\ta.jpg.jpg", false},            // no size
        {"12\tt\t3\t4\trecord\t", false},                    // no name
        {"12\tt\t3\t4\ta.jpg.jpg", false},                   // no record
        // With the photo's facts: eight fields, each as the header reader gives it.
        {"12\tt\t3\t4\tr\t2008-01-22T10:11:12\tCanon\tEOS\t1/250\t28/10\t200\t28/"
         "1\tPier\ta.jpg.jpg",
         true},
        {"12\tt\t3\t4\tr\t\t\t\t\t\t\t\t\ta.jpg.jpg", true},     // nothing said
        {"12\tt\t3\t4\tphoto\t\t\t\t\t\t\t\t\ta.jpg", true},     // a photo's own
        {"12\tt\t3\t4\tphoto\ta.jpg", false},                    // a photo's, no facts
        {"12\tt\t3\t4\tr\t\t\t\t\t\t\t\ta.jpg.jpg", false},      // seven
        {"12\tt\t3\t4\tr\t\t\t\t\t\t\t\t\t\ta.jpg.jpg", false},  // nine
        {"12\tt\t3\t4\tr\t2008:01:22 10:11:12\t\t\t\t\t\t\t\ta.jpg.jpg", false},  // taken
        {"12\tt\t3\t4\tr\t\t\t\t1/0\t\t\t\t\ta.jpg.jpg", false},                  // 0 below
        {"12\tt\t3\t4\tr\t\t\t\t\t0/10\t\t\t\ta.jpg.jpg", false},                 // 0 above
        {"12\tt\t3\t4\tr\t\t\t\t\t\t\t1/4294967296\t\ta.jpg.jpg", false},         // 33 bits
        {"12\tt\t3\t4\tr\t\t\t\t\t\t0\t\t\ta.jpg.jpg", false},                    // ISO 0
        {"12\tt\t3\t4\tr\t\t\t\t\t\t\t\tbell\x07\ta.jpg.jpg", false},             // control
        {"12\tt\t3\t4\tr\t\t\t\t\t\t\t\tCaf\xe9\ta.jpg.jpg", false},              // Latin-1
        {"12\tt\t3\t4\tr\t\t\t\t\t\t\t\t two  spaces\ta.jpg.jpg", false},         // not clean
    };
    for (const char* end : {"\r\n", "\n", ""}) {
        for (const Case& c : failedLines)
            EXPECT_EQ(index::ParseFailedList(c.line + std::string(end)).size(), c.taken ? 1u : 0u)
                << c.line;
        for (const Case& c : recordLines)
            EXPECT_EQ(index::ParseRecordList(c.line + std::string(end)).size(), c.taken ? 1u : 0u)
                << c.line;
    }
}

// One list file, made of a head and then a piece repeated up to its size, that is never held
// whole: any size is cheap. It counts what is read of it.
class RepeatingFile : public platform::FileSystem {
public:
    RepeatingFile(std::string head, std::string piece, uint64_t size)
        : head_(std::move(head)), piece_(std::move(piece)), size_(size) {}

    bool ReadAt(const std::string&, uint64_t offset, size_t maxBytes, std::string& bytes) override {
        bytes.clear();
        const uint64_t end = std::min<uint64_t>(size_, offset + maxBytes);
        for (uint64_t at = offset; at < end; ++at)
            bytes += at < head_.size() ? head_[at] : piece_[(at - head_.size()) % piece_.size()];
        handedOut += bytes.size();
        return true;
    }
    bool ReadHead(const std::string& path, size_t maxBytes, std::string& bytes) override {
        return ReadAt(path, 0, maxBytes, bytes);
    }
    std::vector<platform::DirEntry> ListDirectory(const std::string&) override { return {}; }
    bool FileInfo(const std::string&, int64_t&, platform::LocalTime&) override { return false; }
    std::string FindFirst(const std::string&) override { return std::string(); }
    uint32_t Attributes(const std::string&) override { return 0; }
    std::unique_ptr<platform::OutputFile> CreateReplacing(const std::string&) override {
        return nullptr;
    }

    uint64_t handedOut = 0;

private:
    std::string head_, piece_;
    uint64_t size_;
};

// However long a list file is, no more is read than the names kept can fill, and only their lines
// are held.
TEST(ThumbnailLists, ACraftedListIsReadNoFurtherThanTheFolderCanFill) {
    const std::string someList = index::FailedListText({{"x", {"x", 1, "t"}}});
    const std::string failedTitle = someList.substr(0, someList.find('\n') + 1);
    const std::set<std::string> folder{"a.jpg", "b.jpg", "c.jpg"};
    index::ListFilter filter;
    filter.keep = [&](const std::string& key) { return folder.count(key) != 0; };
    filter.names = folder.size();
    const uint64_t bound = (folder.size() + 1) * index::kListBytesPerName;
    const uint64_t huge = uint64_t(1) << 30;
    struct Case {
        const char* what;
        std::string head, piece;
        size_t kept;
    } cases[] = {
        {"one endless line", "", "x", 0},
        {"one endless line after the title", failedTitle, "1\t", 0},
        {"lines of photos not listed", failedTitle, "12\t2003-01-02T03:04:05\tgone.jpg\r\n", 0},
        {"one listed photo's line again and again", failedTitle,
         "12\t2003-01-02T03:04:05\tA.jpg\r\n", 1},
    };
    for (const Case& c : cases) {
        RepeatingFile file(c.head, c.piece, huge);
        bool asWritten = true;
        const index::FailedList list = index::ReadFailedList(file, "f", filter, asWritten);
        EXPECT_LE(file.handedOut, bound) << c.what;
        EXPECT_GT(file.handedOut, 0u) << c.what;
        EXPECT_EQ(list.size(), c.kept) << c.what;
        EXPECT_FALSE(asWritten) << c.what;
    }
    // The same for the record list, with nothing kept: every line is passed over.
    RepeatingFile records("", "1\tt\t3\t4\tr\ta.jpg.jpg\r\n", huge);
    bool asWritten = true;
    index::ListFilter none;
    none.keep = [](const std::string&) { return false; };
    none.names = 2;
    EXPECT_TRUE(index::ReadRecordList(records, "r", none, asWritten).empty());
    EXPECT_LE(records.handedOut, 3 * index::kListBytesPerName);
    EXPECT_FALSE(asWritten);
}

// A list within the bound is read to its end, and found as written only when it holds exactly
// what it would be written as: then an unchanged list is not written again.
TEST(ThumbnailLists, AListIsAsWrittenOnlyWhenItHoldsExactlyItsOwnText) {
    index::FailedList failed;
    failed["a.jpg"] = {"A.jpg", 1, "2003-01-02T03:04:05"};
    failed["b.jpg"] = {"b.jpg", 22, "2003-01-02T03:04:06"};
    const std::string text = index::FailedListText(failed);
    const std::string lineA = "1\t2003-01-02T03:04:05\tA.jpg\r\n";
    const std::string lineB = "22\t2003-01-02T03:04:06\tb.jpg\r\n";
    const std::string title = text.substr(0, text.find('\n') + 1);
    ASSERT_EQ(text, title + lineA + lineB);
    // A line too long for a list of ours is passed over, even of a name kept.
    const std::string longName(5000, 'c');
    const std::set<std::string> folder{"a.jpg", "b.jpg", longName};
    index::ListFilter filter;
    filter.keep = [&](const std::string& key) { return folder.count(key) != 0; };
    filter.names = folder.size();
    struct Case {
        const char* what;
        std::string text;
        bool asWritten;
        size_t kept;
    } cases[] = {
        {"its own text", text, true, 2},
        {"empty", "", true, 0},
        {"the title alone", title, false, 0},
        {"no title", lineA + lineB, false, 2},
        {"out of order", title + lineB + lineA, false, 2},
        {"a line twice", title + lineA + lineA + lineB, false, 2},
        {"line feeds alone", title + "1\t2003-01-02T03:04:05\tA.jpg\n" + lineB, false, 2},
        {"no last line break", text.substr(0, text.size() - 2), false, 2},
        {"a number not as written", title + "01\t2003-01-02T03:04:05\tA.jpg\r\n" + lineB, false, 2},
        {"a line not ours", title + lineA + "junk\r\n" + lineB, false, 2},
        {"a photo not listed", title + lineA + lineB + "3\tt\tc.jpg\r\n", false, 2},
        {"a line too long", title + lineA + lineB + "3\tt\t" + longName + "\r\n", false, 2},
    };
    for (const Case& c : cases) {
        RepeatingFile file(c.text, "-", c.text.size());
        bool asWritten = !c.asWritten;
        const index::FailedList list = index::ReadFailedList(file, "f", filter, asWritten);
        EXPECT_EQ(asWritten, c.asWritten) << c.what;
        EXPECT_EQ(list.size(), c.kept) << c.what;
        if (c.kept == 2) {
            EXPECT_EQ(index::FailedListText(list), text) << c.what;
        }
    }
}

// A photo's facts ride on its thumbnail's line, and a photo shown as itself has a line of its
// own, known apart from any thumbnail's of the same name.
TEST(ThumbnailLists, RecordLinesKeepWhatThePhotoSaysOfItself) {
    index::PhotoFacts facts;
    facts.taken = "2008-01-22T10:11:12";
    facts.make = "Canon";
    facts.model = "Canon EOS 5D";
    facts.exposure = {1, 250};
    facts.fNumber = {28, 10};
    facts.iso = 200;
    facts.focalLength = {28, 1};
    facts.caption = "Caf\xc3\xa9 at dusk";
    RecordList records;
    const std::string record = "Corvane thumbnail v1; size=1; time=2011-05-06T07:08:09; box=0x200";
    records["a.jpg.jpg"] = {"a.jpg.jpg", 5120, "2011-05-06T07:08:09", 267, 200, record, facts};
    records["a.jpg@2x.jpg"] = {"a.jpg@2x.jpg", 9000, "2011-05-06T07:08:09", 533, 400, record};
    // A photo named as another's thumbnail, shown as itself, with nothing to say.
    records[index::PhotoRecordKey("A.jpg.jpg")] = {"A.jpg.jpg", 77,      "2011-05-06T07:08:01", 120,
                                                   90,          "photo", index::PhotoFacts()};
    const std::string text = index::RecordListText(records);
    EXPECT_NE(text.find("\r\n5120\t2011-05-06T07:08:09\t267\t200\t" + record +
                        "\t2008-01-22T10:11:12\tCanon\tCanon EOS 5D\t1/250\t28/10\t200\t28/1\t"
                        "Caf\xc3\xa9 at dusk\ta.jpg.jpg\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\n9000\t2011-05-06T07:08:09\t533\t400\t" + record +
                        "\ta.jpg@2x.jpg\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(
                  "\r\n77\t2011-05-06T07:08:01\t120\t90\tphoto\t\t\t\t\t\t\t\t\tA.jpg.jpg\r\n"),
              std::string::npos)
        << text;
    const RecordList back = index::ParseRecordList(text);
    ASSERT_EQ(back.size(), 3u) << text;
    ASSERT_TRUE(back.at("a.jpg.jpg").facts.has_value());
    EXPECT_EQ(*back.at("a.jpg.jpg").facts, facts);
    EXPECT_FALSE(back.at("a.jpg@2x.jpg").facts.has_value());
    const index::RecordEntry& photo = back.at(index::PhotoRecordKey("a.jpg.jpg"));
    EXPECT_TRUE(photo.Photo());
    EXPECT_EQ(photo.name, "A.jpg.jpg");
    EXPECT_EQ(photo.facts, index::PhotoFacts());
    EXPECT_FALSE(back.at("a.jpg.jpg").Photo());

    // Read through a filter, each kind of line by its own test: thumbnails listed, photos
    // present.
    index::ListFilter filter;
    filter.keep = [](const std::string& key) { return key == "a.jpg.jpg"; };
    filter.keepPhoto = [](const std::string& key) { return key == "a.jpg.jpg"; };
    filter.names = 2;
    RepeatingFile file(text, "-", text.size());
    bool asWritten = true;
    const RecordList kept = index::ReadRecordList(file, "r", filter, asWritten);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.count("a.jpg.jpg"), 1u);
    EXPECT_EQ(kept.count(index::PhotoRecordKey("a.jpg.jpg")), 1u);
    EXPECT_FALSE(asWritten);  // the 2x's line was left out
    filter.keep = nullptr;
    EXPECT_EQ(index::ReadRecordList(file, "r", filter, asWritten).size(), 3u);
    EXPECT_TRUE(asWritten);
}

// A record line is trusted while the listing shows the thumbnail as the line recorded it, and
// only when that was before the list itself was written.
TEST(ThumbnailLists, ARecordLineIsVouchedForOnlyWhileTheListingAgreesAndIsOlderThanTheList) {
    const index::RecordEntry line{"a.jpg.jpg", 5120, "2011-05-06T07:08:09", 267, 200, "r"};
    platform::DirEntry now;
    now.name = "a.jpg.jpg";
    now.size = 5120;
    now.modified = {2011, 5, 6, 7, 8, 9};
    EXPECT_EQ(index::TimeText(now.modified), line.time);
    EXPECT_TRUE(index::Vouched(line, now, "2011-05-06T07:08:10"));
    // Times are whole seconds, so a thumbnail written in the list's own second may have changed
    // after its line was recorded; equal times are not enough.
    EXPECT_FALSE(index::Vouched(line, now, "2011-05-06T07:08:09"));  // the same second
    EXPECT_FALSE(index::Vouched(line, now, ""));                     // no list time
    platform::DirEntry larger = now, later = now;
    // One copy differs in size alone, the other in time alone, and the list is dated much later,
    // so each refusal has a single cause.
    larger.size = 5121;
    later.modified.second = 10;
    EXPECT_FALSE(index::Vouched(line, larger, "2012-01-01T00:00:00"));
    EXPECT_FALSE(index::Vouched(line, later, "2012-01-01T00:00:00"));
}

}  // namespace
}  // namespace corvane::testing
