// The batch mode's lines on a redirected standard handle: in the console's (or else the OEM)
// code page, each with CR LF, what the code page cannot hold as "?".
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/console.h"

namespace corvane::platform::win32 {
namespace {

// The two letters show which page is in use: 437 and 850 hold é as 0x82, 1252 as 0xE9, while 1253
// lacks é but holds ω. An empty line still gets its CR LF.
TEST(ConsoleLines, EncodeGivesTheCodePagesBytesWithCrLf) {
    const std::string line = "Caf\xC3\xA9 \xCF\x89";  // "Café ω"
    EXPECT_EQ(ConsoleLines::Encode(line, 437), "Caf\x82 ?\r\n");
    EXPECT_EQ(ConsoleLines::Encode(line, 850), "Caf\x82 ?\r\n");
    EXPECT_EQ(ConsoleLines::Encode(line, 1252), "Caf\xE9 ?\r\n");
    EXPECT_EQ(ConsoleLines::Encode(line, 1253), "Caf? \xF9\r\n");
    EXPECT_EQ(ConsoleLines::Encode(line, CP_UTF8), line + "\r\n");
    EXPECT_EQ(ConsoleLines::Encode("", 437), "\r\n");
}

TEST(ConsoleLines, ARedirectedHandleGetsTheBytesOfItsCodePage) {
    HANDLE read = nullptr, write = nullptr;
    // Ask for 64 KiB of room, because nothing reads until both lines are written on this same
    // thread.
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16));
    const HANDLE savedOut = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE savedErr = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, write);
    SetStdHandle(STD_ERROR_HANDLE, write);
    unsigned codePage = 0;
    {
        ConsoleLines lines;
        codePage = lines.CodePage();
        lines.Out("Wrote E:\\Caf\xC3\xA9\\Corvane.htm (1 image)");
        lines.Err("Unknown switch /x");
    }
    // The handles go back before the checks, so that a failure message reaches the real output and
    // not the pipe.
    SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
    SetStdHandle(STD_ERROR_HANDLE, savedErr);
    // ReadFile reports the end only once the last write handle is closed; with this one open the
    // loop would wait forever.
    CloseHandle(write);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(read);

    // GetConsoleOutputCP gives 0 without a console.
    const UINT expectedPage = GetConsoleOutputCP() ? GetConsoleOutputCP() : GetOEMCP();
    EXPECT_EQ(codePage, expectedPage);
    EXPECT_EQ(bytes,
              ConsoleLines::Encode("Wrote E:\\Caf\xC3\xA9\\Corvane.htm (1 image)", codePage) +
                  "Unknown switch /x\r\n");
}

}  // namespace
}  // namespace corvane::platform::win32
