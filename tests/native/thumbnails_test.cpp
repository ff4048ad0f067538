#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "index/file_list.h"
#include "index/image_header.h"
#include "index/page_text.h"
#include "index/thumbnail_lists.h"
#include "index/thumbnails.h"
#include "platform/case_fold.h"
#include "platform/threads.h"
#include "support/fake_codec.h"
#include "support/image_bytes.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

using index::ThumbnailBox;
using index::ThumbnailRun;


// What Corvane.thumbs holds as one list of names: its own entries beside those of its subfolders
// of thumbnails ("00" to "ff"), in place of those subfolders.
std::vector<std::string> ThumbsNames(const PosixFixture& fx,
                                     const std::string& folder = "C:\\Photos\\Corvane.thumbs") {
    std::vector<std::string> names;
    for (const std::string& name : fx.HostNames(folder)) {
        struct stat st;
        const std::string path = folder + "\\" + name;
        if (name.size() == 2 && std::isxdigit(static_cast<unsigned char>(name[0])) &&
            std::isxdigit(static_cast<unsigned char>(name[1])) &&
            ::lstat(fx.Host(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (const std::string& inner : fx.HostNames(path)) names.push_back(inner);
        } else {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ThumbnailBox, PixelValuesThatCount) {
    struct Case {
        bool chosen;
        const char* text;
        int value;
    } cases[] = {
        {true, "120", 120},   {true, "  120\t", 120}, {true, "1", 1},     {true, "99999", 99999},
        {true, "00200", 200}, {true, "0", 0},         {true, "00000", 0}, {true, "100000", 0},
        {true, "012345", 0},  {true, "12 3", 0},      {true, "-5", 0},    {true, "+5", 0},
        {true, "1e3", 0},     {true, "", 0},          {true, "   ", 0},   {false, "120", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index::CountingPixels(c.chosen, c.text), c.value) << '"' << c.text << '"';
}

TEST(ThumbnailBox, FromOptionsAndFitted) {
    index::PageOptions none, height, width, both, badHeight;
    height.heightChosen = true, height.heightText = "150";
    width.widthChosen = true, width.widthText = " 300 ";
    both.heightChosen = both.widthChosen = true, both.heightText = "100", both.widthText = "100";
    badHeight.heightChosen = true, badHeight.heightText = "abc";
    badHeight.widthChosen = true, badHeight.widthText = "90";
    EXPECT_EQ(index::BoxFromOptions(none), (ThumbnailBox{0, 200}));
    EXPECT_EQ(index::BoxFromOptions(height), (ThumbnailBox{0, 150}));
    EXPECT_EQ(index::BoxFromOptions(width), (ThumbnailBox{300, 0}));
    EXPECT_EQ(index::BoxFromOptions(both), (ThumbnailBox{100, 100}));
    EXPECT_EQ(index::BoxFromOptions(badHeight), (ThumbnailBox{90, 0}));

    struct Case {
        ThumbnailBox box;
        int w, h, tw, th;
    } cases[] = {
        {{0, 200}, 4000, 3000, 267, 200},  // 266.67 rounds up
        {{0, 200}, 3000, 4000, 150, 200},
        {{0, 200}, 1001, 3000, 67, 200},  // 66.73
        {{0, 200}, 999, 600, 333, 200},   // 333.0
        {{0, 200}, 1003, 400, 502, 200},  // 501.5 rounds up
        {{0, 200}, 1, 100000, 1, 200},    // 0.002: never below 1
        {{300, 0}, 4000, 3000, 300, 225},
        {{300, 0}, 100000, 1, 300, 1},
        {{100, 100}, 4000, 3000, 100, 75},  // width binds
        {{100, 100}, 3000, 4000, 75, 100},  // height binds
        {{100, 100}, 500, 500, 100, 100},
        {{160, 90}, 1920, 1080, 160, 90},  // both bind
        {{99999, 99999}, 65535, 65535, 99999, 99999},
    };
    for (const Case& c : cases) {
        int tw = 0, th = 0;
        index::FitInBox(c.box, c.w, c.h, tw, th);
        EXPECT_EQ(tw, c.tw) << c.box.width << "x" << c.box.height << " " << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.box.width << "x" << c.box.height << " " << c.w << "x" << c.h;
    }
    for (int o = 1; o <= 8; ++o) EXPECT_EQ(platform::TurnSwapsSides(o), o >= 5) << o;
}

TEST(ThumbnailNames, FolderPathAndRecord) {
    EXPECT_EQ(index::ThumbnailFolder("P:\\photos"), "P:\\photos\\Corvane.thumbs");
    EXPECT_EQ(index::ThumbnailPath("P:\\", "IMG_0001.jpg"),
              "P:\\Corvane.thumbs\\b2\\IMG_0001.jpg.jpg");
    EXPECT_EQ(index::ThumbnailRecord(123456, {2003, 1, 2, 3, 4, 5}, {0, 200}),
              "Corvane thumbnail v1; size=123456; time=2003-01-02T03:04:05; box=0x200");
}

// A file's identity and change time on the host: equal before and after means untouched.
struct Stamp {
    ino_t inode = 0;
    long long seconds = 0, nanoseconds = 0;
    bool operator==(const Stamp& o) const {
        return inode == o.inode && seconds == o.seconds && nanoseconds == o.nanoseconds;
    }
};
Stamp StampOf(const std::string& host) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

class Thumbnails : public ::testing::Test {
protected:
    Thumbnails() {
        fx.services.imageCodec = &codec;
        options.workers = 2;
    }

    // `listed`, when given, is called between the listing and the thumbnails.
    ThumbnailRun Run(const std::string& pattern = "*.gif;*.jpg;*.png",
                     const std::function<void()>& listed = nullptr) {
        index::FileList list(fx.fileSystem, fx.collation);
        list.SetPattern(pattern);
        list.SetPath("C:\\Photos");
        names = list.Names();
        if (listed) listed();
        return index::MakeThumbnails(list, page, options, fx.services);
    }
    int Line(const ThumbnailRun&, const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << name << " not listed";
        return 0;
    }
    static std::string Thumb(const std::string& name, bool twice = false) {
        return index::ThumbnailPath("C:\\Photos", name, twice);
    }

    PosixFixture fx;
    FakeCodec codec{fx.fileSystem};
    index::PageOptions page;  // no pixels chosen: the box is 200 high
    index::ThumbnailOptions options;
    std::vector<std::string> names;
};

TEST_F(Thumbnails, ThePlanMakesShrinksOnlyAndTurns) {
    fx.WriteFile("C:\\Photos\\big.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\turned.jpg", Jpeg(4000, 3000, 6));
    fx.WriteFile("C:\\Photos\\small.jpg", Jpeg(266, 200));  // no shrinking needed
    fx.WriteFile("C:\\Photos\\exact.png", Png(267, 200));   // the box's own size
    fx.WriteFile("C:\\Photos\\wide.gif", Gif(1000, 100));
    fx.WriteFile("C:\\Photos\\tall.png", Png(300, 3000));
    fx.WriteFile("C:\\Photos\\garbage.jpg", "not an image at all");
    fx.WriteFile("C:\\Photos\\empty.gif", "");
    fx.WriteFile("C:\\Photos\\cut.jpg", Jpeg(4000, 3000).substr(0, 30));
    fx.WriteFile("C:\\Photos\\liar.png", Jpeg(4000, 3000));   // not what its name says
    fx.WriteFile("C:\\Photos\\huge.png", Png(20000, 5001));   // over 100 megapixels
    fx.WriteFile("C:\\Photos\\damaged.jpg", Jpeg(800, 600));  // the codec finds it damaged
    fx.WriteFile("C:\\Photos\\mid.jpg", Jpeg(400, 300));      // short of twice its thumbnail
    codec.undecodable.insert("C:\\Photos\\damaged.jpg");

    const ThumbnailRun run = Run();
    ASSERT_EQ(run.outcome, ThumbnailRun::Outcome::kDone);
    ASSERT_EQ(run.lines.size(), 13u);
    using Picture = index::ThumbnailLine::Picture;
    const index::ThumbnailLine none{Picture::kNone, 0, 0, false, false};
    struct Expect {
        const char* name;
        index::ThumbnailLine line;
    } expected[] = {
        {"big.jpg", index::ThumbnailLine::Thumbnail(267, 200, true)},
        {"turned.jpg", index::ThumbnailLine::Thumbnail(150, 200, true)},
        {"tall.png", index::ThumbnailLine::Thumbnail(20, 200, true)},
        {"mid.jpg", index::ThumbnailLine::Thumbnail(267, 200, false)},
        // 1000x100 at 200 high would be larger than it is: the image itself.
        {"wide.gif", {Picture::kImage, 1000, 100, false, true}},
        {"small.jpg", {Picture::kImage, 266, 200, false, true}},
        {"exact.png", {Picture::kImage, 267, 200, false, true}},
        {"garbage.jpg", none},
        {"empty.gif", none},
        {"cut.jpg", none},
        {"liar.png", none},
        {"huge.png", none},
        {"damaged.jpg", none},
    };
    for (const Expect& e : expected) {
        const index::ThumbnailLine& line = run.lines[Line(run, e.name)];
        EXPECT_TRUE(line == e.line)
            << e.name << ": " << int(line.picture) << " " << line.width << "x" << line.height
            << " 2x " << line.has2x << " decodable " << line.decodable;
        EXPECT_EQ(fx.Exists(Thumb(e.name)), line.Shown()) << e.name;
        EXPECT_EQ(fx.Exists(Thumb(e.name, true)), line.has2x) << e.name;
    }
    EXPECT_EQ(run.made, 4);
    EXPECT_EQ(run.kept, 0);
    EXPECT_EQ(run.notDecoded, 6);

    // The codec saw only the photos to shrink, each with its stored size, turn and targets.
    ASSERT_EQ(codec.requests.size(), 5u);
    for (const platform::ThumbnailRequest& s : codec.requests) {
        EXPECT_EQ(s.quality, 85);
        if (s.orientation == 6) {
            EXPECT_EQ(s.sourceWidth, 4000);
            EXPECT_EQ(s.sourceHeight, 3000);
            EXPECT_EQ(s.width, 150);
            EXPECT_EQ(s.height, 200);
            EXPECT_EQ(s.width2x, 300);
            EXPECT_EQ(s.height2x, 400);
            EXPECT_EQ(s.format, platform::ImageFormat::kJpeg);
            // Its 4:2:0 coefficients, as the frame header gives them, bound its decode.
            EXPECT_EQ(s.coefficientBytes, (500 * 376 + 2 * 250 * 188) * 128ull);
        }
        if (s.sourceWidth == 400) {
            EXPECT_EQ(s.width2x, 0);
        }
    }
    // The thumbnail carries its record.
    std::string comment;
    int w = 0, h = 0;
    ASSERT_TRUE(index::ReadJpegComment(fx.ReadFile(Thumb("big.jpg")), comment, w, h));
    int64_t size = 0;
    platform::LocalTime modified;
    ASSERT_TRUE(fx.fileSystem.FileInfo("C:\\Photos\\big.jpg", size, modified));
    EXPECT_EQ(comment, index::ThumbnailRecord(size, modified, {0, 200}));
    ASSERT_TRUE(index::ReadJpegComment(
        fx.ReadFile("C:\\Photos\\Corvane.thumbs\\52\\big.jpg@2x.jpg"), comment, w, h));
    EXPECT_EQ(comment, index::ThumbnailRecord(size, modified, {0, 400}));
    EXPECT_EQ(w, 533);
    EXPECT_EQ(h, 400);

    // The folder is hidden; the failed list names the photos that could not be decoded.
    EXPECT_TRUE(fx.fileSystem.Attributes("C:\\Photos\\Corvane.thumbs") & platform::kAttrHidden);
    const std::string failed = fx.ReadFile("C:\\Photos\\Corvane.thumbs\\failed.txt");
    for (const char* name :
         {"garbage.jpg", "empty.gif", "cut.jpg", "liar.png", "huge.png", "damaged.jpg"})
        EXPECT_NE(failed.find(std::string("\t") + name + "\r\n"), std::string::npos) << name;
    EXPECT_EQ(failed.find("big.jpg"), std::string::npos);
    EXPECT_EQ(ThumbsNames(fx),
              (std::vector<std::string>{"big.jpg.jpg", "big.jpg@2x.jpg", "failed.txt",
                                        "mid.jpg.jpg", "records.txt", "tall.png.jpg",
                                        "tall.png@2x.jpg", "turned.jpg.jpg", "turned.jpg@2x.jpg"}));
}

// Each photo's outcome over a first run and a second, and the counts, which are added up from
// the outcomes alone. Among them: photos the system fails to decode, whose thumbnail cannot be
// written, that cannot be read or are gone once listed (none of them listed as failed, each tried
// again), and jobs for the 2x alone that end without one, which keep the thumbnail.
TEST_F(Thumbnails, EachPhotosOutcomeAndTheCountsAddedUpFromThem) {
    using index::PhotoOutcome;
    using index::ThumbnailLine;
    const std::string tooLong = std::string(248, 'n') + ".jpg";
    for (const char* name : {"big.jpg", "damaged.jpg", "fails.jpg", "unwritable.jpg", "twice.jpg",
                             "twice-undecodable.jpg", "twice-fails.jpg", "twice-unwritable.jpg"})
        fx.WriteFile("C:\\Photos\\" + std::string(name), Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\" + tooLong, Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\broken.jpg", "not a photo");
    fx.WriteFile("C:\\Photos\\small.gif", Gif(40, 30));
    fx.WriteFile("C:\\Photos\\panorama.png", Png(200000, 500));
    // Listed, but reading it fails: as a photo another program holds locked.
    ASSERT_EQ(::symlink("/dev/null", fx.Host("C:\\Photos\\locked.jpg").c_str()), 0);
    codec.damaged = {"C:\\Photos\\damaged.jpg"};
    codec.systemFails = {"C:\\Photos\\fails.jpg"};
    fx.MakeDir(Thumb("unwritable.jpg"));
    auto goneOnceListed = [&] { fx.Remove("C:\\Photos\\gone.jpg"); };

    const ThumbnailLine none{ThumbnailLine::Picture::kNone, 0, 0, false, true};
    const ThumbnailLine refused{ThumbnailLine::Picture::kNone, 0, 0, false, false};
    const ThumbnailLine shown = ThumbnailLine::Thumbnail(267, 200, true);
    const ThumbnailLine without2x = ThumbnailLine::Thumbnail(267, 200, false);
    const struct {
        std::string name;
        PhotoOutcome first, second;
        ThumbnailLine line;  // after the second
        bool failed;         // in the failed list after the second
    } photos[] = {
        {"big.jpg", PhotoOutcome::kMade, PhotoOutcome::kKept, shown, false},
        {"damaged.jpg", PhotoOutcome::kMadeDamaged, PhotoOutcome::kKept, shown, false},
        {"broken.jpg", PhotoOutcome::kUndecodable, PhotoOutcome::kFailedBefore, refused, true},
        {"fails.jpg", PhotoOutcome::kDecodeFailed, PhotoOutcome::kDecodeFailed, none, false},
        {"unwritable.jpg", PhotoOutcome::kNotWritten, PhotoOutcome::kNotWritten, none, false},
        {"locked.jpg", PhotoOutcome::kUnreadable, PhotoOutcome::kUnreadable, none, false},
        {"gone.jpg", PhotoOutcome::kGone, PhotoOutcome::kGone, none, false},
        {"small.gif",
         PhotoOutcome::kShownAsItself,
         PhotoOutcome::kShownAsItself,
         {ThumbnailLine::Picture::kImage, 40, 30, false, true},
         false},
        {"panorama.png", PhotoOutcome::kTooLongForJpeg, PhotoOutcome::kTooLongForJpeg, none, false},
        {tooLong, PhotoOutcome::kNameTooLong, PhotoOutcome::kNameTooLong, none, false},
        {"twice.jpg", PhotoOutcome::kMade, PhotoOutcome::kMade, shown, false},
        {"twice-undecodable.jpg", PhotoOutcome::kMade, PhotoOutcome::kKept, without2x, false},
        {"twice-fails.jpg", PhotoOutcome::kMade, PhotoOutcome::kKept, without2x, false},
        {"twice-unwritable.jpg", PhotoOutcome::kMade, PhotoOutcome::kKept, without2x, false},
    };

    fx.WriteFile("C:\\Photos\\gone.jpg", Jpeg(4000, 3000));
    const ThumbnailRun first = Run("*.gif;*.jpg;*.png", goneOnceListed);
    ASSERT_EQ(first.outcome, ThumbnailRun::Outcome::kDone);
    ASSERT_EQ(first.outcomes.size(), std::size(photos));
    for (const auto& p : photos)
        EXPECT_EQ(int(first.outcomes[Line(first, p.name)]), int(p.first)) << p.name;
    EXPECT_EQ(first.made, 6);
    EXPECT_EQ(first.damaged, 1);
    EXPECT_EQ(first.kept, 0);
    EXPECT_EQ(first.notDecoded, 4);

    // Only the 2x is missing, and the codec refuses the photo, the system fails it, or the 2x
    // cannot be written.
    for (const char* name :
         {"twice.jpg", "twice-undecodable.jpg", "twice-fails.jpg", "twice-unwritable.jpg"})
        fx.Remove(index::ThumbnailPath("C:\\Photos", name, true));
    codec.undecodable = {"C:\\Photos\\twice-undecodable.jpg"};
    codec.systemFails.insert("C:\\Photos\\twice-fails.jpg");
    fx.MakeDir(index::ThumbnailPath("C:\\Photos", "twice-unwritable.jpg", true));
    fx.WriteFile("C:\\Photos\\gone.jpg", Jpeg(4000, 3000));
    codec.calls.clear();
    const ThumbnailRun second = Run("*.gif;*.jpg;*.png", goneOnceListed);
    ASSERT_EQ(second.outcome, ThumbnailRun::Outcome::kDone);
    const std::string failed = fx.ReadFile("C:\\Photos\\Corvane.thumbs\\failed.txt");
    for (const auto& p : photos) {
        SCOPED_TRACE(p.name);
        const size_t at = Line(second, p.name);
        EXPECT_EQ(int(second.outcomes[at]), int(p.second));
        const ThumbnailLine& line = second.lines[at];
        EXPECT_TRUE(line == p.line) << int(line.picture) << " " << line.width << "x" << line.height
                                    << " 2x " << line.has2x << " decodable " << line.decodable;
        EXPECT_EQ(failed.find("\t" + p.name + "\r\n") != std::string::npos, p.failed);
    }
    EXPECT_EQ(second.made, 1);
    EXPECT_EQ(second.damaged, 0);
    EXPECT_EQ(second.kept, 5);
    EXPECT_EQ(second.notDecoded, 4);
    // What the system failed is tried again; what the codec refused before is not.
    std::sort(codec.calls.begin(), codec.calls.end());
    EXPECT_EQ(codec.calls,
              (std::vector<std::string>{"C:\\Photos\\fails.jpg", "C:\\Photos\\twice-fails.jpg",
                                        "C:\\Photos\\twice-undecodable.jpg",
                                        "C:\\Photos\\twice-unwritable.jpg", "C:\\Photos\\twice.jpg",
                                        "C:\\Photos\\unwritable.jpg"}));
}

TEST_F(Thumbnails, ASecondRunDecodesNothingAndRewritesNothing) {
    // Named in capitals, as cameras name them: its thumbnail must not pass for an orphan.
    fx.WriteFile("C:\\Photos\\IMG_0001.JPG", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\b.jpg", Jpeg(3000, 4000, 8));
    fx.WriteFile("C:\\Photos\\bad.jpg", "garbage");
    fx.WriteFile("C:\\Photos\\c.png", Png(1000, 1000));
    codec.undecodable.insert("C:\\Photos\\c.png");
    const ThumbnailRun first = Run();
    ASSERT_EQ(first.made, 2);
    ASSERT_EQ(first.notDecoded, 2);
    const std::vector<std::string> files{Thumb("IMG_0001.JPG"), Thumb("b.jpg"),
                                         "C:\\Photos\\Corvane.thumbs\\failed.txt",
                                         "C:\\Photos\\Corvane.thumbs\\records.txt"};
    std::vector<Stamp> before;
    for (const std::string& f : files) before.push_back(StampOf(fx.Host(f)));
    const size_t calls = codec.CallCount();

    const ThumbnailRun second = Run();
    EXPECT_EQ(codec.CallCount(), calls);
    EXPECT_EQ(second.made, 0);
    EXPECT_EQ(second.kept, 2);
    EXPECT_EQ(second.notDecoded, 2);
    EXPECT_EQ(second.lines, first.lines);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(StampOf(fx.Host(files[i])) == before[i]) << files[i];
    EXPECT_EQ(ThumbsNames(fx).size(), 6u);  // no temporary file
}

// The record list spares opening a thumbnail while the listing shows it as it was written, and
// only when that was before the list itself was written; otherwise the thumbnail's own comment
// decides, as without the list.
TEST_F(Thumbnails, TheRecordListSparesOpeningThumbnailsTheListingShowsUnchanged) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        fx.WriteFile(std::string("C:\\Photos\\") + name, Jpeg(4000, 3000));
    ASSERT_EQ(Run().made, 3);
    const std::string records = "C:\\Photos\\Corvane.thumbs\\records.txt";
    int64_t size = 0;
    platform::LocalTime written;
    ASSERT_TRUE(fx.fileSystem.FileInfo(Thumb("a.jpg"), size, written));
    // Garbage of the same size and time in a's thumbnail: only opening it tells.
    auto spoil = [&](const std::string& thumb, int64_t bytes) {
        fx.WriteFile(thumb, std::string(static_cast<size_t>(bytes), 'x'));
        fx.SetModified(thumb, written);
    };
    const platform::LocalTime later{written.year + 1, 1, 1, 0, 0, 0};

    // Listed as written, before the list: taken from the list, not opened.
    spoil(Thumb("a.jpg"), size);
    fx.SetModified(records, later);
    ThumbnailRun run = Run();
    EXPECT_EQ(run.kept, 3);
    EXPECT_EQ(run.made, 0);
    EXPECT_EQ(fx.ReadFile(Thumb("a.jpg")), std::string(static_cast<size_t>(size), 'x'));
    EXPECT_EQ(run.lines[Line(run, "a.jpg")].width, 267);

    // Written in the same second as the list: opened, found wrong, made anew.
    fx.SetModified(records, written);
    run = Run();
    EXPECT_EQ(run.made, 1);
    EXPECT_EQ(run.kept, 2);
    EXPECT_NE(fx.ReadFile(Thumb("a.jpg")), std::string(static_cast<size_t>(size), 'x'));

    // A size the list does not know: opened, made anew.
    ASSERT_TRUE(fx.fileSystem.FileInfo(Thumb("b.jpg"), size, written));
    spoil(Thumb("b.jpg"), size + 1);
    fx.SetModified(records, later);
    run = Run();
    EXPECT_EQ(run.made, 1);
    EXPECT_EQ(run.kept, 2);

    // A damaged list: every thumbnail is opened; the good ones are kept and the list is whole
    // again, one line each.
    fx.WriteFile(records, "\t\t\nnot\ta list\n12\tx\n");
    fx.SetModified(records, later);
    run = Run();
    EXPECT_EQ(run.kept, 3);
    EXPECT_EQ(run.made, 0);
    const std::string list = fx.ReadFile(records);
    for (const char* name : {"\ta.jpg.jpg\r\n", "\tb.jpg.jpg\r\n", "\tc.jpg.jpg\r\n",
                             "\ta.jpg@2x.jpg\r\n", "\tb.jpg@2x.jpg\r\n", "\tc.jpg@2x.jpg\r\n"})
        EXPECT_NE(list.find(name), std::string::npos) << name << "\n" << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 7);  // the title and six lines
}

// What a photo says of itself (its EXIF block) reaches its line, is kept in the record list
// beside its thumbnail, or on a line of its own when it is shown as itself, and is not read from
// the photo again while the photo is as it was.
TEST_F(Thumbnails, WhatAPhotoSaysOfItselfIsReadOnceAndKeptInTheRecordList) {
    fx.WriteFile("C:\\Photos\\big.jpg", CameraJpeg(4000, 3000, "2008:01:22 10:11:12", "Harbour"));
    fx.WriteFile("C:\\Photos\\small.jpg", CameraJpeg(120, 90, "2011:02:03 04:05:06", "Pier"));
    fx.WriteFile("C:\\Photos\\plain.png", Png(4000, 3000));
    ThumbnailRun run = Run();
    ASSERT_EQ(run.made, 2);
    const index::ThumbnailLine& big = run.lines[Line(run, "big.jpg")];
    const index::ThumbnailLine& small = run.lines[Line(run, "small.jpg")];
    EXPECT_TRUE(big.Shown());
    EXPECT_EQ(big.facts.taken, "2008-01-22T10:11:12");
    EXPECT_EQ(big.facts.make, "Canon");
    EXPECT_EQ(big.facts.model, "Canon EOS 5D");
    EXPECT_EQ(big.facts.exposure, (index::Rational{1, 250}));
    EXPECT_EQ(big.facts.fNumber, (index::Rational{28, 10}));
    EXPECT_EQ(big.facts.iso, 200);
    EXPECT_EQ(big.facts.focalLength, (index::Rational{28, 1}));
    EXPECT_EQ(big.facts.caption, "Harbour");
    EXPECT_EQ(small.picture, index::ThumbnailLine::Picture::kImage);
    EXPECT_EQ(small.facts.taken, "2011-02-03T04:05:06");
    EXPECT_EQ(small.facts.caption, "Pier");
    EXPECT_EQ(run.lines[Line(run, "plain.png")].facts, index::PhotoFacts());
    const std::vector<index::ThumbnailLine> first = run.lines;
    const std::string records = "C:\\Photos\\Corvane.thumbs\\records.txt";
    const std::string list = fx.ReadFile(records);
    EXPECT_NE(list.find("\t2008-01-22T10:11:12\tCanon\tCanon EOS 5D\t1/250\t28/10\t200\t28/1\t"
                        "Harbour\tbig.jpg.jpg\r\n"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("\t120\t90\tphoto\t2011-02-03T04:05:06\t"), std::string::npos) << list;

    // A photo's line giving a size no photo shown as itself has in the box is not believed: the
    // photo is read again.
    int64_t smallSize = 0;
    platform::LocalTime smallTime;
    ASSERT_TRUE(fx.fileSystem.FileInfo("C:\\Photos\\small.jpg", smallSize, smallTime));
    std::string crafted = list;
    crafted.replace(crafted.find("\t120\t90\tphoto\t"), 7, "\t120\t900");
    fx.WriteFile(records, crafted);
    fx.SetModified(records, {smallTime.year + 1, 1, 1, 0, 0, 0});
    run = Run();
    EXPECT_EQ(run.lines[Line(run, "small.jpg")].width, 120);
    EXPECT_EQ(fx.ReadFile(records), list);

    // Garbage of the photos' own sizes and times: only opening them tells.
    std::map<std::string, platform::LocalTime> times;
    for (const char* name : {"big.jpg", "small.jpg", "plain.png"}) {
        const std::string path = std::string("C:\\Photos\\") + name;
        int64_t size = 0;
        ASSERT_TRUE(fx.fileSystem.FileInfo(path, size, times[name]));
        fx.WriteFile(path, std::string(static_cast<size_t>(size), 'x'));
        fx.SetModified(path, times[name]);
    }
    const platform::LocalTime later{times["big.jpg"].year + 1, 1, 1, 0, 0, 0};
    fx.SetModified(records, later);
    const size_t calls = codec.CallCount();
    run = Run();
    EXPECT_EQ(run.made, 0);
    EXPECT_EQ(run.kept, 2);
    EXPECT_EQ(codec.CallCount(), calls);
    EXPECT_TRUE(run.lines == first);
    EXPECT_EQ(fx.ReadFile(records), list);

    // Changed since: read again (and found to be no image now).
    fx.SetModified("C:\\Photos\\small.jpg", later);
    fx.SetModified(records, {later.year + 1, 1, 1, 0, 0, 0});
    run = Run();
    EXPECT_EQ(run.lines[Line(run, "small.jpg")].facts, index::PhotoFacts());
    EXPECT_EQ(run.lines[Line(run, "small.jpg")].picture, index::ThumbnailLine::Picture::kNone);
    EXPECT_EQ(fx.ReadFile(records).find("\tsmall.jpg\r\n"), std::string::npos);
}

// A record list as written before the photos' facts were kept is taken over: no thumbnail is
// opened or made again, each photo is read once for its facts, and the list is written with
// them.
TEST_F(Thumbnails, ARecordListWithoutFactsIsTakenOverWithoutRemakingThumbnails) {
    fx.WriteFile("C:\\Photos\\big.jpg", CameraJpeg(4000, 3000, "2008:01:22 10:11:12", "Harbour"));
    ASSERT_EQ(Run().made, 1);
    const std::string records = "C:\\Photos\\Corvane.thumbs\\records.txt";
    index::RecordList old = index::ParseRecordList(fx.ReadFile(records));
    ASSERT_EQ(old.size(), 2u);
    for (auto& [key, e] : old) e.facts.reset();
    std::string oldText = index::RecordListText(old);
    oldText =
        "Corvane: thumbnails and what they were made from (size, time, width, height, "
        "record, name)" +
        oldText.substr(oldText.find("\r\n"));
    ASSERT_EQ(oldText.find("Canon"), std::string::npos);
    fx.WriteFile(records, oldText);
    // Garbage of the thumbnails' sizes and times: a thumbnail opened would be made anew.
    std::map<std::string, std::string> thumbs;
    for (const bool twice : {false, true}) {
        const std::string path = index::ThumbnailPath("C:\\Photos", "big.jpg", twice);
        int64_t size = 0;
        platform::LocalTime written;
        ASSERT_TRUE(fx.fileSystem.FileInfo(path, size, written));
        thumbs[path] = std::string(static_cast<size_t>(size), 'x');
        fx.WriteFile(path, thumbs[path]);
        fx.SetModified(path, written);
    }
    int64_t size = 0;
    platform::LocalTime taken;
    ASSERT_TRUE(fx.fileSystem.FileInfo("C:\\Photos\\big.jpg", size, taken));
    const platform::LocalTime later{taken.year + 1, 1, 1, 0, 0, 0};
    fx.SetModified(records, later);
    const size_t calls = codec.CallCount();

    ThumbnailRun run = Run();
    EXPECT_EQ(run.made, 0);
    EXPECT_EQ(run.kept, 1);
    EXPECT_EQ(codec.CallCount(), calls);
    for (const auto& [path, bytes] : thumbs) EXPECT_EQ(fx.ReadFile(path), bytes) << path;
    const index::ThumbnailLine& line = run.lines[Line(run, "big.jpg")];
    EXPECT_TRUE(line.Shown() && line.has2x);
    EXPECT_EQ(line.facts.taken, "2008-01-22T10:11:12");
    EXPECT_EQ(line.facts.caption, "Harbour");
    const std::string list = fx.ReadFile(records);
    EXPECT_NE(list.find("\t2008-01-22T10:11:12\tCanon\t"), std::string::npos) << list;

    // From now on the photo is not read either.
    fx.WriteFile("C:\\Photos\\big.jpg", std::string(static_cast<size_t>(size), 'x'));
    fx.SetModified("C:\\Photos\\big.jpg", taken);
    fx.SetModified(records, {later.year + 1, 1, 1, 0, 0, 0});
    run = Run();
    EXPECT_EQ(run.made, 0);
    EXPECT_EQ(run.lines[Line(run, "big.jpg")].facts.taken, "2008-01-22T10:11:12");
}

// A record list longer than 16 MiB is still read to its end while the folder lists enough
// thumbnails for it: none of them is opened again. What it held of photos not in the folder is
// left out when it is written again.
TEST_F(Thumbnails, ARecordListOfManyMebibytesIsReadToItsEnd) {
    // Thumbnails of one byte, each listed as it is: opening any of them would find it wrong and
    // make it anew.
    const int photos = 2500;  // 5000 thumbnails: the list may run to 20 MiB
    const platform::LocalTime taken{2003, 1, 2, 3, 4, 5}, made{2004, 1, 2, 3, 4, 5};
    const std::string jpeg = Jpeg(4000, 3000);
    index::RecordList listed;
    for (int i = 0; i < photos; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        fx.WriteFile("C:\\Photos\\" + name, jpeg);
        fx.SetModified("C:\\Photos\\" + name, taken);
        for (const bool twice : {false, true}) {
            const std::string thumb = name + (twice ? "@2x.jpg" : ".jpg");
            fx.MakeFile(Thumb(name, twice), 1, made);
            listed[thumb] = {thumb,
                             1,
                             index::TimeText(made),
                             twice ? 533 : 267,
                             twice ? 400 : 200,
                             index::ThumbnailRecord(static_cast<int64_t>(jpeg.size()), taken,
                                                    {0, twice ? 400 : 200})};
            // The photo's facts (none) beside its thumbnail: it is not opened either.
            if (!twice) listed[thumb].facts = index::PhotoFacts();
        }
    }
    const std::string list = index::RecordListText(listed);
    const size_t titleEnd = list.find('\n') + 1;
    // 16 MiB of lines of photos long gone, the title before them and the folder's after them.
    const std::string gone =
        "123\t2003-01-02T03:04:05\t267\t200\tCorvane thumbnail v1; "
        "size=1; time=2003-01-02T03:04:05; box=0x200\tgone-" +
        std::string(100, 'g');
    std::string padded = list.substr(0, titleEnd);
    for (int i = 0; padded.size() < (size_t(16) << 20); ++i)
        padded += gone + std::to_string(i) + ".jpg.jpg\r\n";
    padded += list.substr(titleEnd);
    const std::string records = "C:\\Photos\\Corvane.thumbs\\records.txt";
    fx.WriteFile(records, padded);
    fx.SetModified(records, {2005, 1, 1, 0, 0, 0});

    const ThumbnailRun run = Run("*.jpg");
    EXPECT_EQ(run.made, 0);
    EXPECT_EQ(run.kept, photos);
    EXPECT_EQ(codec.CallCount(), 0u);
    EXPECT_EQ(fx.ReadFile(records), list);
}

// A run that lists only some types keeps the other thumbnails' lines; a folder left without
// thumbnails is left with no thumbnail's line, not a stale one: only the line of the photo shown
// as itself.
TEST_F(Thumbnails, TheRecordListKeepsLinesOfTypesNotListedAndEmptiesWithTheFolder) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\p.png", Png(4000, 3000));
    ASSERT_EQ(Run().made, 2);
    const std::string records = "C:\\Photos\\Corvane.thumbs\\records.txt";
    int64_t size = 0;
    platform::LocalTime written;
    ASSERT_TRUE(fx.fileSystem.FileInfo(Thumb("p.png"), size, written));
    const platform::LocalTime later{written.year + 1, 1, 1, 0, 0, 0};
    fx.SetModified(records, later);

    fx.WriteFile("C:\\Photos\\b.jpg", Jpeg(4000, 3000));
    ASSERT_EQ(Run("*.jpg").made, 1);
    EXPECT_NE(fx.ReadFile(records).find("\tp.png.jpg\r\n"), std::string::npos);
    // Still vouched for: garbage of its size and time is not opened.
    fx.WriteFile(Thumb("p.png"), std::string(static_cast<size_t>(size), 'x'));
    fx.SetModified(Thumb("p.png"), written);
    fx.SetModified(records, later);
    const ThumbnailRun all = Run();
    EXPECT_EQ(all.made, 0);
    EXPECT_EQ(all.kept, 3);

    for (const char* name : {"a.jpg", "b.jpg", "p.png"})
        fx.Remove(std::string("C:\\Photos\\") + name);
    fx.WriteFile("C:\\Photos\\small.gif", Gif(40, 30));
    Run();
    EXPECT_TRUE(fx.Exists(records));
    const std::string left = fx.ReadFile(records);
    EXPECT_EQ(left.find(".jpg"), std::string::npos) << left;
    EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 2) << left;
    EXPECT_NE(left.find("\t40\t30\tphoto\t"), std::string::npos) << left;
    EXPECT_NE(left.find("\tsmall.gif\r\n"), std::string::npos) << left;
}

// A line of the record list is believed only for a size the photo's thumbnail can have in the
// box (the 2x's in the box of twice the size), and one that no ordinary photo's thumbnail has
// (a side more than 4 times the other) only for the size the photo's header gives: a believed
// line spares opening the thumbnail (garbage of its size and time stays unseen), any other
// sends the run to the thumbnail itself, the page shows its real size and the list is mended.
TEST_F(Thumbnails, ARecordedSizeThePhotosThumbnailCannotHaveIsNotBelieved) {
    const std::string folder = "C:\\Photos\\Corvane.thumbs";
    const std::string records = folder + "\\records.txt";
    const struct {
        const char* photo;      // a.jpg: 4000 x 3000; pano.jpg: 2000 x 250, a panorama
        const char* widthText;  // the box: 200 high, or this wide
        const char* thumb;
        int realWidth, realHeight;
        int width, height;  // as the edited line says
        bool believed;
    } cases[] = {
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 267, 200, true},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 65535, 200, false},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 65536, 200, false},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 999999999, 200, false},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 999999999, 1, false},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 801, 200, false},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 1, 200, false},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 49, 200, false},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 267, 201, false},
        {"a.jpg", "", "a.jpg.jpg", 267, 200, 267, 199, false},
        {"a.jpg", "", "a.jpg@2x.jpg", 533, 400, 533, 400, true},
        {"a.jpg", "", "a.jpg@2x.jpg", 533, 400, 267, 200, false},  // the 1x's size
        {"a.jpg", "", "a.jpg@2x.jpg", 533, 400, 65535, 400, false},
        {"a.jpg", "", "a.jpg@2x.jpg", 533, 400, 1601, 400, false},
        {"a.jpg", "300", "a.jpg.jpg", 300, 225, 300, 225, true},
        {"a.jpg", "300", "a.jpg.jpg", 300, 225, 300, 65535, false},
        {"a.jpg", "300", "a.jpg.jpg", 300, 225, 300, 74, false},
        {"a.jpg", "300", "a.jpg@2x.jpg", 600, 450, 600, 450, true},
        {"a.jpg", "300", "a.jpg@2x.jpg", 600, 450, 600, 2401, false},
        {"pano.jpg", "", "pano.jpg.jpg", 1600, 200, 1600, 200, true},
        {"pano.jpg", "", "pano.jpg.jpg", 1600, 200, 1601, 200, false},
        {"pano.jpg", "", "pano.jpg.jpg", 1600, 200, 65535, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.widthText) + " " + c.thumb + " " + std::to_string(c.width) +
                     "x" + std::to_string(c.height));
        page.widthChosen = *c.widthText != 0;
        page.widthText = c.widthText;
        const bool pano = std::string(c.photo) == "pano.jpg";
        fx.Remove("C:\\Photos");
        fx.WriteFile("C:\\Photos\\" + std::string(c.photo),
                     pano ? Jpeg(2000, 250) : Jpeg(4000, 3000));
        ASSERT_EQ(Run().made, 1);
        const std::string sides =
            "\t" + std::to_string(c.realWidth) + "\t" + std::to_string(c.realHeight) + "\t";
        std::string list = fx.ReadFile(records);
        const size_t end = list.find(std::string("\t") + c.thumb + "\r\n");
        ASSERT_NE(end, std::string::npos) << list;
        const size_t at = list.rfind(sides, end);
        ASSERT_NE(at, std::string::npos) << list;
        list.replace(at, sides.size(),
                     "\t" + std::to_string(c.width) + "\t" + std::to_string(c.height) + "\t");
        fx.WriteFile(records, list);
        int64_t size = 0;
        platform::LocalTime written;
        ASSERT_TRUE(fx.fileSystem.FileInfo(
            folder + "\\" + index::ThumbnailBucket(c.photo) + "\\" + c.thumb, size, written));
        const std::string garbage(static_cast<size_t>(size), 'x');
        if (c.believed) {
            fx.WriteFile(folder + "\\" + index::ThumbnailBucket(c.photo) + "\\" + c.thumb, garbage);
            fx.SetModified(folder + "\\" + index::ThumbnailBucket(c.photo) + "\\" + c.thumb,
                           written);
        }
        fx.SetModified(records, {written.year + 1, 1, 1, 0, 0, 0});

        const ThumbnailRun run = Run();
        EXPECT_EQ(run.kept, 1);
        EXPECT_EQ(run.made, 0);
        const index::ThumbnailLine& line = run.lines[Line(run, c.photo)];
        EXPECT_TRUE(line == (pano ? index::ThumbnailLine::Thumbnail(1600, 200, false)
                                  : index::ThumbnailLine::Thumbnail(
                                        *c.widthText ? 300 : 267, *c.widthText ? 225 : 200, true)))
            << line.width << "x" << line.height;
        if (c.believed) {  // taken from the list as it stands: not opened
            EXPECT_EQ(fx.ReadFile(folder + "\\" + index::ThumbnailBucket(c.photo) + "\\" + c.thumb),
                      garbage);
        } else {  // read from the thumbnail, and the list mended
            std::string comment;
            int w = 0, h = 0;
            ASSERT_TRUE(index::ReadJpegComment(
                fx.ReadFile(folder + "\\" + index::ThumbnailBucket(c.photo) + "\\" + c.thumb),
                comment, w, h));
            EXPECT_EQ(w, c.realWidth);
            EXPECT_EQ(h, c.realHeight);
            EXPECT_NE(fx.ReadFile(records).find(sides), std::string::npos);
        }
    }
}

