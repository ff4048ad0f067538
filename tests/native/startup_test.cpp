// Start-up: stored values and their defaults, the start directory from the argument or the
// recent list, and the landing in "c:\" when the start directory cannot be entered.
#include <gtest/gtest.h>

#include "ui/startup.h"
#include "native/form_fixture.h"

namespace corvane::testing {
namespace {

using Key = MemorySettings::Key;

class StartupTest : public FormTest {
protected:
    void SetUp() override {
        fx.MakeDir("C:\\Users\\me\\Documents");
        fx.MakeFile("C:\\Users\\me\\Documents\\doc.gif");
        fx.MakeFile("C:\\Photos\\a.gif");
        fx.MakeFile("C:\\Photos\\b.jpg");
        fx.MakeFile("C:\\My Photos\\m.png");
        fx.MakeFile("C:\\top.gif");
    }
    // A working location as a newly started process has it; the window uses it from now on.
    platform::WorkingLocation& NewProcess() {
        locations_.push_back(std::make_unique<platform::posix::PosixWorkingLocation>(fx.drives));
        fx.services.location = locations_.back().get();
        return *locations_.back();
    }
    void Store(const std::string& section, const std::string& key, const std::string& value) {
        fx.settings.values[Key{"Corvane", section, key}] = value;
    }

private:
    // Owns what fx.services.location points at. A location stays alive here after a newer one
    // replaces it, and its address holds when the vector grows, because the elements are pointers.
    std::vector<std::unique_ptr<platform::posix::PosixWorkingLocation>> locations_;
};

TEST_F(StartupTest, FirstRunWithAnEmptyStore) {
    auto& f = Start();
    EXPECT_EQ(f.form.Top(), 100);
    EXPECT_EQ(f.form.Left(), 100);
    EXPECT_EQ(f.form.Height(), 5000);
    EXPECT_EQ(f.form.Width(), 6700);
    EXPECT_EQ(f.filFile.Bounds().width, 3840);
    EXPECT_EQ(f.dirDirectory.Bounds().height, 3000);
    EXPECT_EQ(Recent(), std::vector<std::string>(9, "C:\\Users\\me\\Documents"));
    ExpectShowing("C:\\Users\\me\\Documents");
    EXPECT_EQ(f.filFile.Count(), 1);
    // Each default is the window's size less 500, with a space in front: 5000 gives " 4500" and
    // 6700 gives " 6200".
    EXPECT_EQ(f.txtHeight.Text(), " 4500");
    EXPECT_EQ(f.txtWidth.Text(), " 6200");
    EXPECT_EQ(f.diaCommon.HelpFile, "C:\\Program Files\\Corvane\\Corvane.hlp");
    EXPECT_EQ(f.mnuDateTime.Caption(), "03/03/2003 09:30");
    // Starting states.
    EXPECT_EQ(f.chkGIF.Value(), 1);
    EXPECT_EQ(f.chkJPG.Value(), 1);
    EXPECT_EQ(f.chkPNG.Value(), 1);
    EXPECT_TRUE(f.optHeightFull.Value());
    EXPECT_TRUE(f.optWidthFull.Value());
    EXPECT_FALSE(f.optHeightPixel.Value());
    EXPECT_FALSE(f.optWidthPixel.Value());
    EXPECT_FALSE(f.txtHeight.Enabled());
    EXPECT_FALSE(f.txtWidth.Enabled());
    EXPECT_TRUE(f.cmdDisplay.Enabled());  // the refresh found an image
    EXPECT_EQ(fx.process.pendingEventRuns, 1);
    EXPECT_TRUE(fx.settings.writes.empty());
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

TEST_F(StartupTest, RunWithStoredValues) {
    Store("Settings", "Top", "-300");
    Store("Settings", "Left", "20000");
    Store("Settings", "Height", "7000.5");
    Store("Settings", "Width", "9000");
    Store("Settings", "PixHeight", "");
    Store("Settings", "PixWidth", "abc");
    Store("RecentDir", "Dir1", "C:\\Photos");
    Store("RecentDir", "Dir2", "C:\\My Photos");
    // Stored as empty, unlike Dir3 to Dir8, which are missing: an empty entry stays empty, a
    // missing one becomes the documents folder.
    Store("RecentDir", "Dir9", "");
    auto& f = Start();
    EXPECT_EQ(f.form.Top(), -300);  // off the screen, applied unchanged
    EXPECT_EQ(f.form.Left(), 20000);
    EXPECT_EQ(f.form.Height(), 7000.5f);
    EXPECT_EQ(f.form.Width(), 9000);
    EXPECT_EQ(f.txtHeight.Text(), "");
    EXPECT_EQ(f.txtWidth.Text(), "abc");
    ExpectShowing("C:\\Photos");
    EXPECT_EQ(Recent(),
              (std::vector<std::string>{"C:\\Photos", "C:\\My Photos", "C:\\Users\\me\\Documents",
                                        "C:\\Users\\me\\Documents", "C:\\Users\\me\\Documents",
                                        "C:\\Users\\me\\Documents", "C:\\Users\\me\\Documents",
                                        "C:\\Users\\me\\Documents", ""}));
}

TEST_F(StartupTest, PixelDefaultsFollowTheLaidOutSize) {
    Store("Settings", "Height", "3000");  // below the minimum: laid out at 5000 first
    Store("Settings", "Width", "8000.5");
    auto& f = Start();
    EXPECT_EQ(f.form.Height(), 5000);
    // 5000 - 500, from the height after layout; the stored 3000 would have given 2500.
    EXPECT_EQ(f.txtHeight.Text(), " 4500");
    EXPECT_EQ(f.txtWidth.Text(), " 7500.5");
}

// Each value fails for its own reason: "abc" is no number, 1e30 is out of range, -5 cannot be a
// size, and the last is empty. Each falls back to its own default.
TEST_F(StartupTest, UnusableGeometryFallsBackToItsDefault) {
    Store("Settings", "Top", "abc");
    Store("Settings", "Left", "1e30");
    Store("Settings", "Height", "-5");
    Store("Settings", "Width", "");
    auto& f = Start();
    EXPECT_EQ(f.form.Top(), 100);
    EXPECT_EQ(f.form.Left(), 100);
    EXPECT_EQ(f.form.Height(), 5000);
    EXPECT_EQ(f.form.Width(), 6700);
    ExpectShowing("C:\\Users\\me\\Documents");
}

// A text can be good as a position and not as a size: 0 passes for the first and fails for the
// second. Leading spaces are allowed, trailing letters are not. nan, inf and hexadecimal are
// refused, though the C library's strtod would read them.
TEST(StartupGeometry, WhatConvertsAndWhatTheWindowCanTake) {
    const struct {
        const char* text;
        bool isSize;
        bool ok;
        float value;
    } cases[] = {
        {"100", false, true, 100},       {"-15", false, true, -15},
        {"6712.5", true, true, 6712.5f}, {".5", false, true, 0.5f},
        {" 4500", true, true, 4500},     {"1.234568E+05", true, true, 123456.8f},
        {"+20", false, true, 20},        {"0", false, true, 0},
        {"", false, false, 0},           {"  ", false, false, 0},
        {"abc", false, false, 0},        {"12px", false, false, 0},
        {"nan", false, false, 0},        {"inf", false, false, 0},
        {"0x10", false, false, 0},       {"1e30", false, false, 0},
        {"-600000", false, false, 0},    {"0", true, false, 0},
        {"-5", true, false, 0},          {"1-2", false, false, 0},
    };
    for (const auto& c : cases) {
        float value = -1;
        EXPECT_EQ(ui::ParseGeometry(c.text, c.isSize, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(StartupTest, ArgumentChoosesTheStartDirectory) {
    fx.AddDrive('D');
    fx.MakeFile("D:\\Sub\\d.gif");
    fx.MakeFile("D:\\rootfile.gif");
    fx.AddNotReadyDrive('E');
    // A folder is entered, and a file gives the folder it lies in. What cannot be found or entered
    // lands in C:\, even when its parent exists: C:\Photos\none.gif shows C:\, not C:\Photos.
    const struct {
        const char* argument;
        const char* shown;
    } cases[] = {
        {"C:\\Photos", "C:\\Photos"},
        {"C:\\Photos\\", "C:\\Photos"},
        {"C:\\Photos\\b.jpg", "C:\\Photos"},
        {"C:\\top.gif", "C:\\"},
        // A file at a drive's root gives "D:", which enters D:'s current directory.
        {"D:\\rootfile.gif", "D:\\Sub"},
        {"\"C:\\My Photos\"", "C:\\My Photos"},
        {"\"C:\\My Photos\\m.png\"", "C:\\My Photos"},
        {"C:\\Nothing", "C:\\"},
        {"C:\\Photos\\none.gif", "C:\\"},
        {"top.gif", "C:\\"},
        {"\"C:\\My Photos", "C:\\"},  // not enclosed: taken as it stands
        {"E:\\Photos", "C:\\"},
    };
    // Each drive has a current directory of its own, so D:'s can be moved while C: stays the
    // current drive. Without a new location, a case would begin where the one before it ended.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // Each run is a new process: C: at its root, D:'s current directory at D:\Sub.
        NewProcess().ChangeDirectory("D:\\Sub");
        fx.settings.values.clear();
        Start(c.argument);
        ExpectShowing(c.shown);
    }
}

TEST_F(StartupTest, RecentItemOneThatCannotBeEnteredLandsInTheRoot) {
    fx.AddNotReadyDrive('E');
    for (const char* stored : {"C:\\Gone", "E:\\Photos"}) {
        SCOPED_TRACE(stored);
        NewProcess();
        Store("RecentDir", "Dir1", stored);
        Start();
        ExpectShowing("C:\\");
        EXPECT_EQ(form->mnuDir(2).Caption(), stored);
        EXPECT_TRUE(fx.dialogs.calls.empty());
    }
}

TEST_F(StartupTest, FailedDocumentsLookupUsesMyDocuments) {
    fx.documents.fail = true;
    Store("RecentDir", "Dir5", "C:\\Photos");
    Start();
    // "C:\My Documents" does not exist here, so the listing lands in the root.
    ExpectShowing("C:\\");
    EXPECT_EQ(Recent(), (std::vector<std::string>{"C:\\", "C:\\My Documents", "C:\\My Documents",
                                                  "C:\\My Documents", "C:\\My Documents",
                                                  "C:\\Photos", "C:\\My Documents",
                                                  "C:\\My Documents", "C:\\My Documents"}));
}

// Here the process stands in D:\Start before the window opens. Both the drive and the directory
// are changed, because changing D:'s directory alone leaves the current drive as it was.
class StartedElsewhere : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        fx.AddDrive('D');
        fx.MakeFile("D:\\Start\\s.gif");
        fx.location.ChangeDrive("D:");
        fx.location.ChangeDirectory("D:\\Start");
    }
};

TEST_F(StartedElsewhere, EmptyStartDirectoryWithoutFailureMeansWhereTheProcessStands) {
    // The empty text has to be stored, since a missing Dir1 would become the documents folder and
    // the start would leave D:\Start.
    Store("RecentDir", "Dir1", "");
    auto& f = Start();
    ExpectShowing("D:\\Start");
    EXPECT_EQ(f.filFile.Count(), 1);
}

TEST_F(StartedElsewhere, RootThatCannotBeMadeCurrentFallsBackToWhereTheProcessStarted) {
    fx.drives.Map('C', fx.Root() + "/no-such-folder");  // C: listed but not ready
    Start("C:\\Photos");
    ExpectShowing("D:\\Start");
}

TEST_F(StartupTest, StartTimeUsesTheUsersSeparators) {
    fx.regional.separators = {".", ".", "."};
    // 5 December 2026, 07:04:59. The caption puts the month first, pads to two digits and drops
    // the seconds without rounding up to 07.05.
    fx.clock.now = {2026, 12, 5, 7, 4, 59};
    auto& f = Start();
    EXPECT_EQ(f.mnuDateTime.Caption(), "12.05.2026 07.04");
    fx.clock.now = {2027, 1, 1, 0, 0, 0};
    // The clock has moved on, but the caption must keep the time of the start.
    f.SetBuild();
    EXPECT_EQ(f.mnuDateTime.Caption(), "12.05.2026 07.04");
}

// Quotes go when the text both begins and ends with one and has at least two characters. A lone
// quote therefore stays, two quotes become the empty text, a doubled pair loses its outer one, and
// a leading space keeps the quotes in place.
TEST(StartupArgument, OnlyOneEnclosingPairOfQuotesIsRemoved) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"C:\\Photos", "C:\\Photos"},
        {"\"C:\\My Photos\"", "C:\\My Photos"},
        {"\"\"C:\\x\"\"", "\"C:\\x\""},
        {"\"C:\\x", "\"C:\\x"},
        {"C:\\x\"", "C:\\x\""},
        {"\"", "\""},
        {"\"\"", ""},
        {" \"C:\\x\"", " \"C:\\x\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::StartArgument(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace corvane::testing
