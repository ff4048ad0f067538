// Win32WorkingLocation against real drive letters. scripts/wine-run-tests.sh maps K: to a folder
// labelled PHOTOS and J: to a folder that does not exist (a drive that is listed but not ready)
// before Wine starts: Wine's drive list is read once per wineserver, so a link made from a
// running test would reach the file system but not GetLogicalDrives.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using platform::DriveInfo;
using platform::win32::Win32WorkingLocation;

std::string ProcessDirectory() {
    wchar_t buffer[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    return Narrow(buffer);
}

class Win32WorkingLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD drives = GetLogicalDrives();
        if (!(drives & (1u << ('K' - 'A'))) || !(drives & (1u << ('J' - 'A'))))
            GTEST_SKIP() << "drives K: and J: are prepared by scripts/wine-run-tests.sh";
        wchar_t label[64] = {};
        GetVolumeInformationW(L"K:\\", label, 64, nullptr, nullptr, nullptr, nullptr, 0);
        label_ = Narrow(label);
        saved_ = Widen(ProcessDirectory());
        // Tests run in parallel processes on the same drive: each has folders of its own.
        std::string id = std::to_string(GetCurrentProcessId());
        alpha_ = "Alpha" + id;
        beta_ = "Beta" + id;
        ASSERT_TRUE(MakeFolder("K:\\" + alpha_));
        ASSERT_TRUE(MakeFolder("K:\\" + beta_));
        ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows"));
    }
    void TearDown() override {
        if (saved_.empty()) return;
        SetCurrentDirectoryW(saved_.c_str());
        RemoveDirectoryW(Widen("K:\\" + alpha_).c_str());
        RemoveDirectoryW(Widen("K:\\" + beta_).c_str());
    }

    std::wstring saved_;
    std::string label_, alpha_, beta_;
};

TEST_F(Win32WorkingLocationTest, KeepsADirectoryPerDriveAndSetsTheProcessDirectory) {
    Win32WorkingLocation loc;
    EXPECT_EQ(loc.CurrentDrive(), 'C');
    EXPECT_EQ(loc.CurrentDirectory(), "C:\\windows");
    EXPECT_EQ(loc.DriveDirectory('K'), "K:\\");  // never set: the root
    EXPECT_EQ(loc.DriveDirectory('z'), "Z:\\");

    // Another drive's directory changes; the current drive and the process stay.
    loc.ChangeDirectory("k:\\" + alpha_);
    EXPECT_EQ(loc.CurrentDrive(), 'C');
    EXPECT_EQ(loc.CurrentDirectory(), "C:\\windows");
    EXPECT_EQ(loc.DriveDirectory('k'), "K:\\" + alpha_);
    EXPECT_EQ(ProcessDirectory(), "C:\\windows");

    // The drive list's text names the drive by its first letter.
    loc.ChangeDrive("k: [PHOTOS]");
    EXPECT_EQ(loc.CurrentDrive(), 'K');
    EXPECT_EQ(loc.CurrentDirectory(), "K:\\" + alpha_);
    EXPECT_EQ(ProcessDirectory(), "K:\\" + alpha_);

    loc.ChangeDirectory("C:\\users\\");
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\users");
    EXPECT_EQ(ProcessDirectory(), "K:\\" + alpha_);
    // As the system takes a path, the last name without its trailing dots and blanks, which
    // the POSIX stand-in does too.
    loc.ChangeDirectory("C:\\users. .");
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\users");

    // Relative forms resolve against the table.
    loc.ChangeDirectory("..\\" + beta_);
    EXPECT_EQ(loc.CurrentDirectory(), "K:\\" + beta_);
    loc.ChangeDirectory("\\");
    EXPECT_EQ(loc.CurrentDirectory(), "K:\\");
    loc.ChangeDirectory("C:public");
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\users\\public");
    EXPECT_EQ(ProcessDirectory(), "K:\\");

    loc.ChangeDrive("C");
    EXPECT_EQ(loc.CurrentDirectory(), "C:\\users\\public");
    EXPECT_EQ(ProcessDirectory(), "C:\\users\\public");
    EXPECT_EQ(loc.DriveDirectory('K'), "K:\\");
}