// A thumbnail's own frame is believed only as a line of the record list is: one whose comment
// is the photo's record but whose frame has a size the photo's thumbnail cannot have is made
// anew, and the page never shows it.
TEST_F(Thumbnails, AThumbnailsFrameThePhotosThumbnailCannotHaveIsMadeAnew) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    const std::string folder = "C:\\Photos\\Corvane.thumbs";
    int64_t size = 0;
    platform::LocalTime modified;
    ASSERT_TRUE(fx.fileSystem.FileInfo("C:\\Photos\\a.jpg", size, modified));
    const struct {
        const char* widthText;
        int width, height;  // of the frame
        bool kept;
    } cases[] = {
        {"", 267, 200, true},       {"", 65535, 200, false}, {"", 801, 200, false},
        {"", 1, 200, false},        {"", 267, 201, false},   {"300", 300, 225, true},
        {"300", 300, 65535, false}, {"300", 300, 1, false},  {"300", 301, 225, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.widthText) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        page.widthChosen = *c.widthText != 0;
        page.widthText = c.widthText;
        const index::ThumbnailBox box = index::BoxFromOptions(page);
        const index::ThumbnailBox box2x = index::TwiceBox(box);
        fx.Remove(folder);
        fx.WriteFile(folder + "\\a.jpg.jpg",
                     Jpeg(c.width, c.height, 0, index::ThumbnailRecord(size, modified, box)));
        fx.WriteFile(folder + "\\a.jpg@2x.jpg",
                     Jpeg(box2x.width ? 600 : 533, box2x.width ? 450 : 400, 0,
                          index::ThumbnailRecord(size, modified, box2x)));
        const ThumbnailRun run = Run();
        EXPECT_EQ(run.kept, c.kept ? 1 : 0);
        EXPECT_EQ(run.made, c.kept ? 0 : 1);
        EXPECT_TRUE(run.lines[Line(run, "a.jpg")] ==
                    index::ThumbnailLine::Thumbnail(*c.widthText ? 300 : 267,
                                                    *c.widthText ? 225 : 200, true));
    }
}

