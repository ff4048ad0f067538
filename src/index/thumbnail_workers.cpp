#include "index/thumbnail_workers.h"

#include <chrono>
#include <utility>

namespace corvane::index {

using platform::CodecResult;

void ThumbnailWorkers::Start(int count) {
    for (int i = 0; i < count; ++i) {
        auto thread = std::make_unique<platform::WorkerThread>([this] { Work(); });
        if (!thread->Started()) break;  // fewer workers
        threads_.push_back(std::move(thread));
    }
    if (threads_.empty()) Work();  // with none the caller's thread does the work
}

bool ThumbnailWorkers::WaitFor(size_t j) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(100);
    platform::Monitor::Hold hold(monitor_);
    while (!jobs_[j].finished) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        monitor_.Wait(static_cast<int>(left));
    }
    return jobs_[j].finished;
}

void ThumbnailWorkers::StopAndJoin() {
    {
        platform::Monitor::Hold hold(monitor_);
        stop_ = true;
        monitor_.NotifyAll();
    }
    threads_.clear();  // each joins as it goes
}

bool ThumbnailWorkers::Fits(uint64_t cost) const {
    return inUse_ == 0 || (cost <= budget_ && inUse_ + cost <= budget_);
}

void ThumbnailWorkers::Work() {
    platform::Monitor::Hold hold(monitor_);
    while (!stop_ && next_ < jobs_.size()) {
        const size_t j = next_++;
        ThumbnailJob& job = jobs_[j];
        while (!stop_ && !(started_ == j && Fits(job.cost))) monitor_.Wait(50);
        if (stop_) break;
        ++started_;
        inUse_ += job.cost;
        monitor_.NotifyAll();
        monitor_.Leave();
        std::string jpeg;
        CodecResult result;
        try {
            result = codec_.MakeThumbnail(job.photoPath, job.request, jpeg);
        } catch (...) {
            result = CodecResult::kFailed;  // out of memory, say: the photo may be fine
        }
        monitor_.Enter();
        inUse_ -= job.cost;
        job.result = result;
        job.jpeg = std::move(jpeg);
        job.finished = true;
        monitor_.NotifyAll();
    }
    monitor_.NotifyAll();
}

}  // namespace corvane::index
