// The interruption of a batch run against the real file system: a request waits for the page
// being written to drop its temporary file, and the writer never leaves one behind.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/win32/interruption.h"
#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using platform::win32::Interruption;
using platform::win32::Win32FileSystem;

// Names in a folder that look like a temporary page.
int TempFiles(const ScratchFolder& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(Widen(dir / "~Corvane.htm.*.tmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

TEST(Win32Interruption, ARequestWaitsUntilThePageBeingWrittenIsDropped) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteBytes(dir / "Corvane.htm", "earlier page\r\n"));
    Interruption interruption;
    Win32FileSystem fs;
    auto out = fs.CreateReplacing(dir / "Corvane.htm");
    ASSERT_NE(out, nullptr);
    const std::string piece(100000, 'x');  // larger than the buffer: it reaches the file
    ASSERT_TRUE(out->Write(piece));
    ASSERT_EQ(TempFiles(dir), 1);

    std::atomic<bool> returned{false};
    std::thread handler([&] {
        interruption.Request(false);
        returned = true;
    });
    while (!interruption.Requested()) Sleep(1);
    // The handler waits while the file exists, however long the writer takes to notice.
    Sleep(200);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(TempFiles(dir), 1);
    // The writer's next write fails; destroyed uncommitted, it removes its file.
    EXPECT_FALSE(out->Write(piece));
    EXPECT_FALSE(out->Commit());
    out.reset();
    handler.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(TempFiles(dir), 0);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(dir / "Corvane.htm", bytes));
    EXPECT_EQ(bytes, "earlier page\r\n");
}

TEST(Win32Interruption, WithoutAWriterARequestReturnsAtOnceAndTheWindowKeepsWriting) {
    ScratchFolder dir;
    Win32FileSystem fs;
    {
        Interruption interruption;
        interruption.Request(false);  // nothing open: nothing to wait for
        EXPECT_TRUE(interruption.Requested());
        auto out = fs.CreateReplacing(dir / "a.htm");
        ASSERT_NE(out, nullptr);
        EXPECT_FALSE(out->Write(std::string(100000, 'x')));
    }
    // Once the run's interruption is gone (the window has none), files are written as ever.
    auto out = fs.CreateReplacing(dir / "b.htm");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write(std::string(100000, 'x')));
    EXPECT_TRUE(out->Commit());
    EXPECT_TRUE(Exists(dir / "b.htm"));
    EXPECT_EQ(TempFiles(dir), 0);
}

}  // namespace
}  // namespace corvane::testing
