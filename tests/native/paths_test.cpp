#include "ui/paths.h"

#include <gtest/gtest.h>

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

// Which subfolders count, by rule, and their order: the collation's, with names that sort as
// equal in their bytes' order. Hidden and system folders never count; links and a plain
// Corvane.thumbs only where the rule lets them.
TEST(Paths, SubfoldersCountByTheirRuleInTheCollationsOrder) {
    using corvane::platform::DirEntry;
    const uint32_t dir = corvane::platform::kAttrDirectory;
    auto entry = [](const char* name, uint32_t attributes) {
        DirEntry e;
        e.name = name;
        e.attributes = attributes;
        return e;
    };
    const std::vector<DirEntry> listing = {
        entry("zebra", dir),
        entry("link", dir | corvane::platform::kAttrReparsePoint),
        entry("Kiwi", dir),
        entry("corvane.THUMBS", dir),
        entry("apple", dir),
        entry("hidden", dir | corvane::platform::kAttrHidden),
        entry("system", dir | corvane::platform::kAttrSystem),
        entry("kiwi", dir),
        entry("aaa.jpg", 0),
        entry("\xC3\xA4pfel", dir),
    };
    const struct {
        corvane::index::SubfolderRule rule;
        std::vector<std::string> names;
    } cases[] = {
        {corvane::index::kFolderListSubfolders,
         {"apple", "corvane.THUMBS", "Kiwi", "kiwi", "link", "zebra", "\xC3\xA4pfel"}},
        {corvane::index::kGallerySubfolders, {"apple", "Kiwi", "kiwi", "zebra", "\xC3\xA4pfel"}},
        {corvane::index::kDefaultPageSubfolders,
         {"apple", "corvane.THUMBS", "Kiwi", "kiwi", "zebra", "\xC3\xA4pfel"}},
    };
    corvane::testing::PosixFixture fx;
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const uint32_t i : corvane::index::Subfolders(listing, fx.collation, c.rule))
            names.push_back(listing[i].name);
        EXPECT_EQ(names, c.names) << c.rule.links << c.rule.thumbnailFolder;
    }
}
