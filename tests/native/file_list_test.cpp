/*
 * Checks how file types become a wildcard pattern, how names match it, and how FileList lists,
 * sorts and selects files. FileList takes a file system and a collation, and setting its path or
 * its pattern reads the directory again once a path is known. Between settings the names are a
 * snapshot. The sort tests compare the list with an independent ordering and test the collation's
 * case folding letter by letter. One test counts the sort keys made, and the last lists 40,000
 * files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "index/file_list.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

using index::BuildTypePattern;
using index::FileList;
using index::MatchesPattern;

TEST(TypePattern, EveryCombinationInGifJpgPngOrder) {
    // With nothing ticked the pattern is ".?" and not an empty string.
    const struct {
        int gif, jpg, png;
        const char* pattern;
    } cases[] = {
        {1, 1, 1, "*.gif;*.jpg;*.png"},
        {1, 1, 0, "*.gif;*.jpg"},
        {1, 0, 1, "*.gif;*.png"},
        {0, 1, 1, "*.jpg;*.png"},
        {1, 0, 0, "*.gif"},
        {0, 1, 0, "*.jpg"},
        {0, 0, 1, "*.png"},
        {0, 0, 0, ".?"},
        {2, 0, -1, "*.gif;*.png"},  // any state but 0 counts as ticked
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildTypePattern(c.gif, c.jpg, c.png), c.pattern) << c.gif << c.jpg << c.png;
}

TEST(TypePattern, WildcardsMatchWholeNamesWithoutRegardToCase) {
    // A star may stand for no characters, so ".gif" matches "*.gif", and it may span dots, as in
    // "a.b.gif". A question mark takes exactly one character, so ".ab" fails ".?". The pattern
    // must reach the end of the name, which rules out "x.gif.bak".
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"PHOTO.GIF", "*.gif", true}, {"a.b.gif", "*.gif", true},    {".gif", "*.gif", true},
        {"x.jpeg", "*.jpg", false},   {"x.gif.bak", "*.gif", false}, {"gif", "*.gif", false},
        {".a", ".?", true},           {".ab", ".?", false},          {"a", ".?", false},
        {"ab.png", "??.PNG", true},   {"a.png", "??.png", false},    {"aXbXc", "a*b*c", true},
        {"aXbXd", "a*b*c", false},    {"anything", "*", true},       {"", "*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

class FileListTest : public ::testing::Test {
protected:
    // Three names fit the default pattern by their endings. The others are there to be left out:
    // endings that only resemble a type, a folder called folder.gif, a hidden file, a system file
    // and a name that begins with a dot.
    void SetUp() override {
        for (const char* name :
             {"a.GIF", "b.gif", "C.jpg", "d.png", "e.bmp", "f.jpeg", "g.gif.txt"})
            fx.MakeFile(std::string("C:\\Photos\\") + name);
        fx.MakeDir("C:\\Photos\\folder.gif");
        fx.MakeFile("C:\\Photos\\hidden.gif");
        fx.MarkHidden("C:\\Photos\\hidden.gif");
        fx.MakeFile("C:\\Photos\\system.jpg");
        fx.MarkSystem("C:\\Photos\\system.jpg");
        fx.MakeFile("C:\\Photos\\.dot.png");
    }
    PosixFixture fx;
    // Declared after fx because it takes references to the fixture's file system and collation.
    FileList list{fx.fileSystem, fx.collation};
};

TEST_F(FileListTest, ListsMatchingVisibleFilesSortedWithoutRegardToCase) {
    EXPECT_EQ(list.Pattern(), "*.gif;*.jpg");  // before the first refresh
    list.SetPath("C:\\Photos");
    EXPECT_EQ(list.Path(), "C:\\Photos");
    // In plain byte order C.jpg would come first, since upper-case letters precede lower-case
    // ones.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"a.GIF", "b.gif", "C.jpg"}));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Name(2), "C.jpg");

    list.SetPattern("*.png");
    // .dot.png has the right ending too, but is not listed.
    EXPECT_EQ(list.Names(), std::vector<std::string>{"d.png"});
    list.SetPattern(".?");
    EXPECT_EQ(list.Count(), 0);
    list.SetPattern("*.gif;*.jpg;*.png");
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"a.GIF", "b.gif", "C.jpg", "d.png"}));
}

TEST_F(FileListTest, ChangesOnDiskShowOnlyAfterTheNextSetting) {
    list.SetPath("C:\\Photos");
    fx.MakeFile("C:\\Photos\\B2.gif");
    fx.Remove("C:\\Photos\\a.GIF");
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"a.GIF", "b.gif", "C.jpg"}));
    // This is the pattern already in force. Setting it again still reads the directory, so it
    // serves as a refresh.
    list.SetPattern("*.gif;*.jpg");
    // Case aside, b.gif and B2.gif differ first at the dot and the 2, and the dot has the lower
    // code.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"b.gif", "B2.gif", "C.jpg"}));

    fx.MakeDir("C:\\Empty");
    // A directory without files is an ordinary empty result, not a failure.
    list.SetPath("C:\\Empty");
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(FileListTest, SelectionIsClearedByEveryRebuild) {
    list.SetPath("C:\\Photos");
    // -1 means that nothing is selected.
    EXPECT_EQ(list.SelectedPosition(), -1);
    list.SetSelectedPosition(2);
    EXPECT_EQ(list.SelectedPosition(), 2);
    // Three names give positions 0 to 2, so 3 is out of range. The throw leaves the earlier
    // selection in place.
    EXPECT_THROW(list.SetSelectedPosition(3), Failure);
    EXPECT_EQ(list.SelectedPosition(), 2);
    list.SetPattern("*.gif");
    EXPECT_EQ(list.SelectedPosition(), -1);
}

TEST_F(FileListTest, FailuresReachTheCaller) {
    list.SetPath("C:\\Photos");
    // An unreadable path changes nothing.
    EXPECT_THROW(list.SetPath("C:\\Missing"), Failure);
    // A failed SetPath keeps the old path together with its names, unlike a failed SetPattern
    // below, which stores the new pattern and empties the list.
    EXPECT_EQ(list.Path(), "C:\\Photos");
    EXPECT_EQ(list.Count(), 3);
    // The directory vanishing under a stored path: the pattern is kept, the list left empty.
    fx.Remove("C:\\Photos");
    EXPECT_THROW(list.SetPattern("*.png"), Failure);
    EXPECT_EQ(list.Pattern(), "*.png");
    EXPECT_EQ(list.Count(), 0);
}

// Most folders of a deep tree hold none of the pattern's files: their names get no sort keys.
TEST_F(FileListTest, AFolderWithoutMatchingFilesMakesNoSortKeys) {
    // Passes the work to the real collation and counts the calls, so the order is unchanged while
    // the cost becomes visible.
    struct Counting : platform::Collation {
        explicit Counting(platform::Collation& wrapped) : inner(wrapped) {}
        void SortKey(std::string_view name, std::string& key) override {
            ++keys;
            inner.SortKey(name, key);
        }
        platform::Collation& inner;
        int keys = 0;
    } counting{fx.collation};
    for (const char* name : {"index.html", "Notes.txt", "b.css", "a.gif.txt"})
        fx.MakeFile(std::string("C:\\Docs\\") + name);
    // The folder's name fits the pattern, but a folder is no matching file and must not cause any
    // keys to be made.
    fx.MakeDir("C:\\Docs\\api.gif");
    FileList docs(fx.fileSystem, counting);
    // Set before the path, so the folder is first read with this pattern.
    docs.SetPattern("*.gif;*.jpg;*.png");
    docs.SetPath("C:\\Docs");
    EXPECT_EQ(docs.Count(), 0);
    EXPECT_EQ(counting.keys, 0);

    // A pattern that finds something sorts the folder's files as before.
    docs.SetPattern("*.txt;*.html");
    EXPECT_EQ(docs.Names(), (std::vector<std::string>{"a.gif.txt", "index.html", "Notes.txt"}));
    // Three names match, yet four keys are made: once something matches, the folder's files are
    // all sorted, b.css included. The subfolder gets no key.
    EXPECT_EQ(counting.keys, 4);
    docs.SetPattern("*.png");
    EXPECT_EQ(docs.Count(), 0);
}

TEST(FileListSort, OrdersLikeACaseBlindComparisonWhateverPrefixTheNamesShare) {
    PosixFixture fx;
    // The names share "img_" in mixed case, and two of them differ only in the twelfth digit, so
    // an order decided by the first few characters alone would fail.
    const std::vector<std::string> names{"IMG_10.jpg",
                                         "img_1.jpg",
                                         "IMG_2.JPG",
                                         "img_100000000001.jpg",
                                         "img_100000000000.jpg",
                                         "Img_1.jpg",
                                         "IMG_1.JPG.jpg",
                                         "img_.jpg",
                                         "IMG_Z.jpg",
                                         "img_\xC3\xA9.jpg",
                                         "img_~.jpg",
                                         "img_a.jpg"};
    for (const std::string& n : names) fx.MakeFile("C:\\S\\" + n);
    FileList list(fx.fileSystem, fx.collation);
    list.SetPattern("*.jpg");  // no path yet: only stored
    EXPECT_EQ(list.Count(), 0);
    list.SetPath("C:\\S");

    std::vector<std::string> expected = names;
    // Folds A to Z only, which is enough here because the one letter beyond ASCII is already lower
    // case.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    // Compares the folded names first and the original bytes when those are equal, so names that
    // differ only in case still have one fixed order.
    std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
        const std::string la = lower(a), lb = lower(b);
        return la != lb ? la < lb : a < b;
    });
    EXPECT_EQ(list.Names(), expected);
    // The dot sorts before the digits, which puts the name without a number first.
    EXPECT_EQ(list.Name(0), "img_.jpg");
    EXPECT_EQ(list.Name(1), "Img_1.jpg");  // then img_1.jpg: same letters, fixed byte order
}

TEST(FileListSort, FoldsTheCaseOfLettersBeyondAsciiAndOrdersByCodePoint) {
    PosixFixture fx;
    // "Äb" was listed before "äa" when only A-Z were folded.
    for (const char* n : {"z.gif",
                          "\xC3\x84"
                          "b.gif",
                          "\xC3\xA4"
                          "a.gif",
                          "\xC3\x89"
                          "b.gif",
                          "\xC3\xA9"
                          "a.gif",
                          "\xCE\xA9"
                          "b.gif",
                          "\xCF\x89"
                          "a.gif",
                          "B.gif", "a.gif",
                          "\xD0\x96"
                          "b.gif",
                          "\xD0\xB6"
                          "a.gif"})
        fx.MakeFile(std::string("C:\\U\\") + n);
    FileList list(fx.fileSystem, fx.collation);
    list.SetPattern("*.gif");
    list.SetPath("C:\\U");
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"a.gif", "B.gif", "z.gif",
                                                      "\xC3\xA4"
                                                      "a.gif",  // äa  (U+00E4)
                                                      "\xC3\x84"
                                                      "b.gif",  // Äb
                                                      "\xC3\xA9"
                                                      "a.gif",  // éa  (U+00E9)
                                                      "\xC3\x89"
                                                      "b.gif",  // Éb
                                                      "\xCF\x89"
                                                      "a.gif",  // ωa  (U+03C9)
                                                      "\xCE\xA9"
                                                      "b.gif",  // Ωb
                                                      "\xD0\xB6"
                                                      "a.gif",  // жa  (U+0436)
                                                      "\xD0\x96"
                                                      "b.gif"}));  // Жb
}

// Every upper-case letter of each folded range against its lower-case partner.
TEST(FileListSort, TheCaseFoldPairsEveryLetterWithItsPartner) {
    platform::posix::CaseFoldCollation collation;
    // Encodes one or two bytes, enough for code points below 0x800; the highest used here is
    // 0x45F. For example 0xE9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
    const auto utf8 = [](uint32_t c) {
        std::string s;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        return s;
    };
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t c = 'A'; c <= 'Z'; ++c) pairs.push_back({c, c + 0x20});
    // Stops at 0xDE because 0xDF is ß, and adding 0x20 to it would give ÿ, whose partner is the Ÿ
    // added separately below.
    for (uint32_t c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) pairs.push_back({c, c + 0x20});  // À..Þ, not ×
    // 0x3A2 is unassigned, and 0x20 above it lies the final sigma, which is already lower case.
    for (uint32_t c = 0x391; c <= 0x3A9; ++c)
        if (c != 0x3A2) pairs.push_back({c, c + 0x20});                        // Α..Ω
    for (uint32_t c = 0x400; c <= 0x40F; ++c) pairs.push_back({c, c + 0x50});  // Ѐ..Џ, Ё/ё
    for (uint32_t c = 0x410; c <= 0x42F; ++c) pairs.push_back({c, c + 0x20});  // А..Я
    pairs.push_back({0x100, 0x101});                                           // Ā ā
    pairs.push_back({0x178, 0xFF});                                            // Ÿ ÿ
    std::string upper, lower;
    for (const auto& [u, l] : pairs) {
        // The trailing x shows that the text after the folded letter is kept. The same two strings
        // are reused, so SortKey must replace what they held.
        collation.SortKey(utf8(u) + "x", upper);
        collation.SortKey(utf8(l) + "x", lower);
        EXPECT_EQ(upper, lower) << std::hex << "U+" << u << " against U+" << l;
        // A name already in lower case is its own key. Comparing the two keys alone would not
        // notice both being folded to something else.
        EXPECT_EQ(lower, utf8(l) + "x") << std::hex << "U+" << l << " is no lower-case letter";
    }
    // Signs that look like letters stay apart.
    collation.SortKey("\xC3\x97", upper);  // ×
    // These two signs are 0x20 apart, just like the letters around them, so a fold over the whole
    // range would wrongly join them.
    collation.SortKey("\xC3\xB7", lower);  // ÷
    EXPECT_NE(upper, lower);
}

TEST(FileListLarge, CountsFortyThousandFilesExactly) {
    PosixFixture fx;
    fx.MakeDir("C:\\Many");
    const std::string host = fx.Host("C:\\Many");
    char name[32];
    // The numbers are padded to five digits, so a file's position in the sorted list equals its
    // number. Even numbers are jpg and odd ones GIF, 20,000 of each.
    for (int i = 0; i < 40000; ++i) {
        std::snprintf(name, sizeof name, "/img%05d.%s", i, i % 2 ? "GIF" : "jpg");
        // Creates an empty file directly in the host folder. Each descriptor is closed at once,
        // since 40,000 open ones could exceed the process limit.
        const int fd = ::open((host + name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    FileList list(fx.fileSystem, fx.collation);
    list.SetPath("C:\\Many");
    ASSERT_EQ(list.Count(), 40000);
    EXPECT_EQ(list.Name(0), "img00000.jpg");
    // 32767 is the largest signed 16-bit value, so the count and the positions after this one
    // would not fit in such a type.
    EXPECT_EQ(list.Name(32767), "img32767.GIF");
    EXPECT_EQ(list.Name(39999), "img39999.GIF");
    list.SetSelectedPosition(39999);
    EXPECT_EQ(list.SelectedPosition(), 39999);
    list.SetPattern("*.gif");
    // Half the files remain, matched although their ending is in upper case.
    EXPECT_EQ(list.Count(), 20000);
}

}  // namespace
}  // namespace corvane::testing
