// The shell hand-off reaches the program registered for .htm in the test prefix: the recorder
// (tests/tools/recorder.cpp, installed as C:\tools\recorder.exe by scripts/wine-prefix.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using platform::win32::Win32Shell;

// The records the recorder appended, waiting until `count` are complete.
std::vector<std::vector<std::string>> WaitForRecords(const std::string& log, size_t count) {
    std::vector<std::vector<std::string>> records;
    for (int waited = 0; waited <= 20000; waited += 50) {
        std::string text;
        records.clear();
        if (ReadBytes(log, text)) {
            std::vector<std::string> current;
            size_t at = 0;
            for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
                std::string line = text.substr(at, end - at);
                if (line == "end") {
                    records.push_back(current);
                    current.clear();
                } else {
                    current.push_back(line);
                }
            }
            if (records.size() >= count) return records;
        }
        Sleep(50);
    }
    return records;
}

class Win32ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Exists("C:\\tools\\recorder.exe"))
            << "the recorder is installed by scripts/wine-prefix.sh (see wine-run-tests.sh)";
        log_ = dir_ / "recorder.log";
        // The shell's child inherits this process's environment.
        ASSERT_TRUE(SetEnvironmentVariableW(L"CORVANE_RECORDER_LOG", Widen(log_).c_str()));
    }
    void TearDown() override { SetEnvironmentVariableW(L"CORVANE_RECORDER_LOG", nullptr); }

    ScratchFolder dir_;
    std::string log_;
};

TEST_F(Win32ShellTest, OpensThePageWithTheGivenWorkingDirectory) {
    ASSERT_TRUE(MakeFolder(dir_ / "Program"));
    ASSERT_TRUE(MakeFolder(dir_ / "My Pictures"));
    std::string page = dir_ / "My Pictures\\Corvane.htm";
    ASSERT_TRUE(WriteBytes(page, "<html></html>\r\n"));

    Win32Shell shell;
    ASSERT_EQ(shell.Open(0, "Open", page, "", dir_ / "Program", 1).outcome,
              platform::ShellResult::Outcome::kOpened);
    auto records = WaitForRecords(log_, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"arg=" + page, "cwd=" + (dir_ / "Program")}));
}

// The wide call carries names that the ANSI code page cannot hold.
TEST_F(Win32ShellTest, OpensNamesOutsideTheAnsiCodePage) {
    std::string image = dir_ / "\xCE\xA9mega \xE6\x97\xA5.png";
    ASSERT_TRUE(WriteBytes(image, "png"));
    Win32Shell shell;
    ASSERT_EQ(shell.Open(0, "Open", image, "", dir_.path(), 1).outcome,
              platform::ShellResult::Outcome::kOpened);
    auto records = WaitForRecords(log_, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"arg=" + image, "cwd=" + dir_.path()}));
}

// The system's text for an error, as the shell's result gives it: no line end, no final period.
std::string SystemText(DWORD error) {
    wchar_t buffer[1024] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, buffer, 1024, nullptr);
    std::wstring text(buffer, n);
    while (!text.empty() && std::wstring(L"\r\n .").find(text.back()) != std::wstring::npos)
        text.pop_back();
    return Narrow(text);
}

// Closes the message boxes the system shows on this process's behalf while it lives (Wine's
// shell has its own error box for a file it cannot open), keeping their texts.
class SystemBoxes {
public:
    SystemBoxes() : watcher_([this] { Watch(); }) {}
    ~SystemBoxes() { Stop(); }
    std::vector<std::string> Stop() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
        return texts_;
    }

