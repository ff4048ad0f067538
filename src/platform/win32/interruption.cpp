#include "platform/win32/interruption.h"

#include <windows.h>

namespace corvane::platform::win32 {

namespace {

std::atomic<Interruption*> current{nullptr};

// How long a handler waits for the page being written to drop its file, and, when the process
// is about to be ended, for the run to end it. The system allows a closing console about five
// seconds, a session end about as long.
constexpr DWORD kDropWait = 30000;
constexpr DWORD kEndWait = 20000;

BOOL WINAPI OnConsoleEvent(DWORD type) {
    Interruption* interruption = current.load();
    if (!interruption) return FALSE;
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        interruption->Request(false);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        interruption->Request(true);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;  // the run does not hold up the session; it stops when it ends
    case WM_ENDSESSION:
        if (wp)
            if (Interruption* interruption = current.load()) interruption->Request(true);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wp, lp);
    }
}

}  // namespace

struct Interruption::Impl {
    CRITICAL_SECTION lock;
    // Manual reset, used only once a stop is asked for: set when the last temporary file open
    // then is dropped. Before that nothing waits, and a page's file costs the system no call.
    HANDLE noTempFile = nullptr;
    int open = 0;
    bool waiting = false;
    HANDLE thread = nullptr;
    HANDLE windowReady = nullptr;
    HWND window = nullptr;
    bool handlerInstalled = false;

    static DWORD WINAPI WindowThread(void* param) {
        Impl* impl = static_cast<Impl*>(param);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = HiddenWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        RegisterClassW(&wc);
        // Top-level and never shown: only such a window is told that the session ends.
        impl->window = CreateWindowExW(0, kWindowClass, kWindowTitle, WS_OVERLAPPED, 0, 0, 0, 0,
                                       nullptr, nullptr, instance, nullptr);
        SetEvent(impl->windowReady);
        if (!impl->window) return 1;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        return 0;
    }
};

Interruption::Interruption() : impl_(new Impl) {
    InitializeCriticalSection(&impl_->lock);
    impl_->noTempFile = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    current.store(this);
}

Interruption::~Interruption() {
    current.store(nullptr);
    if (impl_->handlerInstalled) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    if (impl_->thread) {
        if (impl_->window) PostMessageW(impl_->window, WM_CLOSE, 0, 0);
        WaitForSingleObject(impl_->thread, INFINITE);
        CloseHandle(impl_->thread);
    }
    if (impl_->windowReady) CloseHandle(impl_->windowReady);
    CloseHandle(impl_->noTempFile);
    DeleteCriticalSection(&impl_->lock);
    delete impl_;
}

void Interruption::Listen() {
    // The console of whoever started the run, also when its lines are redirected: Ctrl+C and
    // Ctrl+Break typed there, or sent to the run's process group, come from it. A program built
    // for the window has no console of its own.
    AttachConsole(ATTACH_PARENT_PROCESS);
    impl_->handlerInstalled = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != FALSE;
    // Started with Ctrl+C ignored ("start /b", a process group of its own), the run takes it
    // all the same: it only ever stops cleanly. (Wine then ignores Ctrl+Break too.)
    SetConsoleCtrlHandler(nullptr, FALSE);
    impl_->windowReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    impl_->thread = CreateThread(nullptr, 0, Impl::WindowThread, impl_, 0, nullptr);
    if (impl_->thread) WaitForSingleObject(impl_->windowReady, INFINITE);
}

void Interruption::Request(bool processEnds) {
    requested_.store(true);
    EnterCriticalSection(&impl_->lock);
    const bool wait = impl_->open > 0;
    if (wait) {
        impl_->waiting = true;
        ResetEvent(impl_->noTempFile);
    }
    LeaveCriticalSection(&impl_->lock);
    if (wait) WaitForSingleObject(impl_->noTempFile, kDropWait);
    if (processEnds) Sleep(kEndWait);
}

void Interruption::Opened() {
    EnterCriticalSection(&impl_->lock);
    ++impl_->open;
    LeaveCriticalSection(&impl_->lock);
}

void Interruption::Closed() {
    EnterCriticalSection(&impl_->lock);
    if (--impl_->open == 0 && impl_->waiting) SetEvent(impl_->noTempFile);
    LeaveCriticalSection(&impl_->lock);
}

LiveTempFile::LiveTempFile() : owner_(current.load()) {
    if (owner_) owner_->Opened();
}

LiveTempFile::~LiveTempFile() {
    if (owner_) owner_->Closed();
}

}  // namespace corvane::platform::win32