// A line carried over for a type not listed now must still be one the old list vouched for:
// a thumbnail rewritten in the same second as the list is opened on the next full run.
TEST_F(Thumbnails, ARecordCarriedOverForAnotherTypeMustStillBeVouchedFor) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\p.png", Png(4000, 3000));
    ASSERT_EQ(Run().made, 2);
    const std::string records = "C:\\Photos\\Corvane.thumbs\\records.txt";
    int64_t size = 0;
    platform::LocalTime thumbTime;
    ASSERT_TRUE(fx.fileSystem.FileInfo(Thumb("p.png"), size, thumbTime));
    ASSERT_NE(fx.ReadFile(records).find("\tp.png.jpg\r\n"), std::string::npos);
    // The list written in the thumbnail's second cannot vouch for its line.
    fx.SetModified(records, thumbTime);
    ASSERT_EQ(Run("*.jpg").made, 0);

    // Garbage of the thumbnail's size and time, under a later list: only opening it tells.
    fx.WriteFile(Thumb("p.png"), std::string(static_cast<size_t>(size), 'x'));
    fx.SetModified(Thumb("p.png"), thumbTime);
    fx.SetModified(records, {thumbTime.year + 1, 1, 1, 0, 0, 0});
    const ThumbnailRun all = Run();
    EXPECT_EQ(all.made, 1);
    EXPECT_EQ(all.kept, 1);
}

