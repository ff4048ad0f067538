// The file list's order against the order of a real sorted list box holding the same names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "index/file_list.h"
#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

// The names in the order a sorted list box (LBS_SORT) puts them in.
std::vector<std::string> ListBoxOrder(const std::vector<std::string>& names) {
    HWND box = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100,
                               100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(*it).c_str()));
    std::vector<std::string> order;
    const int n = static_cast<int>(SendMessageW(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(box, LB_GETTEXTLEN, i, 0)), L'\0');
        SendMessageW(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        order.push_back(Narrow(text));
    }
    DestroyWindow(box);
    return order;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    const std::wstring wa = Widen(a), wb = Widen(b);
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.c_str(), -1, wb.c_str(), -1) ==
           CSTR_EQUAL;
}

TEST(Collation, TheFileListSortsAsASortedListBoxDoes) {
    const std::vector<std::string> names = {
        "z.gif",
        "\xC3\x84"
        "b.gif",
        "\xC3\xA4"
        "a.gif",
        "\xC3\xA9"
        "a.gif",
        "\xC3\x89"
        "b.gif",
        "e.gif",
        "\xCF\x89.gif",
        "\xCE\xA9"
        "a.gif",
        "\xCE\xB1.gif",
        "Beta.gif",
        "beta2.gif",
        "10.gif",
        "9.gif",
        "2.gif",
        "_x.gif",
        "-y.gif",
        "'q.gif",
        "(p).gif",
        "~t.gif",
        "a b.gif",
        "ab.gif",
        "a-b.gif",
        "ABC.gif",
        "abc.gif",
        "\xC3\x86r\xC3\xB8.gif",
        "\xC3\x9F.gif",
        "ss.gif",
        "\xC5\x93.gif",
        "\xC4\x8D"
        "apek.gif",
        "cz.gif",
        "Co.gif",
        "\xC3\xA7"
        "a.gif",
    };
    ScratchFolder dir;
    for (const std::string& n : names) {
        if (n == "abc.gif") continue;  // Windows would open ABC.gif for it
        ASSERT_TRUE(WriteBytes(dir / n, "x")) << n;
    }
    // A case-only twin, as a case-sensitive host folder can hold one.
    ASSERT_EQ(RunShell("touch '" + UnixPath(dir.path()) + "/abc.gif'"), 0);

    platform::win32::Win32FileSystem fs;
    platform::win32::Win32Collation collation;
    index::FileList list(fs, collation);
    list.SetPattern("*.gif");
    list.SetPath(dir.path());
    ASSERT_EQ(list.Count(), static_cast<int>(names.size()));

    // Names the system holds equal (ABC and abc here) may stand either way round in the box.
    const std::vector<std::string> box = ListBoxOrder(names);
    ASSERT_EQ(box.size(), names.size());
    for (size_t i = 0; i < box.size(); ++i)
        EXPECT_TRUE(SameIgnoringCase(list.Name(static_cast<int>(i)), box[i]))
            << "position " << i << ": file list " << list.Name(static_cast<int>(i)) << ", list box "
            << box[i];
    // Case-only twins stand together, in a fixed order.
    for (int i = 0; i + 1 < list.Count(); ++i)
        if (list.Name(i) == "ABC.gif") {
            EXPECT_EQ(list.Name(i + 1), "abc.gif");
        }
}

std::string SystemKey(const std::string& name) {
    const std::wstring wide = Widen(name);
    const int n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, wide.c_str(),
                               static_cast<int>(wide.size()), nullptr, 0);
    if (n <= 0) return "(none)";
    std::string system(static_cast<size_t>(n), '\0');
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, wide.c_str(),
                 static_cast<int>(wide.size()), reinterpret_cast<LPWSTR>(&system[0]), n);
    system.pop_back();  // the closing 0
    return system;
}

// Plain ASCII names take a shortcut to their keys: the keys must be the system's own, and the
// shortcut must really be taken (only names with characters the word sort sets apart go to the
// system). In a locale that contracts letters (Czech "ch", which sorts after "h") it must be
// refused: tests/CMakeLists.txt runs this once more under cs_CZ with
// CORVANE_EXPECT_CONTRACTIONS set.
TEST(Collation, KeysOfPlainNamesAreTheSystemsOwn) {
    const bool contracting = std::getenv("CORVANE_EXPECT_CONTRACTIONS") != nullptr;
    const std::vector<std::string> names = {"a.gif",     "Photo 0001_12.JPG", "IMG_0042 (2).png",
                                            "zz~9!.jpg", "a-b.gif",           "it's.png",
                                            "100%.png",  "photo#1.jpg",       "x & y.gif",
                                            "Z",         "{}[]@^`|.gif",      "ABC.gif",
                                            "abc.gif",   "hrad.gif",          "chata.gif",
                                            "ilex.gif",  "cibule.gif"};
    platform::win32::Win32Collation collation;
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        keys.emplace_back();
        collation.SortKey(name, keys.back());
        EXPECT_EQ(keys.back(), SystemKey(name)) << name;
    }
    const auto key = [&](const char* name) {
        return keys[static_cast<size_t>(std::find(names.begin(), names.end(), name) -
                                        names.begin())];
    };
    if (contracting) {
        EXPECT_EQ(collation.SystemKeys(), names.size());
        EXPECT_LT(key("cibule.gif"), key("hrad.gif"));
        EXPECT_LT(key("hrad.gif"), key("chata.gif"));
        EXPECT_LT(key("chata.gif"), key("ilex.gif"));
    } else {
        EXPECT_EQ(collation.SystemKeys(), 2u);  // a-b.gif and it's.png
        EXPECT_LT(key("chata.gif"), key("cibule.gif"));
    }
}

}  // namespace
}  // namespace corvane::testing
