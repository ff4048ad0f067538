#include "platform/windows_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::platform {
namespace {

std::string Joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& f : folders) text += (text.empty() ? "" : " | ") + f;
    return text;
}

// Each form of path the program meets: its root, the form the folder list gives it, the
// folders above it that a page's heading links to, and the folder that holds it. The system's
// own "\\?\" forms and text that is no full path have no root, and so nothing above them.
TEST(WindowsPath, RootsFoldersAndTheFoldersAbove) {
    const struct {
        const char* path;
        const char* root;
        const char* normalized;
        const char* above;
        const char* parent;
    } cases[] = {
        {"C:\\", "C:\\", "C:\\", "", ""},
        {"C:", "", "C:\\", "", ""},
        {"c:\\a\\", "c:\\", "c:\\a", "c:\\", "c:\\a"},
        {"C:\\a", "C:\\", "C:\\a", "C:\\", "C:\\"},
        {"C:\\a\\b", "C:\\", "C:\\a\\b", "C:\\ | C:\\a", "C:\\a"},
        {"C:\\a\\b\\\\", "C:\\", "C:\\a\\b", "C:\\ | C:\\a", "C:\\a\\b\\"},
        {"C:\\a/", "C:\\", "C:\\a", "C:\\", "C:\\"},
        {"C:/a", "", "C:/a", "", ""},
        {"C:x", "", "C:x", "", ""},
        {"\\x", "", "\\x", "", ""},
        {"", "", "", "", ""},
        {"\\\\server\\share\\a", "\\\\server\\share\\", "\\\\server\\share\\a",
         "\\\\server\\share\\", "\\\\server\\share\\"},
        {"\\\\server\\share\\a\\b\\", "\\\\server\\share\\", "\\\\server\\share\\a\\b",
         "\\\\server\\share\\ | \\\\server\\share\\a", "\\\\server\\share\\a\\b"},
        {"\\\\server\\share", "\\\\server\\share\\", "\\\\server\\share\\", "", ""},
        {"\\\\server\\share\\", "\\\\server\\share\\", "\\\\server\\share\\", "", ""},
        {"//server/share/a", "", "//server/share/a", "", ""},
        {"\\\\server\\share\\a. . ", "\\\\server\\share\\", "\\\\server\\share\\a",
         "\\\\server\\share\\", "\\\\server\\share\\"},
        {"\\\\server", "", "\\\\server", "", ""},
        {"\\\\?\\C:\\", "", "\\\\?\\C:\\", "", ""},
        {"\\\\?\\C:\\a\\b", "", "\\\\?\\C:\\a\\b", "", ""},
        {"\\\\?\\UNC\\server\\share", "", "\\\\?\\UNC\\server\\share", "", ""},
        {"\\\\.\\pipe\\x", "", "\\\\.\\pipe\\x", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RootOf(c.path), c.root) << c.path;
        EXPECT_EQ(NormalizeDirectory(c.path), c.normalized) << c.path;
        EXPECT_EQ(Joined(FoldersAbove(c.path)), c.above) << c.path;
        EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
    }
}

// Names below a root as the system resolves them: "." and empty names go, ".." goes up but
// never past the root, and only the last name loses its trailing dots and blanks.
TEST(WindowsPath, NamesBelowARootResolveAsTheSystemResolvesThem) {
    const struct {
        const char* root;
        const char* below;
        const char* full;
    } cases[] = {
        {"C:\\", "", "C:\\"},
        {"C:\\", "a\\b", "C:\\a\\b"},
        {"C:\\", "a/b/", "C:\\a\\b"},
        {"C:\\", "\\\\a\\\\b", "C:\\a\\b"},
        {"C:\\", "a\\.\\b\\..\\c", "C:\\a\\c"},
        {"C:\\", "..\\..\\a", "C:\\a"},
        {"C:\\", "a\\..\\..", "C:\\"},
        {"C:\\", "a\\b. . ", "C:\\a\\b"},
        {"C:\\", "a.\\b", "C:\\a.\\b"},
        {"C:\\", "a\\...", "C:\\a"},
        {"C:\\", ". .", "C:\\"},
        {"\\\\server\\share\\", "x\\..\\..\\y", "\\\\server\\share\\y"},
        {"\\\\server\\share\\", "..", "\\\\server\\share\\"},
        {"\\\\server\\share\\", "x. ", "\\\\server\\share\\x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveBelow(c.root, c.below), c.full) << c.root << " + " << c.below;
}

// The "\\?\" form that takes a path past MAX_PATH, and back to the plain form the shell and the
// user read, in UTF-8 and in wide text alike. The system's own forms stay as they are.
TEST(WindowsPath, TheLongFormAndBack) {
    const struct {
        const char* plain;
        const char* longForm;  // empty: none
        const char* back;      // the long form, or else the plain one, without its prefix
    } cases[] = {
        {"C:\\a", "\\\\?\\C:\\a", "C:\\a"},
        {"C:\\", "\\\\?\\C:\\", "C:\\"},
        {"\\\\server\\share\\a", "\\\\?\\UNC\\server\\share\\a", "\\\\server\\share\\a"},
        {"\\\\server\\share", "\\\\?\\UNC\\server\\share", "\\\\server\\share"},
        {"\\\\?\\C:\\a", "\\\\?\\C:\\a", "C:\\a"},
        {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share", "\\\\server\\share"},
        {"\\\\.\\pipe\\x", "\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
        {"a\\b", "", "a\\b"},
        {"C:a", "", "C:a"},
        {"", "", ""},
    };
    auto wide = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
    for (const auto& c : cases) {
        const std::string plain = c.plain, longForm = c.longForm;
        EXPECT_EQ(LongPathForm(plain), longForm) << plain;
        EXPECT_EQ(LongPathForm(wide(plain)), wide(longForm)) << plain;
        const std::string from = longForm.empty() ? plain : longForm;
        EXPECT_EQ(WithoutLongPathPrefix(from), c.back) << from;
        EXPECT_EQ(WithoutLongPathPrefix(wide(from)), wide(c.back)) << from;
    }
}

// A network path names a share only with a server and a share name of its own: "." or ".." in
// the share's place ("\\server\..\x") is no share, and nothing is resolved above a share.
TEST(WindowsPath, AShareNeedsAServerAndAShareNameOfItsOwn) {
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
        EXPECT_EQ(ShareRoot(c.path), c.root) << c.path;
        EXPECT_EQ(ShareFolder(c.path), c.folder) << c.path;
    }
}

}  // namespace
}  // namespace corvane::platform