TEST_F(Thumbnails, TheFailedListForgetsPhotosThatAreGone) {
    fx.WriteFile("C:\\Photos\\bad.jpg", "not a jpeg");
    fx.WriteFile("C:\\Photos\\worse.jpg", "not a jpeg either");
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    EXPECT_EQ(Run().notDecoded, 2);
    const std::string failed = "C:\\Photos\\Corvane.thumbs\\failed.txt";
    ASSERT_NE(fx.ReadFile(failed).find("\tworse.jpg\r\n"), std::string::npos);
    fx.Remove("C:\\Photos\\worse.jpg");
    // Gone whatever the types listed now.
    EXPECT_EQ(Run("*.png").notDecoded, 0);
    const std::string now = fx.ReadFile(failed);
    EXPECT_EQ(now.find("worse.jpg"), std::string::npos) << now;
    EXPECT_NE(now.find("\tbad.jpg\r\n"), std::string::npos) << now;
}

// When no thumbnail can be written, nothing is decoded, the caller is told why, and nothing is
// listed that would be tried again in vain.
TEST_F(Thumbnails, WhyNoThumbnailCanBeWrittenAndNothingDecodedInVain) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\Corvane.thumbs", "a file in the way");
    ThumbnailRun run = Run();
    EXPECT_EQ(run.outcome, ThumbnailRun::Outcome::kNoFolder);
    EXPECT_EQ(run.reason, "Corvane.thumbs is a file");

    fx.Remove("C:\\Photos\\Corvane.thumbs");
    fx.MakeDir("C:\\Photos\\Corvane.thumbs");
    ASSERT_EQ(::chmod(fx.Host("C:\\Photos\\Corvane.thumbs").c_str(), 0555), 0);
    for (int pass = 0; pass < 2; ++pass) {
        run = Run();
        EXPECT_EQ(run.outcome, ThumbnailRun::Outcome::kNoFolder);
        EXPECT_EQ(run.reason, "Corvane.thumbs cannot be written");
    }
    EXPECT_EQ(codec.CallCount(), 0u);
    ASSERT_EQ(::chmod(fx.Host("C:\\Photos\\Corvane.thumbs").c_str(), 0755), 0);
    EXPECT_EQ(ThumbsNames(fx), std::vector<std::string>{});

    // With nothing to decode there is nothing to write: the kept thumbnails serve.
    EXPECT_EQ(Run().made, 1);
    ASSERT_EQ(::chmod(fx.Host("C:\\Photos\\Corvane.thumbs").c_str(), 0555), 0);
    run = Run();
    EXPECT_EQ(run.outcome, ThumbnailRun::Outcome::kDone);
    EXPECT_EQ(run.kept, 1);
    ASSERT_EQ(::chmod(fx.Host("C:\\Photos\\Corvane.thumbs").c_str(), 0755), 0);
}

