/*
 * Follows the marker that lets the gallery pages of nested folders link each other. The page
 * writer puts image count, folder count and cover into a page's head; the reader parses them back,
 * and the folder scan turns each subfolder page that has a usable marker into a tile. The parent's
 * page then shows those tiles, adds their counts to its own and passes a cover upward. The way up
 * is worked out separately, from the folder's path and the pages found above it. Hand-made markers
 * drive the reader and scan tests, and one round trip ties them to what the writer produces.
 */
#include <gtest/gtest.h>

#include "index/album.h"
#include "index/gallery_page.h"
#include "index/page_file.h"
#include "index/page_writer.h"
#include "support/page_fixture.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

// The content goes in unescaped, so a test can pass malformed values as well as good ones. The
// text before the gallery META is 58 bytes long, which matters to the case that cuts the head
// short.
std::string Marker(const std::string& content) {
    return "<!DOCTYPE html>\r\n<HTML><HEAD><META CHARSET=\"windows-1252\"><META "
           "NAME=\"Corvane-Gallery\" CONTENT=\"" +
           content + "\">\r\n<META NAME=\"viewport\" CONTENT=\"width=device-width\">\r\n";
}

// The whole string is handed over, so the reader itself has to stop at 1,024 bytes. In the last
// case 964 spaces leave room for 60 bytes of the marker, which end just after the "<M" of the
// gallery META.
TEST(Album, TheMarkerIsReadFromTheFirstKilobyteOnly) {
    const struct {
        std::string head;
        bool gallery;
        // The 16-digit count in the cases would fit a long long, so its refusal shows a limit
        // tighter than overflow.
        long long images, folders;
        std::string cover;
    } cases[] = {
        {Marker("images=48; folders=1; cover=Corvane.thumbs/a%20b.jpg.jpg"), true, 48, 1,
         "Corvane.thumbs/a%20b.jpg.jpg"},
        {Marker("images=1204; folders=12; cover=2003/Corvane.thumbs/x.jpg.jpg"), true, 1204, 12,
         "2003/Corvane.thumbs/x.jpg.jpg"},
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
        // No case expects -1, so a reader that reports success without setting the count fails
        // below.
        marker.images = -1;
        EXPECT_EQ(index::ReadGalleryMarker(c.head, marker), c.gallery) << c.head;
        // After a refusal only the return value is checked; what the marker then holds is left
        // open.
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
    // One entry per name, in the same order: "a b.jpg" has a thumbnail, "c.gif" has none. Both
    // count as images, but only the first can give the cover.
    const std::vector<index::ThumbnailLine> lines{index::ThumbnailLine::Thumbnail(9, 9, true), {}};
    index::PageContent page = Content("P:\\x", "*.gif;*.jpg", names);
    // The page keeps a pointer, so the lines must outlive the write.
    page.thumbnails = &lines;
    ASSERT_TRUE(index::WritePageFile("P:\\x\\Corvane.htm", page, fx.services) ==
                index::PageFileResult::kWritten);
    index::GalleryMarker marker;
    ASSERT_TRUE(index::ReadGalleryMarker(fx.ReadFile("P:\\x\\Corvane.htm"), marker));
    EXPECT_EQ(marker.images, 2);
    EXPECT_EQ(marker.folders, 1);
    // The space is percent-encoded and a second ".jpg" follows the image's full name. The test
    // creates no thumbnail file, so the cover comes from the line alone.
    EXPECT_EQ(marker.cover, "Corvane.thumbs/a%20b.jpg.jpg");
}

TEST(Album, FolderTilesComeFromTheSubfoldersGalleryPagesInTheFolderListsOrder) {
    PosixFixture fx;
    fx.AddDrive('P');
    // Only the page is written, no images, so a tile's counts can come from nothing but the
    // marker.
    auto gallery = [&](const std::string& dir, const std::string& content) {
        fx.WriteFile(dir + "\\Corvane.htm", Marker(content));
    };
    gallery("P:\\top\\b", "images=2; folders=1; cover=Corvane.thumbs/x.jpg.jpg");
    gallery("P:\\top\\A", "images=1204; folders=12; cover=2003/y.jpg");
    gallery("P:\\top\\caf\xC3\xA9", "images=1; folders=1; cover=");
    fx.WriteFile("P:\\top\\default\\Corvane.htm", "<HTML><HEAD><TITLE> Corvane - Image Files");
    fx.MakeDir("P:\\top\\no page");
    // A well-formed marker, but with zero images it earns no tile, whereas the empty cover above
    // does not prevent one.
    gallery("P:\\top\\empty", "images=0; folders=0; cover=");
    // Never a tile: the thumbnails' own folder (by its name, hidden or not), hidden and system
    // folders.
    gallery("P:\\top\\corvane.THUMBS", "images=5; folders=1; cover=");
    gallery("P:\\top\\.hidden", "images=5; folders=1; cover=");
    // The marker is as good as those that give tiles, so only the folder's system attribute, set
    // next, keeps it out.
    gallery("P:\\top\\sys", "images=5; folders=1; cover=");
    fx.MarkSystem("P:\\top\\sys");
    fx.WriteFile("P:\\top\\file.jpg", "not a folder");

    const std::vector<index::FolderTile> tiles =
        index::ReadFolderTiles(fx.fileSystem, fx.collation, "P:\\top");
    std::vector<std::string> names;
    for (const index::FolderTile& t : tiles) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "caf\xC3\xA9"}));
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].marker.images, 1204);
    EXPECT_EQ(tiles[0].marker.cover, "2003/y.jpg");
    EXPECT_EQ(tiles[1].marker.cover, "Corvane.thumbs/x.jpg.jpg");
}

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
        // The folder count includes the folder itself, so 1 means nothing below it and the "in ...
        // folders" part is left out, as it is for 0. The second argument separates the thousands:
        // 1204 becomes "1,204".
        EXPECT_EQ(index::FolderCountText(marker, ","), c.text);
    }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// Finds a line by the CR LF before it, so the page's very first line is never matched. If no line
