// Drive and directory changes, the recent-item choice, and how the window comes back from a
// drive or directory that fails.
#include <gtest/gtest.h>

#include "native/form_fixture.h"

namespace corvane::testing {
namespace {

// Exercises changes of drive and folder, made through the pickers and the nine recent items, on
// the window model over temporary drives C: and D:. SetUp lays out the files before a window
// exists; StartOnC then opens it on C:\Photos. From there a test arranges the recent captions or
// removes folders on disk, makes a choice, and checks the resulting place, the recent list and the
// recorded dialogs. The failure tests depend on the window having a last good place to go back to.
class NavigationTest : public FormTest {
protected:
    void SetUp() override {
        fx.AddDrive('D');
        fx.MakeFile("C:\\Photos\\a.gif");
        fx.MakeFile("C:\\Photos\\Sub\\s.gif");
        fx.MakeFile("D:\\Pictures\\p1.jpg");
        fx.MakeFile("D:\\Pictures\\p2.png");
        fx.MakeFile("D:\\Other\\o.gif");
        fx.MakeFile("D:\\root.gif");
    }

    // Start in C:\Photos with D:'s current directory set to `dDirectory` beforehand.
    void StartOnC(const std::string& dDirectory) {
        // This has to come before Start, which moves the window to C:. D: keeps the directory as
        // its own, and a later pick of "d:" lands there; with an empty argument it lands on D:'s
        // root.
        if (!dDirectory.empty()) fx.location.ChangeDirectory(dDirectory);
        Start("C:\\Photos");
        ExpectShowing("C:\\Photos");
    }
};

TEST_F(NavigationTest, PickingADriveRefreshesTwiceAndEndsOnItsCurrentDirectory) {
    StartOnC("D:\\Pictures");
    auto& f = *form;
    SetRecent({"C:\\Photos", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
    {
        // The recorder leaves its mark in the count box and the caption after each run, so
        // ExpectShowing would fail once it has been used. The checks below the block therefore
        // look at the drive, paths and count one by one.
        RefreshRecorder recorder(f);
        f.drvDisk.SetDrive("d:");
        ASSERT_EQ(recorder.runs.size(), 2u);
        // The first run comes from the nested directory change: the list is already on D:, the
        // caption still names where the old drive stands.
        EXPECT_EQ(recorder.runs[0].listed, "D:\\Pictures");
        EXPECT_EQ(recorder.runs[0].caption, "Corvane - C:\\Photos");
        EXPECT_EQ(recorder.runs[1].listed, "D:\\Pictures");
        EXPECT_EQ(recorder.runs[1].caption, "Corvane - D:\\Pictures");
    }
    EXPECT_EQ(fx.location.CurrentDrive(), 'D');
    EXPECT_EQ(f.dirDirectory.Path(), "D:\\Pictures");
    EXPECT_EQ(f.filFile.Count(), 2);
    // Two runs add only one entry. The first still stands at C:\Photos, which is already item one;
    // the second puts D:\Pictures in front and pushes r9 off the end.
    EXPECT_EQ(Recent(), (std::vector<std::string>{"D:\\Pictures", "C:\\Photos", "r2", "r3", "r4",
                                                  "r5", "r6", "r7", "r8"}));
    // C: keeps its own current directory.
    EXPECT_EQ(fx.location.DriveDirectory('C'), "C:\\Photos");
}

TEST_F(NavigationTest, PickingADriveNeverVisitedShowsItsRoot) {
    StartOnC("");
    form->UserPickDrive("d:");
    ExpectShowing("D:\\");
    // Only root.gif counts; the folders Pictures and Other are not files of the list.
    EXPECT_EQ(form->filFile.Count(), 1);
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(NavigationTest, RecentItemOneWhileItIsCurrentChangesNothing) {
    StartOnC("");
    auto& f = *form;
    SetRecent({"C:\\Photos", "D:\\Pictures", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
    const auto before = Recent();
    f.mnuDir(1).Click();
    EXPECT_EQ(Recent(), before);
    ExpectShowing("C:\\Photos");
}

TEST_F(NavigationTest, RecentItemOnTheCurrentDriveMovesThereAndToTheFront) {
    StartOnC("");
    auto& f = *form;
    SetRecent({"C:\\Photos", "r2", "C:\\Photos\\Sub", "r4", "r5", "r6", "r7", "r8", "r9"});
    f.mnuDir(3).Click();
    ExpectShowing("C:\\Photos\\Sub");
    // The entry leaves slot 3, so only slots 1 and 2 shift down. Slots 4 to 9 stay and nothing
    // drops off.
    EXPECT_EQ(Recent(), (std::vector<std::string>{"C:\\Photos\\Sub", "C:\\Photos", "r2", "r4", "r5",
                                                  "r6", "r7", "r8", "r9"}));
}

TEST_F(NavigationTest, RecentItemOnAnotherDriveGoesThroughThatDrivesCurrentDirectory) {
    // D: stands on a folder other than the recent item's, so that the stop on the way shows up in
    // the captions and in the recent list.
    StartOnC("D:\\Other");
    auto& f = *form;
    SetRecent({"C:\\Photos", "r2", "D:\\Pictures", "r4", "r5", "r6", "r7", "r8", "r9"});
    {
        RefreshRecorder recorder(f);
        f.mnuDir(3).Click();
        // Drive change (two runs), directory change (one), and the choice's own refresh.
        ASSERT_EQ(recorder.runs.size(), 4u);
        EXPECT_EQ(recorder.runs[1].caption, "Corvane - D:\\Other");
        EXPECT_EQ(recorder.runs[2].caption, "Corvane - D:\\Pictures");
    }
    EXPECT_EQ(f.dirDirectory.Path(), "D:\\Pictures");
    EXPECT_EQ(f.filFile.Path(), "D:\\Pictures");
    EXPECT_EQ(fx.location.CurrentDirectory(), "D:\\Pictures");
    // Two moves to the front, in turn: D:\Other is new, so it shifts everything and drops r9;
    // D:\Pictures, by then in slot 4, moves to slot 1 and the three entries before it shift down.
    EXPECT_EQ(Recent(), (std::vector<std::string>{"D:\\Pictures", "D:\\Other", "C:\\Photos", "r2",
                                                  "r4", "r5", "r6", "r7", "r8"}));
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(NavigationTest, StaleRecentItemsEndTheChoiceSilently) {
    fx.MakeDir("D:\\Gone");
    StartOnC("D:\\Other");
    auto& f = *form;
    fx.Remove("D:\\Gone");

    // On the current drive: nothing changes.
    SetRecent({"C:\\Photos", "C:\\Gone", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
    f.mnuDir(2).Click();
    ExpectShowing("C:\\Photos");
    EXPECT_EQ(f.mnuDir(2).Caption(), "C:\\Gone");

    // On a drive that does not exist: nothing changes.
    SetRecent({"C:\\Photos", "Q:\\Photos", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
    f.mnuDir(2).Click();
    ExpectShowing("C:\\Photos");

    // On another ready drive: the window ends up on that drive's current directory, and the
    // stale entry keeps its place further down.
    SetRecent({"C:\\Photos", "r2", "D:\\Gone", "r4", "r5", "r6", "r7", "r8", "r9"});
    f.mnuDir(3).Click();
    ExpectShowing("D:\\Other");
    // Only the stop at D:\Other was recorded: it enters at the front, D:\Gone slips from slot 3 to
    // 4, and r9 drops off.
    EXPECT_EQ(Recent(), (std::vector<std::string>{"D:\\Other", "C:\\Photos", "r2", "D:\\Gone", "r4",
                                                  "r5", "r6", "r7", "r8"}));
    // This covers all three choices above. A missing folder or drive stays silent here, while a
    // recent item on a drive that exists but is not ready is reported.
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(NavigationTest, EmptyRecentItemDoesNothing) {
    StartOnC("");
    auto& f = *form;
    SetRecent({"C:\\Photos", "", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
    const auto before = Recent();
    f.mnuDir(2).Click();
    EXPECT_EQ(Recent(), before);
    ExpectShowing("C:\\Photos");
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

// ---- failures: the window goes back to the last good place and says what failed ----

void ExpectOneMessageNaming(const RecordingDialogs& dialogs, const std::string& name) {
    // The ASSERT guards the index below, but it only leaves this helper; the calling test goes on.
    // Calls are counted since the last clear, so a test that expects a second message must clear
    // the list first.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_NE(dialogs.calls[0].text.find(name), std::string::npos) << dialogs.calls[0].text;
    EXPECT_EQ(dialogs.calls[0].style, 0);
    EXPECT_EQ(dialogs.calls[0].title, "Corvane");
}

TEST_F(NavigationTest, DriveNotReadyLeavesEverythingOnTheLastGoodPlace) {
    fx.AddNotReadyDrive('E');
    StartOnC("");
    auto& f = *form;
    const auto recentBefore = Recent();
    f.UserPickDrive("e:");
    ExpectShowing("C:\\Photos");
    EXPECT_EQ(f.drvDisk.Drive(), "c:");
    EXPECT_EQ(fx.location.CurrentDrive(), 'C');
    EXPECT_EQ(f.filFile.Count(), 1);
    EXPECT_EQ(Recent(), recentBefore);
    ExpectOneMessageNaming(fx.dialogs, "E:");

    // Still usable afterwards.
    fx.dialogs.calls.clear();
    f.UserPickDrive("d:");
    ExpectShowing("D:\\");
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(NavigationTest, DriveWhoseCurrentDirectoryVanishedComesBack) {
    StartOnC("D:\\Other");
    auto& f = *form;
    fx.Remove("D:\\Other");
    f.UserPickDrive("d:");
    ExpectShowing("C:\\Photos");
    EXPECT_EQ(f.drvDisk.Drive(), "c:");
    // The drive itself is ready; only its current directory is gone. The search is for a part of
    // the text, so "D:" is enough here.
    ExpectOneMessageNaming(fx.dialogs, "D:");
}

TEST_F(NavigationTest, DirectoryThatCannotBeOpenedIsNamed) {
    StartOnC("");
    auto& f = *form;
    f.UserOpenDirectory("C:\\Photos\\Sub");
    ExpectShowing("C:\\Photos\\Sub");
    fx.Remove("C:\\Photos\\Sub\\Deeper");  // nothing there: opening it fails
    f.UserOpenDirectory("C:\\Photos\\Sub\\Deeper");
    ExpectShowing("C:\\Photos\\Sub");
    ExpectOneMessageNaming(fx.dialogs, "C:\\Photos\\Sub\\Deeper");
}

TEST_F(NavigationTest, RefreshFailingUnderATypeBoxMovesToTheNearestFolderThatWorks) {
    StartOnC("");
    auto& f = *form;
    f.UserOpenDirectory("C:\\Photos\\Sub");
    fx.Remove("C:\\Photos\\Sub");
    f.UserClickCheckBox(f.chkGIF);
    EXPECT_EQ(f.chkGIF.Value(), 0);  // the user's choice stands
    ExpectShowing("C:\\Photos");
    EXPECT_EQ(f.filFile.Pattern(), "*.jpg;*.png");
    // C:\Photos holds only a.gif, and GIF has just been unticked. Ticking it again below brings
    // the count back to 1.
    EXPECT_EQ(f.filFile.Count(), 0);
    ExpectOneMessageNaming(fx.dialogs, "C:\\Photos\\Sub");

    fx.dialogs.calls.clear();
    f.UserClickCheckBox(f.chkGIF);
    EXPECT_EQ(f.chkGIF.Value(), 1);
    EXPECT_EQ(f.filFile.Count(), 1);
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(NavigationTest, RecentItemOnADriveNotReadyIsPutBackAndNamed) {
    fx.AddNotReadyDrive('E');
    StartOnC("");
    auto& f = *form;
    SetRecent({"C:\\Photos", "E:\\Photos", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
    f.mnuDir(2).Click();
    ExpectShowing("C:\\Photos");
    EXPECT_EQ(f.drvDisk.Drive(), "c:");
    // The failed choice neither moves the entry to the front nor removes it.
    EXPECT_EQ(f.mnuDir(2).Caption(), "E:\\Photos");
    ExpectOneMessageNaming(fx.dialogs, "E:");
}

TEST_F(NavigationTest, WhenTheLastGoodPlaceIsGoneTooTheDriveRootIsShown) {
    StartOnC("");
    auto& f = *form;
    fx.AddNotReadyDrive('E');
    f.UserOpenDirectory("C:\\Photos\\Sub");
    fx.Remove("C:\\Photos");
    f.UserPickDrive("e:");
    // Removing C:\Photos takes Sub with it, so neither the last place nor its parent can be shown.
    // Still only one message appears, and it names the drive that was picked, not the lost folder.
    ExpectShowing("C:\\");
    ExpectOneMessageNaming(fx.dialogs, "E:");
}

}  // namespace
}  // namespace corvane::testing