// What a folder holds, by name: its files' bytes, and where each link leads; the files of its
// subfolders too, by their names alone.
std::map<std::string, std::string> Contents(const PosixFixture& fx, const std::string& dir) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : fx.HostNames(dir)) {
        const std::string host = fx.Host(dir + "\\" + name);
        char target[4096];
        const ssize_t n = ::readlink(host.c_str(), target, sizeof target);
        struct stat st;
        if (n < 0 && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (const auto& inner : Contents(fx, dir + "\\" + name)) contents.insert(inner);
            continue;
        }
        contents[name] = n >= 0 ? "-> " + std::string(target, static_cast<size_t>(n))
                                : fx.ReadFile(dir + "\\" + name);
    }
    return contents;
}

// A Corvane.thumbs that is a link leads into another's folder: nothing there is read as a
// thumbnail, replaced or removed, whatever it holds, and the page is written without
// thumbnails, as when Corvane.thumbs is a file.
TEST_F(Thumbnails, ACorvaneThumbsThatIsALinkIsNeverFollowed) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    const std::string record =
        index::ThumbnailRecord(5, {2003, 1, 2, 3, 4, 5}, {0, 200});  // any photo's
    fx.WriteFile("C:\\Theirs\\holiday.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Theirs\\family.jpg", Jpeg(3000, 4000));
    fx.WriteFile("C:\\Theirs\\gone.jpg.jpg", Jpeg(267, 200, 0, record));
    fx.WriteFile("C:\\Theirs\\a.jpg.jpg", "their own file");
    fx.WriteFile("C:\\Theirs\\records.txt", "their own notes\r\n");
    fx.WriteFile("C:\\Theirs\\failed.txt", "their own list\r\n");
    const auto before = Contents(fx, "C:\\Theirs");
    const std::string thumbs = fx.Host("C:\\Photos\\Corvane.thumbs");
    for (const char* target : {"../Theirs", "../Theirs/holiday.jpg", "../nowhere"}) {
        SCOPED_TRACE(target);
        fx.Remove("C:\\Photos\\Corvane.thumbs");
        ASSERT_EQ(::symlink(target, thumbs.c_str()), 0);
        const ThumbnailRun run = Run();
        EXPECT_EQ(run.outcome, ThumbnailRun::Outcome::kNoFolder);
        EXPECT_EQ(run.reason, "Corvane.thumbs is a link");
        EXPECT_EQ(run.removed, 0);
        EXPECT_EQ(Contents(fx, "C:\\Theirs"), before);
        EXPECT_TRUE(fx.fileSystem.IsLink("C:\\Photos\\Corvane.thumbs"));
    }
    EXPECT_EQ(codec.CallCount(), 0u);
    EXPECT_EQ(fx.HostNames("C:\\Photos"), (std::vector<std::string>{"Corvane.thumbs", "a.jpg"}));

    // A folder of its own is used again once the link is gone.
    fx.Remove("C:\\Photos\\Corvane.thumbs");
    EXPECT_FALSE(fx.fileSystem.IsLink("C:\\Photos\\Corvane.thumbs"));
    EXPECT_EQ(Run().made, 1);
    EXPECT_FALSE(fx.fileSystem.IsLink("C:\\Photos\\Corvane.thumbs"));
}

// Links inside Corvane.thumbs: a list or a thumbnail that is one is replaced by a file of its
// own, never written through; an orphan that is one goes as a link, or stays, by what it leads
// to; what they lead to stays as it was.
TEST_F(Thumbnails, LinksInsideCorvaneThumbsAreReplacedNeverWrittenThrough) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\bad.jpg", "not a photo");
    fx.WriteFile("C:\\Theirs\\holiday.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Theirs\\family.jpg", Jpeg(3000, 4000));
    fx.WriteFile("C:\\Theirs\\notes.txt", "their own notes\r\n");
    fx.WriteFile("C:\\Theirs\\made.jpg.jpg",
                 Jpeg(267, 200, 0, index::ThumbnailRecord(5, {2003, 1, 2, 3, 4, 5}, {0, 200})));
    const auto before = Contents(fx, "C:\\Theirs");
    fx.MakeDir("C:\\Photos\\Corvane.thumbs");
    const struct {
        const char* name;
        const char* target;
    } links[] = {
        {"a.jpg.jpg", "../../Theirs/holiday.jpg"},   {"a.jpg@2x.jpg", "../../Theirs/family.jpg"},
        {"records.txt", "../../Theirs/notes.txt"},   {"failed.txt", "../../Theirs/notes.txt"},
        {"gone.jpg.jpg", "../../Theirs/family.jpg"}, {"old.jpg.jpg", "../../Theirs/made.jpg.jpg"},
    };
    // The lists in Corvane.thumbs, each thumbnail in its photo's subfolder.
    auto where = [](const std::string& name) {
        const size_t cut = name.find(".jpg");
        if (name.find(".txt") != std::string::npos) return "C:\\Photos\\Corvane.thumbs\\" + name;
        return "C:\\Photos\\Corvane.thumbs\\" + index::ThumbnailBucket(name.substr(0, cut + 4)) +
               "\\" + name;
    };
    for (const auto& l : links) {
        const std::string path = where(l.name);
        fx.MakeDir(path.substr(0, path.rfind('\\')));
        const std::string up = path.find(".txt") == std::string::npos ? "../" : "";
        ASSERT_EQ(::symlink((up + l.target).c_str(), fx.Host(path).c_str()), 0) << l.name;
    }

    const ThumbnailRun run = Run();
    EXPECT_EQ(run.made, 1);
    EXPECT_EQ(run.notDecoded, 1);
    EXPECT_EQ(run.removed, 1);  // the link that led to a thumbnail, not the thumbnail
    EXPECT_EQ(Contents(fx, "C:\\Theirs"), before);
    auto contents = Contents(fx, "C:\\Photos\\Corvane.thumbs");
    EXPECT_EQ(contents.count("old.jpg.jpg"), 0u);
    EXPECT_EQ(contents["gone.jpg.jpg"], "-> ../../../Theirs/family.jpg");
    for (const char* name : {"a.jpg.jpg", "a.jpg@2x.jpg", "records.txt", "failed.txt"})
        EXPECT_FALSE(fx.fileSystem.IsLink(where(name))) << name;
    EXPECT_NE(contents["failed.txt"].find("\tbad.jpg\r\n"), std::string::npos);
    EXPECT_NE(contents["records.txt"].find("\ta.jpg.jpg\r\n"), std::string::npos);
}

