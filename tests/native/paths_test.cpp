#include "ui/paths.h"

#include <gtest/gtest.h>

using namespace corvane::ui;

TEST(Paths, JoinPutsExactlyOneBackslash) {
    EXPECT_EQ(JoinPath("C:\\Pictures", "photo.gif"), "C:\\Pictures\\photo.gif");
    EXPECT_EQ(JoinPath("C:\\", "photo.gif"), "C:\\photo.gif");
}

TEST(Paths, NormalizeKeepsOnlyTheRootsBackslash) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"C:\\Photos\\", "C:\\Photos"}, {"C:\\", "C:\\"}, {"d:", "d:\\"},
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

TEST(Paths, CaseInsensitiveOrder) {
    EXPECT_TRUE(LessNoCase("a.GIF", "b.gif"));
    EXPECT_TRUE(LessNoCase("b.gif", "C.jpg"));
    EXPECT_FALSE(LessNoCase("B", "a"));
}
