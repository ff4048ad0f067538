#include <gtest/gtest.h>

#include "ui/build_command.h"
#include "support/ascii_code_page.h"
#include "support/fake_codec.h"
#include "support/image_bytes.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

using index::FileList;
using ui::BuildRequest;

// Records each caption with what the shell had received and whether the page existed then.
struct CaptionEvent {
    std::string caption;
    // Number of shell calls already recorded when the caption was set; 0 on the Display event
    // proves the caption was restored before the page was opened.
    size_t shellCalls;
};
class RecordingView : public ui::BuildView {
public:
    // Keeps a reference, so the shell must outlive the view; it is read at every caption.
    explicit RecordingView(const RecordingShell& shell) : shell_(shell) {}
    std::vector<CaptionEvent> events;
    void SetDisplayCaption(const std::string& caption) override {
        events.push_back({caption, shell_.calls.size()});
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> c;
        for (const auto& e : events) c.push_back(e.caption);
        return c;
    }

private:
    const RecordingShell& shell_;
};

// Passes everything to the real file system, but the page writer's writes or its commit fail,
// as on a full disk.
class FailingOutput : public platform::OutputFile {
public:
    FailingOutput(std::unique_ptr<platform::OutputFile> inner, int writesLeft, bool failCommit)
        : inner_(std::move(inner)), writesLeft_(writesLeft), failCommit_(failCommit) {}
    bool Write(std::string_view bytes) override {
        // The budget counts writes, not bytes. With 4, four writes reach the real file and the
        // fifth fails, which leaves a partly written file for the command to clean up.
        if (writesLeft_ == 0) return false;
        --writesLeft_;
        return inner_->Write(bytes);
    }
    bool Commit() override {
        // Both kinds of failure stop before the inner commit, so the file already under that name
        // is not replaced.
        if (refuseReplace) return false;  // as when another program holds the earlier page
        return !failCommit_ && inner_->Commit();
    }
    // Lets the command tell a page that is in use from a commit that failed for another reason:
    // the first sends the page to the fallback, the second ends in a file error.
    bool ReplaceRefused() const override { return refuseReplace; }
    bool refuseReplace = false;

private:
    std::unique_ptr<platform::OutputFile> inner_;
    int writesLeft_;
    bool failCommit_;
};
class FullDisk : public platform::FileSystem {
public:
    FullDisk(platform::FileSystem& inner, int writesLeft, bool failCommit)
        : inner_(inner), writesLeft_(writesLeft), failCommit_(failCommit) {}
    std::vector<platform::DirEntry> ListDirectory(const std::string& d) override {
        return inner_.ListDirectory(d);
    }
    bool FileInfo(const std::string& p, int64_t& s, platform::LocalTime& t) override {
        return inner_.FileInfo(p, s, t);
    }
    std::string FindFirst(const std::string& p) override { return inner_.FindFirst(p); }
    uint32_t Attributes(const std::string& p) override { return inner_.Attributes(p); }
    std::unique_ptr<platform::OutputFile> CreateReplacing(const std::string& p) override {
        // The real file system gets the first say, so a read-only page or a folder in the way
        // still fails at creation, as a null result, and not later in a write or commit.
        auto out = inner_.CreateReplacing(p);
        if (!out) return nullptr;
        // Each created file starts with the full budget, so a second attempt elsewhere is not
        // charged for the writes of the first.
        auto failing = std::make_unique<FailingOutput>(std::move(out), writesLeft_, failCommit_);
        // This is an exact comparison of strings, so the path must be spelt as the command spells
        // it, such as c:\Corvane.htm with a small c for the fallback.
        failing->refuseReplace = p == refusedPath;
        return failing;
    }
    std::string refusedPath;  // its earlier file is held open: replacing it is refused

private:
    platform::FileSystem& inner_;
    int writesLeft_;
    bool failCommit_;
};

