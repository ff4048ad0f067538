/*
 * Checks the two text lists kept with the thumbnails, one of photos that could not be decoded and
 * one of thumbnails with what they were made from. Whole lists go through the text writers and
 * back through the parsers, which must rebuild the same entries under the same keys. Single lines,
 * good and malformed, then go to the parsers alone. Last comes the rule that decides, from a
 * folder entry and the list's own time, whether a recorded line still holds.
 */
#include <gtest/gtest.h>

#include <string>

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
    // The first line counts although "t" is no time: the form of that field is not checked, while
    // the numbers and the name are.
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
    };
    // A bare line feed ends a line as well, and the last line may have no end at all.
    for (const char* end : {"\r\n", "\n", ""}) {
        for (const Case& c : failedLines)
            EXPECT_EQ(index::ParseFailedList(c.line + std::string(end)).size(), c.taken ? 1u : 0u)
                << c.line;
        for (const Case& c : recordLines)
            EXPECT_EQ(index::ParseRecordList(c.line + std::string(end)).size(), c.taken ? 1u : 0u)
                << c.line;
    }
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