// A thumbnail's name is the photo's with ".jpg" added; past 255 characters none can exist. The
// photo gets no picture and counts as not decoded, without entering the failed list. A name
// with room for ".jpg" but not for "@2x.jpg" gets its thumbnail alone.
TEST_F(Thumbnails, APhotoWhoseThumbnailNameWouldBeTooLongIsNotDecoded) {
    const std::string fits = std::string(247, 'a') + ".jpg";     // 251 + 4 = 255
    const std::string tooLong = std::string(248, 'b') + ".jpg";  // 252 + 4 = 256
    fx.WriteFile("C:\\Photos\\" + fits, Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\" + tooLong, Jpeg(4000, 3000));
    for (int pass = 0; pass < 2; ++pass) {
        const ThumbnailRun run = Run();
        EXPECT_EQ(run.made + run.kept, 1);
        EXPECT_EQ(run.notDecoded, 1);
        EXPECT_TRUE(run.lines[Line(run, fits)].Shown());
        EXPECT_FALSE(run.lines[Line(run, fits)].has2x);
        EXPECT_FALSE(run.lines[Line(run, tooLong)].Shown());
        EXPECT_TRUE(run.lines[Line(run, tooLong)].decodable);
    }
    EXPECT_EQ(codec.CallCount(), 1u);
    EXPECT_FALSE(fx.Exists("C:\\Photos\\Corvane.thumbs\\failed.txt"));
}

// A panorama whose thumbnail no JPEG can hold (a side past 65,500 along the box's free side) is
// not decoded, neither on this run nor on the next, and is not listed as failed: a box of
// another shape gives it a thumbnail. Where only twice the size is too long, the thumbnail
// comes alone.
TEST_F(Thumbnails, APanoramaPastWhatAJpegHoldsIsNeverDecodedAndItsTwiceIsLeftOut) {
    fx.WriteFile("C:\\Photos\\panorama.png", Png(200000, 500));  // 80000 x 200
    fx.WriteFile("C:\\Photos\\longest.png", Png(163750, 500));   // 65500 x 200: the most
    fx.WriteFile("C:\\Photos\\long.png", Png(100000, 500));      // 40000 x 200, twice 80000
    using index::ThumbnailLine;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const ThumbnailRun run = Run();
        EXPECT_EQ(run.notDecoded, 1);
        EXPECT_EQ(pass ? run.kept : run.made, 2);
        const ThumbnailLine& panorama = run.lines[Line(run, "panorama.png")];
        EXPECT_FALSE(panorama.Shown());
        EXPECT_TRUE(panorama.decodable);  // a browser shows the photo itself
        EXPECT_TRUE(run.lines[Line(run, "longest.png")] == ThumbnailLine::Thumbnail(65500, 200));
        EXPECT_TRUE(run.lines[Line(run, "long.png")] == ThumbnailLine::Thumbnail(40000, 200));
    }
    // The two that fit were decoded once, neither at twice its size.
    ASSERT_EQ(codec.requests.size(), 2u);
    for (const platform::ThumbnailRequest& r : codec.requests) {
        EXPECT_NE(r.sourceWidth, 200000);
        EXPECT_EQ(r.width2x, 0);
        EXPECT_EQ(r.height2x, 0);
    }
    EXPECT_FALSE(fx.Exists("C:\\Photos\\Corvane.thumbs\\failed.txt"));
    EXPECT_FALSE(fx.Exists("C:\\Photos\\Corvane.thumbs\\0e\\long.png@2x.jpg"));

    // 300 wide: the panorama's thumbnail is 300 x 1, twice that beside it.
    page.widthChosen = true;
    page.widthText = "300";
    const ThumbnailRun wide = Run();
    EXPECT_TRUE(wide.lines[Line(wide, "panorama.png")] == ThumbnailLine::Thumbnail(300, 1, true));
    EXPECT_EQ(wide.notDecoded, 0);
}

// A name with exactly room for "@2x.jpg" (248 + 7 = 255) gets its thumbnail of twice the size,
// in the run that makes it and in the next, which keeps it; one character more, only the
// thumbnail.
TEST_F(Thumbnails, ANameWithExactlyRoomForTheTwiceSizeGetsIt) {
    const std::string exact = std::string(244, 'c') + ".jpg";
    const std::string over = std::string(245, 'd') + ".jpg";
    fx.WriteFile("C:\\Photos\\" + exact, Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\" + over, Jpeg(4000, 3000));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const ThumbnailRun run = Run();
        EXPECT_EQ(pass == 0 ? run.made : run.kept, 2);
        EXPECT_TRUE(run.lines[Line(run, exact)] == index::ThumbnailLine::Thumbnail(267, 200, true));
        EXPECT_TRUE(run.lines[Line(run, over)] == index::ThumbnailLine::Thumbnail(267, 200, false));
    }
    EXPECT_TRUE(fx.Exists(Thumb(exact, true)));
    EXPECT_EQ(codec.CallCount(), 2u);
}

// A thumbnail of twice the size needs twice the thumbnail's size on both sides: 301 x 400 has
// twice its 151 x 200 thumbnail's height, not its width; in a box 300 wide, 600 x 451 has twice
// its 300 x 226 thumbnail's width, not its height.
TEST_F(Thumbnails, TheTwiceSizeNeedsTwiceOnBothSides) {
    const struct {
        const char* widthText;
        int width, height;
        index::ThumbnailLine line;
    } cases[] = {
        {"", 301, 400, index::ThumbnailLine::Thumbnail(151, 200, false)},
        {"", 302, 400, index::ThumbnailLine::Thumbnail(151, 200, true)},
        {"300", 600, 451, index::ThumbnailLine::Thumbnail(300, 226, false)},
        {"300", 600, 452, index::ThumbnailLine::Thumbnail(300, 226, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        page.widthChosen = *c.widthText != 0;
        page.widthText = c.widthText;
        fx.Remove("C:\\Photos");
        fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(c.width, c.height));
        const ThumbnailRun run = Run();
        const index::ThumbnailLine& line = run.lines[Line(run, "a.jpg")];
        EXPECT_TRUE(line == c.line) << line.width << "x" << line.height << " 2x " << line.has2x;
        EXPECT_EQ(fx.Exists("C:\\Photos\\Corvane.thumbs\\ae\\a.jpg@2x.jpg"), c.line.has2x);
    }
}

// Decodes start in the listed order, each once it fits into the budget beside those running:
// a later photo that would fit beside the first waits behind the one that does not.
TEST_F(Thumbnails, DecodesStartInListOrderUnderTheBudget) {
    fx.WriteFile("C:\\Photos\\p0.jpg", Jpeg(4000, 3000));  // costs 48 MB
    fx.WriteFile("C:\\Photos\\p1.jpg", Jpeg(8000, 3000));  // 96 MB: not beside p0
    fx.WriteFile("C:\\Photos\\p2.jpg", Jpeg(4000, 3000));  // would fit beside p0, not p1
    options.workers = 3;
    options.pixelBudget = 120'000'000;
    // The first decode takes long enough for a later one to start beside it, if any may.
    std::atomic<int> calls{0};
    codec.onCall = [&] {
        if (calls++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    const ThumbnailRun run = Run();
    EXPECT_EQ(run.made, 3);
    EXPECT_EQ(codec.calls, (std::vector<std::string>{"C:\\Photos\\p0.jpg", "C:\\Photos\\p1.jpg",
                                                     "C:\\Photos\\p2.jpg"}));
    EXPECT_EQ(codec.maxRunning, 1);
}

// Thumbnails of twice the size: a folder whose thumbnails have none gains them without its
// thumbnails being made again, and a box that leaves a photo short of twice its thumbnail takes
// the old one away.
TEST_F(Thumbnails, TwiceTheSizeIsAddedToAnEarlierFolderAndLeavesWithItsBox) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(1000, 750));
    fx.WriteFile("C:\\Photos\\b.png", Png(4000, 3000));
    ASSERT_EQ(Run().made, 2);
    // As an earlier version left the folder: no 2x files, and no lines of them.
    for (const char* name : {"a.jpg", "b.png"})
        ASSERT_TRUE(fx.fileSystem.RemoveFile(Thumb(name, true)));
    const std::vector<std::string> ones{Thumb("a.jpg"), Thumb("b.png")};
    std::vector<Stamp> before;
    for (const std::string& f : ones) before.push_back(StampOf(fx.Host(f)));
    codec.calls.clear();
    ThumbnailRun run = Run();
    EXPECT_EQ(codec.calls.size(), 2u);
    EXPECT_EQ(run.made, 2);
    for (size_t i = 0; i < ones.size(); ++i)
        EXPECT_TRUE(StampOf(fx.Host(ones[i])) == before[i]) << ones[i] << " was made again";
    EXPECT_TRUE(run.lines[Line(run, "a.jpg")] == index::ThumbnailLine::Thumbnail(267, 200, true));
    EXPECT_TRUE(fx.Exists("C:\\Photos\\Corvane.thumbs\\ae\\a.jpg@2x.jpg"));
    codec.calls.clear();
    run = Run();
    EXPECT_TRUE(codec.calls.empty());
    EXPECT_EQ(run.kept, 2);
    EXPECT_TRUE(run.lines[Line(run, "b.png")].has2x);

    // 400 high: a.jpg (750 high) has no 2x to give any more; b.png still has.
    page.heightChosen = true;
    page.heightText = "400";
    run = Run();
    EXPECT_EQ(run.made, 2);
    EXPECT_TRUE(run.lines[Line(run, "a.jpg")] == index::ThumbnailLine::Thumbnail(533, 400, false));
    EXPECT_FALSE(fx.Exists("C:\\Photos\\Corvane.thumbs\\ae\\a.jpg@2x.jpg"));
    EXPECT_TRUE(run.lines[Line(run, "b.png")] == index::ThumbnailLine::Thumbnail(533, 400, true));
    const std::string list = fx.ReadFile("C:\\Photos\\Corvane.thumbs\\records.txt");
    EXPECT_EQ(list.find("a.jpg@2x.jpg"), std::string::npos) << list;
    EXPECT_NE(list.find("b.png@2x.jpg"), std::string::npos) << list;
}

TEST_F(Thumbnails, ARecordThatDiffersRemakesAndAChangedFailureIsRetried) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\b.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\c.jpg", Jpeg(4000, 3000));
    // As long as the photo that repairs it: only its time tells the two apart.
    const std::string repaired = Jpeg(3000, 3000);
    fx.WriteFile("C:\\Photos\\d.jpg", std::string(repaired.size(), 'x'));
    Run();
    ASSERT_EQ(codec.CallCount(), 3u);

    // a: a new time; b: a new size; c: unchanged; d: repaired.
    fx.SetModified("C:\\Photos\\a.jpg", {2011, 5, 6, 7, 8, 9});
    fx.WriteFile("C:\\Photos\\b.jpg", Jpeg(4000, 3000) + "more");
    fx.SetModified("C:\\Photos\\b.jpg", {2003, 3, 1, 14, 5, 9});
    fx.WriteFile("C:\\Photos\\d.jpg", repaired);
    fx.SetModified("C:\\Photos\\d.jpg", {2012, 1, 2, 3, 4, 5});
    codec.calls.clear();
    ThumbnailRun run = Run();
    // Two workers may enter the codec in either order.
    std::vector<std::string> decoded = codec.calls;
    std::sort(decoded.begin(), decoded.end());
    EXPECT_EQ(decoded, (std::vector<std::string>{"C:\\Photos\\a.jpg", "C:\\Photos\\b.jpg",
                                                 "C:\\Photos\\d.jpg"}));
    EXPECT_EQ(run.made, 3);
    EXPECT_EQ(run.kept, 1);
    EXPECT_EQ(run.notDecoded, 0);
    EXPECT_EQ(fx.ReadFile("C:\\Photos\\Corvane.thumbs\\failed.txt"), "");

    // Another box remakes all; the same box again keeps all.
    page.heightChosen = page.widthChosen = true;
    page.heightText = page.widthText = "100";
    codec.calls.clear();
    run = Run();
    EXPECT_EQ(codec.calls.size(), 4u);
    EXPECT_EQ(run.lines[Line(run, "a.jpg")].width, 100);
    EXPECT_EQ(run.lines[Line(run, "a.jpg")].height, 75);
    codec.calls.clear();
    run = Run();
    EXPECT_TRUE(codec.calls.empty());
    EXPECT_EQ(run.kept, 4);
}

