// The workers that make thumbnails: each runs the codec on one photo at a time, and nothing
// else. The engine plans the jobs before and takes the results as they finish, on its own thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "platform/threads.h"

namespace corvane::index {

struct ThumbnailJob {
    size_t line = 0;  // index into the list's names
    std::string photoPath, thumbnailPath, name;
    std::string thumbnailPath2x;  // where the thumbnail of twice the size goes, when asked for
    bool write1x = true;          // false: the thumbnail is current, only its 2x is missing
    int64_t size = 0;
    std::string time;
    platform::ThumbnailRequest request;
    uint64_t cost = 0;
    // Filled in by the worker.
    bool finished = false;
    platform::CodecResult result = platform::CodecResult::kFailed;
    platform::ThumbnailFiles files;
};

// The workers and what they share. Jobs start in their listed order, each once its cost fits
// into the budget beside the jobs not yet written; one costlier than the budget waits to run
// alone. A job counts in the budget from its start until the caller says its files are written,
// so that finished thumbnails never pile up beyond the budget whatever the folder's size. Jobs
// finish in any order.
//
// Nothing wakes every thread: a worker that finishes takes the next job itself, an idle one is
// woken only when a job can start for it, and the caller only when it waits for a result.
class ThumbnailWorkers {
public:
    ThumbnailWorkers(std::vector<ThumbnailJob>& jobs, platform::ImageCodec& codec, uint64_t budget);
    ~ThumbnailWorkers();
    ThumbnailWorkers(const ThumbnailWorkers&) = delete;
    ThumbnailWorkers& operator=(const ThumbnailWorkers&) = delete;

    // Up to `count` workers; with none the system will start, the jobs run one at a time on the
    // caller's thread, inside TakeFinished.
    void Start(int count);
    // Waits up to `milliseconds` for a job to finish, then adds every job finished since the
    // last call to `finished`.
    void TakeFinished(std::vector<size_t>& finished, int milliseconds);
    // The files of job `j`, handed over by TakeFinished, are written or given up: its cost
    // leaves the budget.
    void Written(size_t j);
    // No job starts any more, and the decodes under way end within moments (kStopped).
    void Stop();
    // After Stop: waits up to `milliseconds` for the workers to be gone; true once they are.
    bool JoinFor(int milliseconds);
    void StopAndJoin();

private:
    struct Worker;
    enum class State : unsigned char { kWaiting, kRunning, kFinished, kWritten };

    bool Fits(uint64_t cost) const;
    bool CanStart() const { return !stop_ && next_ < jobs_.size() && Fits(jobs_[next_].cost); }
    // With the mutex held: the next job is started (the mutex is left while it runs) and its
    // result handed back.
    void RunNext();
    // With the mutex held, the wakeup to set once it is left: an idle worker's when the next job
    // can start and no worker is on its way to it already; the caller's when it waits.
    platform::Wakeup* IdleToWake();
    platform::Wakeup* CallerToWake();
    // With the mutex held: leaves it to wait for the caller's wakeup, up to `milliseconds`.
    void CallerWait(int milliseconds);
    void Work(Worker& self);

    std::vector<ThumbnailJob>& jobs_;
    platform::ImageCodec& codec_;
    const uint64_t budget_;
    platform::Mutex mutex_;
    std::atomic<bool> stopDecodes_{false};  // what the codec asks between rows and scans
    // Guarded by mutex_:
    std::vector<State> states_;
    size_t next_ = 0;     // the next job to start
    uint64_t inUse_ = 0;  // the cost of the jobs started and not yet written
    bool stop_ = false;
    int working_ = 0;               // workers not yet gone
    int waking_ = 0;                // idle workers woken and not yet back at the mutex
    std::vector<size_t> finished_;  // finished since the last TakeFinished
    bool callerRuns_ = false;       // no worker started: the caller's thread runs the jobs
    bool callerWaiting_ = false;
    platform::Wakeup callerWakeup_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace corvane::index
