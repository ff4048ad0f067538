/*
 * Builds the platform's mutex, wake-up signal and worker thread on the standard library. A Wakeup
 * remembers a Set made before anyone waits; several Sets before a Wait count as one.
 */
#include "platform/threads.h"

#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace corvane::platform {

struct Mutex::Impl {
    std::mutex mutex;
};

Mutex::Mutex() : impl_(std::make_unique<Impl>()) {}
Mutex::~Mutex() = default;
// std::mutex is not recursive: a thread that holds it must not enter again.
void Mutex::Enter() { impl_->mutex.lock(); }
void Mutex::Leave() { impl_->mutex.unlock(); }

struct Wakeup::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
};

Wakeup::Wakeup() : impl_(std::make_unique<Impl>()) {}
Wakeup::~Wakeup() = default;

void Wakeup::Set() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->set = true;
    impl_->changed.notify_one();
}

bool Wakeup::Wait(int milliseconds) {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    auto set = [this] { return impl_->set; };
    if (milliseconds < 0)
        impl_->changed.wait(lock, set);
    else if (!impl_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), set))
        return false;
    // Reset under the lock, so each signal releases one Wait.
    impl_->set = false;
    return true;
}

struct WorkerThread::Impl {
    std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> work) : impl_(std::make_unique<Impl>()) {
    try {
        impl_->thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
    }
}

WorkerThread::~WorkerThread() {
    // Blocks until work returns, so its owner must have told it to end.
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool WorkerThread::Started() const { return impl_->thread.joinable(); }

int ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts only the processors this process may use: 2 if it is restricted to 2 of 8.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace corvane::platform
