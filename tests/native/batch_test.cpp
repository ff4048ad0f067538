#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <atomic>
#include <regex>

#include "app/batch.h"
#include "index/album.h"
#include "index/gallery_marker.h"
#include "index/page_file.h"
#include "platform/ascii_text.h"
#include "ui/build_command.h"
#include "support/fake_codec.h"
#include "support/image_bytes.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

using app::BatchCommand;
using ::testing::ElementsAre;

struct RecordingOutput : app::BatchOutput {
    std::vector<std::string> lines, errors;
    void Line(const std::string& text) override { lines.push_back(text); }
    void ErrorLine(const std::string& text) override { errors.push_back(text); }
};

// The real file system, except that chosen folders cannot be read and the writes of chosen
// pages fail (a full disk); and a stop of the run can be raised while a chosen page is written
// (after its first piece) or while it is committed.
class FaultyFileSystem : public platform::FileSystem {
public:
    explicit FaultyFileSystem(platform::FileSystem& inner) : inner_(inner) {}
    std::string unreadable;                 // a folder path
    std::string fullDisk;                   // a page path
    std::string stopInWrite, stopInCommit;  // page paths
    std::atomic<bool> stop{false};
    std::vector<platform::DirEntry> ListDirectory(const std::string& d) override {
        if (d == unreadable) throw Failure(d);
        return inner_.ListDirectory(d);
    }
    bool FileInfo(const std::string& p, int64_t& s, platform::LocalTime& t) override {
        ++fileInfos;
        return inner_.FileInfo(p, s, t);
    }
    std::string FindFirst(const std::string& p) override { return inner_.FindFirst(p); }
    uint32_t Attributes(const std::string& p) override { return inner_.Attributes(p); }
    bool ReadHead(const std::string& p, size_t n, std::string& bytes) override {
        return inner_.ReadHead(p, n, bytes);
    }
    bool ReadAt(const std::string& p, uint64_t at, size_t n, std::string& bytes) override {
        return inner_.ReadAt(p, at, n, bytes);
    }
    bool CreateHiddenFolder(const std::string& p) override { return inner_.CreateHiddenFolder(p); }
    bool RemoveFile(const std::string& p) override { return inner_.RemoveFile(p); }
    std::unique_ptr<platform::OutputFile> CreateReplacing(const std::string& p) override {
        auto out = inner_.CreateReplacing(p);
        if (out && (p == stopInWrite || p == stopInCommit)) {
            struct Stopping : platform::OutputFile {
                std::unique_ptr<platform::OutputFile> inner;
                std::atomic<bool>* stop = nullptr;
                bool inWrite = false;
                bool Write(std::string_view b) override {
                    const bool ok = inner->Write(b);
                    if (inWrite) *stop = true;
                    return ok;
                }
                bool Commit() override {
                    if (!inWrite) *stop = true;
                    return inner->Commit();
                }
            };
            auto stopping = std::make_unique<Stopping>();
            stopping->inner = std::move(out);
            stopping->stop = &stop;
            stopping->inWrite = p == stopInWrite;
            return stopping;
        }
        if (!out || p != fullDisk) return out;
        struct Full : platform::OutputFile {
            std::unique_ptr<platform::OutputFile> inner;
            bool Write(std::string_view) override { return false; }
            bool Commit() override { return false; }
        };
        auto full = std::make_unique<Full>();
        full->inner = std::move(out);
        return full;
    }
    int fileInfos = 0;

private:
    platform::FileSystem& inner_;
};

TEST(BatchCommandLine, WordsAreSplitAtBlanksOutsideQuotes) {
    EXPECT_THAT(app::SplitCommandLine("  a\t\"b  c\"  \"C:\\My Pics\\\" d\"e f\"g \"\" "),
                ElementsAre("a", "b  c", "C:\\My Pics\\", "de fg", ""));
    EXPECT_TRUE(app::SplitCommandLine("   ").empty());
}

TEST(BatchCommandLine, OnlyABatchSwitchFirstLeavesTheWindowOut) {
    struct Case {
        const char* text;
        bool batch;
    } cases[] = {
        {"", false},
        {"D:\\Photos", false},
        {"D:\\My Photos\\a.gif", false},
        {"\"D:\\My Photos\"", false},
        {"/home/me/Pictures", false},  // a path from the current drive's root
        {"/Photos /index", false},
        {"D:\\a /index", false},
        {"/index D:\\a", true},
        {"/INDEX", true},
        {"\"/index\" D:\\a", true},
        {"/?", true},
        {"/s /index D:\\a", true},
        {"/t:gif D:\\a", true},
        {"/H 10", true},
        {"/w", true},
        {"/Thumbs /index D:\\a", true},
        {"/", false},  // not a batch switch: the window is given it, as any other path
        {"\\\\server\\share\\pics", false},
        {"//index/share", false},  // a share's folder, whatever the server is called
    };
    for (const Case& c : cases) EXPECT_EQ(app::IsBatchCommand(c.text), c.batch) << c.text;
}

TEST(BatchCommandLine, GoodCommandLines) {
    BatchCommand cmd;
    std::string error;
    ASSERT_TRUE(app::ParseBatchCommand("/index D:\\a", cmd, error)) << error;
    EXPECT_FALSE(cmd.usage);
    EXPECT_FALSE(cmd.recurse);
    EXPECT_TRUE(cmd.gif && cmd.jpg && cmd.png);
    EXPECT_FALSE(cmd.page.options.heightChosen || cmd.page.options.widthChosen);
    EXPECT_THAT(cmd.folders, ElementsAre("D:\\a"));

    ASSERT_TRUE(app::ParseBatchCommand(
        "/Index /S /t GIF,*.png /h 120 /w:0200 \"D:\\My Pics\\\" E:\\b", cmd, error))
        << error;
    EXPECT_TRUE(cmd.recurse);
    EXPECT_TRUE(cmd.gif && !cmd.jpg && cmd.png);
    EXPECT_TRUE(cmd.page.options.heightChosen && cmd.page.options.widthChosen);
    EXPECT_EQ(cmd.page.options.heightText, "120");
    EXPECT_EQ(cmd.page.options.widthText, "0200");  // as typed, as the window's text box keeps it
    EXPECT_THAT(cmd.folders, ElementsAre("D:\\My Pics\\", "E:\\b"));

    // Five digits are the most a pixel value may have.
    ASSERT_TRUE(app::ParseBatchCommand("/index /h 99999 /w:99999 D:\\a", cmd, error)) << error;
    EXPECT_EQ(cmd.page.options.heightText, "99999");
    EXPECT_EQ(cmd.page.options.widthText, "99999");

    // Switches may follow the folders.
    ASSERT_TRUE(app::ParseBatchCommand("/index D:\\a /t:jpg /s E:\\b", cmd, error)) << error;
    EXPECT_TRUE(cmd.recurse);
    EXPECT_TRUE(!cmd.gif && cmd.jpg && !cmd.png);
    EXPECT_THAT(cmd.folders, ElementsAre("D:\\a", "E:\\b"));

    // "/?" anywhere asks for the usage, whatever else is wrong.
    ASSERT_TRUE(app::ParseBatchCommand("/index /bad /?", cmd, error));
    EXPECT_TRUE(cmd.usage);
    ASSERT_TRUE(app::ParseBatchCommand("/?", cmd, error));
    EXPECT_TRUE(cmd.usage);
}

