#include "index/thumbnails.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "index/image_header.h"
#include "index/paths.h"
#include "index/thumbnail_lists.h"
#include "index/thumbnail_workers.h"
#include "platform/ascii_text.h"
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

// The format a name promises; kUnknown when its extension says none of ours.
ImageFormat FormatOfName(const std::string& name) {
    if (platform::EndsWithNoCase(name, ".jpg")) return ImageFormat::kJpeg;
    if (platform::EndsWithNoCase(name, ".png")) return ImageFormat::kPng;
    if (platform::EndsWithNoCase(name, ".gif")) return ImageFormat::kGif;
    return ImageFormat::kUnknown;
}

// A thumbnail's file name must fit Windows' 255 UTF-16 units for a name.
constexpr size_t kMaxNameUnits = 255;

size_t Utf16Units(const std::string& utf8) {
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++units;  // a character begins
        if (c >= 0xF0) ++units;           // beyond the basic plane: a surrogate pair
    }
    return units;
}

// A record's size is believed only where it could be true of a thumbnail in this box: sides a
// JPEG can have, none beyond a fixed side of the box, and one side on the box.
bool FitsBox(int width, int height, const ThumbnailBox& box) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535) return false;
    if ((box.width > 0 && width > box.width) || (box.height > 0 && height > box.height))
        return false;
    return (box.width > 0 && width == box.width) || (box.height > 0 && height == box.height);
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

namespace {

// One run over a listed folder, phase by phase: read what Corvane.thumbs holds, plan, make the
// thumbnails on the workers, write the lists. Everything but the codec's work happens on the
// caller's thread.
class ThumbnailPass {
public:
    ThumbnailPass(const FileList& list, const ThumbnailBox& box, const ThumbnailOptions& options,
                  platform::FileSystem& fs, platform::ImageCodec& codec)
        : names_(list.Names()),
          dir_(list.Path()),
          folder_(ThumbnailFolder(dir_)),
          box_(box),
          options_(options),
          fs_(fs),
          codec_(codec) {
        run_.lines.assign(names_.size(), ThumbnailLine());
    }

    // Lists Corvane.thumbs, removing the thumbnails of photos no longer in the folder, and reads
    // the failed and record lists.
    void ReadFolder();
    // Keeps what is current, skips what failed before and has not changed, and gives a job for
    // the rest, unless the photo needs no shrinking or cannot be decoded.
    std::vector<ThumbnailJob> Plan();
    // Whether a thumbnail can be written into Corvane.thumbs: a file that would replace the
    // record list is begun and dropped.
    bool FolderWritable();
    // Makes the jobs' thumbnails on the workers, writing each as it is finished. False when
    // stopped on request: the finished ones are written and the lists with them, before the
    // workers are announced gone.
    bool MakeOnWorkers(std::vector<ThumbnailJob>& jobs);
    // failed.txt and records.txt as this run leaves the folder; each written only when changed.
    void WriteLists();

    ThumbnailRun Ended(ThumbnailRun::Outcome outcome) {
        run_.outcome = outcome;
        return std::move(run_);
    }

private:
    // Current by the record list, without opening it; otherwise by its own comment.
    bool KeptAsCurrent(const ThumbnailJob& job, std::string& head);
    // One job's result, as the page and the lists are to show it.
    void Collect(ThumbnailJob& job);
    // Every job the workers have finished and not yet handed over: how many. The caller is
    // asked after each, until it asks for a stop.
    size_t CollectFinished(ThumbnailWorkers& workers, std::vector<ThumbnailJob>& jobs, int waitMs);
    void Tell() {
        if (options_.progress) options_.progress(progress_);
    }
    bool Cancelled() const { return options_.cancelled && options_.cancelled(); }

    const std::vector<std::string>& names_;
    const std::string& dir_;
    const std::string folder_;
    const ThumbnailBox box_;
    const ThumbnailOptions& options_;
    platform::FileSystem& fs_;
    platform::ImageCodec& codec_;
    ThumbnailRun run_;
    ThumbnailProgress progress_;
    size_t collected_ = 0;    // jobs handed over by the workers
    bool stopAsked_ = false;  // the caller's answer after a photo

