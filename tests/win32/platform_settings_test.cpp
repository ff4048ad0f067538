// RegistrySettingsStore in the prefix's real registry, checked from a second process (reg.exe).
#include <gtest/gtest.h>

#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using platform::win32::RegistrySettingsStore;

// Each test process has an application key of its own, removed afterwards.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. key_ names the same
        // key in the form reg.exe takes, for example HKCU\Software\CorvaneTest1234.
        app_ = "CorvaneTest" + std::to_string(GetCurrentProcessId());
        key_ = L"HKCU\\Software\\" + Widen(app_);
    }
    void TearDown() override { RegDeleteTreeLike(L"Software\\" + Widen(app_)); }
    // RegDeleteKeyW refuses a key that still has subkeys, so the children are removed first, by
    // recursion. A key that cannot be opened, such as one that no test created, ends the call
    // quietly.
    static void RegDeleteTreeLike(const std::wstring& path) {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) !=
            ERROR_SUCCESS)
            return;
        wchar_t name[256];
        for (;;) {
            // Index 0 is asked for on each pass because deleting a child moves the next one there.
            // The size is set again since the call overwrites it with the name's length; 256 holds
            // the longest key name, 255 characters, and its terminator.
            DWORD size = 256;
            if (RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            RegDeleteTreeLike(path + L"\\" + name);
        }
        RegCloseKey(key);
        RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    }
    // A nonzero exit code, as for a missing key, gives an empty string, so a search in the result
    // then fails instead of matching reg.exe's error text.
    std::string Query(const std::string& section) {
        std::string out;
        int code = RunCapture(L"reg.exe query \"" + key_ + L"\\" + Widen(section) + L"\"", out);
        return code == 0 ? out : std::string();
    }

    std::string app_;
    std::wstring key_;
};

TEST_F(RegistryStoreTest, AbsentEntriesGiveTheDefaultAndEmptyStaysEmpty) {
    RegistrySettingsStore store;
    EXPECT_EQ(store.Read(app_, "Settings", "Top", "100"), "100");  // no key at all
    ASSERT_TRUE(store.Write(app_, "Settings", "Left", "7"));
    EXPECT_EQ(store.Read(app_, "Settings", "Top", "100"), "100");  // key, no value
    ASSERT_TRUE(store.Write(app_, "Settings", "PixHeight", ""));
    // A stored empty text is a value like any other: the default " 4500" must not take its place.
    EXPECT_EQ(store.Read(app_, "Settings", "PixHeight", " 4500"), "");
}

TEST_F(RegistryStoreTest, RoundTripsTextsAndOverwrites) {
    RegistrySettingsStore store;
    const std::string texts[] = {" 4500", "C:\\My Documents", "Z:\\tmp\\\xCE\xA9mega \xE6\x97\xA5",
                                 std::string(3000, 'x'), "1.5E+07"};
    for (const std::string& text : texts) {
        // All texts share one value name, so each write after the first overwrites. The last one
        // puts 7 characters over 3000, which would show a leftover tail.
        ASSERT_TRUE(store.Write(app_, "RecentDir", "Dir1", text));
        EXPECT_EQ(store.Read(app_, "RecentDir", "Dir1", "default"), text);
    }
    // Sections are separate keys.
    ASSERT_TRUE(store.Write(app_, "Settings", "Dir1", "other"));
    EXPECT_EQ(store.Read(app_, "RecentDir", "Dir1", ""), std::string(texts[4]));
}

TEST_F(RegistryStoreTest, ValuesAreStringsUnderTheUsersSoftwareKey) {
    RegistrySettingsStore store;
    ASSERT_TRUE(store.Write(app_, "Settings", "Height", "5000"));
    ASSERT_TRUE(store.Write(app_, "Settings", "Empty", ""));
    std::string out = Query("Settings");
    EXPECT_NE(out.find("Height    REG_SZ    5000"), std::string::npos) << out;
    EXPECT_NE(out.find("Empty    REG_SZ"), std::string::npos) << out;

    // What another program wrote is read back, and a value of another type is no text.
    std::string ignored;
    ASSERT_EQ(RunCapture(L"reg.exe add \"" + key_ + L"\\Settings\" /v Width /t REG_SZ /d 6700 /f",
                         ignored),
              0);
    ASSERT_EQ(RunCapture(L"reg.exe add \"" + key_ + L"\\Settings\" /v Top /t REG_DWORD /d 5 /f",
                         ignored),
              0);
    EXPECT_EQ(store.Read(app_, "Settings", "Width", "0"), "6700");
    EXPECT_EQ(store.Read(app_, "Settings", "Top", "100"), "100");
}

TEST_F(RegistryStoreTest, RefusedWritesReportFalse) {
    RegistrySettingsStore store;
    EXPECT_FALSE(store.Write(app_, "Settings", "Top", "\xC3"));          // not UTF-8
    EXPECT_FALSE(store.Write(app_, std::string(300, 's'), "Top", "1"));  // key name too long
    // The write refused for its text must leave nothing behind under this name, so the default
    // comes back.
    EXPECT_EQ(store.Read(app_, "Settings", "Top", "dflt"), "dflt");
}

}  // namespace
}  // namespace corvane::testing
