// The shell hand-off reaches the program registered for .htm in the test prefix: the recorder
// (tests/tools/recorder.cpp, installed as C:\tools\recorder.exe by scripts/wine-prefix.sh).
#include <gtest/gtest.h>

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
    ASSERT_TRUE(shell.Open(0, "Open", page, "", dir_ / "Program", 1));
    auto records = WaitForRecords(log_, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"arg=" + page, "cwd=" + (dir_ / "Program")}));
}

// The wide call carries names that the ANSI code page cannot hold.
TEST_F(Win32ShellTest, OpensNamesOutsideTheAnsiCodePage) {
    std::string image = dir_ / "\xCE\xA9mega \xE6\x97\xA5.png";
    ASSERT_TRUE(WriteBytes(image, "png"));
    Win32Shell shell;
    ASSERT_TRUE(shell.Open(0, "Open", image, "", dir_.path(), 1));
    auto records = WaitForRecords(log_, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"arg=" + image, "cwd=" + dir_.path()}));
}

TEST_F(Win32ShellTest, OnlyAPlatformFailureIsReported) {
    Win32Shell shell;
    // No program for the type, or no file at all: the shell's own business, not a failure.
    ASSERT_TRUE(WriteBytes(dir_ / "notes.corvanetest", "x"));
    EXPECT_TRUE(shell.Open(0, "Open", dir_ / "notes.corvanetest", "", dir_.path(), 1));
    EXPECT_TRUE(shell.Open(0, "Open", dir_ / "missing.htm", "", dir_.path(), 1));
    // Text that is not UTF-8 cannot be handed over at all.
    EXPECT_FALSE(shell.Open(0, "Open", dir_ / "bad\xC3.htm", "", dir_.path(), 1));
    EXPECT_FALSE(shell.Open(0, "Open", dir_ / "a.htm", "", "\xFF", 1));
    Sleep(300);
    EXPECT_FALSE(Exists(log_));  // nothing was started
}

}  // namespace
}  // namespace corvane::testing
