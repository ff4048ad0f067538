// The window on a share's folder: started there or sent there by a recent item, with the drive
// list keeping a drive, the folder list rooted at the share, Display, a double-click and the way
// back to a drive.
#include <gtest/gtest.h>

#include "native/form_fixture.h"

namespace corvane::testing {
namespace {

using Key = MemorySettings::Key;

const char* const kShare = "\\\\server\\photos";
const char* const kTrip = "\\\\server\\photos\\trip";
const char* const kNameAShare = ": name a share folder, e.g. \\\\server\\share\\dir";

// Drive C holds C:\Photos, drive D holds the documents folder, and the share sits beside them. A
// share has no drive letter, so each test states which drive the list must go on showing while the
// folder and file lists are on the share.
class ShareTest : public FormTest {
protected:
    void SetUp() override {
        fx.AddDrive('D');
        // On D so that a fallback to the documents' drive can be told apart from staying on C.
        fx.documents.path = "D:\\Docs";
        fx.MakeFile("D:\\Docs\\doc.gif");
        fx.MakeFile("C:\\Photos\\a.gif");
        fx.AddShare(kShare);
        // The space, percent sign and hash are there for the Display test, where the shell needs
        // the plain name and the page needs a link.
        fx.MakeFile("\\\\server\\photos\\trip\\a 50%#1.gif", 1500);
        fx.MakeFile("\\\\server\\photos\\trip\\b.jpg", 20);
        fx.MakeFile("\\\\server\\photos\\trip\\day\\c.png");
        fx.MakeFile("\\\\server\\photos\\top.gif");
    }

    // A working location as a newly started process has it.
    void NewProcess() {
        // The services get only a plain pointer, so the vector owns the object. Holding it by
        // unique_ptr keeps its address fixed when a later call makes the vector grow. Call this
        // before Start, so that the new window begins without the drive and directory left by the
        // previous case.
        locations_.push_back(std::make_unique<platform::posix::PosixWorkingLocation>(fx.drives));
        fx.services.location = locations_.back().get();
    }

    // Everything that names the shown place agrees on the share's folder `path`, and the drive
    // list shows `drive`. The caption is left out after a RefreshRecorder has been at it.
    void ExpectOnShare(const std::string& path, char drive, bool caption = true) {
        // Guards the index on the next line. A failed ASSERT leaves only this helper, and the
        // calling test runs on.
        ASSERT_FALSE(form->drvDisk.Drive().empty());
        // The drive list's letter may be in either case, so it is raised first; pass `drive` as a
        // capital.
        EXPECT_EQ(std::toupper(static_cast<unsigned char>(form->drvDisk.Drive()[0])), drive);
        EXPECT_EQ(fx.services.location->CurrentDrive(), drive);
        EXPECT_EQ(form->dirDirectory.Path(), path);
        EXPECT_EQ(form->filFile.Path(), path);
        EXPECT_EQ(fx.services.location->CurrentDirectory(), path);
        if (caption) {
            EXPECT_EQ(form->form.Caption(), "Corvane - " + path);
        }
        // The folder on show must also be the newest recent item.
        EXPECT_EQ(form->mnuDir(1).Caption(), path);
        ASSERT_FALSE(form->dirDirectory.Items().empty());
        // However deep the shown folder lies, the top line is the share's root, not the server.
        EXPECT_EQ(form->dirDirectory.Items()[0].text, "\\\\server\\photos\\");
        EXPECT_EQ(form->dirDirectory.Items()[0].fullPath, "\\\\server\\photos\\");
    }

