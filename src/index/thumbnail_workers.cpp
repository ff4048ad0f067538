/*
 * Runs thumbnail decodes on several threads, starting jobs in list order and holding the next one
 * back until its cost fits the budget. A worker claims a job under mutex_, decodes with the mutex
 * left, then queues the job's index for the caller. The caller alternates TakeFinished and
 * Written: without Written a job's cost stays in use and later jobs may never start. Wakeups are
 * chosen under the mutex and set after it is left.
 */
#include "index/thumbnail_workers.h"

#include <chrono>
#include <utility>

namespace corvane::index {

using platform::CodecResult;
using platform::Wakeup;

namespace {

using Clock = std::chrono::steady_clock;

// Rounded down to whole milliseconds: 0.9 ms left gives 0, which the waiting loops take as the
// deadline reached.
int MillisecondsLeft(Clock::time_point end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void SetIf(Wakeup* wakeup) {
    if (wakeup) wakeup->Set();
}

}  // namespace

struct ThumbnailWorkers::Worker {
    Wakeup wakeup;
    bool idle = false;  // guarded by mutex_: waiting until a job can start
    // Declared last, so destroyed first: the thread is joined before the wakeup it may be using
    // goes.
    std::unique_ptr<platform::WorkerThread> thread;
};

ThumbnailWorkers::ThumbnailWorkers(std::vector<ThumbnailJob>& jobs, platform::ImageCodec& codec,
                                   uint64_t budget)
    : jobs_(jobs), codec_(codec), budget_(budget), states_(jobs.size(), State::kWaiting) {
    finished_.reserve(jobs.size());  // handing a result back never allocates
}

ThumbnailWorkers::~ThumbnailWorkers() { StopAndJoin(); }

void ThumbnailWorkers::Start(int count) {
    int started = 0;
    for (; started < count; ++started) {
        auto owned = std::make_unique<Worker>();
        Worker& worker = *owned;
        {
            // Listed and counted before its thread exists, since a worker that ends at once takes
            // itself off working_.
            platform::Mutex::Hold hold(mutex_);
            workers_.push_back(std::move(owned));
            ++working_;
        }
        worker.thread = std::make_unique<platform::WorkerThread>([this, &worker] { Work(worker); });
        if (!worker.thread->Started()) {  // fewer workers
            worker.thread.reset();
            platform::Mutex::Hold hold(mutex_);
            --working_;
            break;
        }
    }
    platform::Mutex::Hold hold(mutex_);
    callerRuns_ = started == 0;
}

// With a budget of 100 and 60 in use, a cost of 40 fits and 41 does not; 150 fits only when
// nothing is in use.
bool ThumbnailWorkers::Fits(uint64_t cost) const {
    return inUse_ == 0 || (cost <= budget_ && inUse_ + cost <= budget_);
}

// Wakes are chained: waking_ holds back further ones until the woken worker has the mutex again,
// and its RunNext then looks for another.
Wakeup* ThumbnailWorkers::IdleToWake() {
    if (waking_ > 0 || !CanStart()) return nullptr;
    for (auto it = workers_.rbegin(); it != workers_.rend(); ++it) {
        Worker& w = **it;
        if (!w.idle) continue;
        w.idle = false;
        ++waking_;
        return &w.wakeup;
    }
    return nullptr;
}

Wakeup* ThumbnailWorkers::CallerToWake() {
    if (!callerWaiting_) return nullptr;
    callerWaiting_ = false;
    return &callerWakeup_;
}

// A wakeup set just after a timeout can end the next wait early, so callers loop and check their
// own condition.
void ThumbnailWorkers::CallerWait(int milliseconds) {
    callerWaiting_ = true;
    mutex_.Leave();
    callerWakeup_.Wait(milliseconds);
    mutex_.Enter();
    callerWaiting_ = false;
}

// Needs CanStart() to hold. The index and cost are claimed before the mutex is left, so no other
// thread takes this job and IdleToWake judges the one after it.
void ThumbnailWorkers::RunNext() {
    const size_t j = next_++;
    ThumbnailJob& job = jobs_[j];
    states_[j] = State::kRunning;
    inUse_ += job.cost;
    job.request.stop = &stopDecodes_;
    // The job after it may fit beside it: another worker takes that one.
    Wakeup* const other = IdleToWake();
    mutex_.Leave();
    SetIf(other);
    platform::ThumbnailFiles files;
    CodecResult result;
    try {
        result = codec_.Make(job.photoPath, job.request, files);
    } catch (...) {
        result = CodecResult::kFailed;  // out of memory, say: the photo may be fine
    }
    mutex_.Enter();
    job.result = result;
    job.files = std::move(files);
    job.finished = true;
    states_[j] = State::kFinished;
    finished_.push_back(j);
}

void ThumbnailWorkers::Work(Worker& self) {
    mutex_.Enter();
    while (!stop_ && next_ < jobs_.size()) {
        if (CanStart()) {
            RunNext();
            Wakeup* const caller = CallerToWake();
            if (caller) {
                mutex_.Leave();
                caller->Set();
                mutex_.Enter();
            }
            continue;  // the next job, without waiting for anyone
        }
        // Until the budget has room for the next job: whoever makes it wakes this worker.
        self.idle = true;
        mutex_.Leave();
        self.wakeup.Wait(-1);
        mutex_.Enter();
        // Whoever wakes a worker clears idle and raises waking_ together, so a cleared flag means
        // a counted wake to take off; left counted, it would keep IdleToWake from waking anyone.
        if (self.idle)
            self.idle = false;  // not woken by anyone: look again
        else
            --waking_;
    }
    // The caller's wakeup is set after this count drops, so a thread may still be running briefly
    // when working_ reads 0; the joins cover that.
    --working_;
    Wakeup* const caller = CallerToWake();
    mutex_.Leave();
    SetIf(caller);
}

void ThumbnailWorkers::TakeFinished(std::vector<size_t>& finished, int milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    platform::Mutex::Hold hold(mutex_);
    for (;;) {
        if (!finished_.empty()) break;
        // When callerRuns_ is set, a call runs at most one job, and a wait of 0 does not shorten
        // it.
        if (working_ == 0) {
            // Without workers the caller's thread runs the next job itself, once the ones
            // before it are written.
            if (callerRuns_ && CanStart()) RunNext();
            break;
        }
        const int left = MillisecondsLeft(end);
        if (left <= 0) break;
        CallerWait(left);
    }
    // Copied and cleared, not swapped, so finished_ keeps the capacity reserved for every job.
    finished.insert(finished.end(), finished_.begin(), finished_.end());
    finished_.clear();
}

void ThumbnailWorkers::Written(size_t j) {
    Wakeup* other = nullptr;
    {
        platform::Mutex::Hold hold(mutex_);
        // Only a finished job gives its cost back, and once: a repeated call would otherwise take
        // it off inUse_ twice.
        if (j >= states_.size() || states_[j] != State::kFinished) return;
        states_[j] = State::kWritten;
        inUse_ -= jobs_[j].cost;
        other = IdleToWake();
    }
    SetIf(other);
}

// Needed after a normal end too: once the last job has started, IdleToWake wakes nobody, and
// workers still idle would sleep on.
void ThumbnailWorkers::Stop() {
    std::vector<Wakeup*> idle;
    {
        platform::Mutex::Hold hold(mutex_);
        stop_ = true;
        stopDecodes_ = true;
        for (auto& w : workers_) {
            if (!w->idle) continue;
            w->idle = false;
            ++waking_;
            idle.push_back(&w->wakeup);
        }
    }
    for (Wakeup* w : idle) w->Set();
}

bool ThumbnailWorkers::JoinFor(int milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    {
        platform::Mutex::Hold hold(mutex_);
        int left;
        while (working_ > 0 && (left = MillisecondsLeft(end)) > 0) CallerWait(left);
        // Out of time: no thread is joined, and the caller can simply call again.
        if (working_ > 0) return false;
    }
    for (auto& w : workers_) w->thread.reset();  // each has left its work: the joins return at once
    return true;
}

void ThumbnailWorkers::StopAndJoin() {
    Stop();
    // Joined without the mutex, which running workers need to hand back their results; those stay
    // in finished_ for a last TakeFinished. Threads already joined are null here, so repeating the
    // call does no harm.
    for (auto& w : workers_) w->thread.reset();  // each joins as it goes
}

}  // namespace corvane::index
