#include "platform/threads.h"

#include <windows.h>
#include <process.h>

namespace corvane::platform {

// Windows XP has no condition variables: a critical section and a semaphore released once for
// each thread waiting at the notice. A thread that starts waiting just then may take a release
// meant for another; every wait is bounded, so the other wakes at its limit and finds what it
// waits for.
struct Monitor::Impl {
    CRITICAL_SECTION section;
    HANDLE wakeUp = nullptr;
    LONG waiting = 0;  // guarded by `section`
};

Monitor::Monitor() : impl_(std::make_unique<Impl>()) {
    InitializeCriticalSection(&impl_->section);
    impl_->wakeUp = CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr);
}

Monitor::~Monitor() {
    if (impl_->wakeUp) CloseHandle(impl_->wakeUp);
    DeleteCriticalSection(&impl_->section);
}

void Monitor::Enter() { EnterCriticalSection(&impl_->section); }
void Monitor::Leave() { LeaveCriticalSection(&impl_->section); }

void Monitor::Wait(int milliseconds) {
    ++impl_->waiting;
    LeaveCriticalSection(&impl_->section);
    const DWORD limit = milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds);
    const DWORD woken = impl_->wakeUp ? WaitForSingleObject(impl_->wakeUp, limit)
                                      : (Sleep(limit), WAIT_TIMEOUT);
    EnterCriticalSection(&impl_->section);
    // Not woken by a notice: no longer counted as waiting (a notice since may have counted it
    // already; its release then wakes someone early, which a waiter allows for).
    if (woken != WAIT_OBJECT_0 && impl_->waiting > 0) --impl_->waiting;
}

void Monitor::NotifyAll() {
    EnterCriticalSection(&impl_->section);
    const LONG n = impl_->waiting;
    impl_->waiting = 0;
    LeaveCriticalSection(&impl_->section);
    if (n > 0 && impl_->wakeUp) ReleaseSemaphore(impl_->wakeUp, n, nullptr);
}

struct WorkerThread::Impl {
    std::function<void()> work;
    HANDLE thread = nullptr;

    static unsigned __stdcall Run(void* self) {
        static_cast<Impl*>(self)->work();
        return 0;
    }
};

WorkerThread::WorkerThread(std::function<void()> work) : impl_(std::make_unique<Impl>()) {
    impl_->work = std::move(work);
    // _beginthreadex, not CreateThread: the C runtime sets up its per-thread data.
    const uintptr_t h = _beginthreadex(nullptr, 0, &Impl::Run, impl_.get(), 0, nullptr);
    impl_->thread = reinterpret_cast<HANDLE>(h);
}

WorkerThread::~WorkerThread() {
    if (!impl_->thread) return;
    WaitForSingleObject(impl_->thread, INFINITE);
    CloseHandle(impl_->thread);
}

bool WorkerThread::Started() const { return impl_->thread != nullptr; }

int ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace corvane::platform
