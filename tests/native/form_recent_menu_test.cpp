// What the File menu shows of a recent folder: a path longer than 60 characters shortened in its
// middle, the last folder's name kept whole where it fits; the item itself keeps the whole path.
#include <set>
#include <string>

#include "native/form_fixture.h"
#include "ui/paths.h"

namespace corvane::testing {
namespace {

using ui::RecentFolderShown;

size_t Characters(const std::string& utf8) {
    size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// `n` letters "\xC3\xA4" (two bytes each).
std::string Umlauts(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "\xC3\xA4";
    return s;
}

TEST(RecentFolderShown, ShortensLongPathsInTheMiddleKeepingTheLastName) {
    const std::string long50 = "Another rather long folder name that goes on and o";
    const std::string a57 = "C:\\" + std::string(54, 'a');
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {"C:\\Photos", "C:\\Photos"},
        {"C:\\", "C:\\"},
        {"", ""},
        {"\\\\server\\share\\dir", "\\\\server\\share\\dir"},
        // Exactly 60 stays whole; 61 is shortened.
        {a57 + "\\bb", a57 + "\\bb"},
        {a57 + "\\bbb", "C:\\...\\bbb"},
        // As many of the first folders as fit, then "...", then the last name whole.
        {"C:\\Photos\\2003\\Summer\\" + long50 + "\\Lake", "C:\\Photos\\2003\\Summer\\...\\Lake"},
        {"C:\\Photos\\" + long50 + "\\" + long50, "C:\\...\\" + long50},
        {"C:\\P\\" + long50 + "\\x\\" + long50.substr(0, 45),
         "C:\\P\\...\\" + long50.substr(0, 45)},
        {"\\\\server\\share\\" + long50 + "\\Lake", "\\\\server\\share\\...\\Lake"},
        // A last name too long to stand beside the root: the middle of the whole path goes, the
        // first 28 characters and the last 29 kept.
        {"C:\\Photos\\" + long50 + " to level 4",
         "C:\\Photos\\Another rather lon...that goes on and o to level 4"},
        {"C:\\" + std::string(70, 'n'),
         "C:\\" + std::string(25, 'n') + "..." + std::string(29, 'n')},
        // Characters, not bytes, are counted, and none is cut in two.
        {"C:\\" + Umlauts(57), "C:\\" + Umlauts(57)},
        {"C:\\" + Umlauts(58), "C:\\" + Umlauts(25) + "..." + Umlauts(29)},
        {"C:\\" + Umlauts(30) + "\\" + Umlauts(30), "C:\\...\\" + Umlauts(30)},
        // "&" is a character like any other (the view doubles it afterwards).
        {"C:\\R&D\\" + long50 + "xyz\\&", "C:\\R&D\\...\\&"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string shown = RecentFolderShown(c.path);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(Characters(shown), 60u);
    }
}

// Walking down a tree of long names gives as many menu entries that read differently, each
// ending with its folder's name, while the items keep the whole paths.
using FormRecentMenu = FormTest;

TEST_F(FormRecentMenu, FourLevelsDownGiveFourEntriesTellingTheirFoldersApart) {
    fx.MakeDir("C:\\Users\\me\\Documents");
    std::string path = "C:\\Photos";
    std::vector<std::string> levels;
    for (int n = 1; n <= 4; ++n) {
        path += "\\Another rather long folder name, level " + std::to_string(n);
        levels.push_back(path);
    }
    fx.MakeDir(path);
    auto& f = Start();
    for (const std::string& level : levels) f.UserOpenDirectory(level);

    std::set<std::string> shown;
    for (int n = 1; n <= 4; ++n) {
        const std::string& whole = levels[static_cast<size_t>(4 - n)];
        EXPECT_EQ(f.mnuDir(n).Caption(), whole);
        const std::string text = RecentFolderShown(f.mnuDir(n).Caption());
        EXPECT_LE(Characters(text), 60u);
        const std::string last = whole.substr(whole.rfind('\\'));
        EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
        EXPECT_EQ(text.substr(0, 10), "C:\\Photos\\") << text;
        shown.insert(text);
    }
    EXPECT_EQ(shown.size(), 4u);
}

}  // namespace
}  // namespace corvane::testing
