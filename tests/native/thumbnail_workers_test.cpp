// The thumbnail workers: how jobs are handed out under the shared budget and results handed
// back, the stop, and the caller's thread running the jobs when no worker starts.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/file_list.h"
#include "index/image_header.h"
#include "index/thumbnail_workers.h"
#include "index/thumbnails.h"
#include "support/fake_codec.h"
#include "support/image_bytes.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

using index::ThumbnailJob;
using index::ThumbnailWorkers;
using platform::CodecResult;
using Clock = std::chrono::steady_clock;

// A codec whose calls wait until the test opens them (by photo, or all at once) or the run's
// stop ends them. A decode costs its request's source width. It keeps what the budget holds as
// each call begins: its own cost and that of every call begun before whose result the test has
// not yet written.
class GateCodec : public platform::ImageCodec {
public:
    // When set, the codec itself is this one (which must have opened the call first).
    platform::ImageCodec* inner = nullptr;

    CodecResult Make(const std::string& path, const platform::ThumbnailRequest& request,
                     platform::ThumbnailFiles& files) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const uint64_t cost = DecodeCost(request);
            held_ += cost;
            begun.push_back(path);
            heldAtBegin.push_back({cost, held_});
            ++running_;
            maxRunning = std::max(maxRunning, running_);
            changed_.notify_all();
            auto stopped = [&] { return request.stop && request.stop->load(); };
            const auto limit = Clock::now() + std::chrono::minutes(1);
            while (!all_ && !open_.count(path) && !stopped()) {
                if (Clock::now() > limit) {
                    ADD_FAILURE() << "a codec call was never let go: " << path;
                    break;
                }
                opened_.wait_for(lock, std::chrono::milliseconds(2));
            }
            --running_;
            if (!all_ && !open_.count(path) && stopped()) {
                ++stoppedCalls;
                return CodecResult::kStopped;
            }
        }
        if (inner) return inner->Make(path, request, files);
        files.jpeg = "thumbnail of " + path;
        return CodecResult::kMade;
    }
    uint64_t DecodeCost(const platform::ThumbnailRequest& request) const override {
        return inner ? inner->DecodeCost(request) : uint64_t(request.sourceWidth);
    }

    void Open(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        open_.insert(path);
        opened_.notify_all();
    }
    void OpenAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        all_ = true;
        opened_.notify_all();
    }
    // The test is about to tell the workers that a result is written: told first, so that what
    // this codec counts as held is never less than what the workers may count.
    void Written(uint64_t cost) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ -= cost;
    }
    [[nodiscard]] bool WaitForBegun(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return begun.size() >= n; });
    }
    size_t Begun() {
        std::lock_guard<std::mutex> lock(mutex_);
        return begun.size();
    }

    // Read once the workers are gone, or under Begun's lock.
    std::vector<std::string> begun;
    struct Held {
        uint64_t cost, held;
    };
    std::vector<Held> heldAtBegin;
    int maxRunning = 0;
    int stoppedCalls = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_, opened_;
    std::set<std::string> open_;
    bool all_ = false;
    uint64_t held_ = 0;
    int running_ = 0;
};

std::vector<ThumbnailJob> Jobs(const std::vector<uint64_t>& costs) {
    std::vector<ThumbnailJob> jobs(costs.size());
    for (size_t i = 0; i < costs.size(); ++i) {
        jobs[i].line = i;
        jobs[i].photoPath = "P" + std::to_string(i);
        jobs[i].request.sourceWidth = static_cast<int>(costs[i]);
        jobs[i].cost = costs[i];
    }
    return jobs;
}

std::vector<std::string> Paths(size_t n) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < n; ++i) paths.push_back("P" + std::to_string(i));
    return paths;
}

class ThumbnailWorkersTest : public ::testing::Test {
protected:
    // Takes every result as the engine does, `write` standing for the writing of its files, and
    // tells the workers it is written; the results in the order taken. Gives up after a minute,
    // so that workers that never finish fail the test instead of hanging it.
    std::vector<size_t> WriteAll(ThumbnailWorkers& workers, std::vector<ThumbnailJob>& jobs,
                                 const std::function<void(size_t)>& write = nullptr) {
        std::vector<size_t> taken;
        const auto limit = Clock::now() + std::chrono::minutes(1);
        while (taken.size() < jobs.size()) {
            if (Clock::now() > limit) {
                ADD_FAILURE() << "only " << taken.size() << " of " << jobs.size() << " finished";
                break;
            }
            std::vector<size_t> finished;
            workers.TakeFinished(finished, 50);
            for (size_t j : finished) {
                EXPECT_TRUE(jobs[j].finished) << j;
                if (write) write(j);
                codec.Written(jobs[j].cost);
                workers.Written(j);
                taken.push_back(j);
            }
        }
        return taken;
    }
    // Workers that would not go would hang the test in their destructor: they are left behind
    // instead, and the test has failed.
    static void JoinOrLeave(std::unique_ptr<ThumbnailWorkers>& workers) {
        if (workers->JoinFor(5000)) return;
        ADD_FAILURE() << "the workers are still there 5 s after the stop";
        workers.release();
    }