TEST_F(Win32WorkingLocationTest, FailuresChangeNothing) {
    Win32WorkingLocation loc;
    loc.ChangeDirectory("K:\\" + alpha_);
    for (const std::string& bad :
         {std::string("K:\\Missing"), std::string("J:\\"), std::string("J:\\x"),
          std::string("\\\\server"), std::string("\\\\gone\\share"),
          std::string("\\\\server\\share\\Missing"), std::string("\\\\?\\C:\\windows"),
          std::string("\\\\.\\C:\\windows"), "K:\\" + alpha_ + "\\*", std::string("\xC3")}) {
        EXPECT_THROW(loc.ChangeDirectory(bad), Failure) << bad;
        EXPECT_EQ(loc.CurrentDrive(), 'C');
        EXPECT_EQ(loc.CurrentDirectory(), "C:\\windows");
        EXPECT_EQ(loc.DriveDirectory('K'), "K:\\" + alpha_);
        EXPECT_EQ(ProcessDirectory(), "C:\\windows");
    }
    // J: is listed but not ready; Y: is not there at all.
    for (const std::string& bad :
         {std::string("j:"), std::string("Y:\\"), std::string("1"), std::string()}) {
        EXPECT_THROW(loc.ChangeDrive(bad), Failure) << bad;
        EXPECT_EQ(loc.CurrentDrive(), 'C');
        EXPECT_EQ(ProcessDirectory(), "C:\\windows");
    }
    EXPECT_TRUE(loc.IsDriveReady('K'));
    EXPECT_TRUE(loc.IsDriveReady('c'));
    EXPECT_FALSE(loc.IsDriveReady('J'));
    EXPECT_FALSE(loc.IsDriveReady('Y'));
}

// scripts/wine-run-tests.sh maps \\server\share to an empty folder (dosdevices/unc).
TEST_F(Win32WorkingLocationTest, AShareFolderIsTheCurrentDirectoryUntilADriveIsChanged) {
    if (GetFileAttributesW(L"\\\\server\\share\\") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "\\\\server\\share is prepared by scripts/wine-run-tests.sh";
    const std::string folder = "\\\\server\\share\\" + alpha_;
    ASSERT_TRUE(MakeFolder(folder));
    Win32WorkingLocation loc;
    loc.ChangeDirectory("K:\\" + beta_);

    // As it would be typed, with slashes and a trailing one: in the form the folder list gives.
    loc.ChangeDirectory("//server/share/" + alpha_ + "/");
    EXPECT_EQ(loc.CurrentDirectory(), folder);
    EXPECT_EQ(ProcessDirectory(), folder);
    EXPECT_EQ(loc.CurrentDrive(), 'C');
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\windows");

    // A drive's directory may change meanwhile; the share's folder stays current.
    loc.ChangeDirectory("C:\\users");
    EXPECT_EQ(loc.CurrentDirectory(), folder);
    EXPECT_EQ(ProcessDirectory(), folder);
    loc.ChangeDirectory("\\\\server\\share");
    EXPECT_EQ(loc.CurrentDirectory(), "\\\\server\\share\\");

    // A drive change leaves the share.
    loc.ChangeDrive("c:");
    EXPECT_EQ(loc.CurrentDirectory(), "C:\\users");
    EXPECT_EQ(ProcessDirectory(), "C:\\users");
    loc.ChangeDirectory(folder);
    loc.ChangeDrive("k: [PHOTOS]");
    EXPECT_EQ(loc.CurrentDirectory(), "K:\\" + beta_);
    EXPECT_EQ(ProcessDirectory(), "K:\\" + beta_);
    SetCurrentDirectoryW(L"C:\\windows");
    RemoveDirectoryW(Widen(folder).c_str());
}

TEST_F(Win32WorkingLocationTest, AVanishedDirectoryFallsBackToTheRoot) {
    Win32WorkingLocation loc;
    loc.ChangeDirectory("K:\\" + beta_);
    ASSERT_TRUE(RemoveDirectoryW(Widen("K:\\" + beta_).c_str()));
    loc.ChangeDrive("K");
    EXPECT_EQ(loc.CurrentDirectory(), "K:\\");
    EXPECT_EQ(ProcessDirectory(), "K:\\");
}

TEST_F(Win32WorkingLocationTest, DrivesWithTheirDisplayText) {
    Win32WorkingLocation loc;
    std::vector<DriveInfo> drives = loc.Drives();
    auto find = [&](char letter) -> const DriveInfo* {
        for (const DriveInfo& d : drives)
            if (d.letter == letter) return &d;
        return nullptr;
    };
    EXPECT_TRUE(
        std::is_sorted(drives.begin(), drives.end(),
                       [](const DriveInfo& a, const DriveInfo& b) { return a.letter < b.letter; }));
    const DriveInfo* c = find('C');
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->displayText.substr(0, 2), "c:");
    EXPECT_EQ(c->type, DriveInfo::Type::Fixed);

    const DriveInfo* k = find('K');
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(label_, "PHOTOS");
    EXPECT_EQ(k->displayText, "k: [PHOTOS]");
    EXPECT_EQ(k->type, DriveInfo::Type::Fixed);

    // Listed although nothing can be read from it.
    const DriveInfo* j = find('J');
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->displayText, "j:");
    EXPECT_EQ(j->type, DriveInfo::Type::Unknown);

    EXPECT_EQ(find('Y'), nullptr);
}

}  // namespace
}  // namespace corvane::testing
