// The interruption of a batch run against the real file system: a request waits for the page
// being written to drop its temporary file, and the writer never leaves one behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/interruption.h"
#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using platform::win32::Interruption;
using platform::win32::Win32FileSystem;

// Seconds since `start`.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    // The writer's next write fails; destroyed uncommitted, it removes its file. The handler
    // returns as soon as it is gone, not when its wait for it (30 s) runs out.
    EXPECT_FALSE(out->Write(piece));
    EXPECT_FALSE(out->Commit());
    const auto dropped = std::chrono::steady_clock::now();
    out.reset();
    handler.join();
    EXPECT_LT(Since(dropped), 5.0);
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
        const auto asked = std::chrono::steady_clock::now();
        interruption.Request(false);  // nothing open: nothing to wait for
        EXPECT_LT(Since(asked), 5.0);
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

// The console's stop (Ctrl+C, Ctrl+Break) as the system delivers it: a new thread of the process
// at kernel32's CtrlRoutine, which calls the console handlers. The run's handler takes it, and
// returns at once while no page is being written, else as soon as that page is dropped; only
// for the console closing does it hold on until the process is ended.
TEST(Win32Interruption, TheConsoleStopHandlerReturnsOnceNoPageIsBeingWritten) {
    // By way of void (*)(), the function type that converts to any other without a warning.
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    ASSERT_NE(routine, nullptr);
    auto deliver = [&](DWORD event) {
        return CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(uintptr_t(event)), 0,
                            nullptr);
    };
    // Waits for the handler's thread (a minute at most) and gives how long it took; `taken` is
    // what CtrlRoutine returns, 1 when a handler took the event.
    auto finish = [](HANDLE thread, DWORD& taken) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
        taken = 0;
        GetExitCodeThread(thread, &taken);
        CloseHandle(thread);
        return Since(start);
    };

    ScratchFolder dir;
    Win32FileSystem fs;
    Interruption interruption;
    interruption.Listen();
    for (DWORD event : {DWORD(CTRL_C_EVENT), DWORD(CTRL_BREAK_EVENT)}) {
        SCOPED_TRACE(event);
        HANDLE thread = deliver(event);
        ASSERT_NE(thread, nullptr);
        DWORD taken = 0;
        EXPECT_LT(finish(thread, taken), 5.0);
        EXPECT_EQ(taken, 1u);
        EXPECT_TRUE(interruption.Requested());
    }

    // A page being written holds the handler until the writer drops it (its next write fails).
    auto out = fs.CreateReplacing(dir / "Corvane.htm");
    ASSERT_NE(out, nullptr);
    HANDLE thread = deliver(CTRL_C_EVENT);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 200), DWORD(WAIT_TIMEOUT));
    EXPECT_FALSE(out->Write(std::string(100000, 'x')));
    out.reset();
    DWORD taken = 0;
    EXPECT_LT(finish(thread, taken), 5.0);
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(TempFiles(dir), 0);
}

}  // namespace
}  // namespace corvane::testing
