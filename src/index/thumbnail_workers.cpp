/*
 * Runs the codec over a list of jobs on several threads, within a shared budget of cost. Work
 * takes the next index, waits for its turn and for room, decodes outside the monitor and then
 * posts the index for TakeFinished to hand over. Counters, flags and the list of finished jobs
 * change only while the monitor is held. Stop must come before JoinFor if the workers are to leave
 * with jobs still waiting.
 */
#include "index/thumbnail_workers.h"

#include <chrono>
#include <utility>

namespace corvane::index {

using platform::CodecResult;

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

void ThumbnailWorkers::Start(int count) {
    for (int i = 0; i < count; ++i) {
        {
            platform::Monitor::Hold hold(monitor_);
            // Counted before the thread exists, because Work takes the count down again and may
            // end at once.
            ++working_;
        }
        auto thread = std::make_unique<platform::WorkerThread>([this] { Work(); });
        if (!thread->Started()) {  // fewer workers
            platform::Monitor::Hold hold(monitor_);
            --working_;
            break;
        }
        threads_.push_back(std::move(thread));
    }
    if (threads_.empty()) {  // with none the caller's thread does the work
        {
            platform::Monitor::Hold hold(monitor_);
            ++working_;
        }
        Work();
    }
}

void ThumbnailWorkers::TakeFinished(std::vector<size_t>& finished, int milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    platform::Monitor::Hold hold(monitor_);
    int left;
    while (finished_.empty() && working_ > 0 && (left = MillisecondsLeft(end)) > 0)
        monitor_.Wait(left);
    finished.insert(finished.end(), finished_.begin(), finished_.end());
    finished_.clear();
}

void ThumbnailWorkers::Stop() {
    platform::Monitor::Hold hold(monitor_);
    stop_ = true;
    stopDecodes_ = true;
    monitor_.NotifyAll();
}

bool ThumbnailWorkers::JoinFor(int milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    {
        platform::Monitor::Hold hold(monitor_);
        int left;
        while (working_ > 0 && (left = MillisecondsLeft(end)) > 0) monitor_.Wait(left);
        if (working_ > 0) return false;
    }
    threads_.clear();  // each has left its work: the joins return at once
    return true;
}

void ThumbnailWorkers::StopAndJoin() {
    Stop();
    threads_.clear();  // each joins as it goes
}

bool ThumbnailWorkers::Fits(uint64_t cost) const {
    // With a budget of 100 and 60 in use, a cost of 40 fits and 41 waits; 250 waits until nothing
    // runs.
    return inUse_ == 0 || (cost <= budget_ && inUse_ + cost <= budget_);
}

void ThumbnailWorkers::Work() {
    platform::Monitor::Hold hold(monitor_);
    while (!stop_ && next_ < jobs_.size()) {
        // Taken under the monitor, so no two workers get the same job; started_ then holds job j
        // back until those before it have started.
        const size_t j = next_++;
        ThumbnailJob& job = jobs_[j];
        while (!stop_ && !(started_ == j && Fits(job.cost))) monitor_.Wait(50);
        if (stop_) break;
        ++started_;
        inUse_ += job.cost;
        job.request.stop = &stopDecodes_;
        monitor_.NotifyAll();
        // The decode runs without the monitor, so other workers can start or finish meanwhile; it
        // is entered again before results and counters are touched.
        monitor_.Leave();
        platform::ThumbnailFiles files;
        CodecResult result;
        try {
            result = codec_.Make(job.photoPath, job.request, files);
        } catch (...) {
            // An exception let through would skip the bookkeeping below and leave inUse_ and
            // working_ too high.
            result = CodecResult::kFailed;  // out of memory, say: the photo may be fine
        }
        monitor_.Enter();
        inUse_ -= job.cost;
        job.result = result;
        job.files = std::move(files);
        job.finished = true;
        finished_.push_back(j);
        monitor_.NotifyAll();
    }
    --working_;
    monitor_.NotifyAll();
}

}  // namespace corvane::index
