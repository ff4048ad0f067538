#include "platform/threads.h"

#include <windows.h>
#include <process.h>

namespace corvane::platform {

// A short spin before sleeping: the workers hold it only to take or hand back a job.
struct Mutex::Impl {
    CRITICAL_SECTION section;
};

Mutex::Mutex() : impl_(std::make_unique<Impl>()) {
    InitializeCriticalSectionAndSpinCount(&impl_->section, 1000);
}

Mutex::~Mutex() { DeleteCriticalSection(&impl_->section); }
void Mutex::Enter() { EnterCriticalSection(&impl_->section); }
void Mutex::Leave() { LeaveCriticalSection(&impl_->section); }

// An auto-reset event: a Set wakes the one waiter, or stays until it waits.
struct Wakeup::Impl {
    HANDLE event = nullptr;
};

Wakeup::Wakeup() : impl_(std::make_unique<Impl>()) {
    impl_->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

Wakeup::~Wakeup() {
    if (impl_->event) CloseHandle(impl_->event);
}

void Wakeup::Set() {
    if (impl_->event) SetEvent(impl_->event);
}

bool Wakeup::Wait(int milliseconds) {
    if (!impl_->event) {  // without the object the owner looks again every few milliseconds
        Sleep(milliseconds < 0 || milliseconds > 10 ? 10 : static_cast<DWORD>(milliseconds));
        return false;
    }
    const DWORD limit = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
    return WaitForSingleObject(impl_->event, limit) == WAIT_OBJECT_0;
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
    const int all = info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return all;
    int allowed = 0;
    for (; process != 0; process &= process - 1) ++allowed;
    return allowed < all ? allowed : all;
}

}  // namespace corvane::platform
