#include "index/thumbnails.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "index/image_header.h"
#include "index/paths.h"
#include "index/thumbnail_lists.h"
#include "index/thumbnail_workers.h"
#include "platform/case_fold.h"
#include "platform/threads.h"

namespace corvane::index {

namespace {

using platform::CodecResult;
using platform::ImageFormat;

// Enough for the comment and frame header of any thumbnail the codec writes (they come first).
constexpr size_t kThumbnailHeadBytes = 16 * 1024;

int64_t RoundedRatio(int64_t a, int64_t b, int64_t c) {  // a * b / c to nearest, c > 0
    return (2 * a * b + c) / (2 * c);
}

int AtLeastOne(int64_t v) { return v < 1 ? 1 : v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(s[s.size() - n + i]) != suffix[i]) return false;
    return true;
}

// The format a name promises; kUnknown when its extension says none of ours.
ImageFormat FormatOfName(const std::string& name) {
    if (EndsWithNoCase(name, ".jpg")) return ImageFormat::kJpeg;
    if (EndsWithNoCase(name, ".png")) return ImageFormat::kPng;
    if (EndsWithNoCase(name, ".gif")) return ImageFormat::kGif;
    return ImageFormat::kUnknown;
}

// Complete or nothing, as the page is written.
bool WriteWhole(platform::FileSystem& fs, const std::string& path, const std::string& bytes) {
    std::unique_ptr<platform::OutputFile> out = fs.CreateReplacing(path);
    return out && out->Write(bytes) && out->Commit();
}

}  // namespace

int CountingPixels(bool chosen, const std::string& text) {
    if (!chosen) return 0;
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    const size_t last = text.find_last_not_of(" \t");
    const std::string digits = text.substr(first, last - first + 1);
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int value = std::stoi(digits);
    return value >= 1 && value <= 99999 ? value : 0;
}

ThumbnailBox BoxFromOptions(const PageOptions& options) {
    ThumbnailBox box;
    box.width = CountingPixels(options.widthChosen, options.widthText);
    box.height = CountingPixels(options.heightChosen, options.heightText);
    if (box.width == 0 && box.height == 0) box.height = 200;
    return box;
}

void FitInBox(const ThumbnailBox& box, int width, int height, int& thumbWidth, int& thumbHeight) {
    const int64_t w = std::max(width, 1), h = std::max(height, 1);
    bool byHeight;
    if (box.width > 0 && box.height > 0)
        byHeight = int64_t{box.height} * w <= int64_t{box.width} * h;  // height binds first
    else
        byHeight = box.height > 0;
    if (byHeight) {
        thumbHeight = box.height;
        thumbWidth = AtLeastOne(RoundedRatio(w, box.height, h));
    } else {
        thumbWidth = box.width;
        thumbHeight = AtLeastOne(RoundedRatio(h, box.width, w));
    }
}

bool TurnSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

std::string ThumbnailFolder(const std::string& directoryPath) {
    return JoinPath(directoryPath, kThumbnailFolderName);
}

std::string ThumbnailPath(const std::string& directoryPath, const std::string& name) {
    return JoinPath(ThumbnailFolder(directoryPath), name + ".jpg");
}

std::string ThumbnailRecord(int64_t size, const platform::LocalTime& modified,
                            const ThumbnailBox& box) {
    // The box as width x height, 0 for a free side.
    return "Corvane thumbnail v1; size=" + std::to_string(size) + "; time=" + TimeText(modified) +
           "; box=" + std::to_string(box.width) + "x" + std::to_string(box.height);
}

