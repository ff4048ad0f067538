// The refresh, the recent-directory list, the option rule, the resize rules, the double-click,
// the Display command, help and About, on the window model.
#include <gtest/gtest.h>

#include "native/form_fixture.h"

namespace corvane::testing {
namespace {

using ui::WindowState;

// Exercises the window's refresh and the commands around it on the model, with recorders standing
// where the shell, the dialogs and the help would be. SetUp gives C:\Photos one file of each image
// type, a text file that must not be counted and a subfolder without images, then starts the
// window there, so each fixture test begins with three files listed and every type ticked. The
// recent-list and resize tests build a window of their own without running Form_Load, since those
// rules need no folder.
class RefreshTest : public FormTest {
protected:
    void SetUp() override {
        fx.MakeFile("C:\\Photos\\a.gif");
        fx.MakeFile("C:\\Photos\\b.jpg");
        fx.MakeFile("C:\\Photos\\c.png");
        fx.MakeFile("C:\\Photos\\notes.txt");
        fx.MakeFile("C:\\Photos\\Empty\\readme.txt");
        Start("C:\\Photos");
    }
};

TEST_F(RefreshTest, UntickingEveryTypeEmptiesTheListAndSwitchesDisplayOff) {
    auto& f = *form;
    ASSERT_EQ(f.filFile.Count(), 3);
    f.chkGIF.SetValue(0);
    f.chkJPG.SetValue(0);
    f.chkPNG.SetValue(0);
    // With no type ticked the pattern becomes ".?", which matches none of the files here, so the
    // count drops to 0 by the ordinary route of listing the folder.
    EXPECT_EQ(f.filFile.Pattern(), ".?");
    EXPECT_EQ(f.filFile.Count(), 0);
    EXPECT_EQ(f.txtFileCount.Text(), " 0");
    EXPECT_EQ(f.cmdDisplay.Caption(), "Directory");
    EXPECT_FALSE(f.cmdDisplay.Enabled());
    EXPECT_FALSE(f.mnuFileDisplay.Enabled());
    // An empty list does not cut the refresh short: the caption and recent item one are still set.
    EXPECT_EQ(f.form.Caption(), "Corvane - C:\\Photos");
    EXPECT_EQ(f.mnuDir(1).Caption(), "C:\\Photos");

    f.chkJPG.SetValue(1);
    EXPECT_EQ(f.filFile.Pattern(), "*.jpg");
    EXPECT_EQ(f.filFile.Count(), 1);
    EXPECT_EQ(f.txtFileCount.Text(), " 1");
    EXPECT_EQ(f.cmdDisplay.Caption(), "Display");
    EXPECT_TRUE(f.cmdDisplay.Enabled());
    EXPECT_TRUE(f.mnuFileDisplay.Enabled());
}

TEST_F(RefreshTest, EachTypeBoxClickRunsOneRefresh) {
    auto& f = *form;
    // Attached after SetUp has started the window, so start-up's own runs are not among those
    // counted.
    RefreshRecorder recorder(f);
    f.chkGIF.SetValue(0);
    f.chkGIF.SetValue(0);  // unchanged: no Click
    f.chkPNG.SetValue(0);
    ASSERT_EQ(recorder.runs.size(), 2u);
    EXPECT_EQ(f.filFile.Pattern(), "*.jpg");
}

TEST_F(RefreshTest, DirectoryWithoutImagesShowsZeroButKeepsThePattern) {
    auto& f = *form;
    f.dirDirectory.SetPath("C:\\Photos\\Empty");
    // The pattern follows the ticked boxes, not what the folder holds. Here the count is 0 because
    // readme.txt matches none of the three types, unlike the ".?" case, where no type is ticked.
    EXPECT_EQ(f.filFile.Pattern(), "*.gif;*.jpg;*.png");
    EXPECT_EQ(f.txtFileCount.Text(), " 0");
    EXPECT_EQ(f.cmdDisplay.Caption(), "Directory");
    EXPECT_FALSE(f.cmdDisplay.Enabled());
    EXPECT_FALSE(f.mnuFileDisplay.Enabled());
}

TEST_F(RefreshTest, RefreshInRecentItemOneLeavesTheListAlone) {
    auto& f = *form;
    SetRecent({"C:\\Photos", "B", "C", "D", "E", "F", "G", "H", "I"});
    f.SetBuild();
    EXPECT_EQ(Recent(),
              (std::vector<std::string>{"C:\\Photos", "B", "C", "D", "E", "F", "G", "H", "I"}));
}

TEST_F(RefreshTest, OpeningASubdirectoryRefreshesOnceAndMakesItRecentItemOne) {
    auto& f = *form;
    RefreshRecorder recorder(f);
    f.dirDirectory.SetPath("C:\\Photos\\Empty");
    // A directory change on the same drive makes one run; picking a drive makes two, because a
    // directory change is nested in it.
    ASSERT_EQ(recorder.runs.size(), 1u);
    EXPECT_EQ(recorder.runs[0].caption, "Corvane - C:\\Photos\\Empty");
    EXPECT_EQ(f.mnuDir(1).Caption(), "C:\\Photos\\Empty");
    EXPECT_EQ(f.mnuDir(2).Caption(), "C:\\Photos");
    EXPECT_EQ(fx.location.CurrentDirectory(), "C:\\Photos\\Empty");
}

TEST(RecentDirs, MoveToFront) {
    PosixFixture fx;
    ui::frmCorvane f(fx.services);
    // Each letter stands for one entry, which keeps a whole list of nine readable in one string.
    // The entries need not exist on disk.
    auto letters = [](const std::string& s) {
        std::vector<std::string> v;
        for (char c : s)
            if (c != ' ') v.push_back(std::string(1, c));
        return v;
    };
    const struct {
        const char* before;
        const char* current;
        const char* after;
    } cases[] = {
        {"A B C D E F G H I", "A", "A B C D E F G H I"},
        {"A B C D E F G H I", "D", "D A B C E F G H I"},
        {"A B C D E F G H I", "I", "I A B C D E F G H"},
        {"A B C D E F G H I", "X", "X A B C D E F G H"},
        {"P P P P P P P P P", "X", "X P P P P P P P P"},
        {"X P P P P P P P P", "P", "P X P P P P P P P"},
        // Later copies behind the first stay where they are.
        {"A B D C D E F G H", "D", "D A B C D E F G H"},
        // Exact comparison: letter case makes two entries, at the top and further down.
        {"a B C D E F G H I", "A", "A a B C D E F G H"},
        {"A B C d E F G H I", "D", "D A B C d E F G H"},
    };
    for (const auto& c : cases) {
        const auto before = letters(c.before);
        for (int n = 1; n <= 9; ++n) f.mnuDir(n).SetCaption(before[n - 1]);
        // Only the first match moves. With P wanted in "X P P P P P P P P", the P of slot 2 goes
        // to the front and X takes its slot, while the other copies stay.
        f.UpdateRecentDirs(c.current);
        std::vector<std::string> got;
        for (int n = 1; n <= 9; ++n) got.push_back(f.mnuDir(n).Caption());
        EXPECT_EQ(got, letters(c.after)) << c.before << " + " << c.current;
    }
}

TEST_F(RefreshTest, OptionRuleEnablesEachPixelBoxWithItsPixelsOption) {
    auto& f = *form;
    // The text is set while the box is disabled, so that the check after going back to full size
    // shows that switching the box on and off keeps what it holds.
    f.txtHeight.SetText("120");
    ASSERT_FALSE(f.txtHeight.Enabled());
    ASSERT_FALSE(f.txtWidth.Enabled());

    f.optHeightPixel.Choose();
    EXPECT_TRUE(f.txtHeight.Enabled());
    EXPECT_FALSE(f.txtWidth.Enabled());
    // Choosing Pixels clears Full in the same frame only; the width options keep their choice,
    // which is why the width box is still disabled.
    EXPECT_FALSE(f.optHeightFull.Value());

    f.optHeightPixel.Choose();  // already chosen
    EXPECT_TRUE(f.txtHeight.Enabled());

    f.optHeightFull.Choose();
    EXPECT_FALSE(f.txtHeight.Enabled());
    EXPECT_EQ(f.txtHeight.Text(), "120");

    f.optWidthPixel.Choose();
    EXPECT_TRUE(f.txtWidth.Enabled());
    EXPECT_FALSE(f.txtHeight.Enabled());
    f.optWidthFull.Choose();
    EXPECT_FALSE(f.txtWidth.Enabled());
}

TEST(Resize, MinimumSizeAndStretchingLists) {
    PosixFixture fx;
    ui::frmCorvane f(fx.services);
    const auto fileBefore = f.filFile.Bounds();
    const auto dirBefore = f.dirDirectory.Bounds();
    // Each side is raised to its minimum on its own, 6700 wide and 5000 high, so 100 x 8000
    // becomes 6700 x 8000. The lists then follow from the corrected size: the file list is the
    // width less 2860 and the height less 2100, the directory list the height less 2000. For 8000
    // x 6000 that gives 5140, 3900 and 4000.
    const struct {
        float width, height;        // the window as set
        float expWidth, expHeight;  // after the rules
        float fileWidth, fileHeight, dirHeight;
    } cases[] = {
        {6699, 4999, 6700, 5000, 3840, 2900, 3000},
        {6700, 5000, 6700, 5000, 3840, 2900, 3000},
        {6701, 5001, 6701, 5001, 3841, 2901, 3001},
        {100, 8000, 6700, 8000, 3840, 5900, 6000},
        {8000, 6000, 8000, 6000, 5140, 3900, 4000},
        {7000.5f, 5200.25f, 7000.5f, 5200.25f, 4140.5f, 3100.25f, 3200.25f},
    };
    for (const auto& c : cases) {
        f.form.SetWidth(c.width);
        f.form.SetHeight(c.height);
        // The rows share one window and go up and down in size, so the result must depend on the
        // window's size alone and not on what the row before left in the lists.
        f.Form_Resize();
        // Exact comparison works for the fractional row too, since .5 and .25 have exact binary
        // values.
        EXPECT_EQ(f.form.Width(), c.expWidth) << c.width << " x " << c.height;
        EXPECT_EQ(f.form.Height(), c.expHeight) << c.width << " x " << c.height;
        EXPECT_EQ(f.filFile.Bounds().width, c.fileWidth) << c.width << " x " << c.height;
        EXPECT_EQ(f.filFile.Bounds().height, c.fileHeight) << c.width << " x " << c.height;
        EXPECT_EQ(f.dirDirectory.Bounds().height, c.dirHeight) << c.width << " x " << c.height;
        // Nothing moves, and the directory list keeps its width.
        EXPECT_EQ(f.filFile.Bounds().left, fileBefore.left);
        EXPECT_EQ(f.filFile.Bounds().top, fileBefore.top);
        EXPECT_EQ(f.dirDirectory.Bounds().left, dirBefore.left);
        EXPECT_EQ(f.dirDirectory.Bounds().top, dirBefore.top);
        EXPECT_EQ(f.dirDirectory.Bounds().width, 2460);
    }
}

TEST(Resize, MinimizedWindowIsLeftAloneAndRestoringAppliesTheRules) {
    PosixFixture fx;
    ui::frmCorvane f(fx.services);
    f.UserMovedOrSized(100, 100, 8000, 6000, WindowState::Normal);
    ASSERT_EQ(f.filFile.Bounds().width, 5140);

    // Windows parks a minimized window at -32000, with a size that means nothing for the layout.
    // Only the state may be taken over from this call, not the width or height.
    f.UserMovedOrSized(-32000, -32000, 2400, 500, WindowState::Minimized);
    EXPECT_EQ(f.form.State(), WindowState::Minimized);
    EXPECT_EQ(f.form.Width(), 8000);  // the restored size is kept
    // This width is below the minimum on purpose: if the rules ran while minimized, it would come
    // back as 6700 and the file list as 3840.
    f.form.SetWidth(1000);
    f.Form_Resize();
    EXPECT_EQ(f.form.Width(), 1000);
    EXPECT_EQ(f.filFile.Bounds().width, 5140);
    EXPECT_EQ(f.dirDirectory.Bounds().height, 4000);

    // The user restores it at a size below the minimum.
    f.UserMovedOrSized(300, 200, 5000, 4000, WindowState::Normal);
    EXPECT_EQ(f.form.Left(), 300);
    EXPECT_EQ(f.form.Top(), 200);
    // The size is raised from 5000 x 4000 to the minimum, while the position stays where the user
    // put it.
    EXPECT_EQ(f.form.Width(), 6700);
    EXPECT_EQ(f.form.Height(), 5000);
    EXPECT_EQ(f.filFile.Bounds().width, 3840);

    // Maximized gets the same rules.
    f.UserMovedOrSized(-60, -60, 15480, 11040, WindowState::Maximized);
    EXPECT_EQ(f.filFile.Bounds().width, 15480 - 2860);
    EXPECT_EQ(f.dirDirectory.Bounds().height, 11040 - 2000);
}

TEST_F(RefreshTest, DoubleClickHandsTheFileToTheShell) {
    // A file in the root checks how the path is joined: the directory "C:\" already ends in a
    // backslash, so no second one may be added.
    fx.MakeFile("C:\\top.gif");
    const struct {
        const char* directory;
        const char* name;
        const char* path;
    } cases[] = {
        {"C:\\Photos", "b.jpg", "C:\\Photos\\b.jpg"},
        {"C:\\", "top.gif", "C:\\top.gif"},
    };
    for (const auto& c : cases) {
        auto& f = *form;
        fx.shell.calls.clear();
        f.dirDirectory.SetPath(c.directory);
        // The row is looked up by name, so the test does not depend on the sort order. If the name
        // is missing, position stays -1 and the ASSERT stops the test before a wrong row is
        // selected.
        int position = -1;
        for (int i = 0; i < f.filFile.Count(); ++i)
            if (f.filFile.Name(i) == c.name) position = i;
        ASSERT_GE(position, 0) << c.name;
        f.filFile.SetListIndex(position);
        f.filFile.DblClick();
        ASSERT_EQ(fx.shell.calls.size(), 1u);
        const ShellCall& call = fx.shell.calls[0];
        EXPECT_EQ(call.operation, "Open");
        EXPECT_EQ(call.file, c.path);
        EXPECT_EQ(call.parameters, "");
        // The working directory is the program's own folder, whichever folder the opened file is
        // in.
        EXPECT_EQ(call.workingDirectory, "C:\\Program Files\\Corvane");
        EXPECT_EQ(call.show, 1);
        EXPECT_TRUE(fx.dialogs.calls.empty());
    }
}

TEST_F(RefreshTest, DoubleClickWithoutSelectionDoesNothing) {
    // Start-up fills the list but selects no row, so there is no file to hand over.
    form->filFile.DblClick();
    EXPECT_TRUE(fx.shell.calls.empty());
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(RefreshTest, DoubleClickOfAVanishedFileShowsNothingAndKeepsTheList) {
    auto& f = *form;
    f.filFile.SetListIndex(0);
    fx.Remove("C:\\Photos\\a.gif");
    f.filFile.DblClick();
    EXPECT_EQ(fx.shell.calls.size(), 1u);  // what the shell then says is its own to tell
    EXPECT_TRUE(fx.dialogs.calls.empty());
    // The double-click does not read the folder again, so the removed a.gif stays listed.
    EXPECT_EQ(f.filFile.Count(), 3);
}

TEST_F(RefreshTest, AFileTheShellCannotOpenIsReported) {
    using Outcome = platform::ShellResult::Outcome;
    // A null message means that no box may appear: the user who cancelled already knows. The
    // reason is used only for kFailed, where the window adds the closing full stop to "Access is
    // denied".
    const struct {
        Outcome outcome;
        const char* reason;
        const char* message;
    } cases[] = {
        {Outcome::kNoAssociation, "",
         "Windows could not open C:\\Photos\\a.gif: no program is set to open this type of file."},
        {Outcome::kFailed, "Access is denied",
         "Windows could not open C:\\Photos\\a.gif: Access is denied."},
        {Outcome::kTooLong, "", "Cannot open C:\\Photos\\a.gif: the path is too long."},
        {Outcome::kCancelled, "", nullptr},
    };
    auto& f = *form;
    for (const auto& c : cases) {
        fx.dialogs.calls.clear();
        fx.shell.result.outcome = c.outcome;
        fx.shell.result.reason = c.reason;
        f.filFile.SetListIndex(0);
        f.filFile.DblClick();
        if (!c.message) {
            EXPECT_TRUE(fx.dialogs.calls.empty());
            continue;
        }
        ASSERT_EQ(fx.dialogs.calls.size(), 1u) << c.message;
        EXPECT_EQ(fx.dialogs.calls[0].text, c.message);
        EXPECT_EQ(fx.dialogs.calls[0].style, 0);
        EXPECT_EQ(fx.dialogs.calls[0].title, "Corvane");
    }
    // The shell was asked once per row, the cancelled and too-long ones included, so those
    // outcomes come from its answer and not from a check made beforehand.
    EXPECT_EQ(fx.shell.calls.size(), 4u);
}

TEST_F(RefreshTest, PlatformFailureOfTheShellIsReportedWithThePath) {
    auto& f = *form;
    f.filFile.SetListIndex(0);
    fx.shell.fail = true;
    f.filFile.DblClick();
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    // A platform failure has its own wording, apart from the outcomes above: the path follows
    // "File error: " and no reason is given.
    EXPECT_EQ(fx.dialogs.calls[0].text, "File error: C:\\Photos\\a.gif");
    EXPECT_EQ(fx.dialogs.calls[0].style, 0);
    EXPECT_EQ(fx.dialogs.calls[0].title, "Corvane");
}

TEST_F(RefreshTest, DisplayButtonAndMenuWriteThePageAndOpenIt) {
    auto& f = *form;
    f.cmdDisplay.Click();
    ASSERT_EQ(fx.shell.calls.size(), 1u);
    EXPECT_EQ(fx.shell.calls[0].file, "C:\\Photos\\Corvane.htm");
    EXPECT_TRUE(fx.Exists("C:\\Photos\\Corvane.htm"));
    EXPECT_EQ(f.cmdDisplay.Caption(), "Display");
    const std::string page = fx.ReadFile("C:\\Photos\\Corvane.htm");

    // The page is removed so that the menu has to write it again; a file left over from the button
    // would satisfy the comparison below by itself.
    fx.Remove("C:\\Photos\\Corvane.htm");
    f.mnuFileDisplay.Click();
    ASSERT_EQ(fx.shell.calls.size(), 2u);
    EXPECT_EQ(fx.shell.calls[1].file, "C:\\Photos\\Corvane.htm");
    EXPECT_EQ(fx.ReadFile("C:\\Photos\\Corvane.htm"), page);
}

TEST_F(RefreshTest, DisabledDisplayDoesNothing) {
    auto& f = *form;
    f.dirDirectory.SetPath("C:\\Photos\\Empty");
    ASSERT_FALSE(f.cmdDisplay.Enabled());
    // The disabled button and menu item must swallow the click themselves. Calling
    // cmdDisplay_Click directly with an empty list does show a message, so the empty dialog list
    // proves that the handler was not reached.
    f.cmdDisplay.Click();
    f.mnuFileDisplay.Click();
    EXPECT_TRUE(fx.shell.calls.empty());
    EXPECT_TRUE(fx.dialogs.calls.empty());
    EXPECT_FALSE(fx.Exists("C:\\Photos\\Empty\\Corvane.htm"));
}

TEST_F(RefreshTest, HelpRequestsAskForTheirTopicsWithCommandOne) {
    auto& f = *form;
    f.mnuHelpTopics.Click();
    f.mnuHelpUse.Click();  // also what F1 reaches
    f.cmdHelp.Click();
    ASSERT_EQ(fx.help.calls.size(), 3u);
    // Context numbers in the order of the clicks: the second menu item and the help button lead to
    // the same topic.
    const int32_t expected[] = {1, 4, 4};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fx.help.calls[i].context, expected[i]);
        EXPECT_EQ(fx.help.calls[i].command, 1);
        EXPECT_EQ(fx.help.calls[i].file, "C:\\Program Files\\Corvane\\Corvane.hlp");
    }
}

TEST_F(RefreshTest, AboutBoxByteForByte) {
    form->mnuHelpAbout.Click();
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    // The lines are parted by a lone carriage return. The registered sign is given as its two
    // UTF-8 bytes, and the space after them matters: a hex escape takes in every hex digit that
    // follows it.
    EXPECT_EQ(fx.dialogs.calls[0].text,
              "Corvane Ver 2.9  Build(47)\r"
              "For 32-bit Microsoft\xC2\xAE Windows 95/98/ME/NT/2000/XP\r"
              "Display web images in a directory\r"
              "Copyright (C) 2003-2026 The Corvane developers\r"
              "Get updates at http://www.corvane.example/");
    EXPECT_EQ(fx.dialogs.calls[0].style, 0);
    EXPECT_EQ(fx.dialogs.calls[0].title, "About Corvane");
}

TEST_F(RefreshTest, DateTimeMenuDoesNothing) {
    auto& f = *form;
    // The caption is read before the click, so the test holds whatever text the item carries.
    const std::string caption = f.mnuDateTime.Caption();
    f.mnuDateTime.Click();
    EXPECT_EQ(f.mnuDateTime.Caption(), caption);
    EXPECT_TRUE(fx.dialogs.calls.empty());
    EXPECT_TRUE(fx.help.calls.empty());
}

}  // namespace
}  // namespace corvane::testing