class BuildCommandTest : public ::testing::Test {
protected:
    BuildCommandTest() {
        fx.AddDrive('D');
        // The size has five digits so that the page must show a thousands separator: 12345 becomes
        // 12,345 Bytes.
        fx.MakeFile("D:\\Photos\\sky.gif", 12345, {2003, 3, 1, 14, 5, 9});
        fx.MakeFile("D:\\Photos\\b.jpg", 10);
        fx.process.programDirectory = "C:\\Program Files\\Corvane";
    }
    // Lists the directory as the window would and runs the command.
    void Build(const std::string& dir, const std::string& pattern = "*.gif;*.jpg") {
        list.SetPath(dir);
        list.SetPattern(pattern);
        RunBuild(dir);
    }
    // Runs the command on the list as it stands, without setting path or pattern again. A test can
    // therefore change the disk after the listing and see how the command copes with a list that
    // is out of date.
    void RunBuild(const std::string& dir) {
        BuildRequest request;
        request.list = &list;
        request.directoryPath = dir;
        // The chosen height shows up as HEIGHT="120" in the plain page and sets the height of the
        // thumbnails in the gallery.
        request.page.options.heightChosen = true;
        request.page.options.heightText = "120";
        request.ownerWindow = 77;
        // Giving the optional a value is what asks for the gallery; left empty, the plain page is
        // written.
        if (thumbnails) request.page.thumbnails.emplace();
        ui::RunBuildCommand(request, view, fx.services);
    }
    // Returns the names of leftover temporary files, each followed by a space, or an empty string
    // if there are none. A failed comparison thus prints the names themselves.
    std::string LeftOvers(const std::string& dir) {
        std::string found;
        for (const std::string& n : fx.HostNames(dir))
            if (n[0] == '~' || n[0] == '.') found += n + " ";  // a temporary file
        return found;
    }

    // Must stay the first member: list and view are built from parts of it, and members are
    // constructed in the order of declaration and destroyed in reverse.
    PosixFixture fx;
    FileList list{fx.fileSystem, fx.collation};
    RecordingView view{fx.shell};
    bool thumbnails = false;
};

TEST_F(BuildCommandTest, WritesThePageInTheDirectoryAndOpensIt) {
    Build("D:\\Photos");
    ASSERT_TRUE(fx.Exists("D:\\Photos\\Corvane.htm"));
    const std::string page = fx.ReadFile("D:\\Photos\\Corvane.htm");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // page begins with the title line.
    EXPECT_EQ(
        page.rfind("<HTML><HEAD><TITLE> Corvane - Image Files from D:\\Photos</TITLE>\r\n", 0), 0u);
    // One search proves the order as well: the image of b.jpg and its rule are followed directly
    // by the caption of sky.gif. In the link the colon of the drive is written as a bar.
    EXPECT_NE(page.find("\r\n<IMG SRC= \"file:///D|\\Photos\\b.jpg\" HEIGHT=\"120\">\r\n<HR>\r\n"
                        "sky.gif&nbsp;&nbsp;&nbsp; 12,345 Bytes"),
              std::string::npos);
    // Each of the two pictures takes three lines, for caption, image and rule, and the rest of the
    // page takes four: 3 * 2 + 4 = 10 line ends.
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 3 * 2 + 4);
    EXPECT_TRUE(fx.dialogs.calls.empty());

    // "Building" before anything was opened, "Display" again before the shell is called.
    ASSERT_EQ(view.Captions(), (std::vector<std::string>{"Building", "Display"}));
    EXPECT_EQ(view.events[1].shellCalls, 0u);
    ASSERT_EQ(fx.shell.calls.size(), 1u);
    const ShellCall& call = fx.shell.calls[0];
    EXPECT_EQ(call.owner, 77u);
    EXPECT_EQ(call.operation, "Open");
    EXPECT_EQ(call.file, "D:\\Photos\\Corvane.htm");
    EXPECT_EQ(call.parameters, "");
    // The viewer is started in the program's directory, not in the one that holds the page.
    EXPECT_EQ(call.workingDirectory, "C:\\Program Files\\Corvane");
    EXPECT_EQ(call.show, 1);
    EXPECT_EQ(LeftOvers("D:\\Photos"), "");
}

