// The few thread primitives the thumbnail workers need, behind the platform line: the release
// is built with the win32 thread model (no std::thread or std::mutex there, and libwinpthread
// would bring imports Windows XP lacks), so each platform supplies its own.
//
// There is no condition to notify all waiters at once: each waiting thread has a Wakeup of its
// own, and whoever changes what it waits for wakes that one thread. Under Wine every wake and
// every wait on a system object is a round trip to the one wineserver; taking a Mutex that is
// free is not.
#pragma once

#include <functional>
#include <memory>

namespace corvane::platform {

// A lock for what the threads share.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Enter();
    void Leave();

    // Holds the mutex for a scope.
    class Hold {
    public:
        explicit Hold(Mutex& m) : m_(m) { m_.Enter(); }
        ~Hold() { m_.Leave(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Mutex& m_;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What one thread waits on: Set by any thread, waited on by its owner. A Set while the owner is
// not waiting is kept for its next Wait; Sets do not add up. A Wait may also return without a
// Set (when the system could not make the object, at most every few milliseconds): the owner
// tests what it waits for in a loop.
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void Set();
    // Waits for a Set, up to `milliseconds` (below 0: no limit); true when it came.
    bool Wait(int milliseconds);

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

// Processors this process may run on (at least 1): those of its affinity, which a user may have
// narrowed, not every processor of the machine.
int ProcessorCount();

}  // namespace corvane::platform
