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

// The workers and what they share. Jobs start in their listed order, each once its decode fits
// into the budget beside those running; one larger than the budget waits to run alone. They
// finish in any order.
class ThumbnailWorkers {
public:
    ThumbnailWorkers(std::vector<ThumbnailJob>& jobs, platform::ImageCodec& codec, uint64_t budget)
        : jobs_(jobs), codec_(codec), budget_(budget) {}
    ~ThumbnailWorkers() { StopAndJoin(); }

    void Start(int count);
    // Waits up to `milliseconds` for a job to finish, then adds every job finished since the
    // last call to `finished`.
    void TakeFinished(std::vector<size_t>& finished, int milliseconds);
    // No job starts any more, and the decodes under way end within moments (kStopped).
    void Stop();
    // After Stop: waits up to `milliseconds` for the workers to be gone; true once they are.
    bool JoinFor(int milliseconds);
    void StopAndJoin();

private:
    bool Fits(uint64_t cost) const;
    void Work();

    std::vector<ThumbnailJob>& jobs_;
    platform::ImageCodec& codec_;
    const uint64_t budget_;
    platform::Monitor monitor_;
    std::atomic<bool> stopDecodes_{false};  // what the codec asks between rows and scans
    size_t next_ = 0;                       // the next job a worker takes
    size_t started_ = 0;                    // jobs started so far, in order
    uint64_t inUse_ = 0;
    bool stop_ = false;
    int working_ = 0;               // workers not yet gone
    std::vector<size_t> finished_;  // finished since the last TakeFinished
    std::vector<std::unique_ptr<platform::WorkerThread>> threads_;
};

}  // namespace corvane::index