// end follows, the length is larger than the rest and substr stops at the end of the page.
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
    index::GalleryMarker summer{40, 2, "Corvane.thumbs/s%201.jpg.jpg"}, empty{3, 1, ""};
    const std::vector<index::FolderTile> folders{{"summer #1", summer}, {"x", empty}};
    index::PageContent page = Content("P:\\Photos\\2003", "*.jpg", names);
    page.thumbnails = &lines;
    page.folderTiles = &folders;
    // One flag for each folder above, outermost first.
    page.ancestorLinks = {true, false};  // P:\ has a page, P:\Photos none
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    const std::string& p = out.bytes;
    index::GalleryMarker marker;
    ASSERT_TRUE(index::ReadGalleryMarker(p, marker));
    // 1 image of its own, 40 from "summer #1" and 3 from "x".
    EXPECT_EQ(marker.images, 44);
    EXPECT_EQ(marker.folders, 4);  // its own and those below
    // With no picture of its own, the page takes the first tile's cover and puts the encoded
    // folder name before it. The cover is already encoded and must not be encoded again, or "%20"
    // would turn into "%2520".
    EXPECT_EQ(marker.cover, "summer%20%231/Corvane.thumbs/s%201.jpg.jpg");
    // P: is two levels up, hence "../../"; Photos has no page and stays plain text.
    EXPECT_EQ(LineStarting(p, "<H4>"),
              "<H4><A HREF=\"../../Corvane.htm\">P:</A>\\Photos\\2003\\*.jpg &nbsp;&nbsp;&nbsp; "
              "Image files  on 03/03/2003</H4>");
    EXPECT_EQ(LineStarting(p, "<FIGURE CLASS=\"folder\""),
              "<FIGURE CLASS=\"folder\"><A HREF=\"summer%20%231/Corvane.htm\"><IMG "
              "SRC=\"summer%20%231/Corvane.thumbs/s%201.jpg.jpg\" WIDTH=\"267\" HEIGHT=\"200\" "
              "LOADING=\"lazy\" DECODING=\"async\" ALT=\"summer #1\"></A><FIGCAPTION><A "
              "HREF=\"summer%20%231/Corvane.htm\">summer #1</A><BR>40 images in 2 "
              "folders</FIGCAPTION></FIGURE>");
    // An empty cover gives a tile without an IMG, marked "nopic", and its folder count of 1 is not
    // mentioned.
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
    // The outermost folder comes first and the folder itself is left out. Roots keep their
    // trailing backslash, and a share's root is \\server\share\, so the bare server is never
    // listed.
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