// Only a file that is a thumbnail by its own content goes, never for its name alone: what is not
// Corvane's (a photo, a JPEG with another comment, anything else) stays, as in a folder that
// was never Corvane's.
TEST_F(Thumbnails, RemovesOnlyThumbnailsOfPhotosNoLongerThere) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\unlisted.gif", Gif(4000, 3000));
    fx.MakeFile("C:\\Photos\\notes.txt");
    fx.WriteFile("C:\\Photos\\mid.jpg", Jpeg(400, 300));  // no 2x to give
    const std::string thumbnail =
        Jpeg(267, 200, 0, index::ThumbnailRecord(5, {2003, 1, 2, 3, 4, 5}, {0, 200}));
    for (const char* name :
         {"a.jpg.jpg", "unlisted.gif.jpg", "gone.jpg.jpg", "GONE2.PNG.JPG", "notes.txt.jpg",
          "readme.txt", "failed.txt", "gone.jpg", "~gone.jpg.jpg.12-0.tmp", "unlisted.gif@2x.jpg",
          "gone.jpg@2x.jpg", "GONE2.PNG@2X.JPG"})
        fx.WriteFile(std::string("C:\\Photos\\Corvane.thumbs\\") + name, thumbnail);
    fx.MakeDir("C:\\Photos\\Corvane.thumbs\\sub.jpg");
    const struct {
        const char* name;
        std::string content;
    } others[] = {
        {"holiday.jpg", Jpeg(4000, 3000)},
        {"family.jpg.jpg", Jpeg(267, 200, 0, "Corvane thumbnail v1; size=5; by hand")},
        {"notes.jpg", "x"},
        {"cut.jpg.jpg", thumbnail.substr(0, 12)},
        {"mid.jpg@2x.jpg", Jpeg(800, 600)},
    };
    for (const auto& o : others)
        fx.WriteFile(std::string("C:\\Photos\\Corvane.thumbs\\") + o.name, o.content);

    const ThumbnailRun run = Run("*.jpg");  // whatever the types listed
    // The thumbnails of twice the size go with their photo, not because no photo "x@2x" exists.
    EXPECT_EQ(run.removed, 5);
    EXPECT_EQ(ThumbsNames(fx),
              (std::vector<std::string>{"a.jpg.jpg", "a.jpg@2x.jpg", "cut.jpg.jpg", "failed.txt",
                                        "family.jpg.jpg", "holiday.jpg", "mid.jpg.jpg",
                                        "mid.jpg@2x.jpg", "notes.jpg", "notes.txt.jpg",
                                        "readme.txt", "records.txt", "sub.jpg", "unlisted.gif.jpg",
                                        "unlisted.gif@2x.jpg", "~gone.jpg.jpg.12-0.tmp"}));
    for (const auto& o : others)
        EXPECT_EQ(fx.ReadFile(std::string("C:\\Photos\\Corvane.thumbs\\") + o.name), o.content)
            << o.name;
    // The thumbnail of a.jpg held another photo's record: made anew; mid.jpg's is new.
    EXPECT_EQ(run.made, 2);
}

// The subfolder of a photo's thumbnails comes from its name alone, whatever its case, and
// spreads a camera's names evenly; the page's URL leads to the very file.
TEST(ThumbnailNames, SubfoldersFoldCaseAndSpreadNames) {
    EXPECT_EQ(index::ThumbnailBucket("IMG_0001.JPG"), index::ThumbnailBucket("img_0001.jpg"));
    EXPECT_EQ(index::ThumbnailBucket("\xC3\x89t\xC3\xA9.jpg"),
              index::ThumbnailBucket("\xC3\xA9T\xC3\xA9.JPG"));
    std::map<std::string, int> counts;
    for (int i = 0; i < 25600; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
        const std::string bucket = index::ThumbnailBucket(name);
        ASSERT_EQ(bucket.size(), 2u);
        ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(bucket[0])) &&
                    std::isxdigit(static_cast<unsigned char>(bucket[1])) &&
                    bucket == platform::FoldText(bucket))
            << bucket;
        ++counts[bucket];
    }
    EXPECT_EQ(counts.size(), 256u);
    for (const auto& [bucket, n] : counts) EXPECT_LT(n, 200) << bucket;  // 100 each on average
    for (const std::string name : {"a b.jpg", "caf\xC3\xA9 #1.png", "x%41.gif"}) {
        const std::string bucket = index::ThumbnailBucket(name);
        std::string encoded;
        index::AppendUrlSegment(encoded, name);
        EXPECT_EQ(index::ThumbnailUrl(name, false),
                  "Corvane.thumbs/" + bucket + "/" + encoded + ".jpg");
        EXPECT_EQ(index::ThumbnailUrl(name, true),
                  "Corvane.thumbs/" + bucket + "/" + encoded + "%402x.jpg");
        EXPECT_EQ(index::ThumbnailPath("P:\\x", name, true),
                  "P:\\x\\Corvane.thumbs\\" + bucket + "\\" + name + "@2x.jpg");
    }
}

// A Corvane.thumbs of the layout before subfolders, all of it in one folder: its thumbnails are
// moved into their subfolders, not made again, the same files with their times, and the record
// list still vouches for them. Its own thumbnails of photos gone go, and so does a second copy
// of one already in place; what is not Corvane's own stays where it is.
TEST_F(Thumbnails, AFlatFolderOfAnEarlierVersionIsTakenOverWithoutMakingAnything) {
    const char* photos[] = {"IMG_0001.JPG", "b.jpg", "c.png", "d.jpg"};
    for (const char* photo : photos)
        fx.WriteFile(std::string("C:\\Photos\\") + photo,
                     std::string(photo) == "c.png" ? Png(4000, 3000) : Jpeg(4000, 3000));
    ASSERT_EQ(Run().made, 4);
    const std::string folder = "C:\\Photos\\Corvane.thumbs";
    // Back to one folder, as an earlier version left it: d.jpg's thumbnail without the record
    // list's word for it (its line gone), and c.png's 2x left in place as well.
    std::map<std::string, Stamp> stamps;
    for (const char* photo : photos)
        for (bool twice : {false, true}) {
            const std::string from = Thumb(photo, twice);
            const std::string name = from.substr(from.rfind('\\') + 1);
            stamps[name] = StampOf(fx.Host(from));
            if (std::string(photo) == "c.png" && twice) {
                ASSERT_EQ(::link(fx.Host(from).c_str(), fx.Host(folder + "\\" + name).c_str()), 0);
                continue;
            }
            ASSERT_EQ(::rename(fx.Host(from).c_str(), fx.Host(folder + "\\" + name).c_str()), 0);
        }
    std::string list = fx.ReadFile(folder + "\\records.txt");
    const size_t line = list.find("\td.jpg.jpg\r\n");
    ASSERT_NE(line, std::string::npos);
    list.erase(list.rfind("\r\n", line) + 2, line + 13 - (list.rfind("\r\n", line) + 2));
    fx.WriteFile(folder + "\\records.txt", list);
    fx.SetModified(folder + "\\records.txt", {2004, 1, 1, 0, 0, 0});
    // An orphan of ours, one in a subfolder not its own, and a file not ours under a
    // thumbnail's name: the last is no thumbnail of the page.
    const std::string ours =
        Jpeg(267, 200, 0, index::ThumbnailRecord(5, {2003, 1, 2, 3, 4, 5}, {0, 200}));
    fx.WriteFile(folder + "\\gone.jpg.jpg", ours);
    fx.WriteFile("C:\\Photos\\e.jpg", Jpeg(4000, 3000));
    fx.WriteFile(folder + "\\" + index::ThumbnailBucket("gone.jpg") + "\\e.jpg.jpg", ours);
    fx.WriteFile("C:\\Photos\\f.jpg", Jpeg(4000, 3000));
    fx.WriteFile(folder + "\\f.jpg.jpg", "their own");
    for (const auto& entry : fx.HostNames(folder))
        if (entry.size() == 2) ::rmdir(fx.Host(folder + "\\" + entry).c_str());  // the empty ones

    const size_t calls = codec.CallCount();
    const ThumbnailRun run = Run();
    EXPECT_EQ(run.removed, 2);  // gone.jpg's, and c.png's second copy
    EXPECT_EQ(run.kept, 4);
    // e.jpg's thumbnail held another's record, f.jpg had none of ours: each made in its place.
    EXPECT_EQ(run.made, 2);
    EXPECT_EQ(codec.CallCount(), calls + 2);
    for (const char* photo : photos)
        for (bool twice : {false, true}) {
            const std::string at = Thumb(photo, twice);
            EXPECT_TRUE(StampOf(fx.Host(at)) == stamps[at.substr(at.rfind('\\') + 1)]) << at;
        }
    EXPECT_TRUE(fx.Exists(Thumb("e.jpg")));
    EXPECT_TRUE(fx.Exists(Thumb("f.jpg")));
    EXPECT_EQ(fx.ReadFile(folder + "\\f.jpg.jpg"), "their own");
    std::vector<std::string> flat;
    for (const std::string& name : fx.HostNames(folder))
        if (name.size() != 2) flat.push_back(name);
    EXPECT_EQ(flat, (std::vector<std::string>{"f.jpg.jpg", "records.txt"}));
    // The page's lines are those a run in the new layout gives, and the next run keeps all.
    for (const char* photo : photos) EXPECT_TRUE(run.lines[Line(run, photo)].has2x) << photo;
    const ThumbnailRun again = Run();
    EXPECT_EQ(again.made, 0);
    EXPECT_EQ(again.kept, 6);
    EXPECT_EQ(codec.CallCount(), calls + 2);
}

// A subfolder of thumbnails that is a link leads into another's folder: nothing there is
// removed, replaced or read as a thumbnail, and the photos whose thumbnails belong there get
// none this time.
TEST_F(Thumbnails, ASubfolderThatIsALinkIsNeverWrittenThrough) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\b.jpg", Jpeg(4000, 3000));
    ASSERT_NE(index::ThumbnailBucket("a.jpg"), index::ThumbnailBucket("b.jpg"));
    const std::string ours =
        Jpeg(267, 200, 0, index::ThumbnailRecord(5, {2003, 1, 2, 3, 4, 5}, {0, 200}));
    fx.WriteFile("C:\\Theirs\\a.jpg.jpg", ours);     // ours by its content, but not in our folder
    fx.WriteFile("C:\\Theirs\\gone.jpg.jpg", ours);  // an orphan, if it were in our folder
    const auto before = Contents(fx, "C:\\Theirs");
    fx.MakeDir("C:\\Photos\\Corvane.thumbs");
    const std::string link = "C:\\Photos\\Corvane.thumbs\\" + index::ThumbnailBucket("a.jpg");
    ASSERT_EQ(::symlink("../../Theirs", fx.Host(link).c_str()), 0);

    for (int i = 0; i < 2; ++i) {
        const ThumbnailRun run = Run();
        EXPECT_EQ(run.removed, 0);
        EXPECT_FALSE(run.lines[Line(run, "a.jpg")].Shown());
        EXPECT_TRUE(run.lines[Line(run, "b.jpg")].Shown());
        EXPECT_EQ(Contents(fx, "C:\\Theirs"), before);
        EXPECT_TRUE(fx.fileSystem.IsLink(link));
    }
}