TEST(BatchCommandLine, BadCommandLinesSayWhyAndWriteNothing) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"/index", "No folder given"},
        // A lone "/" is no folder: it would stand for the current drive's root.
        {"/index / C:\\Top", "Unknown switch / (a drive's root is named C:\\)"},
        {"/index /s /", "Unknown switch / (a drive's root is named C:\\)"},
        {"/index /h 100000 C:\\Top",
         "Bad pixel value \"100000\" for /h: give a whole number from 1 to 99999"},
        {"/index /s", "No folder given"},
        {"/s C:\\Top", "The switch /index is missing"},
        {"/index /x C:\\Top", "Unknown switch /x"},
        {"/index /sub C:\\Top", "Unknown switch /sub"},
        {"/index /s:yes C:\\Top", "The switch /s takes no value: /s:yes"},
        {"/index /index C:\\Top", "The switch /index is given twice"},
        {"/index /t bmp C:\\Top", "Unknown image type \"bmp\" for /t: use gif, jpg, png"},
        {"/index /t gif,,png C:\\Top", "/t needs image types: /t gif,jpg,png"},
        {"/index /t: C:\\Top", "/t needs image types: /t gif,jpg,png"},
        {"/index C:\\Top /t", "The switch /t needs a value"},
        {"/index /h abc C:\\Top",
         "Bad pixel value \"abc\" for /h: give a whole number from 1 to 99999"},
        {"/index /h 0 C:\\Top",
         "Bad pixel value \"0\" for /h: give a whole number from 1 to 99999"},
        {"/index /w -5 C:\\Top",
         "Bad pixel value \"-5\" for /w: give a whole number from 1 to 99999"},
        {"/index /w 100000 C:\\Top",
         "Bad pixel value \"100000\" for /w: give a whole number from 1 to 99999"},
        {"/index /h 1.5 C:\\Top",
         "Bad pixel value \"1.5\" for /h: give a whole number from 1 to 99999"},
        {"/index /h 10 /h 20 C:\\Top", "The switch /h is given twice"},
        {"/index \"\"", "An empty folder name was given"},
    };
    PosixFixture fx;
    fx.MakeFile("C:\\Top\\a.gif", 5);
    for (const Case& c : cases) {
        RecordingOutput out;
        EXPECT_EQ(app::RunBatch(c.text, fx.services, out), app::kExitBadArguments) << c.text;
        ASSERT_GE(out.errors.size(), 5u) << c.text;
        EXPECT_EQ(out.errors[0], c.error) << c.text;
        EXPECT_EQ(out.errors[1], "");
        EXPECT_NE(out.errors[4].find("corvane /index [/s]"), std::string::npos) << out.errors[4];
        EXPECT_TRUE(out.lines.empty()) << c.text;
        EXPECT_THAT(fx.HostNames("C:\\Top"), ElementsAre("a.gif")) << c.text;
    }
}

TEST(BatchCommandLine, UsageGoesToTheReportAndSucceeds) {
    PosixFixture fx;
    RecordingOutput out;
    EXPECT_EQ(app::RunBatch("/?", fx.services, out), app::kExitOk);
    EXPECT_TRUE(out.errors.empty());
    ASSERT_GT(out.lines.size(), 5u);
    EXPECT_EQ(out.lines[0].rfind("Corvane 2.9.47: ", 0), 0u);
    EXPECT_EQ(out.lines[2],
              "  corvane /index [/s] [/thumbs] [/t gif,jpg,png] [/h PIXELS] [/w PIXELS] FOLDER...");
}