    GateCodec codec;
};

// Results are written one at a time, slower than the workers decode: a worker starts a photo
// only while the budget holds room for it beside every photo begun and not yet written, so the
// finished results never pile up beyond the budget. Each result is its own job's.
TEST_F(ThumbnailWorkersTest, ASlowWriterNeverLetsMoreThanTheBudgetBeHeld) {
    std::vector<ThumbnailJob> jobs = Jobs(std::vector<uint64_t>(12, 100));
    ThumbnailWorkers workers(jobs, codec, 300);
    workers.Start(4);
    // Three fit at once; then the decodes take no time.
    ASSERT_TRUE(codec.WaitForBegun(3));
    codec.OpenAll();
    const std::vector<size_t> taken = WriteAll(workers, jobs, [](size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    ASSERT_EQ(taken.size(), jobs.size());
    workers.StopAndJoin();
    uint64_t most = 0;
    for (const GateCodec::Held& h : codec.heldAtBegin) most = std::max(most, h.held);
    EXPECT_EQ(most, 300u);  // never more than the budget
    for (size_t j = 0; j < jobs.size(); ++j) {
        EXPECT_EQ(jobs[j].result, CodecResult::kMade) << j;
        EXPECT_EQ(jobs[j].files.jpeg, "thumbnail of P" + std::to_string(j));
    }
}

// A job as costly as the budget, or costlier, starts only once every job before it is written,
// and nothing starts beside it until it is written; the others share the budget. Workers that
// are handed jobs one after another may reach the codec in either order, so the order is
// checked with one worker below.
TEST_F(ThumbnailWorkersTest, AJobOfTheBudgetOrMoreRunsAlone) {
    const std::vector<uint64_t> costs = {100, 300, 100, 100, 400, 100, 250, 50, 100};
    std::vector<ThumbnailJob> jobs = Jobs(costs);
    codec.OpenAll();
    ThumbnailWorkers workers(jobs, codec, 300);
    workers.Start(3);
    // A writer slow enough that finished jobs wait for it.
    WriteAll(workers, jobs,
             [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    workers.StopAndJoin();
    std::vector<std::string> begun = codec.begun;
    std::sort(begun.begin(), begun.end());
    EXPECT_EQ(begun, Paths(costs.size()));
    ASSERT_EQ(codec.heldAtBegin.size(), costs.size());
    for (size_t i = 0; i < costs.size(); ++i) {
        const GateCodec::Held& h = codec.heldAtBegin[i];
        if (h.cost >= 300)
            EXPECT_EQ(h.held, h.cost) << "job " << i << " began beside others";
        else
            EXPECT_LE(h.held, 300u) << "job " << i;
    }
}

// Jobs start in their listed order: one that does not fit beside a job not yet written holds
// back the ones after it that would (250 after 100 in a budget of 300, then 50).
TEST_F(ThumbnailWorkersTest, JobsStartInTheirOrder) {
    const std::vector<uint64_t> costs = {100, 300, 100, 100, 400, 100, 250, 50, 100};
    std::vector<ThumbnailJob> jobs = Jobs(costs);
    codec.OpenAll();
    ThumbnailWorkers workers(jobs, codec, 300);
    workers.Start(1);
    WriteAll(workers, jobs,
             [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    workers.StopAndJoin();
    EXPECT_EQ(codec.begun, Paths(costs.size()));
}

// A stop while every worker is inside the codec ends their decodes (kStopped, handed back), and
// no further job starts: the workers are gone at once, not when their photos would be done.
TEST_F(ThumbnailWorkersTest, AStopWhileEveryWorkerIsBusyEndsTheirDecodesAndStartsNoMore) {
    std::vector<ThumbnailJob> jobs = Jobs(std::vector<uint64_t>(10, 1));
    auto workers = std::make_unique<ThumbnailWorkers>(jobs, codec, 1000);
    workers->Start(4);
    ASSERT_TRUE(codec.WaitForBegun(4));
    workers->Stop();
    JoinOrLeave(workers);
    if (!workers) return;
    std::vector<size_t> finished;
    workers->TakeFinished(finished, 0);
    EXPECT_EQ(codec.Begun(), 4u);
    EXPECT_EQ(codec.stoppedCalls, 4);
    ASSERT_EQ(finished.size(), 4u);
    for (size_t j : finished) EXPECT_EQ(jobs[j].result, CodecResult::kStopped) << j;
}

// Workers waiting for room in the budget are woken by the stop and go, as the busy one does.
TEST_F(ThumbnailWorkersTest, AStopReachesWorkersWaitingForTheBudget) {
    std::vector<ThumbnailJob> jobs = Jobs(std::vector<uint64_t>(6, 100));
    auto workers = std::make_unique<ThumbnailWorkers>(jobs, codec, 100);
    workers->Start(4);
    ASSERT_TRUE(codec.WaitForBegun(1));
    workers->Stop();
    JoinOrLeave(workers);
    if (!workers) return;
    EXPECT_EQ(codec.Begun(), 1u);
    EXPECT_EQ(codec.stoppedCalls, 1);
}

// When no worker can be started the caller's thread runs the jobs, one in each TakeFinished, in
// order, each after the one before is written: the costly one too.
TEST_F(ThumbnailWorkersTest, WithoutWorkersTheCallersThreadRunsOneJobAtATime) {
    std::vector<ThumbnailJob> jobs = Jobs({100, 500, 100});
    codec.OpenAll();
    ThumbnailWorkers workers(jobs, codec, 300);
    workers.Start(0);
    std::vector<size_t> taken;
    for (int i = 0; i < 10 && taken.size() < jobs.size(); ++i) {
        std::vector<size_t> finished;
        workers.TakeFinished(finished, 50);
        EXPECT_LE(finished.size(), 1u);
        for (size_t j : finished) {
            codec.Written(jobs[j].cost);
            workers.Written(j);
            taken.push_back(j);
        }
    }
    EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(codec.begun, Paths(3));
    EXPECT_EQ(codec.maxRunning, 1);
}

// Through the engine, with a writer slower than the decodes (its progress callback takes its
// time): photos begun and not yet written never go past the budget's worth, whatever the
// folder's size; every photo is made.
TEST(ThumbnailBudget, ThePhotosAheadOfASlowWriterStayWithinTheBudget) {
    PosixFixture fx;
    FakeCodec fake(fx.fileSystem);
    fx.services.imageCodec = &fake;
    const int photos = 16;
    for (int i = 0; i < photos; ++i)
        fx.WriteFile("C:\\Photos\\p" + std::to_string(100 + i) + ".jpg", Jpeg(4000, 3000));
    fake.fixedCost = 100;
    fake.holdCalls = true;  // until three have begun
    std::atomic<int> begun{0}, done{0}, mostAhead{0};
    fake.onCall = [&] {
        const int ahead = ++begun - done;
        int most = mostAhead;
        while (ahead > most && !mostAhead.compare_exchange_weak(most, ahead)) {
        }
    };
    index::ThumbnailOptions options;
    options.workers = 4;
    options.pixelBudget = 300;
    options.progress = [&](const index::ThumbnailProgress& p) {
        done = p.done;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    index::FileList list(fx.fileSystem, fx.collation);
    list.SetPattern("*.jpg");
    list.SetPath("C:\\Photos");
    std::thread release([&] {
        if (fake.WaitForCalls(3)) fake.Release(photos);
    });
    const index::ThumbnailRun run = index::MakeThumbnails(list, {}, options, fx.services);
    release.join();
    EXPECT_EQ(run.made, photos);
    // Three fit in the budget; a fourth may begin as one is written, before it is told.
    EXPECT_GE(mostAhead, 3);
    EXPECT_LE(mostAhead, 4);
}

// Photos that finish in the reverse of their order are shown each in its own line of the page,
// at its own size, with its own thumbnail.
TEST(ThumbnailOrder, PhotosFinishingInReverseAreShownInTheirOwnLines) {
    PosixFixture fx;
    FakeCodec fake(fx.fileSystem);
    GateCodec gate;
    gate.inner = &fake;
    fx.services.imageCodec = &gate;
    const int photos = 6;
    std::vector<std::string> paths;
    for (int i = 0; i < photos; ++i) {
        paths.push_back("C:\\Photos\\p" + std::to_string(i) + ".jpg");
        fx.WriteFile(paths.back(), Jpeg(1000 + 200 * i, 1000));  // widths 200, 240, ... at 200 high
    }
    std::vector<int> done;
    index::ThumbnailOptions options;
    options.workers = photos;
    options.progress = [&](const index::ThumbnailProgress& p) { done.push_back(p.done); };
    // Each photo is let go once the one after it is written; the last one first.
    options.cancelled = [&] {
        const size_t written = done.empty() ? 0 : static_cast<size_t>(done.back());
        if (gate.Begun() == static_cast<size_t>(photos) && written < paths.size())
            gate.Open(paths[paths.size() - 1 - written]);
        return false;
    };
    index::FileList list(fx.fileSystem, fx.collation);
    list.SetPattern("*.jpg");
    list.SetPath("C:\\Photos");
    const index::ThumbnailRun run = index::MakeThumbnails(list, {}, options, fx.services);
    ASSERT_EQ(run.outcome, index::ThumbnailRun::Outcome::kDone);
    EXPECT_EQ(run.made, photos);
    ASSERT_EQ(run.lines.size(), static_cast<size_t>(photos));
    std::vector<std::string> finished;
    for (const std::string& call : fake.calls) finished.push_back(call);
    std::vector<std::string> reversed(paths.rbegin(), paths.rend());
    EXPECT_EQ(finished, reversed);
    for (int i = 0; i < photos; ++i) {
        EXPECT_TRUE(run.lines[i].Shown()) << i;
        EXPECT_EQ(run.lines[i].width, 200 + 40 * i) << i;
        EXPECT_EQ(run.lines[i].height, 200) << i;
        const std::string thumb =
            fx.ReadFile(index::ThumbnailPath("C:\\Photos", "p" + std::to_string(i) + ".jpg"));
        int w = 0, h = 0;
        std::string comment;
        ASSERT_TRUE(index::ReadJpegComment(thumb, comment, w, h)) << i;
        EXPECT_EQ(w, 200 + 40 * i) << i;
        EXPECT_NE(comment.find("size=" + std::to_string(fx.ReadFile(paths[i]).size())),
                  std::string::npos)
            << i;
    }
}


// Only where glibc's own allocator counts what is in use: not under a sanitizer's allocator.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// What the pass keeps of a photo once its thumbnails are written is its line, not its files: a
// folder's run holds a few photos' JPEG bytes at a time, not those of every photo made so far.
// Each file here comes in a buffer of 2 MiB; 48 photos kept would be 192 MiB.
TEST(ThumbnailMemory, APhotosFilesAreFreedOnceWritten) {
    PosixFixture fx;
    FakeCodec fake(fx.fileSystem);
    struct RoomyCodec : platform::ImageCodec {
        platform::ImageCodec* inner = nullptr;
        size_t mostInUse = 0;
        std::mutex mutex;
        CodecResult Make(const std::string& path, const platform::ThumbnailRequest& request,
                         platform::ThumbnailFiles& files) override {
            const CodecResult result = inner->Make(path, request, files);
            files.jpeg.reserve(2u << 20);
            files.jpeg2x.reserve(2u << 20);
            const struct mallinfo2 now = mallinfo2();
            std::lock_guard<std::mutex> lock(mutex);
            mostInUse = std::max(mostInUse, now.uordblks + now.hblkhd);
            return result;
        }
        uint64_t DecodeCost(const platform::ThumbnailRequest& request) const override {
            return inner->DecodeCost(request);
        }
    } roomy;
    roomy.inner = &fake;
    fx.services.imageCodec = &roomy;
    const int photos = 48;
    for (int i = 0; i < photos; ++i)
        fx.WriteFile("C:\\Photos\\p" + std::to_string(100 + i) + ".jpg", Jpeg(1600, 1200));
    index::ThumbnailOptions options;
    options.workers = 2;
    index::FileList list(fx.fileSystem, fx.collation);
    list.SetPattern("*.jpg");
    list.SetPath("C:\\Photos");
    const struct mallinfo2 before = mallinfo2();
    const index::ThumbnailRun run = index::MakeThumbnails(list, {}, options, fx.services);
    EXPECT_EQ(run.made, photos);
    EXPECT_LT(roomy.mostInUse, before.uordblks + before.hblkhd + (48u << 20));
}
#endif
}  // namespace
}  // namespace corvane::testing
