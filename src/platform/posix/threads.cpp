/*
 * Monitor pairs a mutex with a condition variable, and WorkerThread owns a std::thread that its
 * destructor joins. Wait belongs between Enter and Leave, because it takes over a lock already
 * held.
 */
#include "platform/threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace corvane::platform {

struct Monitor::Impl {
    std::mutex mutex;
    std::condition_variable changed;
};

Monitor::Monitor() : impl_(std::make_unique<Impl>()) {}
Monitor::~Monitor() = default;
void Monitor::Enter() { impl_->mutex.lock(); }
void Monitor::Leave() { impl_->mutex.unlock(); }

void Monitor::Wait(int milliseconds) {
    // Adopts the mutex this thread locked in Enter; locking it a second time would be undefined.
    std::unique_lock<std::mutex> lock(impl_->mutex, std::adopt_lock);
    impl_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds));
    lock.release();  // still held: the caller leaves
}

void Monitor::NotifyAll() { impl_->changed.notify_all(); }

struct WorkerThread::Impl {
    std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> work) : impl_(std::make_unique<Impl>()) {
    // A thread that cannot start leaves the member empty, so Started() is false and the destructor
    // skips the join.
    try {
        impl_->thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
    }
}

WorkerThread::~WorkerThread() {
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool WorkerThread::Started() const { return impl_->thread.joinable(); }

int ProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace corvane::platform
