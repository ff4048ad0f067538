#include <gtest/gtest.h>

#include "index/album.h"
#include "index/gallery_page.h"
#include "index/page_file.h"
#include "index/page_writer.h"
#include "support/page_fixture.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

std::string Marker(const std::string& content) {
    return "<!DOCTYPE html>\r\n<HTML><HEAD><META CHARSET=\"windows-1252\"><META "
           "NAME=\"Corvane-Gallery\" CONTENT=\"" +
           content + "\">\r\n<META NAME=\"viewport\" CONTENT=\"width=device-width\">\r\n";
}

TEST(Album, TheMarkerIsReadFromTheFirstKilobyteOnly) {
    const struct {
        std::string head;
        bool gallery;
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
        marker.images = -1;
        EXPECT_EQ(index::ReadGalleryMarker(c.head, marker), c.gallery) << c.head;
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
    const std::vector<index::ThumbnailLine> lines{index::ThumbnailLine::Thumbnail(9, 9, true), {}};
    index::PageContent page = Content("P:\\x", "*.gif;*.jpg", names);
    page.thumbnails = &lines;
    ASSERT_TRUE(index::WritePageFile("P:\\x\\Corvane.htm", page, fx.services) ==
                index::PageFileResult::kWritten);
    index::GalleryMarker marker;
    ASSERT_TRUE(index::ReadGalleryMarker(fx.ReadFile("P:\\x\\Corvane.htm"), marker));
    EXPECT_EQ(marker.images, 2);
    EXPECT_EQ(marker.folders, 1);
    EXPECT_EQ(marker.cover, "Corvane.thumbs/a%20b.jpg.jpg");
}

TEST(Album, FolderTilesComeFromTheSubfoldersGalleryPagesInTheFolderListsOrder) {
    PosixFixture fx;
    fx.AddDrive('P');
    auto gallery = [&](const std::string& dir, const std::string& content) {
        fx.WriteFile(dir + "\\Corvane.htm", Marker(content));
    };
    gallery("P:\\top\\b", "images=2; folders=1; cover=Corvane.thumbs/x.jpg.jpg");
    gallery("P:\\top\\A", "images=1204; folders=12; cover=2003/y.jpg");
    gallery("P:\\top\\caf\xC3\xA9", "images=1; folders=1; cover=");
    fx.WriteFile("P:\\top\\default\\Corvane.htm", "<HTML><HEAD><TITLE> Corvane - Image Files");
    fx.MakeDir("P:\\top\\no page");
    gallery("P:\\top\\empty", "images=0; folders=0; cover=");
    // Never a tile: the thumbnails' own folder (by its name, hidden or not), hidden and system
    // folders.
    gallery("P:\\top\\corvane.THUMBS", "images=5; folders=1; cover=");
    gallery("P:\\top\\.hidden", "images=5; folders=1; cover=");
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
        EXPECT_EQ(index::FolderCountText(marker, ","), c.text);
    }
}

}  // namespace
}  // namespace corvane::testing