// What came of the shell's call is told after the page is written, and the page stays.
TEST_F(BuildCommandTest, WhenThePageCannotBeOpenedTheUserIsToldAndThePageStays) {
    using Outcome = platform::ShellResult::Outcome;
    const std::string wrote = "Corvane wrote D:\\Photos\\Corvane.htm but ";
    const struct {
        Outcome outcome;
        const char* reason;
        std::string message;  // empty: nothing to tell
    } cases[] = {
        {Outcome::kOpened, "", ""},
        {Outcome::kCancelled, "", ""},
        {Outcome::kNoAssociation, "",
         wrote + "Windows could not open it: no program is set to open this type of file."},
        {Outcome::kFailed, "Access is denied",
         wrote + "Windows could not open it: Access is denied."},
        {Outcome::kTooLong, "", wrote + "cannot open it: the path is too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The rounds share one fixture, so page and records are cleared each time. With the old
        // page gone, finding sky.gif below proves that this round wrote it.
        fx.Remove("D:\\Photos\\Corvane.htm");
        fx.shell.calls.clear();
        fx.dialogs.calls.clear();
        view.events.clear();
        fx.shell.result.outcome = c.outcome;
        fx.shell.result.reason = c.reason;
        Build("D:\\Photos");
        ASSERT_EQ(fx.shell.calls.size(), 1u);
        EXPECT_EQ(fx.shell.calls[0].file, "D:\\Photos\\Corvane.htm");
        EXPECT_EQ(view.Captions(), (std::vector<std::string>{"Building", "Display"}));
        EXPECT_NE(fx.ReadFile("D:\\Photos\\Corvane.htm").find("sky.gif"), std::string::npos);
        // A page that opened and an opening the user cancelled are both silent; the remaining
        // outcomes must give exactly one dialog.
        if (c.message.empty()) {
            EXPECT_TRUE(fx.dialogs.calls.empty());
            continue;
        }
        ASSERT_EQ(fx.dialogs.calls.size(), 1u);
        EXPECT_EQ(fx.dialogs.calls[0].text, c.message);
        EXPECT_EQ(fx.dialogs.calls[0].style, 0);
        EXPECT_EQ(fx.dialogs.calls[0].title, "Corvane");
    }
}

// The same outcomes for a file of the list, and a text that is no path at all.
TEST(ShellFailureMessage, WordsEachOutcomeForAFileOfTheList) {
    using Outcome = platform::ShellResult::Outcome;
    const std::string file = "C:\\Photos\\a.gif";
    const struct {
        Outcome outcome;
        const char* reason;
        const char* message;
    } cases[] = {
        {Outcome::kOpened, "", ""},
        {Outcome::kCancelled, "", ""},
        {Outcome::kInvalidPath, "", ""},
        {Outcome::kNoAssociation, "",
         "Windows could not open C:\\Photos\\a.gif: no program is set to open this type of file."},
        {Outcome::kFailed, "The system cannot find the file specified",
         "Windows could not open C:\\Photos\\a.gif: The system cannot find the file specified."},
        {Outcome::kTooLong, "", "Cannot open C:\\Photos\\a.gif: the path is too long."},
    };
    // The reason comes without a full stop and the message adds it: "Access is denied" would end
    // as "Access is denied.". An invalid path gives an empty text, like success and cancelling.
    for (const auto& c : cases) {
        platform::ShellResult result;
        result.outcome = c.outcome;
        result.reason = c.reason;
        // With false the text has no "Corvane wrote ... but" lead and names the file itself as
        // what could not be opened.
        EXPECT_EQ(ui::ShellFailureMessage(result, file, false), c.message);
    }
}

// The root path already ends in a backslash, unlike D:\Photos, so joining it with the file name
// must not add another, neither in the page's path nor in the image link.
TEST_F(BuildCommandTest, AtADrivesRootThePagePathHasOneBackslash) {
    fx.MakeFile("D:\\top.png", 1);
    Build("D:\\", "*.png");
    ASSERT_EQ(fx.shell.calls.size(), 1u);
    EXPECT_EQ(fx.shell.calls[0].file, "D:\\Corvane.htm");
    EXPECT_NE(fx.ReadFile("D:\\Corvane.htm").find("<IMG SRC= \"file:///D|\\top.png\""),
              std::string::npos);
}

TEST_F(BuildCommandTest, ASecondBuildReplacesThePageWithTodaysDate) {
    Build("D:\\Photos");
    fx.clock.now = {2004, 5, 6, 7, 8, 9};  // the date is read while the page is written
    fx.Remove("D:\\Photos\\b.jpg");        // and a file vanished since the listing
    // The list is not read again and still holds b.jpg, so the command itself has to leave out a
    // file that is gone.
    RunBuild("D:\\Photos");
    const std::string page = fx.ReadFile("D:\\Photos\\Corvane.htm");
    // The date is written month first with two digits: year 2004, month 5, day 6 gives 05/06/2004.
    EXPECT_NE(page.find(" on 05/06/2004</H4>"), std::string::npos);
    EXPECT_EQ(page.find("b.jpg"), std::string::npos);
    EXPECT_NE(page.find("sky.gif"), std::string::npos);
    EXPECT_EQ(fx.shell.calls.size(), 2u);
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(BuildCommandTest, AnEmptyListOnlyShowsAMessage) {
    Build("D:\\Photos", ".?");
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    EXPECT_EQ(fx.dialogs.calls[0].text, "No .? files in D:\\Photos");
    EXPECT_EQ(fx.dialogs.calls[0].style, 0);
    EXPECT_EQ(fx.dialogs.calls[0].title, "Corvane");
    // No caption at all means the emptiness is noticed before the command announces that it is
    // building.
    EXPECT_TRUE(view.events.empty());
    EXPECT_TRUE(fx.shell.calls.empty());
    // The directory holds just the two pictures, so neither a page nor a temporary file was
    // created.
    EXPECT_EQ(fx.HostNames("D:\\Photos"), (std::vector<std::string>{"b.jpg", "sky.gif"}));
}

TEST_F(BuildCommandTest, AnUnwritableDirectoryFallsBackToTheRootOfC) {
    Build("D:\\Photos");
    const std::string first = fx.ReadFile("D:\\Photos\\Corvane.htm");
    // The read-only page makes its replacement fail at creation, before a line is written, and
    // this is the case in which the command may try c:\.
    fx.MakeReadOnly("D:\\Photos\\Corvane.htm");

    RunBuild("D:\\Photos");
    EXPECT_TRUE(fx.dialogs.calls.empty());  // silently
    ASSERT_EQ(fx.shell.calls.size(), 2u);
    EXPECT_EQ(fx.shell.calls[1].file, "c:\\Corvane.htm");
    // List and clock are unchanged between the two builds, so the fallback page must equal the
    // first one byte for byte.
    EXPECT_EQ(fx.ReadFile("C:\\Corvane.htm"), first);  // the same lines, complete
    EXPECT_EQ(fx.ReadFile("D:\\Photos\\Corvane.htm"), first);
    // There is one pair of captions for each build; moving to the fallback does not announce the
    // building a second time.
    EXPECT_EQ(view.Captions(),
              (std::vector<std::string>{"Building", "Display", "Building", "Display"}));
}

TEST_F(BuildCommandTest, WhenNoPageCanBeWrittenTheEarlierOneSurvives) {
    fx.WriteFile("D:\\Photos\\Corvane.htm", "earlier page");
    // No pattern is set here, so the list keeps its default one. It has to match some file, or the
    // command would stop at the message for an empty list.
    list.SetPath("D:\\Photos");

    struct Case {
        const char* what;
        int writesLeft;
        bool failCommit;
        bool blockBothPlaces;
        const char* failedPath;
    };
    // The first three cases fail after the file was created, and the error names the listed
    // directory because no fallback is tried. A budget of 1000 exceeds what the page needs, so the
    // third case gets as far as the commit. In the last case both places fail at creation, and the
    // error names the place tried last.
    const Case cases[] = {
        {"disk full at once", 0, false, false, "D:\\Photos\\Corvane.htm"},
        {"disk full mid-page", 4, false, false, "D:\\Photos\\Corvane.htm"},
        {"commit fails", 1000, true, false, "D:\\Photos\\Corvane.htm"},
        {"fallback blocked too", 1000, false, true, "c:\\Corvane.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PosixFixture& f = fx;
        FullDisk disk(f.fileSystem, c.writesLeft, c.failCommit);
        f.services.fileSystem = &disk;
        // These obstacles are not removed at the end of the round, so this case has to remain the
        // last in the table.
        if (c.blockBothPlaces) {
            f.MakeReadOnly("D:\\Photos\\Corvane.htm");
            f.MakeDir("C:\\Corvane.htm");  // a folder in the way
        }
        f.dialogs.calls.clear();
        view.events.clear();

        RunBuild("D:\\Photos");
        ASSERT_EQ(f.dialogs.calls.size(), 1u);
        EXPECT_EQ(f.dialogs.calls[0].text, std::string("File error: ") + c.failedPath);
        EXPECT_EQ(f.dialogs.calls[0].style, 0);
        EXPECT_EQ(f.dialogs.calls[0].title, "Corvane");
        EXPECT_EQ(view.Captions(), (std::vector<std::string>{"Building", "Display"}));
        EXPECT_TRUE(f.shell.calls.empty());
        EXPECT_EQ(f.ReadFile("D:\\Photos\\Corvane.htm"), "earlier page");
        EXPECT_EQ(LeftOvers("D:\\Photos"), "");
        EXPECT_EQ(LeftOvers("C:\\"), "");
        // The disk lives only for this round, so the services must point back to the fixture's
        // file system before it is destroyed.
        f.services.fileSystem = &f.fileSystem;
    }
}

TEST_F(BuildCommandTest, AnEarlierPageInUseSendsThePageToTheFallbackSilently) {
    Build("D:\\Photos");
    const std::string expected = fx.ReadFile("D:\\Photos\\Corvane.htm");
    fx.WriteFile("D:\\Photos\\Corvane.htm", "earlier page");
    // Writes and commits are allowed here, which leaves the refused replacement as the one thing
    // that can go wrong.
    FullDisk inUse(fx.fileSystem, 1000, false);
    inUse.refusedPath = "D:\\Photos\\Corvane.htm";
    fx.services.fileSystem = &inUse;

    RunBuild("D:\\Photos");
    EXPECT_TRUE(fx.dialogs.calls.empty());
    ASSERT_EQ(fx.shell.calls.size(), 2u);
    EXPECT_EQ(fx.shell.calls[1].file, "c:\\Corvane.htm");
    EXPECT_EQ(fx.ReadFile("C:\\Corvane.htm"), expected);
    EXPECT_EQ(fx.ReadFile("D:\\Photos\\Corvane.htm"), "earlier page");
    // The page had been written in full beside the earlier one when the replacement was refused,
    // so its temporary file must be removed before the command moves on.
    EXPECT_EQ(LeftOvers("D:\\Photos"), "");
    EXPECT_EQ(view.Captions().back(), "Display");

    // Refused at the fallback as well: the user is told, and nothing is opened.
    inUse.refusedPath = "c:\\Corvane.htm";
    fx.WriteFile("D:\\Photos\\Corvane.htm", "earlier page");
    fx.MakeReadOnly("D:\\Photos\\Corvane.htm");
    RunBuild("D:\\Photos");
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    EXPECT_EQ(fx.dialogs.calls[0].text, "File error: c:\\Corvane.htm");
    // Still the two calls from before: the failed build added none.
    EXPECT_EQ(fx.shell.calls.size(), 2u);
    EXPECT_EQ(fx.ReadFile("C:\\Corvane.htm"), expected);
    EXPECT_EQ(LeftOvers("C:\\"), "");
    fx.services.fileSystem = &fx.fileSystem;
}

TEST_F(BuildCommandTest, AMissingDriveCGivesAFileError) {
    fx.MakeDir("D:\\Photos\\Corvane.htm");  // blocks the listed directory
    // The drive letter stays known but leads to a host folder that does not exist, so creating the
    // fallback page fails too.
    fx.drives.Map('C', fx.Root() + "/no-such-folder");
    Build("D:\\Photos");
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    EXPECT_EQ(fx.dialogs.calls[0].text, "File error: c:\\Corvane.htm");
    EXPECT_TRUE(fx.shell.calls.empty());
    EXPECT_EQ(view.Captions().back(), "Display");
}

TEST_F(BuildCommandTest, UnrepresentableNamesAreReferencesInThePageOnly) {
    AsciiOnlyCodePage ascii;
    fx.services.codePage = &ascii;
    // The bytes C3 A9 are the UTF-8 form of U+00E9, which is 233 in decimal, hence &#233; in the
    // page. The letter t is no hexadecimal digit and so ends the escape before it.
    fx.MakeFile("D:\\Fotos\\\xC3\xA9t\xC3\xA9.png", 3);
    Build("D:\\Fotos", "*.png");
    const std::string page = fx.ReadFile("D:\\Fotos\\Corvane.htm");
    EXPECT_NE(page.find("\r\n&#233;t&#233;.png&nbsp;&nbsp;&nbsp; 3 Bytes"), std::string::npos);
    EXPECT_NE(page.find("<IMG SRC= \"file:///D|\\Fotos\\&#233;t&#233;.png\" HEIGHT=\"120\">"),
              std::string::npos);
    ASSERT_EQ(fx.shell.calls.size(), 1u);
    // The references belong to the text of the page; the path handed to the shell is the plain
    // one.
    EXPECT_EQ(fx.shell.calls[0].file, "D:\\Fotos\\Corvane.htm");
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

TEST_F(BuildCommandTest, TheGalleryLinksRelativelyAndAwayFromItsFolderAbsolutely) {
    FakeCodec codec(fx.fileSystem);
    fx.services.imageCodec = &codec;
    // The name has a space, to show that links escape it while the file on disk keeps it. At 4000
    // by 3000 a height of 120 gives a width of 120 * 4000 / 3000 = 160.
    fx.WriteFile("D:\\Photos\\big one.jpg", Jpeg(4000, 3000));
    Build("D:\\Photos");
    const std::string today = fx.ReadFile("D:\\Photos\\Corvane.htm");

    thumbnails = true;
    RunBuild("D:\\Photos");
    const std::string page = fx.ReadFile("D:\\Photos\\Corvane.htm");
    EXPECT_NE(page, today);
    // 120 high, as the pixel options ask, and twice that for screens of twice the density.
    const std::string tile =
        "<FIGURE STYLE=\"--w:160;--h:120\"><A HREF=\"big%20one.jpg\"><IMG "
        "SRC=\"Corvane.thumbs/48/big%20one.jpg.jpg\" "
        "SRCSET=\"Corvane.thumbs/48/big%20one.jpg.jpg 1x, Corvane.thumbs/48/big%20one.jpg%402x.jpg "
        "2x\" "
        "WIDTH=\"160\" HEIGHT=\"120\" ";
    // The tile's links start at the page's own folder, so they hold no drive. In them a space
    // becomes %20 and the @ of the double-size file becomes %402x, while the two files checked
    // below carry the plain characters.
    EXPECT_NE(page.find("\r\n" + tile), std::string::npos) << page;
    EXPECT_TRUE(fx.Exists("D:\\Photos\\Corvane.thumbs\\48\\big one.jpg.jpg"));
    EXPECT_TRUE(fx.Exists("D:\\Photos\\Corvane.thumbs\\48\\big one.jpg@2x.jpg"));
    EXPECT_EQ(view.Captions().back(), "Display");
    EXPECT_EQ(fx.shell.calls.back().file, "D:\\Photos\\Corvane.htm");

    // The page cannot replace its predecessor: thumbnails are still made beside the photos, and
    // the page goes to c:\\, linking them by absolute file URLs.
    fx.Remove("D:\\Photos\\Corvane.thumbs");
    // Removing the thumbnails first makes the later check meaningful, since they can then only
    // come from the next build.
    fx.MakeReadOnly("D:\\Photos\\Corvane.htm");
    RunBuild("D:\\Photos");
    const std::string away = fx.ReadFile("C:\\Corvane.htm");
    const std::string base = "file:///D:/Photos/";
    EXPECT_NE(away.find("<FIGURE STYLE=\"--w:160;--h:120\"><A HREF=\"" + base +
                        "big%20one.jpg\"><IMG SRC=\"" + base +
                        "Corvane.thumbs/48/big%20one.jpg.jpg\" SRCSET=\"" + base +
                        "Corvane.thumbs/48/big%20one.jpg.jpg 1x, " + base +
                        "Corvane.thumbs/48/big%20one.jpg%402x.jpg 2x\""),
              std::string::npos)
        << away;
    EXPECT_TRUE(fx.Exists("D:\\Photos\\Corvane.thumbs\\48\\big one.jpg.jpg"));
    EXPECT_EQ(fx.shell.calls.back().file, "c:\\Corvane.htm");
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(BuildCommandTest, WithoutRoomForThumbnailsThePageIsTodays) {
    // The codec is created here but handed to the services only later, so the first thumbnail
    // build runs without one.
    FakeCodec codec(fx.fileSystem);
    fx.WriteFile("D:\\Photos\\big.jpg", Jpeg(4000, 3000));
    Build("D:\\Photos");
    const std::string today = fx.ReadFile("D:\\Photos\\Corvane.htm");

    thumbnails = true;
    RunBuild("D:\\Photos");  // no codec
    // Without a codec the request for thumbnails changes nothing: the page equals the plain one in
    // every byte.
    EXPECT_EQ(fx.ReadFile("D:\\Photos\\Corvane.htm"), today);
    fx.services.imageCodec = &codec;
    fx.WriteFile("D:\\Photos\\Corvane.thumbs", "a file where the folder would go");
    // Clearing both records makes the single dialog and the single shell call below belong to the
    // last build alone.
    fx.dialogs.calls.clear();
    fx.shell.calls.clear();
    RunBuild("D:\\Photos");
    EXPECT_EQ(fx.ReadFile("D:\\Photos\\Corvane.htm"), today);
    // The blocked folder is found before any picture is decoded, so no work is spent on thumbnails
    // that could not be stored.
    EXPECT_EQ(codec.CallCount(), 0u);
    // The user is told once why, and the page opens as usual.
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    EXPECT_EQ(fx.dialogs.calls[0].text,
              "Corvane cannot write thumbnails in D:\\Photos: Corvane.thumbs is a file. The page "
              "is written without them.");
    EXPECT_EQ(fx.shell.calls.size(), 1u);
}

}  // namespace
}  // namespace corvane::testing