ThumbnailRun MakeThumbnails(const FileList& list, const ThumbnailOptions& options,
                            const platform::Services& services) {
    ThumbnailRun run;
    platform::FileSystem& fs = *services.fileSystem;
    platform::ImageCodec* codec = services.imageCodec;
    const std::string& dir = list.Path();
    const std::string folder = ThumbnailFolder(dir);
    if (!codec || !fs.CreateHiddenFolder(folder)) return run;

    const std::vector<std::string>& names = list.Names();
    run.lines.assign(names.size(), ThumbnailLine());

    // Thumbnails whose photo is gone from the folder (whatever the types listed) go; nothing
    // else in Corvane.thumbs is touched.
    std::set<std::string> present;
    // The thumbnails as listed (by folded name), and when the record list was last written.
    std::map<std::string, platform::DirEntry> listed;
    std::string recordListTime;
    bool listing = true;  // Corvane.thumbs was listed: a thumbnail not in `listed` is missing
    try {
        const std::shared_ptr<const std::vector<platform::DirEntry>> entries = fs.ReadFolder(dir);
        for (const platform::DirEntry& e : *entries) present.insert(platform::FoldText(e.name));
        for (const platform::DirEntry& e : fs.ListDirectory(folder)) {
            if (e.IsDirectory()) continue;
            if (platform::FoldText(e.name) == platform::FoldText(kRecordListName))
                recordListTime = TimeText(e.modified);
            if (e.name.size() <= 4 || !EndsWithNoCase(e.name, ".jpg")) continue;
            const std::string photo = e.name.substr(0, e.name.size() - 4);
            if (!present.count(platform::FoldText(photo))) {
                if (fs.RemoveFile(JoinPath(folder, e.name))) ++run.removed;
                continue;
            }
            listed[platform::FoldText(e.name)] = e;
        }
    } catch (const Failure&) {
        // Not listed now: nothing is removed this time, and every thumbnail is read.
        listed.clear();
        listing = false;
    }

    const std::string failedPath = JoinPath(folder, kFailedListName);
    const std::string failedText = ReadListText(fs, failedPath);
    FailedList failed = ParseFailedList(failedText);

    const std::string recordPath = JoinPath(folder, kRecordListName);
    const std::string recordText =
        recordListTime.empty() ? std::string() : ReadListText(fs, recordPath);
    const RecordList recorded = ParseRecordList(recordText);
    RecordList records;  // this run's: the thumbnails current at its end

    // The plan: keep what is current, skip what failed before and has not changed, and make the
    // rest, unless the photo needs no shrinking or cannot be decoded.
    std::vector<ThumbnailJob> jobs;
    std::string head;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        ThumbnailJob job;
        job.line = i;
        job.name = name;
        job.photoPath = JoinPath(dir, name);
        platform::LocalTime modified;
        if (!fs.FileInfo(job.photoPath, job.size, modified)) continue;  // gone: the page skips it
        job.time = TimeText(modified);
        job.thumbnailPath = ThumbnailPath(dir, name);
        job.request.comment = ThumbnailRecord(job.size, modified, options.box);

        // Current by the record list, without opening it; otherwise by its own comment.
        const std::string thumbName = name + ".jpg";
        const std::string thumbKey = platform::FoldText(thumbName);
        const auto seen = listed.find(thumbKey);
        const auto known = recorded.find(thumbKey);
        if (seen != listed.end() && known != recorded.end() &&
            Vouched(known->second, seen->second, recordListTime) &&
            known->second.record == job.request.comment) {
            run.lines[i] = {known->second.width, known->second.height};
            records[thumbKey] = known->second;
            ++run.kept;
            continue;
        }
        std::string comment;
        int w = 0, h = 0;
        if ((seen != listed.end() || !listing) &&
            fs.ReadHead(job.thumbnailPath, kThumbnailHeadBytes, head) &&
            ReadJpegComment(head, comment, w, h) && comment == job.request.comment && w > 0 && h > 0) {
            run.lines[i] = {w, h};
            if (seen != listed.end())
                records[thumbKey] = {thumbName, seen->second.size, TimeText(seen->second.modified),
                                     w, h, comment};
            ++run.kept;
            continue;
        }
        const std::string key = platform::FoldText(name);
        auto before = failed.find(key);
        if (before != failed.end() && before->second.size == job.size &&
            before->second.time == job.time) {
            ++run.notDecoded;
            continue;
        }
        if (before != failed.end()) failed.erase(before);  // changed since: tried again

        if (!fs.ReadHead(job.photoPath, kImageHeadBytes, head)) continue;  // unreadable now
        const ImageHeader header = ReadImageHeader(head);
        const ImageFormat promised = FormatOfName(name);
        const bool decodable =
            header.format != ImageFormat::kUnknown &&
            (promised == ImageFormat::kUnknown || promised == header.format) && header.width > 0 &&
            header.height > 0 &&
            uint64_t(header.width) * uint64_t(header.height) <= kMaxPhotoPixels;
        if (!decodable) {
            failed[key] = {name, job.size, job.time};
            ++run.notDecoded;
            continue;
        }
        const bool swap = TurnSwapsSides(header.orientation);
        const int turnedWidth = swap ? header.height : header.width;
        const int turnedHeight = swap ? header.width : header.height;
        FitInBox(options.box, turnedWidth, turnedHeight, job.request.width, job.request.height);
        if (turnedWidth <= job.request.width && turnedHeight <= job.request.height) continue;  // small

        job.request.format = header.format;
        job.request.sourceWidth = header.width;
        job.request.sourceHeight = header.height;
        job.request.orientation = header.orientation;
        job.request.coefficientBytes = header.jpegCoefficientBytes;
        job.cost = codec->DecodeCost(job.request);
        jobs.push_back(std::move(job));
    }

    ThumbnailProgress progress;
    progress.toMake = static_cast<int>(jobs.size());
    auto tell = [&] {
        if (options.progress) options.progress(progress);
    };
    auto cancelled = [&] { return options.cancelled && options.cancelled(); };
    auto writeLists = [&] {
        const std::string text = FailedListText(failed);
        if (text != failedText && !(text.empty() && failedText.empty()))
            WriteWhole(fs, failedPath, text);
        // The record list goes with it, whole (emptied, never left stale). Lines of thumbnails
        // this run did not look at (a type not listed now) stay while the listing still shows
        // them as they were, and only those the old list could vouch for: a newer list must not
        // lend its later time to a line nobody has checked.
        for (const auto& [key, e] : recorded) {
            const auto now = listed.find(key);
            if (!records.count(key) && now != listed.end() && Vouched(e, now->second, recordListTime))
                records[key] = e;
        }
        const std::string recordsNow = RecordListText(records);
        if (recordsNow != recordText && !(recordsNow.empty() && recordListTime.empty()))
            WriteWhole(fs, recordPath, recordsNow);
    };

    tell();
    if (!jobs.empty()) {
        if (cancelled()) {
            writeLists();
            run.outcome = ThumbnailRun::Outcome::kCancelled;
            return run;
        }
        int count = options.workers > 0 ? options.workers
                                        : platform::ProcessorCount();
        count = std::max(1, std::min(count, static_cast<int>(jobs.size())));
        ThumbnailWorkers workers(jobs, *codec, options.pixelBudget);
        // Told before the workers start, so no call of it can come too late to reach them.
        struct Announced {
            const ThumbnailOptions& options;
            ~Announced() {
                if (options.workersRunning) options.workersRunning(nullptr);
            }
        } announced{options};
        if (options.workersRunning) options.workersRunning([&workers] { workers.StopAndJoin(); });
        workers.Start(count);
        // A stop asked for: each worker finishes the photo it has begun; what is made stays.
        auto stopped = [&] {
            workers.StopAndJoin();
            writeLists();
            run.outcome = ThumbnailRun::Outcome::kCancelled;
            return run;
        };
        for (ThumbnailJob& job : jobs) {
            bool finished = false;
            while (!(finished = workers.WaitFor(static_cast<size_t>(&job - jobs.data()))) &&
                   !cancelled()) {
            }
            if (!finished) return stopped();
            switch (job.result) {
                case CodecResult::kMade: {
                    // The page shows the thumbnail at the size it really has.
                    std::string comment;
                    int w = job.request.width, h = job.request.height;
                    ReadJpegComment(job.jpeg, comment, w, h);
                    if (w > 0 && h > 0 && WriteWhole(fs, job.thumbnailPath, job.jpeg)) {
                        run.lines[job.line] = {w, h};
                        ++run.made;
                        int64_t size = 0;
                        platform::LocalTime modified;
                        if (fs.FileInfo(job.thumbnailPath, size, modified))
                            records[platform::FoldText(job.name + ".jpg")] = {
                                job.name + ".jpg", size, TimeText(modified), w, h,
                                job.request.comment};
                    }
                    break;
                }
                case CodecResult::kUndecodable:
                    failed[platform::FoldText(job.name)] = {job.name, job.size, job.time};
                    ++run.notDecoded;
                    break;
                case CodecResult::kFailed:  // not listed: tried again next time
                    ++run.notDecoded;
                    break;
            }
            job.jpeg = std::string();
            ++progress.done;
            tell();
            if (progress.done < progress.toMake && cancelled()) return stopped();
        }
    }
    writeLists();
    run.outcome = ThumbnailRun::Outcome::kDone;
    return run;
}

}  // namespace corvane::index
