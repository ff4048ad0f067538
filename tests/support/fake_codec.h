// A stand-in for the platform's image codec: it "decodes" by reading the photo's header through
// the file system, and "encodes" a small JPEG carrying the frame size and comment asked for. It
// records every call, how many ran at once and the decode memory in use at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "index/image_header.h"
#include "platform/image_codec.h"
#include "platform/platform.h"
#include "support/image_bytes.h"

namespace corvane::testing {

class FakeCodec : public platform::ImageCodec {
public:
    explicit FakeCodec(platform::FileSystem& fs) : fs_(fs) {}

    // Photos (by path) the codec finds undecodable, cut short (a thumbnail of what they hold), and
    // ones where the system fails.
    std::set<std::string> undecodable, damaged, systemFails;
    // Cost of every decode: 4 bytes a pixel unless set.
    uint64_t fixedCost = 0;
    // When set, each call waits until Release() lets it go, or the run's stop ends it as a real
    // decode ends (kStopped). A call held for a minute fails the test that forgot to let it go.
    bool holdCalls = false;
    // Photos (by path) held in the same way, whatever holdCalls says.
    std::set<std::string> held;
    // Called as each call begins, on the worker's thread.
    std::function<void()> onCall;

    platform::CodecResult Make(const std::string& path, const platform::ThumbnailRequest& request,
                               platform::ThumbnailFiles& files) override {
        if (onCall) onCall();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            calls.push_back(path);
            requests.push_back(request);
            ++running_;
            inUse_ += DecodeCost(request);
            maxRunning = std::max(maxRunning, running_);
            maxInUse = std::max(maxInUse, inUse_);
            changed_.notify_all();
            auto stopped = [&] { return request.stop && request.stop->load(); };
            // The stop is a flag without a notice: it is looked at every few milliseconds.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            const bool hold = holdCalls || held.count(path);
            while (hold && releases_ == 0 && !stopped()) {
                if (std::chrono::steady_clock::now() > limit) {
                    ADD_FAILURE() << "a held codec call was never let go: " << path;
                    break;
                }
                released_.wait_for(lock, std::chrono::milliseconds(5));
            }
            // A call let go goes through; any other ends at the stop.
            if (hold && releases_ > 0) {
                --releases_;
            } else if (stopped()) {
                ++stoppedCalls;
                --running_;
                inUse_ -= DecodeCost(request);
                return platform::CodecResult::kStopped;
            }
        }
        // Long enough for others to start beside it when the budget allows.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        platform::CodecResult result = platform::CodecResult::kMade;
        bool readable = false;
        if (undecodable.count(path) ||
            index::ReadImageHeaderOf(fs_, path, readable).width != request.sourceWidth || !readable)
            result = platform::CodecResult::kUndecodable;
        else if (systemFails.count(path))
            result = platform::CodecResult::kFailed;
        else {
            files.jpeg = Jpeg(request.width, request.height, 0, request.comment);
            if (request.width2x > 0 && request.height2x > 0)
                files.jpeg2x = Jpeg(request.width2x, request.height2x, 0, request.comment2x);
            if (damaged.count(path)) result = platform::CodecResult::kDamaged;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        inUse_ -= DecodeCost(request);
        return result;
    }

    uint64_t DecodeCost(const platform::ThumbnailRequest& request) const override {
        return fixedCost ? fixedCost : uint64_t(request.sourceWidth) * request.sourceHeight * 4;
    }

    // Lets `n` held calls go on.
    void Release(int n = 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        releases_ += n;
        released_.notify_all();
    }
    // Waits until `n` calls have begun; false when they have not after a minute, so that a
    // fault that keeps them from beginning fails the test instead of hanging it.
    [[nodiscard]] bool WaitForCalls(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return calls.size() >= n; });
    }
    // Calls under way now.
    int Running() {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_;
    }
    size_t CallCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls.size();
    }

    std::vector<std::string> calls;
    std::vector<platform::ThumbnailRequest> requests;
    int maxRunning = 0;
    uint64_t maxInUse = 0;
    int stoppedCalls = 0;  // held calls the stop ended

private:
    platform::FileSystem& fs_;
    std::mutex mutex_;
    std::condition_variable changed_, released_;
    int running_ = 0;
    uint64_t inUse_ = 0;
    int releases_ = 0;
};

}  // namespace corvane::testing
