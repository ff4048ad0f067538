#include "ui/paths.h"

#include <gtest/gtest.h>

#include "platform/share_path.h"
#include "support/posix_fixture.h"
#include "ui/controls.h"

using namespace corvane::ui;

TEST(Paths, JoinPutsExactlyOneBackslash) {
    EXPECT_EQ(JoinPath("C:\\Pictures", "photo.gif"), "C:\\Pictures\\photo.gif");
    EXPECT_EQ(JoinPath("C:\\", "photo.gif"), "C:\\photo.gif");
}

TEST(Paths, NormalizeKeepsOnlyTheRootsBackslash) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"C:\\Photos\\", "C:\\Photos"},
                 {"C:\\", "C:\\"},
                 {"d:", "d:\\"},
                 {"C:\\a\\b", "C:\\a\\b"}};
    for (const auto& c : cases) EXPECT_EQ(NormalizeDirectory(c.in), c.out) << c.in;
}

TEST(Paths, DriveTextIsLetterColonAndOptionalLabel) {
    EXPECT_TRUE(IsDriveText("d:"));
    EXPECT_TRUE(IsDriveText("c: [SYSTEM]"));
    EXPECT_FALSE(IsDriveText("c:\\"));
    EXPECT_FALSE(IsDriveText("c:\\Photos"));
    EXPECT_FALSE(IsDriveText(""));
}

// The directory list's subfolders stand in the collation's order, as the file list's names do:
// letters beyond A to Z fold too, names that sort as equal keep their byte order, and hidden
// folders and files stay out.
TEST(Paths, SubfoldersStandInTheCollationsOrder) {
    corvane::testing::PosixFixture fx;
    for (const char* name :
         {"zebra", "\xC3\x84rger", "\xC3\xA4pfel", "Apple", "banana", "kiwi", "Kiwi", "secret"})
        fx.MakeDir(std::string("C:\\Photos\\") + name);
    fx.MarkHidden("C:\\Photos\\secret");
    fx.MakeFile("C:\\Photos\\aaa.gif");

    std::vector<DirItem> items;
    SubfolderOrder sorted;
    const int current = BuildDirItems(fx.fileSystem, fx.collation, "C:\\Photos", items, sorted);
    EXPECT_EQ(current, 1);
    std::vector<std::string> names;
    for (const DirItem& item : items) names.push_back(item.text);
    // Ä folds to ä: "äpfel" comes before "Ärger", where the bytes alone put it after.
    EXPECT_EQ(names, (std::vector<std::string>{"C:\\", "Photos", "Apple", "banana", "Kiwi", "kiwi",
                                               "zebra", "\xC3\xA4pfel", "\xC3\x84rger"}));
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[8].fullPath, "C:\\Photos\\\xC3\x84rger");
    EXPECT_EQ(items[8].level, 2);
    EXPECT_FALSE(items[8].open);
}

// A network path names a share only with a server and a share name of its own: "." or ".." in
// the share's place ("\\server\..\x") is no share, and nothing is resolved above a share.
TEST(Paths, AShareNeedsAServerAndAShareNameOfItsOwn) {
    const struct {
        const char* path;
        const char* root;
        const char* folder;
    } cases[] = {
        {"\\\\server\\pics\\x", "\\\\server\\pics\\", "\\\\server\\pics\\x"},
        {"\\\\server\\pics", "\\\\server\\pics\\", "\\\\server\\pics\\"},
        {"\\\\server\\pics\\..\\..\\x", "\\\\server\\pics\\", "\\\\server\\pics\\x"},
        {"\\\\server\\..\\x", "", ""},
        {"\\\\server\\..", "", ""},
        {"\\\\server\\.\\x", "", ""},
        {"\\\\server\\\\x", "", ""},
        {"\\\\server", "", ""},
        {"\\\\\\pics\\x", "", ""},
        {"\\\\?\\C:\\x", "", ""},
        {"\\\\.\\pipe\\x", "", ""},
        {"C:\\x", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corvane::platform::ShareRoot(c.path), c.root) << c.path;
        EXPECT_EQ(corvane::platform::ShareFolder(c.path), c.folder) << c.path;
    }
}
