/*
 * Follows a gallery page's marker, the META tag in its head with image and folder counts and a
 * cover, from one page to the page above it. The writer puts the marker into Corvane.htm,
 * ReadGalleryMarker takes it back out, ReadFolderTiles turns the subfolders' markers into tiles,
 * and WritePage adds those tiles up into the next marker. Some tests write to a drive or share set
 * up by PosixFixture, others into a MemoryOutput, and compare exact lines. The later tests feed in
 * covers and counts that the writer would not produce, and ExpectOnlyOwnMarkup parses the finished
 * page to show that nothing of them got through.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <regex>
#include <set>

#include "index/album.h"
#include "index/gallery_marker.h"
#include "index/gallery_page.h"
#include "index/page_file.h"
#include "index/page_text.h"
#include "index/page_writer.h"
#include "index/paths.h"
#include "support/page_fixture.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

// The content goes in as it is, with no escaping, so a test can place quotes and tags inside the
// marker. The text before the content is 96 bytes long, which matters to cases that measure
// against the first kilobyte.
std::string Marker(const std::string& content) {
    return "<!DOCTYPE html>\r\n<HTML><HEAD><META CHARSET=\"windows-1252\"><META "
           "NAME=\"Corvane-Gallery\" CONTENT=\"" +
           content + "\">\r\n<META NAME=\"viewport\" CONTENT=\"width=device-width\">\r\n";
}

// The last case puts 964 spaces in front, so only 60 bytes of the head fall within the limit. The
// content would start 96 bytes in, so the cut lies inside the marker's own META tag and the page
// does not count as a gallery.
TEST(Album, TheMarkerIsReadFromTheFirstKilobyteOnly) {
    const struct {
        std::string head;
        bool gallery;
        long long images, folders;
        std::string cover;
    } cases[] = {
        {Marker("images=48; folders=1; cover=Corvane.thumbs/ba/a%20b.jpg.jpg"), true, 48, 1,
         "Corvane.thumbs/ba/a%20b.jpg.jpg"},
        {Marker("images=1204; folders=12; cover=2003/Corvane.thumbs/09/x.jpg.jpg"), true, 1204, 12,
         "2003/Corvane.thumbs/09/x.jpg.jpg"},
        {Marker("images=3; folders=1; cover="), true, 3, 1, ""},
        // Not a gallery page, or not one this version can read.
        {"<HTML><HEAD><TITLE> Corvane - Image Files from C:\\x</TITLE>\r\n", false, 0, 0, ""},
        {Marker("images=3; cover=a.jpg"), false, 0, 0, ""},
        {Marker("images=-3; folders=1; cover=a.jpg"), false, 0, 0, ""},
        {Marker("images=3x; folders=1; cover=a.jpg"), false, 0, 0, ""},
        {Marker("images=9999999999999999; folders=1; cover="), false, 0, 0, ""},
        // Beyond the first 1,024 bytes, or cut off by them.
        {std::string(1024, ' ') + Marker("images=3; folders=1; cover="), false, 0, 0, ""},
        {std::string(1024 - 60, ' ') + Marker("images=3; folders=1; cover=abcdefghij"), false, 0, 0,
         ""},
    };
    for (const auto& c : cases) {
        index::GalleryMarker marker;
        // No accepted marker can hold -1, so a reader that returns true without setting the count
        // fails the comparison below.
        marker.images = -1;
        EXPECT_EQ(index::ReadGalleryMarker(c.head, marker), c.gallery) << c.head;
        // For a refused head only the return value is checked; what the marker's fields then hold
        // is left open.
        if (!c.gallery) continue;
        EXPECT_EQ(marker.images, c.images) << c.head;
        EXPECT_EQ(marker.folders, c.folders) << c.head;
        EXPECT_EQ(marker.cover, c.cover) << c.head;
    }
}

// A gallery page as the writer writes it: the head holds what a parent's page needs.
TEST(Album, TheWritersMarkerReadsBack) {
    PosixFixture fx;
    fx.AddDrive('P');
    fx.MakeFile("P:\\x\\a b.jpg", 1, {2003, 3, 1, 14, 5, 9});
    fx.MakeFile("P:\\x\\c.gif", 1, {2003, 3, 1, 14, 5, 9});
    const std::vector<std::string> names{"a b.jpg", "c.gif"};
    // The second line is a default one, an image without a picture. It still counts as an image,
    // which is why two are expected below from a single thumbnail.
    const std::vector<index::ThumbnailLine> lines{index::ThumbnailLine::Thumbnail(9, 9, true), {}};
    index::PageContent page = Content("P:\\x", "*.gif;*.jpg", names);
    // The page keeps a pointer to the lines, so the vector must outlive the write.
    page.thumbnails = &lines;
    ASSERT_TRUE(index::WritePageFile("P:\\x\\Corvane.htm", page, fx.services) ==
                index::PageFileResult::kWritten);
    index::GalleryMarker marker;
    ASSERT_TRUE(index::ReadGalleryMarker(fx.ReadFile("P:\\x\\Corvane.htm"), marker));
    EXPECT_EQ(marker.images, 2);
    // There are no folder tiles here: the 1 is the page's own folder, counted because it has
    // images.
    EXPECT_EQ(marker.folders, 1);
    EXPECT_EQ(marker.cover, "Corvane.thumbs/ba/a%20b.jpg.jpg");
}

// Each folder here stands for one reason to get a tile or not. A tile needs a Corvane.htm directly
// in the subfolder, a marker that can be read in it, and at least one image claimed. An ordinary
// page, a missing page and a count of zero each leave the folder out.
TEST(Album, FolderTilesComeFromTheSubfoldersGalleryPagesInTheFolderListsOrder) {
    PosixFixture fx;
    fx.AddDrive('P');
    auto gallery = [&](const std::string& dir, const std::string& content) {
        fx.WriteFile(dir + "\\Corvane.htm", Marker(content));
    };
    gallery("P:\\top\\b", "images=2; folders=1; cover=Corvane.thumbs/09/x.jpg.jpg");
    gallery("P:\\top\\A", "images=1204; folders=12; cover=2003/y.jpg");
    gallery("P:\\top\\caf\xC3\xA9", "images=1; folders=1; cover=");
    fx.WriteFile("P:\\top\\default\\Corvane.htm", "<HTML><HEAD><TITLE> Corvane - Image Files");
    fx.MakeDir("P:\\top\\no page");
    // This marker reads without trouble, but it claims no images, and a tile leading to an empty
    // gallery is not shown.
    gallery("P:\\top\\empty", "images=0; folders=0; cover=");
    // Never a tile: the thumbnails' own folder (by its name, hidden or not), hidden and system
    // folders.
    gallery("P:\\top\\corvane.THUMBS", "images=5; folders=1; cover=");
    // These markers are well formed and claim five images, so only the folder's name or attributes
    // can be what keeps it out of the list.
    gallery("P:\\top\\.hidden", "images=5; folders=1; cover=");
    gallery("P:\\top\\sys", "images=5; folders=1; cover=");
    fx.MarkSystem("P:\\top\\sys");
    fx.WriteFile("P:\\top\\file.jpg", "not a folder");

    const std::vector<index::FolderTile> tiles =
        index::ReadFolderTiles(fx.fileSystem, fx.collation, "P:\\top");
    std::vector<std::string> names;
    for (const index::FolderTile& t : tiles) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "caf\xC3\xA9"}));
    // An assertion that stops the test, because the lines after it index into the vector.
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].marker.images, 1204);
    EXPECT_EQ(tiles[0].marker.cover, "2003/y.jpg");
    EXPECT_EQ(tiles[1].marker.cover, "Corvane.thumbs/09/x.jpg.jpg");
}

// The folder part appears only above one folder, so 0 and 1 both give plain "48 images". The
// thousands separator is the caller's: 1204 with "," becomes "1,204".
TEST(Album, CountTexts) {
    const struct {
        long long images, folders;
        const char* text;
    } cases[] = {
        {1, 1, "1 image"},
        {48, 1, "48 images"},
        {48, 0, "48 images"},
        {1204, 12, "1,204 images in 12 folders"},
        {2, 2, "2 images in 2 folders"},
    };
    for (const auto& c : cases) {
        index::GalleryMarker marker;
        marker.images = c.images;
        marker.folders = c.folders;
        EXPECT_EQ(index::FolderCountText(marker, ","), c.text);
    }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

std::string LineStarting(const std::string& page, const std::string& start) {
    const size_t at = page.find("\r\n" + start);
    if (at == std::string::npos) return "<none>";
    return page.substr(at + 2, page.find("\r\n", at + 2) - at - 2);
}

// Folder tiles above the images, the way up in the heading, and a head that adds up the tree.
TEST(Album, APageShowsItsFoldersAndTheWayUp) {
    PosixFixture fx;
    fx.AddDrive('P');
    fx.MakeFile("P:\\Photos\\2003\\a.jpg", 1, {2003, 3, 1, 14, 5, 9});
    const std::vector<std::string> names{"a.jpg"};
    const std::vector<index::ThumbnailLine> lines{{}};  // no picture of its own
    // The fields are images, folders and cover, in that order. The second marker has no cover, so
    // its tile must come out without a picture.
    index::GalleryMarker summer{40, 2, "Corvane.thumbs/ac/s%201.jpg.jpg"}, empty{3, 1, ""};
    const std::vector<index::FolderTile> folders{{"summer #1", summer}, {"x", empty}};
    index::PageContent page = Content("P:\\Photos\\2003", "*.jpg", names);
    page.thumbnails = &lines;
    page.folderTiles = &folders;
    page.ancestorLinks = {true, false};  // P:\ has a page, P:\Photos none
    // The heading prints the current date, so the clock is fixed before the page is written.
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    const std::string& p = out.bytes;
    index::GalleryMarker marker;
    ASSERT_TRUE(index::ReadGalleryMarker(p, marker));
    // The page's one image plus its tiles' 40 and 3. The folders add up the same way: 1 for
    // itself, then 2 and 1.
    EXPECT_EQ(marker.images, 44);
    EXPECT_EQ(marker.folders, 4);  // its own and those below
    // The page's only image has no picture, so the first tile's cover stands in. It was relative
    // to the subfolder, so the encoded folder name goes in front: "summer #1" becomes
    // "summer%20%231/".
    EXPECT_EQ(marker.cover, "summer%20%231/Corvane.thumbs/ac/s%201.jpg.jpg");
    // Only the drive is linked, since only its flag is true. It lies two folders above
    // P:\Photos\2003, hence the two "../" steps; Photos stays plain text.
    EXPECT_EQ(LineStarting(p, "<H4>"),
              "<H4><A HREF=\"../../Corvane.htm\">P:</A>\\Photos\\2003\\*.jpg &nbsp;&nbsp;&nbsp; "
              "Image files  on 03/03/2003</H4>");
    // A marker carries no size for its cover, so the tile gets 267 by 200 whatever the picture is.
    // The name serves as ALT text and as a second link to the same page.
    EXPECT_EQ(LineStarting(p, "<FIGURE CLASS=\"folder\""),
              "<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A "
              "HREF=\"summer%20%231/Corvane.htm\"><IMG "
              "SRC=\"summer%20%231/Corvane.thumbs/ac/s%201.jpg.jpg\" WIDTH=\"267\" HEIGHT=\"200\" "
              "LOADING=\"lazy\" DECODING=\"async\" ALT=\"summer #1\"></A><FIGCAPTION><A "
              "HREF=\"summer%20%231/Corvane.htm\">summer #1</A><BR>40 images in 2 "
              "folders</FIGCAPTION></FIGURE>");
    EXPECT_EQ(LineStarting(p, "<FIGURE CLASS=\"folder nopic\""),
              "<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A HREF=\"x/Corvane.htm\">x</A><BR>3 "
              "images</FIGCAPTION></FIGURE>");
    // Folders come before the images.
    EXPECT_LT(p.find("CLASS=\"folder"), p.find("a.jpg</A>"));
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The list runs from the root down and leaves out the folder itself. A trailing backslash changes
// nothing, and a root has no folders above it. A share's root is written with its trailing
// backslash, as a drive's is, and the server alone is not listed.
TEST(Album, TheFoldersAboveAndWhichHaveAGallery) {
    const struct {
        std::string folder;
        std::vector<std::string> above;
    } cases[] = {
        {"P:\\Photos\\2003", {"P:\\", "P:\\Photos"}},
        {"P:\\Photos\\2003\\", {"P:\\", "P:\\Photos"}},
        {"P:\\Photos", {"P:\\"}},
        {"P:\\", {}},
        {"\\\\server\\share\\a\\b", {"\\\\server\\share\\", "\\\\server\\share\\a"}},
        {"\\\\server\\share", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(index::FoldersAbove(c.folder), c.above) << c.folder;

    PosixFixture fx;
    fx.AddDrive('P');
    fx.WriteFile("P:\\Corvane.htm", Marker("images=9; folders=2; cover="));
    fx.WriteFile("P:\\Photos\\Corvane.htm", "<HTML><HEAD><TITLE> Corvane - Image Files from P:");
    fx.MakeDir("P:\\Photos\\2003\\June");
    EXPECT_EQ(index::ReadGalleriesAbove(fx.fileSystem, "P:\\Photos\\2003\\June"),
              (std::vector<bool>{true, false, false}));
}

}  // namespace
}  // namespace corvane::testing

// A subfolder's page may be anyone's (a shared folder, an unpacked zip, a synced drive): what its
// marker says is data, and the pages above take from it only what Corvane's own rules write.
namespace corvane::testing {
namespace {

// Covers another's page may name, none in the form Corvane writes one: markup, escapes Corvane
// never writes, ways out of the subfolder, absolute URLs. None holds "; " or "\">", which end a
// marker's field or the marker.
const std::vector<std::string> kHostileCovers = {
    "x.jpg\" onerror=\"pwned()\" data-x=\"",
    "x\" ><script>pwned()</script><b x=\"",
    "x.jpg><script>pwned()</script>",
    "<iframe src=pwned.htm>",
    "pwned&amp;.jpg",
    "pwned x.jpg",
    "pwned'.jpg",
    "x%00pwned.jpg",
    "x%0Apwned.jpg",
    "%2F%2Fpwned/x.jpg",
    "a%5C..%5Cpwned.jpg",
    "C%3A/pwned.jpg",
    "pwned%22.jpg",
    "pwned%3C.jpg",
    "pwned%2f.jpg",  // lower-case hex
    "pwned%c3%a9.jpg",
    "%70wned.jpg",  // "p", which the encoder leaves bare
    "pwned%2E.jpg",
    "pwned%2.jpg",
    "pwned%GG.jpg",
    "pwned%",
    "../../pwned.jpg",
    "a/../../pwned.jpg",
    "%2e%2e/%2e%2e/pwned.jpg",
    "%2E%2E/pwned.jpg",
    "./pwned.jpg",
    "a/./pwned.jpg",
    "Corvane.thumbs/..",
    "http://pwned.example/t.png",
    "HTTPS:pwned.example",
    "file:///etc/pwned",
    "javascript:pwned()",
    "data:image/png;base64,pwned",
    "//pwned/x.jpg",
    "/pwned.jpg",
    "\\pwned.jpg",
    "\\\\pwned\\x.jpg",
    "a\\pwned.jpg",
    "a//pwned.jpg",
    "pwned/",
    "pwned.jpg?x=1",
    "pwned.jpg#x",
};

// Covers in the form Corvane writes them (see AppendUrlSegment and ThumbnailUrl).
const std::vector<std::string> kOwnCovers = {
    "a..b.jpg",
    "..a/b../c...jpg",
    "~x-y_z.jpg",
    "Corvane.thumbs/ba/a%20b.jpg.jpg",
    "Corvane.thumbs/ba/a%20b.jpg%402x.jpg",
    "2003/July%20%232/Corvane.thumbs/f1/fireworks%20%231.jpg.jpg",
    "caf%C3%A9/Corvane.thumbs/2c/%CF%89%20%25%26%27.jpg.jpg",
};

// The check on its own and the marker reader must agree on every cover in both lists. A refused
// cover costs the marker only its cover: the read still succeeds and the counts stay, so the
// folder keeps its tile.
TEST(Album, AMarkersCoverIsBelievedOnlyInTheFormCorvaneWritesIt) {
    for (const std::string& cover : kOwnCovers) {
        EXPECT_TRUE(index::IsEncodedRelativeUrl(cover)) << cover;
        index::GalleryMarker marker;
        ASSERT_TRUE(
            index::ReadGalleryMarker(Marker("images=3; folders=1; cover=" + cover), marker));
        EXPECT_EQ(marker.cover, cover);
    }
    // A cover that is not: the page still counts (its tile shows), without a cover.
    for (const std::string& cover : kHostileCovers) {
        EXPECT_FALSE(index::IsEncodedRelativeUrl(cover)) << cover;
        index::GalleryMarker marker;
        ASSERT_TRUE(index::ReadGalleryMarker(Marker("images=3; folders=1; cover=" + cover), marker))
            << cover;
        EXPECT_EQ(marker.images, 3) << cover;
        EXPECT_EQ(marker.cover, "") << cover;
    }
    // A later cover field is read by the same rule.
    index::GalleryMarker marker;
    ASSERT_TRUE(index::ReadGalleryMarker(
        Marker("images=3; folders=1; cover=a.jpg; cover=../pwned.jpg"), marker));
    // The first field, a.jpg, would have been accepted alone; followed by a refused one it does
    // not survive as the cover.
    EXPECT_EQ(marker.cover, "");
}

// The limit is on digits, not on value: 007 reads as 7, while 1000000000000000 has sixteen digits
// and is refused. Unlike a bad cover, one bad count makes the whole marker unreadable, even when
// the other count is fine. Signs, spaces, hex, exponents and fractions are refused rather than
// read up to the first odd character.
TEST(Album, AMarkersCountsAreOneToFifteenDigits) {
    const struct {
        const char* content;
        bool gallery;
        long long images, folders;
    } cases[] = {
        {"images=999999999999999; folders=999999999999999; cover=", true, 999999999999999,
         999999999999999},
        {"images=0; folders=0; cover=", true, 0, 0},
        {"images=007; folders=1; cover=", true, 7, 1},
        {"images=99999999999999999999; folders=1; cover=", false, 0, 0},
        {"images=1; folders=99999999999999999999; cover=", false, 0, 0},
        {"images=1000000000000000; folders=1; cover=", false, 0, 0},
        {"images=-1; folders=1; cover=", false, 0, 0},
        {"images=1; folders=-9146744073709560916; cover=", false, 0, 0},
        {"images=+1; folders=1; cover=", false, 0, 0},
        {"images= 1; folders=1; cover=", false, 0, 0},
        {"images=1 ; folders=1; cover=", false, 0, 0},
        {"images=; folders=1; cover=", false, 0, 0},
        {"images=0x1F; folders=1; cover=", false, 0, 0},
        {"images=1e3; folders=1; cover=", false, 0, 0},
        {"images=1.5; folders=1; cover=", false, 0, 0},
        {"images=\xD9\xA3; folders=1; cover=", false, 0, 0},  // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        index::GalleryMarker marker;
        EXPECT_EQ(index::ReadGalleryMarker(Marker(c.content), marker), c.gallery) << c.content;
        if (!c.gallery) continue;
        EXPECT_EQ(marker.images, c.images) << c.content;
        EXPECT_EQ(marker.folders, c.folders) << c.content;
    }
}

// Tells whether a character reference starts at the given position: one of the five named ones, or
// a decimal one. For "&#39;" the index starts on the 3, stops on the semicolon, and the answer is
// true. "&#;" fails for want of a digit, and "&#x27;" because hex is not accepted. The position
// must lie within the text.
bool IsReference(const std::string& text, size_t at) {
    for (const char* r : {"&amp;", "&quot;", "&lt;", "&gt;", "&nbsp;"})
        if (text.compare(at, std::strlen(r), r) == 0) return true;
    size_t i = at + 2;
    if (text.compare(at, 2, "&#") != 0) return false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > at + 2 && i < text.size() && text[i] == ';';
}

// A URL the gallery page may write: relative, its segments as Corvane's encoder writes them
// (unreserved bytes and upper-case "%XX", never "." or ".."), after the heading's way up to a
// page above if any.
bool IsOwnUrl(std::string url) {
    while (url.rfind("../", 0) == 0) url.erase(0, 3);
    // Every segment needs at least one character, so a leading slash, a double slash and a
    // trailing slash all fail, as do a colon, a backslash and lower-case hex. Dots are ordinary
    // characters here, so "t0/../x.jpg" still matches and is left to the next pattern.
    static const std::regex segments(
        "(([A-Za-z0-9._~-]|%[0-9A-F]{2})+/)*([A-Za-z0-9._~-]|%[0-9A-F]{2})+");
    // Refuses a segment that is exactly "." or "..". Dots inside a name pass: "a..b.jpg" has no
    // slash or end on both sides of its dots. A step up in a tile's URL comes after the tile's
    // folder name, so it is not removed with the leading ones and is caught here.
    static const std::regex dots("(^|/)\\.\\.?(/|$)");
    return std::regex_match(url, segments) && !std::regex_search(url, dots);
}

// Reads a gallery page as a browser's parser would and checks that it holds only what the
// gallery writer makes: its elements, its attributes (each double-quoted, its text escaped),
// relative URLs in Corvane's own encoding, the marker in its form, one style and one script.
void ExpectOnlyOwnMarkup(const std::string& page) {
    // The first 4,000 bytes of the page go with every failure reported below. The fatal assertions
    // return from this function only, so a caller goes on after one fails.
    SCOPED_TRACE(page.substr(0, 4000));
    static const std::set<std::string> elements{"HTML",       "HEAD", "META", "TITLE", "STYLE",
                                                "BODY",       "H4",   "A",    "DIV",   "FIGURE",
                                                "FIGCAPTION", "IMG",  "BR",   "SCRIPT"};
    // Names are compared byte for byte, so both spellings of CONTENT are listed, and an attribute
    // that the writer starts to use must be added here before its pages pass.
    static const std::set<std::string> attributes{"NAME",   "CONTENT", "content",  "CHARSET",
                                                  "HREF",   "SRC",     "SRCSET",   "WIDTH",
                                                  "HEIGHT", "LOADING", "DECODING", "ALT",
                                                  "CLASS",  "STYLE"};
    static const std::set<std::string> classes{"gallery", "folder", "folder nopic", "nopic",
                                               "nopic broken"};
    const std::regex marker("images=[0-9]{1,15}; folders=[0-9]{1,15}; cover=(.*)");
    const std::string doctype = "<!DOCTYPE html>";
    ASSERT_EQ(page.compare(0, doctype.size(), doctype), 0);
    int scripts = 0, styles = 0, markers = 0;
    // The loop has no step of its own: each branch moves the position. Text advances by one byte,
    // a tag jumps past its ">", and a style or script jumps to its end tag. At the top the
    // position is therefore on text or on the start of a tag, never within one.
    for (size_t at = doctype.size(); at < page.size();) {
        if (page[at] != '<') {  // text
            // A bare ">" in text means that a tag ended earlier than the writer meant, or that a
            // value was not escaped.
            ASSERT_NE(page[at], '>') << "at " << at;
            if (page[at] == '&') {
                ASSERT_TRUE(IsReference(page, at)) << "at " << at;
            }
            ++at;
            continue;
        }
        const bool end = page.compare(at, 2, "</") == 0;
        size_t i = at + (end ? 2 : 1);
        const size_t nameStart = i;
        while (i < page.size() && std::isalnum(static_cast<unsigned char>(page[i]))) ++i;
        const std::string element = page.substr(nameStart, i - nameStart);
        // Anything that does not start with a letter or digit, such as a comment, gives an empty
        // name, which is not in the set and fails here.
        ASSERT_EQ(elements.count(element), 1u) << "element \"" << element << "\" at " << at;
        std::map<std::string, std::string> attrs;
        // End tags may have no attributes: the loop is skipped for them, and a space before their
        // ">" then fails. Reading at the page's very end gives a null character, so a tag that is
        // cut off ends the loop and fails the check for ">".
        while (!end && page[i] == ' ') {
            const size_t n = ++i;
            while (i < page.size() && page[i] != '=' && page[i] != '>' && page[i] != ' ') ++i;
            const std::string name = page.substr(n, i - n);
            ASSERT_EQ(attributes.count(name), 1u) << "attribute \"" << name << "\" at " << at;
            ASSERT_EQ(page.compare(i, 2, "=\""), 0) << name << " at " << at;
            // The value ends at the next quote, as it does in a browser. A cover of x.jpg"
            // onerror="pwned()" written without escaping would give the value x.jpg and then an
            // attribute named onerror, which is not in the set.
            const size_t close = page.find('"', i + 2);
            ASSERT_NE(close, std::string::npos);
            const std::string value = page.substr(i + 2, close - i - 2);
            for (size_t k = 0; k < value.size(); ++k) {
                ASSERT_TRUE(value[k] != '<' && value[k] != '>') << name << "=" << value;
                if (value[k] == '&') {
                    ASSERT_TRUE(IsReference(value, k)) << name << "=" << value;
                }
            }
            // The insertion reports false for a name already present, so an attribute given twice
            // in one tag fails.
            ASSERT_TRUE(attrs.emplace(name, value).second) << name << " twice at " << at;
            i = close + 1;
        }
        ASSERT_EQ(page[i], '>') << "element " << element << " at " << at << " ends with "
                                << page.substr(i, 40);
        at = i + 1;
        // Presence is tested before the lookup, since indexing a map adds a missing name with an
        // empty value, and an empty URL would fail. End tags have no attributes and pass through
        // all these checks.
        for (const char* url : {"HREF", "SRC"}) {
            if (attrs.count(url)) {
                EXPECT_TRUE(IsOwnUrl(attrs[url])) << url << "=" << attrs[url];
            }
        }
        if (attrs.count("SRCSET")) {
            // Exactly two pictures, for 1x and 2x. Spaces and commas separate the entries, so
            // neither may appear inside a URL.
            const std::regex srcset("([^ ,]+) 1x, ([^ ,]+) 2x");
            std::smatch m;
            ASSERT_TRUE(std::regex_match(attrs["SRCSET"], m, srcset)) << attrs["SRCSET"];
            EXPECT_TRUE(IsOwnUrl(m[1].str()) && IsOwnUrl(m[2].str())) << attrs["SRCSET"];
        }
        if (attrs.count("CLASS")) {
            EXPECT_EQ(classes.count(attrs["CLASS"]), 1u) << attrs["CLASS"];
        }
        // A tile's size for the rows, numbers only.
        if (attrs.count("STYLE")) {
            EXPECT_TRUE(std::regex_match(attrs["STYLE"],
                                         std::regex("--w:[0-9]{1,5};--h:[0-9]{1,5}(;--x:1)?")))
                << attrs["STYLE"];
        }
        for (const char* number : {"WIDTH", "HEIGHT"}) {
            if (attrs.count(number)) {
                EXPECT_TRUE(std::regex_match(attrs[number], std::regex("[0-9]{1,5}")));
            }
        }
        if (attrs["NAME"] == "Corvane-Gallery") {
            ++markers;
            std::smatch m;
            // The digits are limited to fifteen, as in the reader, so a page that passes can be
            // read again by the page above it.
            ASSERT_TRUE(std::regex_match(attrs["CONTENT"], m, marker)) << attrs["CONTENT"];
            const std::string cover = m[1];
            EXPECT_TRUE(cover.empty() || index::IsEncodedRelativeUrl(cover)) << cover;
        }
        // Their text is the page's own style and script, up to their end tag.
        if (!end && (element == "STYLE" || element == "SCRIPT")) {
            ++(element == "STYLE" ? styles : scripts);
            // Style and script text may hold "<", ">" and "&" freely, so it is not checked as
            // text. The position is set on the end tag itself, which the next round parses like
            // any other.
            const size_t close = page.find("</" + element + ">", at);
            ASSERT_NE(close, std::string::npos);
            at = close;
        }
    }
    EXPECT_EQ(scripts, 1);
    EXPECT_EQ(styles, 1);
    EXPECT_EQ(markers, 1);
    // Whatever a cover held was left out, not written in some other form.
    EXPECT_EQ(page.find("pwned"), std::string::npos);
}

// However the tiles came to it, the writer writes a cover only in Corvane's form, escapes every
// value it writes (names, the user's separators), and its counts stop at what a marker holds.
TEST(Album, AFolderTileGivesThePageNothingButWhatCorvanesRulesWrite) {
    PosixFixture fx;
    fx.AddDrive('P');
    fx.MakeFile("P:\\top\\a.gif", 1234, {2003, 3, 1, 14, 5, 9});
    const std::vector<std::string> names{"a.gif"};
    const std::vector<index::ThumbnailLine> noPicture{{}}, none;
    std::vector<index::FolderTile> tiles;
    // Each refused cover gets a tile of its own with plain counts, so its number in the name, t0,
    // t1 and so on, leads back to the entry in the list.
    for (const std::string& cover : kHostileCovers)
        tiles.push_back({"t" + std::to_string(tiles.size()), {3, 1, cover}});
    tiles.push_back({"q\"x<y>&z 'w'", {1204, 12, "Corvane.thumbs/ae/a.jpg.jpg"}});
    // In order, the separators for dates, times and thousands, each a character or tag that HTML
    // would act on. They should come out as 03&lt;i&gt;03, 14&quot;05 and 1&amp;204.
    fx.regional.separators = {"<i>", "\"", "&"};
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    for (const bool pictureOfItsOwn : {false, true}) {
        index::PageContent page = Content("P:\\top", "*.gif", names);
        // The name list holds a.gif in both rounds; the count decides whether the page has it. The
        // thumbnail lines must match: none for a count of 0, one without a picture for 1.
        page.count = pictureOfItsOwn ? 1 : 0;
        page.thumbnails = pictureOfItsOwn ? &noPicture : &none;
        page.folderTiles = &tiles;
        MemoryOutput out;
        ASSERT_TRUE(index::WritePage(out, page, fx.services));
        const std::string& p = out.bytes;
        ExpectOnlyOwnMarkup(p);
        // The first tile's cover would stand for the page: it has none.
        index::GalleryMarker marker;
        ASSERT_TRUE(index::ReadGalleryMarker(p, marker));
        // The last tile has a good cover, yet the marker stays empty: the writer does not look
        // past the first tile for a substitute.
        EXPECT_EQ(marker.cover, "");
        EXPECT_EQ(marker.images, static_cast<long long>(kHostileCovers.size()) * 3 + 1204 +
                                     (pictureOfItsOwn ? 1 : 0));
        EXPECT_EQ(
            LineStarting(p, "<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A HREF=\"t0/"),
            "<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A HREF=\"t0/Corvane.htm\">t0</A><BR>3 "
            "images</FIGCAPTION></FIGURE>");
        // The same name is written in two ways. In URLs it is percent-encoded, down to the space
        // and the apostrophe; in ALT and the caption it uses character references, and there the
        // apostrophe can stay because attributes are in double quotes.
        EXPECT_EQ(
            LineStarting(p, "<FIGURE CLASS=\"folder\" "),
            "<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A "
            "HREF=\"q%22x%3Cy%3E%26z%20%27w%27/Corvane.htm\"><IMG "
            "SRC=\"q%22x%3Cy%3E%26z%20%27w%27/Corvane.thumbs/ae/a.jpg.jpg\" WIDTH=\"267\" "
            "HEIGHT=\"200\" LOADING=\"lazy\" DECODING=\"async\" ALT=\"q&quot;x&lt;y&gt;&amp;z "
            "'w'\"></A><FIGCAPTION><A HREF=\"q%22x%3Cy%3E%26z%20%27w%27/Corvane.htm\">q&quot;"
            "x&lt;y&gt;&amp;z 'w'</A><BR>1&amp;204 images in 12 folders</FIGCAPTION></FIGURE>");
        EXPECT_NE(p.find("Image files  on 03&lt;i&gt;03&lt;i&gt;2003</H4>"), std::string::npos);
        if (pictureOfItsOwn) {
            EXPECT_NE(p.find("<BR>1&amp;234 Bytes &nbsp;&nbsp;&nbsp; 03&lt;i&gt;01&lt;i&gt;2003 "
                             "14&quot;05&quot;09</FIGCAPTION>"),
                      std::string::npos);
        }
    }
}

// 9,300 tiles that each claim the most a marker holds: the sum stops there (past it, a signed
// sum overflows), and the page above can still read the page's marker.
TEST(Album, CountsAddUpToTheMostAMarkerHoldsAndNoFurther) {
    // The largest count is 999,999,999,999,999, and a signed 64-bit number has room for 9,223 of
    // them, so 9,300 tiles would run over without the stop. The third case sits at the edge: twice
    // 499,999,999,999,999 is one below the limit and is kept, while twice 500,000,000,000,000 is
    // one above it and is held at the limit.
    PosixFixture fx;
    fx.AddDrive('P');
    const std::vector<std::string> names;
    const std::vector<index::ThumbnailLine> none;
    const struct {
        size_t tiles;
        long long images, folders;  // each tile's
        long long sumImages, sumFolders;
    } cases[] = {
        {9300, index::kMaxMarkerCount, index::kMaxMarkerCount, index::kMaxMarkerCount,
         index::kMaxMarkerCount},
        {2, index::kMaxMarkerCount, 1, index::kMaxMarkerCount, 2},
        {2, index::kMaxMarkerCount / 2, index::kMaxMarkerCount / 2 + 1, index::kMaxMarkerCount - 1,
         index::kMaxMarkerCount},
        {3, 5, 1, 15, 3},
    };
    for (const auto& c : cases) {
        const std::vector<index::FolderTile> tiles(c.tiles, {"x", {c.images, c.folders, ""}});
        index::PageContent page = Content("P:\\top", "*.gif", names);
        page.thumbnails = &none;
        page.folderTiles = &tiles;
        MemoryOutput out;
        ASSERT_TRUE(index::WritePage(out, page, fx.services));
        index::GalleryMarker marker;
        ASSERT_TRUE(index::ReadGalleryMarker(out.bytes, marker)) << out.bytes.substr(0, 300);
        EXPECT_EQ(marker.images, c.sumImages) << c.tiles << " tiles";
        // The page has no images of its own, so its own folder adds nothing: three tiles of one
        // folder each give 3, not 4.
        EXPECT_EQ(marker.folders, c.sumFolders) << c.tiles << " tiles";
    }
}

// The user's path: subfolders whose Corvane.htm someone else made, read from disk; the page above
// them shows their tiles without taking a cover from them, and the page above that still shows
// its tile, whatever they claim.
TEST(Album, APageAboveCraftedSubfoldersTakesOnlyTheirCounts) {
    PosixFixture fx;
    fx.AddDrive('P');
    const struct {
        const char* folder;
        std::string head;
        bool tile;
    } crafted[] = {
        // Sorted first: its cover would stand for the page.
        {"a quote", Marker("images=3; folders=1; cover=x.jpg\" onerror=\"pwned()\" data-x=\""),
         true},
        {"b script", Marker("images=2; folders=1; cover=x\" ><script>pwned()</script><b x=\""),
         true},
        {"c up", Marker("images=1; folders=1; cover=../../pwned.jpg"), true},
        {"d dots", Marker("images=1; folders=1; cover=%2e%2e/%2e%2e/pwned.jpg"), true},
        {"e http", Marker("images=1; folders=1; cover=http://pwned.example/t.png"), true},
        {"f file", Marker("images=1; folders=1; cover=file:///etc/pwned"), true},
        {"g host", Marker("images=1; folders=1; cover=//pwned/x.jpg"), true},
        {"h nul", Marker("images=1; folders=1; cover=x%00pwned.jpg"), true},
        {"i huge", Marker("images=999999999999999; folders=999999999999999; cover="), true},
        {"j huge", Marker("images=999999999999999; folders=999999999999999; cover="), true},
        {"k long", Marker("images=99999999999999999999; folders=1; cover=x.jpg"), false},
        {"l negative", Marker("images=-5; folders=1; cover=x.jpg"), false},
        {"m fine", Marker("images=2; folders=1; cover=Corvane.thumbs/62/a..b.jpg.jpg"), true},
    };
    for (const auto& c : crafted)
        fx.WriteFile(std::string("P:\\top\\mid\\") + c.folder + "\\Corvane.htm", c.head);
    const std::vector<std::string> names;
    const std::vector<index::ThumbnailLine> none;
    // Writes a folder's page to disk and returns its text. The check for the result is a non-fatal
    // one because a fatal assertion cannot be used in a function that returns a value.
    auto writePage = [&](const std::string& folder, const std::vector<index::FolderTile>& tiles) {
        index::PageContent page = Content(folder, "*.jpg", names);
        page.thumbnails = &none;
        page.folderTiles = &tiles;
        page.ancestorLinks = index::ReadGalleriesAbove(fx.fileSystem, folder);
        EXPECT_EQ(index::WritePageFile(folder + "\\Corvane.htm", page, fx.services),
                  index::PageFileResult::kWritten);
        return fx.ReadFile(folder + "\\Corvane.htm");
    };

    const std::vector<index::FolderTile> tiles =
        index::ReadFolderTiles(fx.fileSystem, fx.collation, "P:\\top\\mid");
    std::vector<std::string> shown;
    for (const index::FolderTile& t : tiles) shown.push_back(t.name);
    // The expected names are taken in the table's order, so the table must stay sorted as the
    // folder list sorts; the leading letters see to that. The two folders without a tile have a
    // good cover but a count that cannot be read.
    std::vector<std::string> expected;
    for (const auto& c : crafted)
        if (c.tile) expected.push_back(c.folder);
    EXPECT_EQ(shown, expected);
    // This must come before the tiles of P:\top are read, since the tile for mid is made from the
    // marker in the file written here.
    const std::string mid = writePage("P:\\top\\mid", tiles);
    ExpectOnlyOwnMarkup(mid);
    for (const auto& c : crafted) {
        if (!c.tile || std::string(c.folder) == "m fine") continue;
        std::string link;
        // The link is built with the same encoder as the writer's, so "a quote" is looked for as
        // "a%20quote".
        index::AppendUrlSegment(link, c.folder);
        EXPECT_NE(mid.find("<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A HREF=\"" + link +
                           "/Corvane.htm\">"),
                  std::string::npos)
            << c.folder;
    }
    EXPECT_NE(mid.find("<IMG SRC=\"m%20fine/Corvane.thumbs/62/a..b.jpg.jpg\""), std::string::npos);

    // The page above: mid's tile, counted to the most a marker holds, with no cover.
    const std::vector<index::FolderTile> above =
        index::ReadFolderTiles(fx.fileSystem, fx.collation, "P:\\top");
    ASSERT_EQ(above.size(), 1u);
    EXPECT_EQ(above[0].name, "mid");
    // Two of the subfolders claim the maximum each, so the sum was already held at the limit when
    // mid's page was written.
    EXPECT_EQ(above[0].marker.images, index::kMaxMarkerCount);
    EXPECT_EQ(above[0].marker.folders, index::kMaxMarkerCount);
    // The first tile of mid has no cover, so mid's marker has none either, although the folder "m
    // fine" further down does.
    EXPECT_EQ(above[0].marker.cover, "");
    const std::string top = writePage("P:\\top", above);
    ExpectOnlyOwnMarkup(top);
    EXPECT_NE(top.find("<FIGURE CLASS=\"folder nopic\"><FIGCAPTION><A HREF=\"mid/Corvane.htm\">mid"
                       "</A><BR>999,999,999,999,999 images in 999,999,999,999,999 folders<"),
              std::string::npos);
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// A share's folder: its heading counts the folders above it from the share's root
// ("\\server\share\"), whose page is the highest it may link; "\\server" is no folder.
TEST(Album, AShareFoldersHeadingLinksUpToTheSharesRootAndNoFurther) {
    // The share's root and the folders a and b have pages; c exists only as the page being
    // written. From c the root is three steps up, so its link has three "../" and those of a and b
    // have two and one.
    PosixFixture fx;
    fx.AddShare("\\\\server\\photos");
    for (const char* dir :
         {"\\\\server\\photos\\", "\\\\server\\photos\\a", "\\\\server\\photos\\a\\b"})
        fx.WriteFile(index::JoinPath(dir, "Corvane.htm"), Marker("images=1; folders=1; cover="));
    const std::vector<std::string> names;
    const std::vector<index::ThumbnailLine> none;
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    const struct {
        std::string folder, heading;
    } cases[] = {
        {"\\\\server\\photos\\a\\b\\c",
         "<A HREF=\"../../../Corvane.htm\">\\\\server\\photos</A>\\<A "
         "HREF=\"../../Corvane.htm\">a</A>\\<A HREF=\"../Corvane.htm\">b</A>\\c\\"},
        {"\\\\server\\photos\\a", "<A HREF=\"../Corvane.htm\">\\\\server\\photos</A>\\a\\"},
        {"\\\\server\\photos\\", "\\\\server\\photos\\"},
    };
    for (const auto& c : cases) {
        index::PageContent page = Content(c.folder, "*.jpg", names);
        page.thumbnails = &none;
        page.ancestorLinks = index::ReadGalleriesAbove(fx.fileSystem, c.folder);
        MemoryOutput out;
        ASSERT_TRUE(index::WritePage(out, page, fx.services));
        // Each expected heading ends in a backslash, and the file pattern follows directly. For
        // the root itself there is nothing above to link, so the path is plain text.
        EXPECT_EQ(LineStarting(out.bytes, "<H4>"),
                  "<H4>" + c.heading + "*.jpg &nbsp;&nbsp;&nbsp; Image files  on 03/03/2003</H4>")
            << c.folder;
    }
}

}  // namespace
}  // namespace corvane::testing