TEST(BatchFolders, ResolveAsTheWindowWouldName) {
    PosixFixture fx;
    fx.AddDrive('D');
    fx.MakeDir("C:\\Work\\pics");
    fx.location.ChangeDirectory("C:\\Work");
    struct Case {
        const char* given;
        const char* full;
    } cases[] = {
        {"D:\\Photos\\", "D:\\Photos"},
        {"d:/photos/./2003/../2004//", "D:\\photos\\2004"},
        {"D:\\", "D:\\"},
        {"d:", "D:\\"},  // the drive's current folder: its root here
        {"D:pics", "D:\\pics"},
        {"pics", "C:\\Work\\pics"},
        {".", "C:\\Work"},
        {"..", "C:\\"},
        {"..\\..\\..", "C:\\"},
        {"C:", "C:\\Work"},
        {"\\pics", "C:\\pics"},
        {"D:\\Photos. ", "D:\\Photos"},
        {"D:\\Caf\xC3\xA9 \xCF\x89", "D:\\Caf\xC3\xA9 \xCF\x89"},
        // A share's folders are taken as named, with the share's root as their root.
        {"\\\\server\\share\\pics", "\\\\server\\share\\pics"},
        {"\\\\server\\share\\pics\\", "\\\\server\\share\\pics"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
        {"//server/share/pics/", "\\\\server\\share\\pics"},
        {"\\\\Server\\Share\\a\\.\\b\\..\\..\\..\\c. ", "\\\\Server\\Share\\c"},
        // Network paths that name no share folder.
        {"\\\\server", ""},
        {"\\\\server\\", ""},
        {"//server", ""},
        {"\\\\", ""},
        {"\\\\\\share\\pics", ""},
        {"\\\\?\\C:\\pics", ""},
        {"\\\\?\\UNC\\server\\share\\pics", ""},
        {"\\\\.\\C:\\pics", ""},
        {"//./pipe/x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::ResolveFolder(c.given, fx.location), c.full) << c.given;
}

// A tree with every kind of folder the walk meets. C:\Top:
//   a.gif b.jpg x.txt          two images
//   Year\                      no images of its own
//   Year\e1\x.png              one image
//   Year\e2\                   empty
//   .dot\h.gif  Hid\h.gif  Sys\s.gif   hidden (by name or attribute) and system
//   Unreadable\u.gif           cannot be read (steered by the test)
//   loop -> C:\Top             a link loop
//   link -> C:\Other (o.gif)   a link to a folder with an image
class BatchWalk : public ::testing::Test {
protected:
    BatchWalk() {
        fx.MakeFile("C:\\Top\\a.gif", 1500, {2003, 3, 1, 14, 5, 9});
        fx.MakeFile("C:\\Top\\b.jpg", 20);
        fx.MakeFile("C:\\Top\\x.txt", 1);
        fx.MakeFile("C:\\Top\\Year\\e1\\x.png", 3);
        fx.MakeDir("C:\\Top\\Year\\e2");
        fx.MakeFile("C:\\Top\\.dot\\h.gif");
        fx.MakeFile("C:\\Top\\Hid\\h.gif");
        fx.MarkHidden("C:\\Top\\Hid");
        fx.MakeFile("C:\\Top\\Sys\\s.gif");
        fx.MarkSystem("C:\\Top\\Sys");
        fx.MakeFile("C:\\Top\\Unreadable\\u.gif");
        fx.MakeFile("C:\\Other\\o.gif");
        EXPECT_EQ(::symlink(fx.Host("C:\\Top").c_str(), fx.Host("C:\\Top\\loop").c_str()), 0);
        EXPECT_EQ(::symlink(fx.Host("C:\\Other").c_str(), fx.Host("C:\\Top\\link").c_str()), 0);
        services.fileSystem = &faulty;
    }

    int Run(const std::string& commandLine) {
        out = RecordingOutput();
        return app::RunBatch(commandLine, services, out, [this] { return faulty.stop.load(); });
    }
    // The report without the time of the summary line.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines = out.lines;
        if (!lines.empty()) {
            static const std::regex time(", [0-9]+\\.[0-9] s$");
            EXPECT_TRUE(std::regex_search(lines.back(), time)) << lines.back();
            lines.back() = std::regex_replace(lines.back(), time, "");
        }
        return lines;
    }
    bool HasPage(const std::string& folder) { return fx.Exists(folder + "\\Corvane.htm"); }
    // The page the window's Display writes for a folder, read and removed again.
    std::string WindowPage(const std::string& folder, const std::string& pattern,
                           const index::PageOptions& pixels, bool thumbnails = false) {
        index::FileList list(fx.fileSystem, fx.collation);
        list.SetPattern(pattern);
        list.SetPath(folder);
        ui::BuildRequest request;
        request.list = &list;
        request.directoryPath = folder;
        request.page.options = pixels;
        if (thumbnails) request.page.thumbnails.emplace();
        struct NoView : ui::BuildView {
            void SetDisplayCaption(const std::string&) override {}
        } view;
        ui::RunBuildCommand(request, view, fx.services);
        const std::string page = fx.ReadFile(folder + "\\Corvane.htm");
        fx.Remove(folder + "\\Corvane.htm");
        return page;
    }

    PosixFixture fx;
    FaultyFileSystem faulty{fx.fileSystem};
    platform::Services services = fx.services;
    RecordingOutput out;
};

TEST_F(BatchWalk, DescendsIntoPlainFoldersOnlyAndReportsEachOne) {
    faulty.unreadable = "C:\\Top\\Unreadable";
    const std::string before = fx.location.CurrentDirectory();
    EXPECT_EQ(Run("/index /s C:\\Top"), app::kExitSkipped);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Top\\Corvane.htm (2 images)",
                                     "Skipped C:\\Top\\Unreadable: cannot read the folder",
                                     "Wrote C:\\Top\\Year\\e1\\Corvane.htm (1 image)",
                                     "Done: 2 pages, 3 images, 1 folder skipped"));
    EXPECT_TRUE(out.errors.empty());
    for (const char* none : {"C:\\Top\\Year", "C:\\Top\\Year\\e2", "C:\\Top\\.dot", "C:\\Top\\Hid",
                             "C:\\Top\\Sys", "C:\\Top\\Unreadable", "C:\\Other"})
        EXPECT_FALSE(HasPage(none)) << none;
    // Nothing of the window's: no shell, no message box, no setting, the same current folder.
    EXPECT_TRUE(fx.shell.calls.empty());
    EXPECT_TRUE(fx.dialogs.calls.empty());
    EXPECT_TRUE(fx.settings.writes.empty());
    EXPECT_EQ(fx.location.CurrentDirectory(), before);
    // Each folder is read once: the listing serves the sizes and times of its page.
    EXPECT_EQ(faulty.fileInfos, 0);

    // The same again with everything readable: nothing is skipped, the pages are replaced.
    faulty.unreadable.clear();
    EXPECT_EQ(Run("/index /s C:\\Top"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Top\\Corvane.htm (2 images)",
                                     "Wrote C:\\Top\\Unreadable\\Corvane.htm (1 image)",
                                     "Wrote C:\\Top\\Year\\e1\\Corvane.htm (1 image)",
                                     "Done: 3 pages, 4 images, 0 folders skipped"));
}

TEST_F(BatchWalk, WithoutSOnlyTheNamedFoldersGetAPage) {
    EXPECT_EQ(Run("/index C:\\Top C:\\Top\\Year\\e1"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Top\\Corvane.htm (2 images)",
                                     "Wrote C:\\Top\\Year\\e1\\Corvane.htm (1 image)",
                                     "Done: 2 pages, 3 images, 0 folders skipped"));
    EXPECT_FALSE(HasPage("C:\\Top\\Unreadable"));
}

TEST_F(BatchWalk, NamedFoldersAreDoneEvenHiddenOrLinkedAndEachOnce) {
    // A folder named twice, or named and below another, gets one page.
    EXPECT_EQ(Run("/index /s C:\\Top\\Year C:\\Top\\Year\\e1 C:\\Top\\Year\\ C:\\Top\\Hid "
                  "C:\\Top\\link"),
              app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Top\\Year\\e1\\Corvane.htm (1 image)",
                                     "Wrote C:\\Top\\Hid\\Corvane.htm (1 image)",
                                     "Wrote C:\\Top\\link\\Corvane.htm (1 image)",
                                     "Done: 3 pages, 3 images, 0 folders skipped"));
}