private:
    void Watch() {
        while (!stop_) {
            EnumWindows(
                [](HWND h, LPARAM self) -> BOOL {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(h, &pid);
                    wchar_t cls[16] = {};
                    GetClassNameW(h, cls, 16);
                    if (pid != GetCurrentProcessId() || !IsWindowVisible(h) ||
                        std::wstring(cls) != L"#32770")
                        return TRUE;
                    wchar_t text[1024] = {};
                    GetDlgItemTextW(h, 0xFFFF, text, 1024);
                    auto* boxes = reinterpret_cast<SystemBoxes*>(self);
                    boxes->texts_.push_back(Narrow(text));
                    SendMessageW(h, WM_COMMAND, IDOK, 0);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            Sleep(50);
        }
    }
    std::atomic<bool> stop_{false};
    std::vector<std::string> texts_;
    std::thread watcher_;
};

TEST_F(Win32ShellTest, SaysWhyAPathWasNotOpened) {
    using Outcome = platform::ShellResult::Outcome;
    SystemBoxes boxes;  // the system may say it first, in its own words
    Win32Shell shell;
    // No program for the type: nobody handles this extension in the test prefix.
    ASSERT_TRUE(WriteBytes(dir_ / "notes.corvanetest", "x"));
    platform::ShellResult result =
        shell.Open(0, "Open", dir_ / "notes.corvanetest", "", dir_.path(), 1);
    EXPECT_EQ(result.outcome, Outcome::kNoAssociation);

    // No file at all: the system's own words.
    result = shell.Open(0, "Open", dir_ / "missing.htm", "", dir_.path(), 1);
    EXPECT_EQ(result.outcome, Outcome::kFailed);
    EXPECT_EQ(result.reason, SystemText(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(result.reason.empty());
    EXPECT_NE(result.reason.back(), '.');

    // Text that is not UTF-8 cannot be handed over at all.
    EXPECT_EQ(shell.Open(0, "Open", dir_ / "bad\xC3.htm", "", dir_.path(), 1).outcome,
              Outcome::kInvalidPath);
    EXPECT_EQ(shell.Open(0, "Open", dir_ / "a.htm", "", "\xFF", 1).outcome, Outcome::kInvalidPath);
    Sleep(300);
    EXPECT_FALSE(Exists(log_));  // nothing was started
    for (const std::string& text : boxes.Stop()) std::printf("the system said: %s\n", text.c_str());
}

// Wine's shell fails from 256 characters and reads out of bounds from about 1,000 (the
// process dies), so a long page goes by its short name, and one without a short enough name
// goes nowhere.
TEST_F(Win32ShellTest, ALongPathGoesByItsShortNameOrNotAtAll) {
    using Outcome = platform::ShellResult::Outcome;
    const std::string program = PathOfLength(dir_ / "Program", 300);
    const std::string pictures = PathOfLength(dir_ / "Pictures", 290);
    ASSERT_TRUE(MakeFolderWithFile(program, "corvane.exe", "x"));
    ASSERT_TRUE(MakeFolderWithFile(pictures, "Corvane.htm", "<html></html>"));
    const std::string page = pictures + "\\Corvane.htm";

    Win32Shell shell;
    ASSERT_EQ(shell.Open(0, "Open", page, "", program, 1).outcome, Outcome::kOpened);
    auto records = WaitForRecords(log_, 1);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].size(), 2u);
    const std::string arg = records[0][0].substr(4), cwd = records[0][1].substr(4);
    EXPECT_LE(arg.size(), 255u);
    EXPECT_LE(cwd.size(), 255u);
    // The short names name the very page and folder.
    wchar_t full[2048];
    ASSERT_GT(GetLongPathNameW(Widen(arg).c_str(), full, 2048), 0u) << arg;
    EXPECT_EQ(_wcsicmp(full, Widen(page).c_str()), 0) << Narrow(full);
    ASSERT_GT(GetLongPathNameW(Widen(cwd).c_str(), full, 2048), 0u) << cwd;
    std::wstring longCwd = full;
    if (longCwd.back() == L'\\') longCwd.pop_back();
    EXPECT_EQ(_wcsicmp(longCwd.c_str(), Widen(program).c_str()), 0) << Narrow(longCwd);

    // A thousand characters in fifty folders: even the short form is too long. Nothing is
    // started.
    const std::string deep = PathOfLength(dir_ / "Deep", 1000, 20);
    ASSERT_TRUE(MakeFolderWithFile(deep, "Corvane.htm", "<html></html>"));
    EXPECT_EQ(shell.Open(0, "Open", deep + "\\Corvane.htm", "", program, 1).outcome,
              Outcome::kTooLong);
    Sleep(300);
    EXPECT_EQ(WaitForRecords(log_, 1).size(), 1u);
}

}  // namespace
}  // namespace corvane::testing
