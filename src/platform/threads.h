// The few thread primitives the thumbnail workers need, behind the platform line: the release
// is built with the win32 thread model (no std::thread or std::mutex there, and libwinpthread
// would bring imports Windows XP lacks), so each platform supplies its own.
#pragma once

#include <functional>
#include <memory>

namespace corvane::platform {

// A mutex with one condition. Waits are always bounded and may wake without a notice: callers
// test what they wait for in a loop.
class Monitor {
public:
    Monitor();
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void Enter();
    void Leave();
    // Leaves, waits for a NotifyAll or up to `milliseconds`, and enters again.
    void Wait(int milliseconds);
    // Wakes every thread waiting now.
    void NotifyAll();

    // Holds the monitor for a scope.
    class Hold {
    public:
        explicit Hold(Monitor& m) : m_(m) { m_.Enter(); }
        ~Hold() { m_.Leave(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Monitor& m_;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One thread running `work`; joined when destroyed. Started() is false when the system could
// not start it (the work then has not run).
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> work);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    bool Started() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Processors the system has (at least 1).
int ProcessorCount();

}  // namespace corvane::platform