TEST_F(BatchWalk, FoldersWithoutImagesAreToldButAreNoFailure) {
    fx.MakeDir("C:\\Empty");
    EXPECT_EQ(Run("/index /t png C:\\Empty C:\\Top\\Year\\e2 /s C:\\Top"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("No images in C:\\Empty or below it (*.png)",
                                     "No images in C:\\Top\\Year\\e2 or below it (*.png)",
                                     "Wrote C:\\Top\\Year\\e1\\Corvane.htm (1 image)",
                                     "Done: 1 page, 1 image, 0 folders skipped"));
    EXPECT_EQ(Run("/index /t jpg C:\\Top\\Year"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("No images in C:\\Top\\Year (*.jpg)",
                                     "Done: 0 pages, 0 images, 0 folders skipped"));
}

TEST_F(BatchWalk, AFailedFolderIsSkippedAndTheRestGoOn) {
    fx.AddNotReadyDrive('N');
    fx.AddDrive('R');
    fx.MakeFile("R:\\CD\\r.gif");
    fx.MakeReadOnly("R:\\CD");
    fx.WriteFile("C:\\Top\\Year\\e1\\Corvane.htm", "earlier page\r\n");
    faulty.fullDisk = "C:\\Top\\Year\\e1\\Corvane.htm";
    EXPECT_EQ(Run("/index C:\\Nowhere C:\\Top\\a.gif N:\\pics \\\\server \\\\gone\\share R:\\CD "
                  "C:\\Top\\Year\\e1 C:\\Top"),
              app::kExitSkipped);
    EXPECT_THAT(
        Lines(),
        ElementsAre(
            "Skipped C:\\Nowhere: no such folder", "Skipped C:\\Top\\a.gif: not a folder",
            "Skipped N:\\pics: no such folder",
            "Skipped \\\\server: name a share folder, e.g. \\\\server\\share\\dir",
            "Skipped \\\\gone\\share\\: no such folder",
            "Skipped R:\\CD: cannot write Corvane.htm there",
            "Skipped C:\\Top\\Year\\e1: writing Corvane.htm failed; an earlier page is kept",
            "Wrote C:\\Top\\Corvane.htm (2 images)", "Done: 1 page, 2 images, 7 folders skipped"));
    // No fallback page anywhere, and the earlier page is as it was, with nothing left beside it.
    EXPECT_FALSE(fx.Exists("C:\\Corvane.htm"));
    EXPECT_EQ(fx.ReadFile("C:\\Top\\Year\\e1\\Corvane.htm"), "earlier page\r\n");
    EXPECT_THAT(fx.HostNames("C:\\Top\\Year\\e1"), ElementsAre("Corvane.htm", "x.png"));
}

TEST_F(BatchWalk, PagesAreTheBytesTheWindowWrites) {
    fx.MakeFile("C:\\Top\\Caf\xC3\xA9 & \xCF\x89.gif", 1234567, {2010, 12, 31, 23, 59, 58});
    fx.MakeFile("C:\\Top\\Z.GIF", 0);
    fx.MakeFile("C:\\Top\\.h.gif");
    fx.MakeFile("C:\\a.png", 9);
    struct Case {
        const char* switches;
        const char* folder;
        const char* pattern;
        index::PageOptions pixels;
    } cases[] = {
        {"", "C:\\Top", "*.gif;*.jpg;*.png", {}},
        {"/t gif,jpg /h 120", "C:\\Top", "*.gif;*.jpg", {true, false, "120", ""}},
        {"/w 64 /h 48 /t png,gif", "C:\\Top", "*.gif;*.png", {true, true, "48", "64"}},
        {"/t png", "C:\\", "*.png", {}},
    };
    for (const Case& c : cases) {
        const std::string expected = WindowPage(c.folder, c.pattern, c.pixels);
        EXPECT_EQ(Run(std::string("/index ") + c.switches + " " + c.folder), app::kExitOk);
        EXPECT_EQ(fx.ReadFile(index::PagePath(c.folder)), expected) << c.switches;
    }
}

TEST_F(BatchWalk, AShareIsWalkedAsADriveIsWithItsImagesLinkedThroughTheServer) {
    fx.AddShare("\\\\server\\photos");
    fx.MakeFile("\\\\server\\photos\\trip\\a 50%#1.gif", 2000);
    fx.MakeFile("\\\\server\\photos\\trip\\day\\b.jpg", 20);
    fx.MakeFile("\\\\server\\photos\\top.png", 9);
    EXPECT_EQ(Run("/index /s //server/photos/trip/ \\\\SERVER\\photos"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote \\\\server\\photos\\trip\\Corvane.htm (1 image)",
                                     "Wrote \\\\server\\photos\\trip\\day\\Corvane.htm (1 image)",
                                     "Wrote \\\\SERVER\\photos\\Corvane.htm (1 image)",
                                     "Done: 3 pages, 3 images, 0 folders skipped"));
    const std::string page = fx.ReadFile("\\\\server\\photos\\trip\\Corvane.htm");
    EXPECT_NE(page.find("<H4>\\\\server\\photos\\trip\\*.gif;*.jpg;*.png &nbsp;"),
              std::string::npos);
    EXPECT_NE(page.find("<IMG SRC= \"file://server/photos/trip/a 50%25%231.gif\">\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(fx.ReadFile("\\\\server\\photos\\Corvane.htm")
                  .find("<IMG SRC= \"file://SERVER/photos/top.png\">"),
              std::string::npos);
    // The window's Display writes the same bytes.
    fx.Remove("\\\\server\\photos\\trip\\Corvane.htm");
    EXPECT_EQ(WindowPage("\\\\server\\photos\\trip", "*.gif;*.jpg;*.png", {}), page);
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

TEST_F(BatchWalk, AnInterruptedRunStopsAtItsFolderAndLeavesEveryPageWhole) {
    fx.WriteFile("C:\\Top\\Unreadable\\Corvane.htm", "earlier page\r\n");
    fx.WriteFile("C:\\Top\\Year\\e1\\Corvane.htm", "earlier page\r\n");
    // Many names, so that the page is written in several pieces.
    for (int i = 0; i < 40; ++i) fx.MakeFile("C:\\Top\\Unreadable\\m" + std::to_string(i) + ".gif");
    struct Case {
        const char* stopInWrite;
        const char* stopInCommit;
        bool stopAtOnce;
        std::vector<std::string> lines;
        bool unreadableWritten;
    } cases[] = {
        // Raised while C:\Top\Unreadable's page is being written: that page is dropped.
        {"C:\\Top\\Unreadable\\Corvane.htm",
         "",
         false,
         {"Wrote C:\\Top\\Corvane.htm (2 images)",
          "Interrupted at C:\\Top\\Unreadable: nothing more written",
          "Stopped: 1 page, 2 images, 0 folders skipped"},
         false},
        // Raised while it is committed: the commit completes and the page counts.
        {"",
         "C:\\Top\\Unreadable\\Corvane.htm",
         false,
         {"Wrote C:\\Top\\Corvane.htm (2 images)",
          "Wrote C:\\Top\\Unreadable\\Corvane.htm (41 images)",
          "Interrupted at C:\\Top\\Year: nothing more written",
          "Stopped: 2 pages, 43 images, 0 folders skipped"},
         true},
        // Raised before the run began.
        {"",
         "",
         true,
         {"Interrupted at C:\\Top: nothing more written",
          "Stopped: 0 pages, 0 images, 0 folders skipped"},
         false},
    };
    for (const Case& c : cases) {
        fx.Remove("C:\\Top\\Corvane.htm");
        fx.WriteFile("C:\\Top\\Unreadable\\Corvane.htm", "earlier page\r\n");
        faulty.stopInWrite = c.stopInWrite;
        faulty.stopInCommit = c.stopInCommit;
        faulty.stop = c.stopAtOnce;
        EXPECT_EQ(Run("/index /s C:\\Top C:\\Other"), app::kExitInterrupted) << c.stopInWrite;
        EXPECT_EQ(Lines(), c.lines) << c.stopInWrite;
        // The page being written when the stop came is the earlier one, with nothing beside it.
        const std::string unreadable = fx.ReadFile("C:\\Top\\Unreadable\\Corvane.htm");
        if (c.unreadableWritten) {
            EXPECT_NE(unreadable.find("m39.gif"), std::string::npos);
        } else {
            EXPECT_EQ(unreadable, "earlier page\r\n");
        }
        for (const char* folder : {"C:\\Top", "C:\\Top\\Unreadable", "C:\\Top\\Year\\e1"})
            for (const std::string& name : fx.HostNames(folder))
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << folder << "\\" << name;
        // Nothing after the stop: the folders still to come keep what they had.
        EXPECT_EQ(fx.ReadFile("C:\\Top\\Year\\e1\\Corvane.htm"), "earlier page\r\n");
        EXPECT_FALSE(HasPage("C:\\Other"));
        // A page written before the stop stays whole.
        EXPECT_EQ(HasPage("C:\\Top"), !c.stopAtOnce);
        if (!c.stopAtOnce) {
            EXPECT_NE(fx.ReadFile("C:\\Top\\Corvane.htm").find("b.jpg"), std::string::npos);
        }
    }
}

// Orders in which subfolders can sort only by the collation: with the host's case fold, and
// with a collation of a language that sorts "Ä" as an "a".
class AccentBlindCollation : public platform::Collation {
public:
    void SortKey(std::string_view name, std::string& key) override {
        std::string plain(name);
        for (const char* accented : {"\xC3\x84", "\xC3\xA4"})  // Ä, ä
            for (size_t at; (at = plain.find(accented)) != std::string::npos;)
                plain.replace(at, 2, "a");
        fallback_.SortKey(plain, key);
    }

private:
    platform::posix::CaseFoldCollation fallback_;
};

// A run killed while it wrote a page leaves its temporary file beside the photos. The next page
// written there, by either front end, removes the page's temporary files that no run can still
// be writing: older than a day (the clock says 2003-03-03 09:30:15), whatever process made
// them. Nothing else of that form goes, nor anything that only looks like one.
TEST_F(BatchWalk, StaleTemporaryPagesGoAsThePageIsWritten) {
    const platform::LocalTime stale{2003, 3, 2, 9, 30, 14}, aDay{2003, 3, 2, 9, 30, 15},
        fresh{2003, 3, 3, 9, 0, 0};
    const struct {
        const char* name;
        platform::LocalTime modified;
        bool goes;
    } files[] = {
        {"~Corvane.htm.1234-0.tmp", stale, true},
        {"~Corvane.htm.4294967295-99.tmp", {1999, 12, 31, 23, 59, 59}, true},
        {"~~Corvane.htm.1-0.tmp.2-0.tmp", stale, true},
        {"~Corvane.htm.98-0.tmp", aDay, false},
        {"~Corvane.htm.99-0.tmp", fresh, false},
        {"~a.gif.12-0.tmp", stale, false},  // not the page's
        {"~4242-0.tmp", stale, false},      // the short form: never the page's
        {"~corvane.htm.12-0.tmp", stale, false},
        {"~Corvane.htm.12-0.tmp.part", stale, false},
        {"Corvane.htm.12-0.tmp", stale, false},
    };
    for (const auto& f : files) fx.MakeFile("C:\\Top\\" + std::string(f.name), 100, f.modified);
    fx.MakeDir("C:\\Top\\~Corvane.htm.7-0.tmp");
    fx.SetModified("C:\\Top\\~Corvane.htm.7-0.tmp", stale);

    EXPECT_EQ(Run("/index C:\\Top"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Top\\Corvane.htm (2 images)",
                                     "Done: 1 page, 2 images, 0 folders skipped"));
    for (const auto& f : files)
        EXPECT_EQ(fx.Exists("C:\\Top\\" + std::string(f.name)), !f.goes) << f.name;
    EXPECT_TRUE(fx.Exists("C:\\Top\\~Corvane.htm.7-0.tmp"));
    // None of them is on the page, which lists images only.
    EXPECT_EQ(fx.ReadFile("C:\\Top\\Corvane.htm").find(".tmp"), std::string::npos);

    // The window's Display, from the list it shows.
    fx.MakeFile("C:\\Top\\~Corvane.htm.1234-0.tmp", 100, stale);
    WindowPage("C:\\Top", "*.gif;*.jpg", {});
    EXPECT_FALSE(fx.Exists("C:\\Top\\~Corvane.htm.1234-0.tmp"));
    EXPECT_TRUE(fx.Exists("C:\\Top\\~Corvane.htm.99-0.tmp"));
}

TEST_F(BatchWalk, SubfoldersAreWalkedInTheCollationsOrder) {
    AccentBlindCollation accentBlind;
    struct Case {
        platform::Collation* collation;
        std::vector<std::string> folders;  // in the order expected
    } cases[] = {
        // Letters folded as the host folds them: "É" is "é" (a byte order would put it first).
        {&fx.collation,
         {"\xC3\xA9"
          "a",
          "\xC3\x89z"}},
        {&accentBlind, {"\xC3\x84pfel", "apple", "Banana", "Zebra"}},
    };
    for (const Case& c : cases) {
        fx.Remove("C:\\Sorted");
        for (const std::string& name : c.folders) fx.MakeFile("C:\\Sorted\\" + name + "\\i.gif");
        services.collation = c.collation;
        EXPECT_EQ(Run("/index /s C:\\Sorted"), app::kExitOk);
        std::vector<std::string> expected;
        for (const std::string& name : c.folders)
            expected.push_back("Wrote C:\\Sorted\\" + name + "\\Corvane.htm (1 image)");
        expected.push_back("Done: " + std::to_string(c.folders.size()) + " pages, " +
                           std::to_string(c.folders.size()) + " images, 0 folders skipped");
        EXPECT_EQ(Lines(), expected) << c.folders[0];
    }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

TEST(BatchCommandLine, TheThumbnailSwitch) {
    BatchCommand cmd;
    std::string error;
    ASSERT_TRUE(app::ParseBatchCommand("/index D:\\a", cmd, error)) << error;
    EXPECT_FALSE(cmd.page.thumbnails);
    ASSERT_TRUE(app::ParseBatchCommand("/THUMBS /index /h 150 D:\\a", cmd, error)) << error;
    EXPECT_TRUE(cmd.page.thumbnails);
    EXPECT_EQ(cmd.page.options.heightText, "150");
    EXPECT_FALSE(app::ParseBatchCommand("/index /thumbs /thumbs D:\\a", cmd, error));
    EXPECT_EQ(error, "The switch /thumbs is given twice");
    EXPECT_FALSE(app::ParseBatchCommand("/index /thumbs:yes D:\\a", cmd, error));
    EXPECT_EQ(error, "The switch /thumbs takes no value: /thumbs:yes");
    EXPECT_FALSE(app::ParseBatchCommand("/index /thumb D:\\a", cmd, error));
}

class BatchThumbnails : public BatchWalk {
protected:
    BatchThumbnails() {
        services.imageCodec = &codec;
        fx.services.imageCodec = &codec;
        fx.WriteFile("C:\\Pics\\a.jpg", Jpeg(4000, 3000));
        fx.WriteFile("C:\\Pics\\b.jpg", Jpeg(4000, 3000, 6));
        fx.WriteFile("C:\\Pics\\small.gif", Gif(100, 100));
        fx.WriteFile("C:\\Pics\\bad.png", "not a png");
        fx.WriteFile("C:\\Pics\\Sub\\c.png", Png(800, 600));
    }
    FakeCodec codec{fx.fileSystem};
};

TEST_F(BatchThumbnails, EachFolderTellsItsCountsAndTheSummaryAddsThem) {
    EXPECT_EQ(Run("/index /s /thumbs C:\\Pics"), app::kExitOk);
    EXPECT_THAT(Lines(),
                // A folder's subfolders first: its page shows theirs.
                ElementsAre("Wrote C:\\Pics\\Sub\\Corvane.htm (1 image, 1 thumbnail made, 0 kept, "
                            "0 not decoded)",
                            "Wrote C:\\Pics\\Corvane.htm (4 images, 2 thumbnails made, 0 kept, "
                            "1 not decoded)",
                            "Done: 2 pages, 5 images, 3 thumbnails made, 0 kept, 1 not decoded, "
                            "0 folders skipped"));
    // Corvane.thumbs is hidden: /s does not enter it.
    EXPECT_FALSE(HasPage("C:\\Pics\\Corvane.thumbs"));
    // The window's thumbnail page, byte for byte.
    const std::string page = fx.ReadFile("C:\\Pics\\Corvane.htm");
    EXPECT_NE(page.find(
                  "SRC=\"Corvane.thumbs/e3/b.jpg.jpg\" SRCSET=\"Corvane.thumbs/e3/b.jpg.jpg 1x, "
                  "Corvane.thumbs/e3/b.jpg%402x.jpg 2x\" WIDTH=\"150\" HEIGHT=\"200\""),
              std::string::npos);
    EXPECT_EQ(page, WindowPage("C:\\Pics", "*.gif;*.jpg;*.png", {}, true));

    // Again, nothing changed: nothing is decoded, and the listing serves every size and time.
    const size_t calls = codec.CallCount();
    faulty.fileInfos = 0;
    EXPECT_EQ(Run("/thumbs /index C:\\Pics"), app::kExitOk);
    EXPECT_THAT(Lines(),
                ElementsAre("Wrote C:\\Pics\\Corvane.htm (4 images, 0 thumbnails made, 2 kept, "
                            "1 not decoded)",
                            "Done: 1 page, 4 images, 0 thumbnails made, 2 kept, 1 not decoded, "
                            "0 folders skipped"));
    EXPECT_EQ(codec.CallCount(), calls);
    EXPECT_EQ(faulty.fileInfos, 0);
    EXPECT_EQ(fx.ReadFile("C:\\Pics\\Corvane.htm"), page);

    // Another box from /h and /w makes them again.
    EXPECT_EQ(Run("/index /thumbs /w 100 C:\\Pics"), app::kExitOk);
    EXPECT_EQ(Lines()[0],
              "Wrote C:\\Pics\\Corvane.htm (4 images, 2 thumbnails made, 0 kept, 1 not decoded)");
}

TEST_F(BatchThumbnails, APhotoCutShortCountsAsDamagedAndIsKeptAfterwards) {
    codec.damaged = {"C:\\Pics\\b.jpg"};
    EXPECT_EQ(Run("/index /thumbs C:\\Pics"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Pics\\Corvane.htm (4 images, 2 thumbnails made "
                                     "(1 damaged), 0 kept, 1 not decoded)",
                                     "Done: 1 page, 4 images, 2 thumbnails made (1 damaged), 0 "
                                     "kept, 1 not decoded, 0 folders skipped"));
    EXPECT_NE(fx.ReadFile("C:\\Pics\\Corvane.htm").find("SRC=\"Corvane.thumbs/e3/b.jpg.jpg\""),
              std::string::npos);
    EXPECT_EQ(Run("/index /thumbs C:\\Pics"), app::kExitOk);
    EXPECT_EQ(Lines()[0],
              "Wrote C:\\Pics\\Corvane.htm (4 images, 0 thumbnails made, 2 kept, 1 not decoded)");
}

TEST_F(BatchThumbnails, WhereNoThumbnailCanBeWrittenTheLineSaysWhy) {
    const std::string today = WindowPage("C:\\Pics", "*.gif;*.jpg;*.png", {});
    fx.WriteFile("C:\\Pics\\Corvane.thumbs", "a file in the way");
    EXPECT_EQ(Run("/index /thumbs C:\\Pics"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Pics\\Corvane.htm (4 images; thumbnails not "
                                     "written: Corvane.thumbs is a file)",
                                     "Done: 1 page, 4 images, 0 thumbnails made, 0 kept, 0 not "
                                     "decoded, 0 folders skipped"));
    EXPECT_EQ(fx.ReadFile("C:\\Pics\\Corvane.htm"), today);
    EXPECT_EQ(codec.CallCount(), 0u);
}

// A console sees each folder's thumbnails counted in one line rewritten in place, cleared
// before the folder's own line; a file or a pipe gets the lines alone, as they always were.
TEST_F(BatchThumbnails, AConsoleShowsProgressWithinAFolderAndAFileGetsTheLinesAlone) {
    struct Console : app::BatchOutput {
        bool console = true;
        std::vector<std::string> events;
        void Line(const std::string& text) override { events.push_back(text); }
        void ErrorLine(const std::string& text) override { events.push_back("error: " + text); }
        bool ShowsProgress() const override { return console; }
        void Progress(const std::string& text) override { events.push_back("progress: " + text); }
    };
    for (const bool console : {true, false}) {
        SCOPED_TRACE(console ? "console" : "file");
        fx.Remove("C:\\Pics\\Corvane.thumbs");
        fx.Remove("C:\\Pics\\Sub\\Corvane.thumbs");
        Console output;
        output.console = console;
        EXPECT_EQ(app::RunBatch("/index /s /thumbs C:\\Pics", services, output), app::kExitOk);
        ASSERT_GE(output.events.size(), 3u);
        output.events.pop_back();  // the summary, with its time
        std::vector<std::string> expected;
        if (console) expected = {"progress: C:\\Pics\\Sub: thumbnails 0 of 1", "progress: "};
        expected.push_back(
            "Wrote C:\\Pics\\Sub\\Corvane.htm (1 image, 1 thumbnail made, 0 kept, 0 not decoded)");
        if (console)
            for (const char* e : {"progress: C:\\Pics: thumbnails 0 of 2", "progress: "})
                expected.push_back(e);
        expected.push_back(
            "Wrote C:\\Pics\\Corvane.htm (4 images, 2 thumbnails made, 0 kept, 1 not decoded)");
        // Later counts may show when a folder takes long enough; the first and the clearing
        // always do.
        std::vector<std::string> seen;
        for (const std::string& e : output.events)
            if (e.find(" of 2") == std::string::npos || e.find(" 0 of 2") != std::string::npos)
                if (e.find(" of 1") == std::string::npos || e.find(" 0 of 1") != std::string::npos)
                    seen.push_back(e);
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(BatchThumbnails, WithoutACodecThePagesAreTodays) {
    const std::string today = WindowPage("C:\\Pics", "*.gif;*.jpg;*.png", {});
    services.imageCodec = nullptr;
    EXPECT_EQ(Run("/index /thumbs C:\\Pics"), app::kExitOk);
    EXPECT_THAT(Lines(),
                ElementsAre("This build cannot make thumbnails: writing the pages without them",
                            "Wrote C:\\Pics\\Corvane.htm (4 images)",
                            "Done: 1 page, 4 images, 0 folders skipped"));
    EXPECT_EQ(fx.ReadFile("C:\\Pics\\Corvane.htm"), today);
    EXPECT_FALSE(fx.Exists("C:\\Pics\\Corvane.thumbs"));
}

// With /s and /thumbs the gallery pages of a tree link each other: a folder's page shows a tile
// for each subfolder that has a page (in the folder list's order, with its count and cover), a
// folder of folders alone gets a page of their tiles so that every page is reached from the top,
// and each heading links the pages above. Hidden folders and Corvane.thumbs get none.
TEST_F(BatchThumbnails, ATreesGalleryPagesLinkEachOther) {
    fx.WriteFile("C:\\Arch\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Arch\\2003\\June\\b.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Arch\\2003\\June\\c.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Arch\\2003\\notes\\x.txt", "no image");
    fx.MakeDir("C:\\Arch\\2003\\empty");
    fx.WriteFile("C:\\Arch\\caf\xC3\xA9 #2\\d.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Arch\\.hidden\\h.jpg", Jpeg(4000, 3000));
    EXPECT_EQ(Run("/index /s /thumbs C:\\Arch"), app::kExitOk);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("Wrote C:\\Arch\\2003\\June\\Corvane.htm (2 images, ", 0), 0u);
    EXPECT_EQ(lines[1], "Wrote C:\\Arch\\2003\\Corvane.htm (0 images, 1 folder)");
    EXPECT_EQ(lines[2].rfind("Wrote C:\\Arch\\caf\xC3\xA9 #2\\Corvane.htm (1 image, ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("Wrote C:\\Arch\\Corvane.htm (1 image, ", 0), 0u);
    for (const char* none : {"C:\\Arch\\2003\\notes", "C:\\Arch\\2003\\empty", "C:\\Arch\\.hidden",
                             "C:\\Arch\\Corvane.thumbs"})
        EXPECT_FALSE(HasPage(none)) << none;

    index::GalleryMarker top;
    const std::string topPage = fx.ReadFile("C:\\Arch\\Corvane.htm");
    ASSERT_TRUE(index::ReadGalleryMarker(topPage, top));
    EXPECT_EQ(top.images, 4);
    EXPECT_EQ(top.folders, 3);
    EXPECT_EQ(top.cover, "Corvane.thumbs/ae/a.jpg.jpg");
    const size_t year = topPage.find(
        "<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A "
        "HREF=\"2003/Corvane.htm\"><IMG "
        "SRC=\"2003/June/Corvane.thumbs/e3/b.jpg.jpg\"");
    const size_t cafe = topPage.find(
        "<A HREF=\"caf%C3%A9%20%232/Corvane.htm\">caf\xC3\xA9 #2</A>"
        "<BR>1 image</FIGCAPTION>");
    EXPECT_NE(year, std::string::npos) << topPage;
    EXPECT_NE(cafe, std::string::npos);
    EXPECT_LT(year, cafe);
    EXPECT_NE(topPage.find(">2003</A><BR>2 images</FIGCAPTION>"), std::string::npos);

    // The way up: C:\ has no page, the two folders above June have.
    const std::string june = fx.ReadFile("C:\\Arch\\2003\\June\\Corvane.htm");
    EXPECT_NE(june.find("<H4>C:\\<A HREF=\"../../Corvane.htm\">Arch</A>\\<A "
                        "HREF=\"../Corvane.htm\">2003</A>\\June\\*.gif;*.jpg;*.png "),
              std::string::npos)
        << june.substr(june.find("<H4>"), 200);
    // The window's page of the same folder reads the same from disk.
    EXPECT_EQ(topPage, WindowPage("C:\\Arch", "*.gif;*.jpg;*.png", {}, true));
}

// A tile stands for a page this run wrote: not for a gallery page left from an earlier run in a
// folder that no longer has images, nor for one kept because it could not be replaced. A folder
// named before its parent still gets its tile there.
TEST_F(BatchThumbnails, TilesComeFromThePagesThisRunWrote) {
    fx.WriteFile("C:\\Arch\\a.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Arch\\Emptied\\e.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Arch\\Full\\f.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Arch\\Named\\n.jpg", Jpeg(4000, 3000));
    ASSERT_EQ(Run("/index /s /thumbs C:\\Arch"), app::kExitOk);
    for (const char* tile : {"Emptied", "Full", "Named"})
        EXPECT_NE(fx.ReadFile("C:\\Arch\\Corvane.htm").find(std::string(">") + tile + "</A><BR>"),
                  std::string::npos)
            << tile;

    fx.Remove("C:\\Arch\\Emptied\\e.jpg");
    const std::string fullPage = fx.ReadFile("C:\\Arch\\Full\\Corvane.htm");
    faulty.fullDisk = "C:\\Arch\\Full\\Corvane.htm";
    EXPECT_EQ(Run("/index /s /thumbs C:\\Arch\\Named C:\\Arch"), app::kExitSkipped);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Wrote C:\\Arch\\Named\\Corvane.htm (1 image, ", 0), 0u);
    EXPECT_EQ(lines[1],
              "Skipped C:\\Arch\\Full: writing Corvane.htm failed; an earlier page is kept");
    EXPECT_EQ(lines[2].rfind("Wrote C:\\Arch\\Corvane.htm (1 image, ", 0), 0u);
    EXPECT_EQ(fx.ReadFile("C:\\Arch\\Full\\Corvane.htm"), fullPage);

    const std::string top = fx.ReadFile("C:\\Arch\\Corvane.htm");
    EXPECT_EQ(top.find(">Emptied</A>"), std::string::npos) << top;
    EXPECT_EQ(top.find(">Full</A>"), std::string::npos);
    EXPECT_NE(top.find("<A HREF=\"Named/Corvane.htm\">Named</A><BR>1 image</FIGCAPTION>"),
              std::string::npos);
    index::GalleryMarker marker;
    ASSERT_TRUE(index::ReadGalleryMarker(top, marker));
    EXPECT_EQ(marker.images, 2);
    EXPECT_EQ(marker.folders, 2);
}

// Counts of a thousand and more carry the user's thousands separator, as the pages' folder
// tiles do ("1,204 images"): in each folder's line, the progress line and the summary.
TEST_F(BatchThumbnails, CountsCarryTheUsersThousandsSeparator) {
    for (int i = 0; i < 1002; ++i)
        fx.WriteFile("C:\\Big\\p" + std::to_string(i) + ".jpg", Jpeg(400, 300));
    for (int i = 0; i < 202; ++i)
        fx.WriteFile("C:\\Big\\s" + std::to_string(i) + ".gif", Gif(40, 30));
    struct Console : RecordingOutput {
        std::vector<std::string> progress;
        bool ShowsProgress() const override { return true; }
        void Progress(const std::string& text) override { progress.push_back(text); }
    } console;
    EXPECT_EQ(app::RunBatch("/index /thumbs C:\\Big", services, console), app::kExitOk);
    out = console;
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Big\\Corvane.htm (1,204 images, 1,002 thumbnails "
                                     "made, 0 kept, 0 not decoded)",
                                     "Done: 1 page, 1,204 images, 1,002 thumbnails made, 0 kept, 0 "
                                     "not decoded, 0 folders skipped"));
    ASSERT_FALSE(console.progress.empty());
    EXPECT_EQ(console.progress.front(), "C:\\Big: thumbnails 0 of 1,002");

    // German settings: a full stop.
    fx.regional.separators.thousands = ".";
    EXPECT_EQ(Run("/index /s C:\\Big /thumbs"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Big\\Corvane.htm (1.204 images, 0 thumbnails made, "
                                     "1.002 kept, 0 not decoded)",
                                     "Done: 1 page, 1.204 images, 0 thumbnails made, 1.002 kept, 0 "
                                     "not decoded, 0 folders skipped"));
    EXPECT_EQ(Run("/index C:\\Big"), app::kExitOk);
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Big\\Corvane.htm (1.204 images)",
                                     "Done: 1 page, 1.204 images, 0 folders skipped"));
}

TEST_F(BatchThumbnails, AStopWhileThumbnailsAreMadeWritesNoPageAndCountsWhatWasMade) {
    fx.WriteFile("C:\\Pics\\Corvane.htm", "earlier page");
    ASSERT_EQ(Run("/index /thumbs C:\\Pics"), app::kExitOk);  // a.jpg and b.jpg made
    fx.WriteFile("C:\\Pics\\Corvane.htm", "earlier page");
    fx.WriteFile("C:\\Pics\\c.jpg", Jpeg(4000, 3000));
    fx.WriteFile("C:\\Pics\\d.jpg", Jpeg(4000, 3000));
    // One photo goes through, the others wait in the codec; the stop comes as the second begins.
    codec.holdCalls = true;
    codec.Release(1);
    std::atomic<int> begun{0};
    codec.onCall = [&] {
        if (++begun == 2) faulty.stop = true;
    };
    EXPECT_EQ(Run("/index /s /thumbs C:\\Pics"), app::kExitInterrupted);
    // Subfolders come first: Sub's photo goes through and its page is written; the stop
    // reaches C:\Pics while its photos are made, and its earlier page stays.
    EXPECT_THAT(Lines(), ElementsAre("Wrote C:\\Pics\\Sub\\Corvane.htm (1 image, 1 thumbnail "
                                     "made, 0 kept, 0 not decoded)",
                                     "Interrupted at C:\\Pics: nothing more written",
                                     "Stopped: 1 page, 1 image, 1 thumbnail made, 2 kept, "
                                     "1 not decoded, 0 folders skipped"));
    EXPECT_EQ(fx.ReadFile("C:\\Pics\\Corvane.htm"), "earlier page");
    // No temporary file anywhere; the thumbnail made stays, the stopped photos are no failures.
    int thumbnails = 0;
    std::vector<std::string> names;
    for (const std::string& name : fx.HostNames("C:\\Pics\\Corvane.thumbs")) {
        if (name.size() != 2)
            names.push_back(name);
        else  // a subfolder of thumbnails
            for (const std::string& inner : fx.HostNames("C:\\Pics\\Corvane.thumbs\\" + name))
                names.push_back(inner);
    }
    for (const std::string& name : names) {
        EXPECT_TRUE(platform::EndsWithNoCase(name, ".jpg.jpg") ||
                    platform::EndsWithNoCase(name, ".jpg@2x.jpg") || name == "failed.txt" ||
                    name == "records.txt")
            << name;
        thumbnails += platform::EndsWithNoCase(name, ".jpg.jpg");
    }
    EXPECT_EQ(thumbnails, 2);  // a.jpg's and b.jpg's, kept
    EXPECT_TRUE(fx.Exists("C:\\Pics\\Sub\\Corvane.thumbs\\0a\\c.png.jpg"));
    EXPECT_EQ(fx.ReadFile("C:\\Pics\\Corvane.thumbs\\failed.txt").find(".jpg"), std::string::npos);
    for (const std::string& name : fx.HostNames("C:\\Pics")) EXPECT_NE(name[0], '.') << name;
}

}  // namespace
}  // namespace corvane::testing