    // One space of indent per level makes the tree readable in one comparison: the root has none,
    // trip has one and day has two.
    std::vector<std::string> DirTexts() const {
        std::vector<std::string> texts;
        for (const auto& item : form->dirDirectory.Items())
            texts.push_back(std::string(item.level, ' ') + item.text);
        return texts;
    }

private:
    std::vector<std::unique_ptr<platform::posix::PosixWorkingLocation>> locations_;
};

TEST_F(ShareTest, StartedOnAShareFolderTheDriveListShowsTheDocumentsDrive) {
    // A trailing backslash and quotes are dropped, a file stands for its folder, and the bare
    // share gains the backslash of a root.
    const struct {
        const char* argument;
        const char* shown;
    } cases[] = {
        {"\\\\server\\photos\\trip", kTrip},
        {"\\\\server\\photos\\trip\\", kTrip},
        {"\"\\\\server\\photos\\trip\"", kTrip},
        {"\\\\server\\photos\\trip\\b.jpg", kTrip},
        {"\\\\server\\photos", "\\\\server\\photos\\"},
        {"\\\\server\\photos\\", "\\\\server\\photos\\"},
        {"\\\\server\\photos\\top.gif", "\\\\server\\photos\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        NewProcess();
        // An entry left from the previous case could supply a drive; with none stored, D can come
        // only from the documents folder.
        fx.settings.values.clear();
        Start(c.argument);
        ExpectOnShare(c.shown, 'D');
        EXPECT_TRUE(fx.dialogs.calls.empty());
    }
    // This is the last case's window, open on the root: trip is listed, but day is not, because
    // trip is closed.
    EXPECT_EQ(DirTexts(), (std::vector<std::string>{"\\\\server\\photos\\", " trip"}));
}

TEST_F(ShareTest, ALaterStartOnTheShareShowsTheDriveOfTheMostRecentDriveFolder) {
    // Start without an argument opens item 1. Items 1 and 2 are on the share and give no drive, so
    // item 3 decides: C, not the documents' D.
    fx.settings.values[Key{"Corvane", "RecentDir", "Dir1"}] = kTrip;
    fx.settings.values[Key{"Corvane", "RecentDir", "Dir2"}] = "\\\\server\\photos\\";
    fx.settings.values[Key{"Corvane", "RecentDir", "Dir3"}] = "C:\\Photos";
    Start();
    ExpectOnShare(kTrip, 'C');
    EXPECT_EQ(form->filFile.Count(), 2);
    EXPECT_EQ(DirTexts(), (std::vector<std::string>{"\\\\server\\photos\\", " trip", "  day"}));
    EXPECT_EQ(form->mnuDir(2).Caption(), "\\\\server\\photos\\");
}

TEST_F(ShareTest, AShareThatCannotBeReachedOrNamesNoShareLandsInTheRootAsAVanishedFolder) {
    // In order: an unknown server, an unknown share on a known server, a server alone without and
    // with a backslash, and two device prefixes, which are refused even though C:\Photos exists.
    for (const char* argument : {"\\\\gone\\share\\trip", "\\\\server\\nothing", "\\\\server",
                                 "\\\\server\\", "\\\\?\\C:\\Photos", "\\\\.\\C:\\Photos"}) {
        SCOPED_TRACE(argument);
        NewProcess();
        fx.settings.values.clear();
        Start(argument);
        ExpectShowing("C:\\");
    }
    // So does a recent item 1 that is such a share.
    NewProcess();
    fx.settings.values[Key{"Corvane", "RecentDir", "Dir1"}] = "\\\\gone\\share";
    Start();
    ExpectShowing("C:\\");
    // The root took first place, and the unreachable share moved down one instead of being
    // dropped.
    EXPECT_EQ(form->mnuDir(2).Caption(), "\\\\gone\\share");
}

TEST_F(ShareTest, ARecentShareItemOpensItDisplayWritesThereAndADoubleClickOpensAFile) {
    Start("C:\\Photos");
    auto& f = *form;
    SetRecent({"C:\\Photos", "D:\\Docs", kTrip, "r4", "r5", "r6", "r7", "r8", "r9"});
    {
        RefreshRecorder recorder(f);
        f.mnuDir(3).Click();
        // The directory change and the choice's own refresh; no drive change.
        ASSERT_EQ(recorder.runs.size(), 2u);
        EXPECT_EQ(recorder.runs[0].caption, "Corvane - \\\\server\\photos\\trip");
        EXPECT_EQ(recorder.runs[1].caption, "Corvane - \\\\server\\photos\\trip");
    }
    ExpectOnShare(kTrip, 'C', false);
    // The chosen item moves from third to first, the two above it move down one, and the rest keep
    // their places.
    EXPECT_EQ(Recent(), (std::vector<std::string>{kTrip, "C:\\Photos", "D:\\Docs", "r4", "r5", "r6",
                                                  "r7", "r8", "r9"}));
    EXPECT_EQ(f.filFile.Count(), 2);
    EXPECT_TRUE(f.cmdDisplay.Enabled());

    // A double-click hands the shell the file on the share.
    f.filFile.SetListIndex(0);
    f.filFile.DblClick();
    ASSERT_EQ(fx.shell.calls.size(), 1u);
    // The shell gets the plain path, with nothing escaped.
    EXPECT_EQ(fx.shell.calls[0].file, "\\\\server\\photos\\trip\\a 50%#1.gif");

    // Display writes the page into the share's folder, its images linked through the server.
    f.cmdDisplay.Click();
    const std::string page = fx.ReadFile("\\\\server\\photos\\trip\\Corvane.htm");
    EXPECT_NE(page.find("<TITLE> Corvane - Image Files from \\\\server\\photos\\trip</TITLE>"),
              std::string::npos);
    EXPECT_NE(page.find("<IMG SRC= \"file://server/photos/trip/a 50%25%231.gif\">"),
              std::string::npos);
    EXPECT_NE(page.find("<IMG SRC= \"file://server/photos/trip/b.jpg\">"), std::string::npos);
    ASSERT_EQ(fx.shell.calls.size(), 2u);
    EXPECT_EQ(fx.shell.calls[1].file, "\\\\server\\photos\\trip\\Corvane.htm");
    // C is still the current drive, so a page written relative to the drive would have landed
    // here.
    EXPECT_FALSE(fx.Exists("C:\\Corvane.htm"));

    // Within the share: a subfolder, then the share's root from the folder list's top line.
    f.UserOpenDirectory("\\\\server\\photos\\trip\\day");
    ExpectOnShare("\\\\server\\photos\\trip\\day", 'C');
    f.UserOpenDirectory(f.dirDirectory.Items()[0].fullPath);
    ExpectOnShare("\\\\server\\photos\\", 'C');
    // Only top.gif lies directly in the root; the page just written is in trip.
    EXPECT_EQ(f.filFile.Count(), 1);
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(ShareTest, PickingTheDriveTheListShowsGoesBackToItAndAnotherDriveGoesThere) {
    Start("C:\\Photos");
    auto& f = *form;
    SetRecent({"C:\\Photos", kTrip, "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
    f.mnuDir(2).Click();
    ExpectOnShare(kTrip, 'C');
    // The list already shows C, so this picks the entry that is selected. It must still leave the
    // share, and it returns to C:\Photos, not to the root of C.
    f.UserPickDrive("c:");
    ExpectShowing("C:\\Photos");
    EXPECT_EQ(Recent(), (std::vector<std::string>{"C:\\Photos", kTrip, "r3", "r4", "r5", "r6", "r7",
                                                  "r8", "r9"}));
    // The return to C put the share back in second place, so the same item opens it again.
    f.mnuDir(2).Click();
    f.UserPickDrive("d:");
    ExpectShowing("D:\\");
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(ShareTest, ARecentItemThatNamesNoShareIsToldAndAnUnreachableOneIsStale) {
    Start("C:\\Photos");
    auto& f = *form;
    const std::vector<std::string> recent = {"C:\\Photos",
                                             "\\\\gone\\share",
                                             "\\\\server",
                                             "\\\\?\\C:\\x",
                                             "\\\\.\\C:\\x",
                                             "r6",
                                             "r7",
                                             "r8",
                                             "r9"};
    SetRecent(recent);
    // Unreachable: ends silently, as a folder that has gone.
    f.mnuDir(2).Click();
    ExpectShowing("C:\\Photos");
    EXPECT_TRUE(fx.dialogs.calls.empty());
    // No share named: said so, and nothing changes.
    for (int n = 3; n <= 5; ++n) {
        f.mnuDir(n).Click();
        ExpectShowing("C:\\Photos");
        // One message per item: n = 3 expects 1 and n = 5 expects 3. The unreachable item before
        // them added none.
        ASSERT_EQ(fx.dialogs.calls.size(), static_cast<size_t>(n - 2));
        EXPECT_EQ(fx.dialogs.calls.back().text, "Cannot open " + recent[n - 1] + kNameAShare);
    }
    // Items that fail to open are neither moved to the top nor removed.
    EXPECT_EQ(Recent(), recent);
}

TEST_F(ShareTest, AShareFolderThatGoesAwayPutsTheWindowBackOnTheNearestPlaceThatWorks) {
    Start(kTrip);
    ExpectOnShare(kTrip, 'D');
    // This takes day away along with trip, so the nearest folder left above the one asked for is
    // the share's root.
    fx.Remove("\\\\server\\photos\\trip");
    form->UserOpenDirectory("\\\\server\\photos\\trip\\day");
    ExpectOnShare("\\\\server\\photos\\", 'D');
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    // The message names the folder that was asked for, not the one the window fell back to.
    EXPECT_EQ(fx.dialogs.calls[0].text, "Directory \\\\server\\photos\\trip\\day cannot be read.");
}

TEST_F(ShareTest, ExitKeepsTheShareFoldersOfTheRecentListAsTheyAre) {
    Start(kTrip);
    SetRecent({kTrip, "\\\\server\\photos\\", "\\\\gone\\share", "C:\\Photos", "r5", "r6", "r7",
               "r8", "r9"});
    try {
        // Ending the process shows up here as a ProcessEnded exception, so the next line runs only
        // if Exit returned.
        form->cmdExit.Click();
        ADD_FAILURE() << "the process did not end";
    } catch (const ProcessEnded&) {
    }
    const auto stored = [&](int n) {
        // Indexing adds an empty value for a missing key, so an entry that was never saved fails
        // the comparison below.
        return fx.settings.values[Key{"Corvane", "RecentDir", "Dir" + std::to_string(n)}];
    };
    EXPECT_EQ(stored(1), kTrip);
    EXPECT_EQ(stored(2), "\\\\server\\photos\\");
    // Exit saves even a share that cannot be reached, unchanged and in its place.
    EXPECT_EQ(stored(3), "\\\\gone\\share");
}

}  // namespace
}  // namespace corvane::testing