    // The thumbnails as listed (by folded name), and when the record list was last written.
    std::map<std::string, platform::DirEntry> listed_;
    std::string recordListTime_;
    bool listing_ = true;  // Corvane.thumbs was listed: a thumbnail not in `listed_` is missing
    std::set<std::string> present_;  // the folder's names, folded; empty when not listed
    bool folderListed_ = false;
    std::string failedPath_, failedText_;
    FailedList failed_;
    std::string recordPath_, recordText_;
    RecordList recorded_;
    RecordList records_;  // this run's: the thumbnails current at its end
};

void ThumbnailPass::ReadFolder() {
    // Thumbnails whose photo is gone from the folder (whatever the types listed) go; nothing
    // else in Corvane.thumbs is touched.
    try {
        const std::shared_ptr<const std::vector<platform::DirEntry>> entries = fs_.ReadFolder(dir_);
        for (const platform::DirEntry& e : *entries) present_.insert(platform::FoldText(e.name));
        folderListed_ = true;
        for (const platform::DirEntry& e : fs_.ListDirectory(folder_)) {
            if (e.IsDirectory()) continue;
            if (platform::FoldText(e.name) == platform::FoldText(kRecordListName))
                recordListTime_ = TimeText(e.modified);
            if (e.name.size() <= 4 || !platform::EndsWithNoCase(e.name, ".jpg")) continue;
            const std::string photo = e.name.substr(0, e.name.size() - 4);
            if (!present_.count(platform::FoldText(photo))) {
                if (fs_.RemoveFile(JoinPath(folder_, e.name))) ++run_.removed;
                continue;
            }
            listed_[platform::FoldText(e.name)] = e;
        }
    } catch (const Failure&) {
        // Not listed now: nothing is removed this time, and every thumbnail is read.
        listed_.clear();
        listing_ = false;
    }

    failedPath_ = JoinPath(folder_, kFailedListName);
    failedText_ = ReadListText(fs_, failedPath_);
    failed_ = ParseFailedList(failedText_);
    // Photos gone from the folder leave the list (not when the folder could not be listed).
    if (folderListed_)
        for (auto it = failed_.begin(); it != failed_.end();)
            it = present_.count(it->first) ? std::next(it) : failed_.erase(it);

    recordPath_ = JoinPath(folder_, kRecordListName);
    recordText_ = recordListTime_.empty() ? std::string() : ReadListText(fs_, recordPath_);
    recorded_ = ParseRecordList(recordText_);
}

std::vector<ThumbnailJob> ThumbnailPass::Plan() {
    std::vector<ThumbnailJob> jobs;
    std::string head;
    for (size_t i = 0; i < names_.size(); ++i) {
        const std::string& name = names_[i];
        ThumbnailJob job;
        job.line = i;
        job.name = name;
        job.photoPath = JoinPath(dir_, name);
        platform::LocalTime modified;
        if (!fs_.FileInfo(job.photoPath, job.size, modified)) continue;  // gone: the page skips it
        job.time = TimeText(modified);
        // No thumbnail can have a name that long: the photo keeps its usual line, and nothing
        // is listed that would only be tried again.
        if (Utf16Units(name) + 4 > kMaxNameUnits) {
            ++run_.notDecoded;
            continue;
        }
        job.thumbnailPath = ThumbnailPath(dir_, name);
        job.request.comment = ThumbnailRecord(job.size, modified, box_);
        if (KeptAsCurrent(job, head)) continue;

        const std::string key = platform::FoldText(name);
        auto before = failed_.find(key);
        if (before != failed_.end() && before->second.size == job.size &&
            before->second.time == job.time) {
            ++run_.notDecoded;
            continue;
        }
        if (before != failed_.end()) failed_.erase(before);  // changed since: tried again

        bool readable = false;
        const ImageHeader header = ReadImageHeaderOf(fs_, job.photoPath, readable);
        if (!readable) continue;  // unreadable now
        const ImageFormat promised = FormatOfName(name);
        const bool decodable = header.format != ImageFormat::kUnknown &&
                               (promised == ImageFormat::kUnknown || promised == header.format) &&
                               header.width > 0 && header.height > 0 &&
                               uint64_t(header.width) * uint64_t(header.height) <=
                                   platform::kMaxPhotoPixels;
        if (!decodable) {
            failed_[key] = {name, job.size, job.time};
            ++run_.notDecoded;
            continue;
        }
        const bool swap = platform::TurnSwapsSides(header.orientation);
        const int turnedWidth = swap ? header.height : header.width;
        const int turnedHeight = swap ? header.width : header.height;
        FitInBox(box_, turnedWidth, turnedHeight, job.request.width, job.request.height);
        if (turnedWidth <= job.request.width && turnedHeight <= job.request.height)
            continue;  // small

        job.request.format = header.format;
        job.request.sourceWidth = header.width;
        job.request.sourceHeight = header.height;
        job.request.orientation = header.orientation;
        job.request.coefficientBytes = header.jpegCoefficientBytes;
        job.cost = codec_.DecodeCost(job.request);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

bool ThumbnailPass::KeptAsCurrent(const ThumbnailJob& job, std::string& head) {
    const std::string thumbName = job.name + ".jpg";
    const std::string thumbKey = platform::FoldText(thumbName);
    const auto seen = listed_.find(thumbKey);
    const auto known = recorded_.find(thumbKey);
    if (seen != listed_.end() && known != recorded_.end() &&
        Vouched(known->second, seen->second, recordListTime_) &&
        known->second.record == job.request.comment &&
        FitsBox(known->second.width, known->second.height, box_)) {
        run_.lines[job.line] = {known->second.width, known->second.height};
        records_[thumbKey] = known->second;
        ++run_.kept;
        return true;
    }
    std::string comment;
    int w = 0, h = 0;
    if ((seen != listed_.end() || !listing_) &&
        fs_.ReadHead(job.thumbnailPath, kThumbnailHeadBytes, head) &&
        ReadJpegComment(head, comment, w, h) && comment == job.request.comment && w > 0 && h > 0) {
        run_.lines[job.line] = {w, h};
        if (seen != listed_.end())
            records_[thumbKey] = {
                thumbName, seen->second.size, TimeText(seen->second.modified), w, h, comment};
        ++run_.kept;
        return true;
    }
    return false;
}

bool ThumbnailPass::FolderWritable() { return fs_.CreateReplacing(recordPath_) != nullptr; }

bool ThumbnailPass::MakeOnWorkers(std::vector<ThumbnailJob>& jobs) {
    progress_.toMake = static_cast<int>(jobs.size());
    Tell();
    if (jobs.empty()) return true;
    if (Cancelled()) {
        WriteLists();
        return false;
    }
    int count = options_.workers > 0 ? options_.workers : platform::ProcessorCount();
    count = std::max(1, std::min(count, static_cast<int>(jobs.size())));
    ThumbnailWorkers workers(jobs, codec_, options_.pixelBudget);
    // Told before the workers start, so no call of it can come too late to reach them.
    struct Announced {
        const ThumbnailOptions& options;
        ~Announced() {
            if (options.workersRunning) options.workersRunning(nullptr);
        }
    } announced{options_};
    if (options_.workersRunning)
        options_.workersRunning([this, &workers, &jobs] {
            stopAsked_ = true;
            workers.StopAndJoin();
            CollectFinished(workers, jobs, 0);
            WriteLists();
        });
    workers.Start(count);
    bool stop = false;
    while (!stop && collected_ < jobs.size())
        // Asked after each photo, and every 50 ms while none finishes.
        if (CollectFinished(workers, jobs, 50) == 0 && collected_ < jobs.size())
            stop = Cancelled();
        else
            stop = stopAsked_;
    if (!stop) return true;
    // The decodes under way end within moments; the caller goes on answering meanwhile.
    stopAsked_ = true;
    workers.Stop();
    while (!workers.JoinFor(50)) Cancelled();
    CollectFinished(workers, jobs, 0);
    WriteLists();
    return false;
}

size_t ThumbnailPass::CollectFinished(ThumbnailWorkers& workers, std::vector<ThumbnailJob>& jobs,
                                      int waitMs) {
    std::vector<size_t> finished;
    workers.TakeFinished(finished, waitMs);
    for (size_t j : finished) {
        ++collected_;
        const bool stopped = jobs[j].result == CodecResult::kStopped;
        Collect(jobs[j]);
        if (stopped) continue;  // not finished: tried again next time
        ++progress_.done;
        Tell();
        if (!stopAsked_ && collected_ < jobs.size()) stopAsked_ = Cancelled();
    }
    return finished.size();
}

void ThumbnailPass::Collect(ThumbnailJob& job) {
    switch (job.result) {
    case CodecResult::kMade:
    case CodecResult::kDamaged: {
        // The page shows the thumbnail at the size it really has.
        std::string comment;
        int w = job.request.width, h = job.request.height;
        ReadJpegComment(job.files.jpeg, comment, w, h);
        if (w > 0 && h > 0 && WriteWhole(fs_, job.thumbnailPath, job.files.jpeg)) {
            run_.lines[job.line] = {w, h};
            ++run_.made;
            if (job.result == CodecResult::kDamaged) ++run_.damaged;
            int64_t size = 0;
            platform::LocalTime modified;
            if (fs_.FileInfo(job.thumbnailPath, size, modified))
                records_[platform::FoldText(job.name + ".jpg")] = {
                    job.name + ".jpg", size, TimeText(modified), w, h, job.request.comment};
        }
        break;
    }
    case CodecResult::kUndecodable:
        failed_[platform::FoldText(job.name)] = {job.name, job.size, job.time};
        ++run_.notDecoded;
        break;
    case CodecResult::kFailed:  // not listed: tried again next time
        ++run_.notDecoded;
        break;
    case CodecResult::kStopped:  // nothing known: tried again next time
        break;
    }
    job.files = platform::ThumbnailFiles();
}

void ThumbnailPass::WriteLists() {
    const std::string text = FailedListText(failed_);
    if (text != failedText_ && WriteWhole(fs_, failedPath_, text)) failedText_ = text;
    // The record list goes with it, whole (emptied, never left stale). Lines of thumbnails this
    // run did not look at (a type not listed now) stay while the listing still shows them as
    // they were, and only those the old list could vouch for: a newer list must not lend its
    // later time to a line nobody has checked.
    for (const auto& [key, e] : recorded_) {
        const auto now = listed_.find(key);
        if (!records_.count(key) && now != listed_.end() &&
            Vouched(e, now->second, recordListTime_))
            records_[key] = e;
    }
    const std::string recordsNow = RecordListText(records_);
    if (recordsNow != recordText_ && !(recordsNow.empty() && recordListTime_.empty()) &&
        WriteWhole(fs_, recordPath_, recordsNow))
        recordText_ = recordsNow;  // a second call (the session ending) writes nothing again
}

}  // namespace

ThumbnailRun MakeThumbnails(const FileList& list, const PageOptions& page,
                            const ThumbnailOptions& options, const platform::Services& services) {
    platform::FileSystem& fs = *services.fileSystem;
    platform::ImageCodec* codec = services.imageCodec;
    if (!codec) return ThumbnailRun();
    const std::string folder = ThumbnailFolder(list.Path());
    if (!fs.CreateHiddenFolder(folder)) {
        ThumbnailRun none;
        bool file = false;
        try {
            file = !(fs.Attributes(folder) & platform::kAttrDirectory);
        } catch (const Failure&) {
        }
        none.reason =
            std::string(kThumbnailFolderName) + (file ? " is a file" : " cannot be created");
        return none;
    }

    ThumbnailPass pass(list, BoxFromOptions(page), options, fs, *codec);
    pass.ReadFolder();
    std::vector<ThumbnailJob> jobs = pass.Plan();
    // Nothing is decoded that could not be kept.
    if (!jobs.empty() && !pass.FolderWritable()) {
        ThumbnailRun none;
        none.reason = std::string(kThumbnailFolderName) + " cannot be written";
        return none;
    }
    if (!pass.MakeOnWorkers(jobs)) return pass.Ended(ThumbnailRun::Outcome::kCancelled);
    pass.WriteLists();
    return pass.Ended(ThumbnailRun::Outcome::kDone);
}

}  // namespace corvane::index