// A run killed while it wrote leaves its temporary files in Corvane.thumbs. A later run
// removes those of thumbnails and lists that no run can still be writing: older than a day
// (the clock says 2003-03-03 09:30:15), whatever process made them. Nothing else of that form
// goes, nor anything that only looks like one.
TEST_F(Thumbnails, TemporaryFilesThatNoRunCanStillBeWritingGo) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    const platform::LocalTime stale{2003, 3, 2, 9, 30, 14}, aDay{2003, 3, 2, 9, 30, 15},
        fresh{2003, 3, 3, 9, 0, 0};
    const struct {
        const char* name;
        platform::LocalTime modified;
        bool goes;
    } files[] = {
        {"~a.jpg.jpg.1234-0.tmp", stale, true},
        {"~a.jpg@2x.jpg.1234-1.tmp", stale, true},
        {"~gone.jpg.jpg.4294967295-99.tmp", stale, true},
        {"~records.txt.77-0.tmp", stale, true},
        {"~failed.txt.77-3.tmp", stale, true},
        {"~4242-1.tmp", stale, true},  // the short form, for a long name
        {"~~b.jpg.jpg.5-0.tmp.6-0.tmp", stale, true},
        {"~b.jpg.jpg.1234-0.tmp", aDay, false},
        {"~c.jpg.jpg.1234-0.tmp", fresh, false},
        {"~notes.txt.12-0.tmp", stale, false},  // no name Corvane writes there
        {"~Corvane.htm.12-0.tmp", stale, false},
        {"a.jpg.jpg.12-0.tmp", stale, false},
        {"~a.jpg.jpg.12-0.tmp.bak", stale, false},
        {"~a.jpg.jpg.12.tmp", stale, false},
        {"~a.jpg.jpg.x-0.tmp", stale, false},
        {"~a.jpg.jpg-12-0.tmp", stale, false},
        {"~a.jpg.jpg.12-0.TMP", stale, false},
        {"~a.jpg.jpg.12345678901-0.tmp", stale, false},
        {"~.12-0.tmp", stale, false},
        {"~a.JPG.12-0.tmp", stale, false},
    };
    for (const auto& f : files)
        fx.MakeFile("C:\\Photos\\Corvane.thumbs\\" + std::string(f.name), 100, f.modified);
    fx.MakeDir("C:\\Photos\\Corvane.thumbs\\~d.jpg.jpg.1-0.tmp");
    fx.SetModified("C:\\Photos\\Corvane.thumbs\\~d.jpg.jpg.1-0.tmp", stale);

    const ThumbnailRun run = Run();
    EXPECT_EQ(run.made, 1);
    EXPECT_EQ(run.removed, 0);  // no thumbnail
    for (const auto& f : files)
        EXPECT_EQ(fx.Exists("C:\\Photos\\Corvane.thumbs\\" + std::string(f.name)), !f.goes)
            << f.name;
    EXPECT_TRUE(fx.Exists("C:\\Photos\\Corvane.thumbs\\~d.jpg.jpg.1-0.tmp"));

    // Without a clock nothing is known to be old: nothing goes.
    fx.MakeFile("C:\\Photos\\Corvane.thumbs\\~a.jpg.jpg.1234-0.tmp", 100, stale);
    fx.services.clock = nullptr;
    Run();
    EXPECT_TRUE(fx.Exists("C:\\Photos\\Corvane.thumbs\\~a.jpg.jpg.1234-0.tmp"));
}

TEST_F(Thumbnails, WithoutAFolderOrCodecTodaysPageAndAnUnwritableThumbnailKeepsItsLine) {
    fx.WriteFile("C:\\Photos\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\b.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\Corvane.thumbs", "a file in the way");
    EXPECT_EQ(Run().outcome, ThumbnailRun::Outcome::kNoFolder);
    EXPECT_EQ(codec.CallCount(), 0u);

    fx.Remove("C:\\Photos\\Corvane.thumbs");
    fx.MakeDir("C:\\Photos\\Corvane.thumbs\\ae\\a.jpg.jpg");  // cannot be replaced
    ThumbnailRun run = Run();
    ASSERT_EQ(run.outcome, ThumbnailRun::Outcome::kDone);
    EXPECT_FALSE(run.lines[Line(run, "a.jpg")].Shown());
    EXPECT_TRUE(run.lines[Line(run, "b.jpg")].Shown());
    EXPECT_EQ(run.made, 1);

    fx.services.imageCodec = nullptr;
    EXPECT_EQ(Run().outcome, ThumbnailRun::Outcome::kNoFolder);
}

// Without a count there is one worker per processor: with more photos than processors, as many
// decodes are under way at once as there are processors.
TEST_F(Thumbnails, OneWorkerPerProcessorByDefault) {
    const int processors = platform::ProcessorCount();
    const int photos = processors + 2;
    for (int i = 0; i < photos; ++i)
        fx.WriteFile("C:\\Photos\\p" + std::to_string(i) + ".jpg", Jpeg(4000, 3000));
    options.workers = 0;
    codec.fixedCost = 1;  // the budget never holds one back
    codec.holdCalls = true;

    ThumbnailRun run;
    std::thread engine([&] { run = Run(); });
    const bool allBegan = codec.WaitForCalls(static_cast<size_t>(processors));
    codec.Release(photos);
    engine.join();
    EXPECT_TRUE(allBegan) << processors << " processors";
    EXPECT_EQ(codec.maxRunning, processors);
    EXPECT_EQ(run.made, photos);
}

TEST_F(Thumbnails, WorkersShareThePixelBudget) {
    for (int i = 0; i < 8; ++i)
        fx.WriteFile("C:\\Photos\\p" + std::to_string(i) + ".jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\p9.jpg", Jpeg(4000, 3000));
    options.workers = 4;
    options.pixelBudget = 250;
    codec.fixedCost = 100;  // two fit at once, never three
    codec.holdCalls = true;

    ThumbnailRun run;
    std::thread engine([&] { run = Run(); });
    const bool twoBegan = codec.WaitForCalls(2);  // two run at once: the budget allows it
    codec.Release(100);
    engine.join();
    EXPECT_TRUE(twoBegan);
    EXPECT_EQ(run.made, 9);
    EXPECT_EQ(codec.maxRunning, 2);
    EXPECT_EQ(codec.maxInUse, 200u);

    // One alone above the budget runs alone.
    codec.maxRunning = 0;
    codec.holdCalls = false;
    codec.fixedCost = 1000;
    page.widthChosen = true;
    page.widthText = "50";
    run = Run();
    EXPECT_EQ(run.made, 9);
    EXPECT_EQ(codec.maxRunning, 1);
}

TEST_F(Thumbnails, ProgressOnTheCallersThreadAndCancelBetweenPhotos) {
    for (int i = 0; i < 6; ++i)
        fx.WriteFile("C:\\Photos\\p" + std::to_string(i) + ".jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Photos\\small.jpg", Jpeg(10, 10));
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::pair<int, int>> events;
    options.progress = [&](const index::ThumbnailProgress& p) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        events.push_back({p.done, p.toMake});
    };
    // Two photos go through; the next ones wait inside the codec until the stop ends them.
    for (int i = 2; i < 6; ++i) codec.held.insert("C:\\Photos\\p" + std::to_string(i) + ".jpg");
    options.cancelled = [&] { return events.size() >= 3; };  // after two photos
    const ThumbnailRun run = Run();
    EXPECT_EQ(run.outcome, ThumbnailRun::Outcome::kCancelled);
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}}));
    EXPECT_EQ(run.made, 2);
    // Every held photo that had begun was ended by the stop (one may not have begun at all).
    EXPECT_GE(codec.stoppedCalls, 1);
    EXPECT_EQ(static_cast<size_t>(codec.stoppedCalls), codec.CallCount() - 2);
    // The two made are kept; the stopped ones are not failures; no temporary file is left.
    EXPECT_EQ(ThumbsNames(fx),
              (std::vector<std::string>{"p0.jpg.jpg", "p0.jpg@2x.jpg", "p1.jpg.jpg",
                                        "p1.jpg@2x.jpg", "records.txt"}));

    // The next run keeps them and makes the rest, telling every step.
    events.clear();
    codec.held.clear();
    options.cancelled = nullptr;
    const ThumbnailRun next = Run();
    EXPECT_EQ(next.outcome, ThumbnailRun::Outcome::kDone);
    EXPECT_EQ(next.kept, 2);
    EXPECT_EQ(next.made, 4);
    EXPECT_EQ(events.back(), std::make_pair(4, 4));
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(Thumbnails, PhotosFinishedBehindASlowOneAreWrittenAndAStopKeepsThem) {
    for (int i = 0; i < 6; ++i)
        fx.WriteFile("C:\\Photos\\p" + std::to_string(i) + ".jpg", Jpeg(4000, 3000));
    // The first photo decodes slowly; the others finish behind it.
    codec.held = {"C:\\Photos\\p0.jpg"};
    std::vector<int> done;
    options.progress = [&](const index::ThumbnailProgress& p) { done.push_back(p.done); };
    options.cancelled = [&] { return !done.empty() && done.back() == 5; };
    const ThumbnailRun run = Run();
    EXPECT_EQ(run.outcome, ThumbnailRun::Outcome::kCancelled);
    EXPECT_EQ(done.back(), 5);
    EXPECT_EQ(run.made, 5);
    EXPECT_EQ(codec.stoppedCalls, 1);
    EXPECT_EQ(ThumbsNames(fx),
              (std::vector<std::string>{"p1.jpg.jpg", "p1.jpg@2x.jpg", "p2.jpg.jpg",
                                        "p2.jpg@2x.jpg", "p3.jpg.jpg", "p3.jpg@2x.jpg",
                                        "p4.jpg.jpg", "p4.jpg@2x.jpg", "p5.jpg.jpg",
                                        "p5.jpg@2x.jpg", "records.txt"}));

    // The stopped photo was no failure: the next run makes it, and only it.
    codec.held.clear();
    options.cancelled = nullptr;
    const size_t calls = codec.CallCount();
    const ThumbnailRun next = Run();
    EXPECT_EQ(next.made, 1);
    EXPECT_EQ(next.kept, 5);
    EXPECT_EQ(next.notDecoded, 0);
    ASSERT_EQ(codec.CallCount(), calls + 1);
    EXPECT_EQ(codec.calls.back(), "C:\\Photos\\p0.jpg");
}

// The header is read wherever it lies, as the decoder reads it: behind a colour profile of
// more than 256 KB, or behind stray bytes between two segments.
TEST_F(Thumbnails, APhotoWithItsFrameFarInOrBehindStrayBytesGetsItsThumbnail) {
    std::string profile;
    for (int i = 0; i < 5; ++i) profile += Segment(0xE2, std::string(65533, 'i'));
    const std::string photo = Jpeg(4000, 3000, 6);
    fx.WriteFile("C:\\Photos\\profile.jpg", photo.substr(0, 2) + profile + photo.substr(2));
    const std::string plain = Jpeg(4000, 3000);
    const size_t frame = plain.find("\xFF\xC0");
    fx.WriteFile("C:\\Photos\\stray.jpg", plain.substr(0, frame) + "zz" + plain.substr(frame));

    const ThumbnailRun run = Run();
    EXPECT_EQ(run.made, 2);
    EXPECT_EQ(run.notDecoded, 0);
    EXPECT_EQ(run.lines[Line(run, "profile.jpg")].width, 150);  // turned by its EXIF block
    EXPECT_EQ(run.lines[Line(run, "profile.jpg")].height, 200);
    EXPECT_EQ(run.lines[Line(run, "stray.jpg")].width, 267);
    EXPECT_EQ(run.lines[Line(run, "stray.jpg")].height, 200);
}

}  // namespace
}  // namespace corvane::testing
