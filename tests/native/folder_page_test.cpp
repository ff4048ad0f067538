#include <gtest/gtest.h>

#include <optional>

#include "index/folder_page.h"
#include "index/gallery_marker.h"
#include "support/fake_codec.h"
#include "support/image_bytes.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

// What the operation told the front end, in order, and whether the page existed at each.
class RecordingEvents : public index::FolderPageEvents {
public:
    RecordingEvents(PosixFixture& fx, std::string pagePath) : fx_(fx), page_(std::move(pagePath)) {}
    void Building() override { Note("building"); }
    void Progress(const index::ThumbnailProgress& p) override {
        Note("progress " + std::to_string(p.done) + " of " + std::to_string(p.toMake));
    }
    bool StopRequested() override { return stop; }
    void ThumbnailsNotWritten(const std::string& reason) override {
        Note("not written: " + reason);
    }
    std::vector<std::string> told;
    bool stop = false;

private:
    void Note(const std::string& what) {
        told.push_back(what + (fx_.Exists(page_) ? " (page there)" : ""));
    }
    PosixFixture& fx_;
    const std::string page_;
};

class FolderPageTest : public ::testing::Test {
protected:
    FolderPageTest() {
        fx.AddDrive('D');
        fx.WriteFile("D:\\Photos\\sky.jpg", Jpeg(4000, 3000));
    }
    index::FolderPage Write(const index::FolderPagePlace& place = {}) {
        list.SetPattern("*.jpg");
        list.SetPath("D:\\Photos");
        return index::WriteFolderPage(list, "D:\\Photos", request, place, events, fx.services);
    }
    // The marker of a folder's page as a reader of its head finds it.
    std::optional<index::GalleryMarker> OnDisk(const std::string& folder) {
        index::GalleryMarker marker;
        if (!index::ReadFolderMarker(fx.fileSystem, folder, marker)) return std::nullopt;
        return marker;
    }

    PosixFixture fx;
    FakeCodec codec{fx.fileSystem};
    index::FileList list{fx.fileSystem, fx.collation};
    index::PageRequest request;
    RecordingEvents events{fx, "D:\\Photos\\Corvane.htm"};
};

void ExpectSameMarker(const std::optional<index::GalleryMarker>& handed,
                      const std::optional<index::GalleryMarker>& read, const std::string& what) {
    ASSERT_EQ(handed.has_value(), read.has_value()) << what;
    if (!handed) return;
    EXPECT_EQ(handed->images, read->images) << what;
    EXPECT_EQ(handed->folders, read->folders) << what;
    EXPECT_EQ(handed->cover, read->cover) << what;
}

// The marker handed back is the one the page's head carries, so that a walk need not read back
// the page it has just written: a gallery's own, one whose cover has no room in the head, the
// default page's (none) and a page written away from its images (no relative cover).
TEST_F(FolderPageTest, HandsBackTheMarkerItsPageCarries) {
    fx.services.imageCodec = &codec;
    request.thumbnails.emplace();
    index::FolderPage page = Write();
    ASSERT_EQ(page.file, index::PageFileResult::kWritten);
    ASSERT_TRUE(page.marker);
    EXPECT_EQ(page.marker->images, 1);
    EXPECT_EQ(page.marker->cover, "Corvane.thumbs/18/sky.jpg.jpg");
    ExpectSameMarker(page.marker, OnDisk("D:\\Photos"), "gallery");

    // A subfolder's tile adds its counts; its cover is too long for the head's 1,024 bytes.
    const std::vector<index::FolderTile> tiles = {{"sub", {1'204, 12, std::string(1000, 'a')}}};
    fx.Remove("D:\\Photos\\sky.jpg");
    index::FolderPagePlace place;
    place.folderTiles = &tiles;
    page = Write(place);
    ASSERT_TRUE(page.marker);
    EXPECT_EQ(page.marker->images, 1'204);
    EXPECT_EQ(page.marker->folders, 12);
    EXPECT_EQ(page.marker->cover, "");
    ExpectSameMarker(page.marker, OnDisk("D:\\Photos"), "tile with a long cover");

    fx.WriteFile("D:\\Photos\\sky.jpg", Jpeg(4000, 3000));
    request.thumbnails.reset();
    page = Write();
    EXPECT_EQ(page.file, index::PageFileResult::kWritten);
    EXPECT_FALSE(page.marker);
    ExpectSameMarker(page.marker, OnDisk("D:\\Photos"), "default page");

    request.thumbnails.emplace();
    fx.MakeReadOnly("D:\\Photos\\Corvane.htm");
    place = {};
    place.fallbackPath = "C:\\Corvane.htm";
    page = Write(place);
    EXPECT_EQ(page.pagePath, "C:\\Corvane.htm");
    ASSERT_EQ(page.file, index::PageFileResult::kWritten);
    ASSERT_TRUE(page.marker);
    EXPECT_EQ(page.marker->cover, "");  // an absolute file URL is no cover another page takes
    ExpectSameMarker(page.marker, OnDisk("C:\\"), "away from its images");
}

// The front end hears that there is a page before any thumbnail, why no thumbnail can be written
// before the page is written without them, and nothing at all where there is nothing to show.
TEST_F(FolderPageTest, TellsTheFrontEndBeforeThePageIsWritten) {
    fx.services.imageCodec = &codec;
    request.thumbnails.emplace();
    Write();
    EXPECT_EQ(events.told,
              (std::vector<std::string>{"building", "progress 0 of 1", "progress 1 of 1"}));

    events.told.clear();
    fx.Remove("D:\\Photos\\Corvane.htm");
    fx.Remove("D:\\Photos\\Corvane.thumbs");
    fx.WriteFile("D:\\Photos\\Corvane.thumbs", "a file where the folder would go");
    const index::FolderPage page = Write();
    EXPECT_EQ(page.file, index::PageFileResult::kWritten);
    EXPECT_FALSE(page.marker);  // today's page
    EXPECT_EQ(page.thumbnails.reason, "Corvane.thumbs is a file");
    EXPECT_EQ(events.told,
              (std::vector<std::string>{"building", "not written: Corvane.thumbs is a file"}));

    events.told.clear();
    fx.Remove("D:\\Photos\\Corvane.htm");
    fx.Remove("D:\\Photos\\sky.jpg");
    EXPECT_TRUE(Write().nothingToShow);
    EXPECT_TRUE(events.told.empty());
    EXPECT_FALSE(fx.Exists("D:\\Photos\\Corvane.htm"));
}

// A stop asked for while thumbnails are made writes no page: the earlier one stays as it was.
TEST_F(FolderPageTest, AStoppedRunWritesNoPage) {
    fx.WriteFile("D:\\Photos\\Corvane.htm", "the earlier page");
    fx.services.imageCodec = &codec;
    request.thumbnails.emplace();
    events.stop = true;
    const index::FolderPage page = Write();
    EXPECT_TRUE(page.stopped);
    EXPECT_FALSE(page.marker);
    EXPECT_EQ(page.thumbnails.outcome, index::ThumbnailRun::Outcome::kCancelled);
    EXPECT_EQ(fx.ReadFile("D:\\Photos\\Corvane.htm"), "the earlier page");
}

}  // namespace
}  // namespace corvane::testing
