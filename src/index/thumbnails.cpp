#include "index/thumbnails.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "index/image_header.h"
#include "index/page_file.h"
#include "index/page_text.h"
#include "index/paths.h"
#include "index/thumbnail_lists.h"
#include "index/thumbnail_workers.h"
#include "platform/ascii_text.h"
#include "platform/case_fold.h"
#include "platform/temporary_name.h"
#include "platform/threads.h"

namespace corvane::index {

namespace {

using platform::CodecResult;
using platform::ImageFormat;

// Enough for the comment and frame header of any thumbnail the codec writes (they come first).
constexpr size_t kThumbnailHeadBytes = 16 * 1024;

// The format a name promises; kUnknown when its extension says none of ours.
ImageFormat FormatOfName(const std::string& name) {
    if (platform::EndsWithNoCase(name, ".jpg")) return ImageFormat::kJpeg;
    if (platform::EndsWithNoCase(name, ".png")) return ImageFormat::kPng;
    if (platform::EndsWithNoCase(name, ".gif")) return ImageFormat::kGif;
    return ImageFormat::kUnknown;
}

// A thumbnail's file name must fit Windows' 255 UTF-16 units for a name.
constexpr size_t kMaxNameUnits = 255;
// What the name of a photo's thumbnail of twice the size ends in.
constexpr const char* k2xSuffix = "@2x.jpg";
constexpr size_t k2xSuffixUnits = 7;

size_t Utf16Units(const std::string& utf8) {
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++units;  // a character begins
        if (c >= 0xF0) ++units;           // beyond the basic plane: a surrogate pair
    }
    return units;
}

// The largest side a thumbnail can have: the encoder's.
constexpr int kMaxJpegSide = platform::kMaxThumbnailSide;

// Whether a size could be true of a thumbnail in this box: sides a JPEG can have, none beyond a
// fixed side of the box, and one side on the box.
bool FitsBox(int width, int height, const ThumbnailBox& box) {
    if (width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide) return false;
    if ((box.width > 0 && width > box.width) || (box.height > 0 && height > box.height))
        return false;
    return (box.width > 0 && width == box.width) || (box.height > 0 && height == box.height);
}

// Whether a photo of this size (as seen) is shown as itself in this box: no larger than its
// thumbnail would be.
bool ShownAsItself(int width, int height, const ThumbnailBox& box) {
    if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) > platform::kMaxPhotoPixels)
        return false;
    int w = 0, h = 0;
    FitInBox(box, width, height, w, h);
    return width <= w && height <= h;
}

// The sizes of a photo's thumbnails, from its header; known only for a photo that can be
// decoded.
struct ThumbnailSizes {
    bool known = false;
    int turnedWidth = 0, turnedHeight = 0;  // the photo as it is seen, turned by its orientation
    int width = 0, height = 0;              // its thumbnail's, as FitInBox gives them
    bool small = false;                     // no larger than that: the image itself, no thumbnail
    int width2x = 0, height2x = 0;          // its 2x's; 0 without twice the size to give
};

ThumbnailSizes SizesOf(const ImageHeader& header, const std::string& name, const ThumbnailBox& box,
                       const ThumbnailBox& box2x, bool room2x) {
    ThumbnailSizes sizes;
    const ImageFormat promised = FormatOfName(name);
    if (header.format == ImageFormat::kUnknown ||
        (promised != ImageFormat::kUnknown && promised != header.format) || header.width <= 0 ||
        header.height <= 0 ||
        uint64_t(header.width) * uint64_t(header.height) > platform::kMaxPhotoPixels)
        return sizes;
    sizes.known = true;
    const bool swap = platform::TurnSwapsSides(header.orientation);
    sizes.turnedWidth = swap ? header.height : header.width;
    sizes.turnedHeight = swap ? header.width : header.height;
    FitInBox(box, sizes.turnedWidth, sizes.turnedHeight, sizes.width, sizes.height);
    sizes.small = sizes.turnedWidth <= sizes.width && sizes.turnedHeight <= sizes.height;
    // The 2x thumbnail only where the photo has twice the size to give...
    if (!sizes.small && room2x && sizes.turnedWidth >= 2 * sizes.width &&
        sizes.turnedHeight >= 2 * sizes.height) {
        FitInBox(box2x, sizes.turnedWidth, sizes.turnedHeight, sizes.width2x, sizes.height2x);
        sizes.width2x = std::min(sizes.width2x, sizes.turnedWidth);
        sizes.height2x = std::min(sizes.height2x, sizes.turnedHeight);
        // ... and where a JPEG can hold it.
        if (std::max(sizes.width2x, sizes.height2x) > platform::kMaxThumbnailSide)
            sizes.width2x = sizes.height2x = 0;
    }
    return sizes;
}

// What the photo's header says its thumbnail's size in a box is: width and height, 0 x 0 for
// none at all; unknown for a photo that cannot be read or decoded now.
struct Expected {
    bool known = false;
    int width = 0, height = 0;
};

// A thumbnail's size, as the record list or its own frame header gives it, is believed only
// where a thumbnail in the box can have it, and where it is one of an ordinary photo's, no side
// more than 4 times the other; any other is believed only where it is the size the photo's
// header gives its thumbnail (past a JPEG's largest side, a size within that). Opening the
// photo for every thumbnail would cost a second run what the record list spares it (every
// panorama's header is read, and any size made up to spoil the page, such as 65,535 pixels
// beside 200).
bool Believed(int width, int height, const ThumbnailBox& box,
              const std::function<Expected()>& photo) {
    if (!FitsBox(width, height, box)) return false;
    if (int64_t{width} <= 4 * int64_t{height} && int64_t{height} <= 4 * int64_t{width}) return true;
    const Expected expected = photo();
    if (!expected.known) return true;  // the photo cannot be read now: the box alone
    if (expected.width > kMaxJpegSide || expected.height > kMaxJpegSide)
        return width <= expected.width && height <= expected.height;
    return width == expected.width && height == expected.height;
}

// Whether `text` is a record as ThumbnailRecord writes it, for whatever photo and box.
bool IsThumbnailRecord(std::string_view text) {
    auto take = [&text](std::string_view part) {
        if (text.substr(0, part.size()) != part) return false;
        text.remove_prefix(part.size());
        return true;
    };
    auto digits = [&text](size_t most) {  // 1 to `most` of them
        size_t n = 0;
        while (n < text.size() && n < most && text[n] >= '0' && text[n] <= '9') ++n;
        text.remove_prefix(n);
        return n > 0;
    };
    auto time = [&] {  // "2003-01-02T03:04:05"
        return digits(4) && take("-") && digits(2) && take("-") && digits(2) && take("T") &&
               digits(2) && take(":") && digits(2) && take(":") && digits(2);
    };
    return take("Corvane thumbnail v1; size=") && digits(19) && take("; time=") && time() &&
           take("; box=") && digits(5) && take("x") && digits(5) && text.empty();
}

// Complete or nothing, as the page is written.
bool WriteWhole(platform::FileSystem& fs, const std::string& path, const std::string& bytes) {
    std::unique_ptr<platform::OutputFile> out = fs.CreateReplacing(path);
    return out && out->Write(bytes) && out->Commit();
}

}  // namespace

std::string ThumbnailFolder(const std::string& directoryPath) {
    return JoinPath(directoryPath, kThumbnailFolderName);
}

std::string ThumbnailPath(const std::string& directoryPath, const std::string& name, bool twice) {
    return JoinPath(JoinPath(ThumbnailFolder(directoryPath), ThumbnailBucket(name)),
                    name + (twice ? k2xSuffix : ".jpg"));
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
          box2x_(TwiceBox(box)),
          options_(options),
          fs_(fs),
          codec_(codec) {
        run_.lines.assign(names_.size(), ThumbnailLine());
    }

    // Lists Corvane.thumbs, removing the thumbnails of photos no longer in the folder and the
    // temporary files that no run can still be writing (by the clock's time), and reads the
    // failed and record lists.
    void ReadFolder(platform::Clock* clock);
    // Decides on each photo (see Decide) and gives the jobs for the workers.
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
        AddUp(run_);
        return std::move(run_);
    }

private:
    // One photo as the plan decides on it: its job, filled in step by step, and its header, read
    // once where first needed (for the size its thumbnail must have, or for its job).
    struct PlannedPhoto {
        ThumbnailJob job;
        platform::LocalTime modified;
        bool room2x = false;  // its name has room for "@2x.jpg"
        bool headerRead = false, readable = false;
        ImageHeader header;
        ThumbnailSizes sizes;
    };

    // The plan's steps for listed photo `i`, in their order; each step that decides ends it.
    PhotoOutcome Decide(size_t i, PlannedPhoto& photo);
    // Whether the thumbnail is current, and its 2x too where the name has room for one. With
    // the thumbnail current and its 2x not, the job is for the 2x alone.
    bool KeptAsTheyAre(PlannedPhoto& photo);
    // Whether the photo failed in an earlier run and has not changed since (its size and time);
    // one that has changed leaves the failed list, to be tried again.
    bool FailedAndUnchanged(const ThumbnailJob& job);
    // Whether the photo is shown as itself by its own line of the record list, which vouches
    // for it while the photo's size and time are as the line says: its header is not read.
    bool KnownAsItself(const ThumbnailJob& job);
    // What the photo's header says: kToMake with the thumbnail's size in the request, unless it
    // cannot be read or decoded, needs no shrinking or is a panorama no JPEG holds.
    PhotoOutcome ByItsHeader(PlannedPhoto& photo);
    // The 2x where the photo has twice the size to give; elsewhere the 2x of an earlier box goes.
    PhotoOutcome WithItsTwice(PlannedPhoto& photo);
    void ReadHeader(PlannedPhoto& photo);
    // The size the header gives the thumbnail, or with `twice` its 2x (see Believed).
    Expected ExpectedOf(PlannedPhoto& photo, bool twice);
    // What a finished job's result comes to, its thumbnails written where it has any.
    PhotoOutcome Written(ThumbnailJob& job);
    // Records a photo's outcome, with what it means for its line and the failed list.
    void Settle(const ThumbnailJob& job, PhotoOutcome outcome);
    // The counts the user reads, from the photos' outcomes: the one place they are added up.
    static void AddUp(ThumbnailRun& run);

    // Whether the thumbnail file `thumbName` was made with `record` in `box`, at a size it can
    // have there (see Believed; `photo` reads what the photo's header says): by the record
    // list, without opening it, otherwise by its own comment and frame. Its size then goes into
    // `w` and `h`, and its line into this run's record list.
    bool Current(const std::string& thumbName, const std::string& record, const ThumbnailBox& box,
                 const std::function<Expected()>& photo, std::string& head, int& w, int& h);
    // Whether the file `thumbName` of Corvane.thumbs (a path within it) is a thumbnail Corvane
    // made, by its own content: a name alone, or a line of the record list, is no proof.
    bool OwnThumbnail(const std::string& thumbName, std::string& head);
    // Whether a subfolder's name is one ThumbnailBucket gives.
    static bool IsBucketName(const std::string& name);
    // One file of Corvane.thumbs (`bucket` empty) or of a subfolder: a stale temporary file or
    // an orphan goes; a thumbnail is listed, and marked to be taken over when not in place.
    void SweepEntry(const platform::DirEntry& e, const std::string& bucket,
                    const std::function<bool(const platform::DirEntry&)>& stale, std::string& head);
    // Moves the thumbnails found outside their subfolder into it, and removes second copies.
    void TakeOverStrays(std::string& head);
    // Makes sure the subfolder is there, as a folder of ours.
    bool EnsureBucket(const std::string& bucket);
    // A thumbnail's file name, "<name>.jpg" or "<name>@2x.jpg", as a path within Corvane.thumbs.
    static std::string InBucket(const std::string& thumbName);
    // Writes one of a job's thumbnail files and records it; its size into `w` and `h`.
    bool WriteThumbnail(const ThumbnailJob& job, const std::string& jpeg, bool twice, int& w,
                        int& h);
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
    const ThumbnailBox box2x_;
    const ThumbnailOptions& options_;
    platform::FileSystem& fs_;
    platform::ImageCodec& codec_;
    ThumbnailRun run_;
    ThumbnailProgress progress_;
    std::string head_;        // the plan's buffer for the heads of thumbnails it reads
    size_t collected_ = 0;    // jobs handed over by the workers
    bool stopAsked_ = false;  // the caller's answer after a photo

    // The thumbnails as listed (by folded name, each named by its path within Corvane.thumbs),
    // and when the record list was last written.
    std::map<std::string, platform::DirEntry> listed_;
    std::map<std::string, std::string> strays_;  // listed outside their subfolder: which it is
    std::vector<std::string> duplicates_;        // second copies of a listed name, by path
    std::set<std::string> buckets_;              // subfolders there as folders of ours, folded
    std::string recordListTime_;
    bool listing_ = true;  // Corvane.thumbs was listed: a thumbnail not in `listed_` is missing
    std::set<std::string> present_;  // the folder's names, folded; empty when not listed
    bool folderListed_ = false;
    // Each list's text as its file holds it, when that is a text the list is written as; none
    // when the file holds anything else (it is written again).
    std::string failedPath_;
    std::optional<std::string> failedText_;
    FailedList failed_;
    std::string recordPath_;
    std::optional<std::string> recordText_;
    RecordList recorded_;
    RecordList records_;  // this run's: the thumbnails current at its end
};

void ThumbnailPass::ReadFolder(platform::Clock* clock) {
    // Thumbnails whose photo is gone from the folder (whatever the types listed) go, and the
    // temporary files of thumbnails and lists that a killed run left; nothing else in
    // Corvane.thumbs is touched.
    std::string head;
    const platform::LocalTime now = clock ? clock->Now() : platform::LocalTime();
    auto staleTemporary = [&](const platform::DirEntry& e) {
        std::string_view made;
        return clock && platform::IsTemporaryName(e.name, made) &&
               (made.empty() || made == kRecordListName || made == kFailedListName ||
                (made.size() > 4 && made.substr(made.size() - 4) == ".jpg")) &&
               IsStaleTemporary(e.modified, now);
    };
    try {
        const std::shared_ptr<const std::vector<platform::DirEntry>> entries = fs_.ReadFolder(dir_);
        for (const platform::DirEntry& e : *entries) present_.insert(platform::FoldText(e.name));
        folderListed_ = true;
        // Corvane.thumbs itself holds the lists, the subfolders, and the thumbnails of the
        // layout before subfolders, which are taken over.
        std::vector<std::string> buckets;
        for (const platform::DirEntry& e : fs_.ListDirectory(folder_)) {
            if (e.IsDirectory()) {
                // A link is no subfolder of ours: nothing in it is read, written or removed.
                if (IsBucketName(e.name) && !e.IsReparsePoint()) buckets.push_back(e.name);
                continue;
            }
            if (platform::FoldText(e.name) == platform::FoldText(kRecordListName))
                recordListTime_ = TimeText(e.modified);
            SweepEntry(e, std::string(), staleTemporary, head);
        }
        for (const std::string& bucket : buckets) {
            buckets_.insert(platform::FoldText(bucket));
            for (const platform::DirEntry& e : fs_.ListDirectory(JoinPath(folder_, bucket)))
                if (!e.IsDirectory()) SweepEntry(e, bucket, staleTemporary, head);
        }
    } catch (const Failure&) {
        // Not listed now: nothing is removed this time, and every thumbnail is read.
        listed_.clear();
        strays_.clear();
        listing_ = false;
    }

    // Photos gone from the folder leave the list (not when the folder could not be listed).
    failedPath_ = JoinPath(folder_, kFailedListName);
    ListFilter inFolder;
    inFolder.names = names_.size();
    if (folderListed_) {
        inFolder.keep = [this](const std::string& key) { return present_.count(key) != 0; };
        inFolder.names = present_.size();
    }
    bool asWritten = false;
    failed_ = ReadFailedList(fs_, failedPath_, inFolder, asWritten);
    failedText_.reset();
    if (asWritten) failedText_ = FailedListText(failed_);

    // Only the lines of thumbnails listed now can be of use.
    recordPath_ = JoinPath(folder_, kRecordListName);
    recordText_ = std::string();
    if (!recordListTime_.empty()) {
        ListFilter thumbnails;
        thumbnails.keep = [this](const std::string& key) { return listed_.count(key) != 0; };
        // And the lines of photos shown as themselves, while they are in the folder.
        thumbnails.keepPhoto = [this](const std::string& key) { return present_.count(key) != 0; };
        thumbnails.names = listed_.size() + present_.size();
        recorded_ = ReadRecordList(fs_, recordPath_, thumbnails, asWritten);
        recordText_.reset();
        if (asWritten) recordText_ = RecordListText(recorded_);
    }
    TakeOverStrays(head);
}

bool ThumbnailPass::IsBucketName(const std::string& name) {
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    return name.size() == 2 && hex(name[0]) && hex(name[1]);
}

void ThumbnailPass::SweepEntry(const platform::DirEntry& e, const std::string& bucket,
                               const std::function<bool(const platform::DirEntry&)>& stale,
                               std::string& head) {
    const std::string path = bucket.empty() ? e.name : JoinPath(bucket, e.name);
    if (stale(e)) {
        fs_.RemoveFile(JoinPath(folder_, path));
        return;
    }
    if (e.name.size() <= 4 || !platform::EndsWithNoCase(e.name, ".jpg")) return;
    std::string photo = e.name.substr(0, e.name.size() - 4);
    const bool twice = e.name.size() > k2xSuffixUnits &&
                       platform::EndsWithNoCase(e.name, k2xSuffix);
    if (!present_.count(platform::FoldText(photo))) {
        if (twice) photo = e.name.substr(0, e.name.size() - k2xSuffixUnits);
        if (!twice || !present_.count(platform::FoldText(photo))) {
            if (OwnThumbnail(path, head) && fs_.RemoveFile(JoinPath(folder_, path))) ++run_.removed;
            return;
        }
    }
    // In its photo's subfolder, or to be taken over into it once the record list is read.
    const bool inPlace = !bucket.empty() &&
                         platform::FoldText(bucket) == platform::FoldText(ThumbnailBucket(photo));
    platform::DirEntry listed = e;
    listed.name = path;
    const std::string key = platform::FoldText(e.name);
    auto [at, added] = listed_.try_emplace(key, listed);
    if (!added) {
        // Two of one name: the one in place stays; any other of ours goes.
        if (!inPlace || strays_.count(key) == 0) {
            duplicates_.push_back(path);
            return;
        }
        duplicates_.push_back(at->second.name);
        at->second = listed;
    }
    if (inPlace)
        strays_.erase(key);
    else
        strays_[key] = ThumbnailBucket(photo);
}

void ThumbnailPass::TakeOverStrays(std::string& head) {
    for (const std::string& path : duplicates_)
        if (OwnThumbnail(path, head) && fs_.RemoveFile(JoinPath(folder_, path))) ++run_.removed;
    duplicates_.clear();
    // Moved, not made again, and only where its own comment shows it is one of ours: Wine
    // moves what a Unix symbolic link leads to, and a record line is no proof of what a file
    // holds. A move keeps its size and time, so its line still vouches for it afterwards.
    for (const auto& [key, bucket] : strays_) {
        const auto at = listed_.find(key);
        if (at == listed_.end()) continue;
        const bool own = OwnThumbnail(at->second.name, head);
        const std::string name = at->second.name.substr(at->second.name.find_last_of('\\') + 1);
        const std::string moved = JoinPath(bucket, name);
        if (own && EnsureBucket(bucket) &&
            fs_.Rename(JoinPath(folder_, at->second.name), JoinPath(folder_, moved))) {
            at->second.name = moved;
            continue;
        }
        // Where the page does not look for it, it is no thumbnail of the page: made again in its
        // subfolder, and a later run removes this one then.
        listed_.erase(at);
    }
    strays_.clear();
}

bool ThumbnailPass::EnsureBucket(const std::string& bucket) {
    const std::string key = platform::FoldText(bucket);
    if (buckets_.count(key)) return true;
    if (!fs_.CreateHiddenFolder(JoinPath(folder_, bucket))) return false;
    buckets_.insert(key);
    return true;
}

std::vector<ThumbnailJob> ThumbnailPass::Plan() {
    run_.outcomes.assign(names_.size(), PhotoOutcome::kGone);
    std::vector<ThumbnailJob> jobs;
    for (size_t i = 0; i < names_.size(); ++i) {
        PlannedPhoto photo;
        const PhotoOutcome outcome = Decide(i, photo);
        Settle(photo.job, outcome);
        if (outcome != PhotoOutcome::kToMake && outcome != PhotoOutcome::kToMake2x) continue;
        ThumbnailJob& job = photo.job;
        const ImageHeader& header = photo.header;
        run_.lines[job.line].facts = header.facts;
        job.request.format = header.format;
        job.request.sourceWidth = header.width;
        job.request.sourceHeight = header.height;
        job.request.orientation = header.orientation;
        job.request.coefficientBytes = header.jpegCoefficientBytes;
        job.request.oneScan = header.jpegOneScan;
        job.cost = codec_.DecodeCost(job.request);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Keeps what is current, skips what failed before and has not changed, and gives a job for the
// rest, unless the photo needs no shrinking or cannot be decoded.
PhotoOutcome ThumbnailPass::Decide(size_t i, PlannedPhoto& photo) {
    const std::string& name = names_[i];
    ThumbnailJob& job = photo.job;
    job.line = i;
    job.name = name;
    job.photoPath = JoinPath(dir_, name);
    if (!fs_.FileInfo(job.photoPath, job.size, photo.modified)) return PhotoOutcome::kGone;
    job.time = TimeText(photo.modified);
    // No thumbnail can have a name that long: the photo gets no picture, and nothing is listed
    // that would only be tried again.
    if (Utf16Units(name) + 4 > kMaxNameUnits) return PhotoOutcome::kNameTooLong;
    photo.room2x = Utf16Units(name) + k2xSuffixUnits <= kMaxNameUnits;
    job.thumbnailPath = ThumbnailPath(dir_, name);
    job.request.comment = ThumbnailRecord(job.size, photo.modified, box_);
    if (KeptAsTheyAre(photo)) return PhotoOutcome::kKept;
    if (job.write1x && FailedAndUnchanged(job)) return PhotoOutcome::kFailedBefore;
    if (job.write1x && KnownAsItself(job)) return PhotoOutcome::kShownAsItself;
    const PhotoOutcome byHeader = ByItsHeader(photo);
    if (byHeader != PhotoOutcome::kToMake) return byHeader;
    return WithItsTwice(photo);
}

bool ThumbnailPass::KeptAsTheyAre(PlannedPhoto& photo) {
    ThumbnailJob& job = photo.job;
    const std::string& name = job.name;
    const std::function<Expected()> photo1x = [&] { return ExpectedOf(photo, false); };
    const std::function<Expected()> photo2x = [&] { return ExpectedOf(photo, true); };
    int w = 0, h = 0;
    if (!Current(name + ".jpg", job.request.comment, box_, photo1x, head_, w, h)) return false;
    ThumbnailLine& line = run_.lines[job.line];
    line = ThumbnailLine::Thumbnail(w, h);
    // What the photo says of itself, from the thumbnail's line, else from its header.
    const auto kept = records_.find(platform::FoldText(name + ".jpg"));
    if (kept == records_.end() || !kept->second.facts) ReadHeader(photo);
    line.facts = kept != records_.end() && kept->second.facts ? *kept->second.facts
                                                              : photo.header.facts;
    if (kept != records_.end() && photo.readable) kept->second.facts = photo.header.facts;
    const std::string record2x = ThumbnailRecord(job.size, photo.modified, box2x_);
    int w2 = 0, h2 = 0;
    if (photo.room2x && Current(name + k2xSuffix, record2x, box2x_, photo2x, head_, w2, h2)) {
        line.has2x = true;
        return true;
    }
    // Only its 2x may be missing: that takes the photo's size.
    job.write1x = false;
    return false;
}

bool ThumbnailPass::FailedAndUnchanged(const ThumbnailJob& job) {
    const auto before = failed_.find(platform::FoldText(job.name));
    if (before == failed_.end()) return false;
    if (before->second.size == job.size && before->second.time == job.time) return true;
    failed_.erase(before);  // changed: tried again
    return false;
}

bool ThumbnailPass::KnownAsItself(const ThumbnailJob& job) {
    const auto own = recorded_.find(PhotoRecordKey(job.name));
    if (own == recorded_.end() || !Vouched(own->second, job.size, job.time, recordListTime_) ||
        !ShownAsItself(own->second.width, own->second.height, box_))
        return false;
    ThumbnailLine& line = run_.lines[job.line];
    line = {ThumbnailLine::Picture::kImage, own->second.width, own->second.height};
    line.facts = *own->second.facts;
    records_[own->first] = own->second;
    return true;
}

PhotoOutcome ThumbnailPass::ByItsHeader(PlannedPhoto& photo) {
    ThumbnailJob& job = photo.job;
    // A photo whose thumbnail is current keeps it, whatever its header says now.
    const PhotoOutcome kept = PhotoOutcome::kKept;
    ReadHeader(photo);
    if (!photo.readable) return job.write1x ? PhotoOutcome::kUnreadable : kept;
    const ThumbnailSizes& sizes = photo.sizes;
    // Not decodable: with its thumbnail current, it changed its mind, not its size and time.
    if (!sizes.known) return job.write1x ? PhotoOutcome::kUndecodable : kept;
    job.request.width = sizes.width;
    job.request.height = sizes.height;
    if (sizes.small) {
        // Small: the image itself at its own size.
        ThumbnailLine& line = run_.lines[job.line];
        line = {ThumbnailLine::Picture::kImage, sizes.turnedWidth, sizes.turnedHeight, false, true};
        line.facts = photo.header.facts;
        records_[PhotoRecordKey(job.name)] = PhotoRecord(job.name, job.size, job.time, line);
        return PhotoOutcome::kShownAsItself;
    }
    // A panorama in a box with a free side: no JPEG is that long. Nothing is decoded and
    // nothing listed (another box may give it a thumbnail); its header tells again.
    if (std::max(job.request.width, job.request.height) > platform::kMaxThumbnailSide)
        return job.write1x ? PhotoOutcome::kTooLongForJpeg : kept;
    return PhotoOutcome::kToMake;
}

PhotoOutcome ThumbnailPass::WithItsTwice(PlannedPhoto& photo) {
    ThumbnailJob& job = photo.job;
    const std::string& name = job.name;
    const ThumbnailSizes& sizes = photo.sizes;
    if (sizes.width2x > 0) {
        job.request.width2x = sizes.width2x;
        job.request.height2x = sizes.height2x;
        job.request.comment2x = ThumbnailRecord(job.size, photo.modified, box2x_);
        job.thumbnailPath2x = ThumbnailPath(dir_, name, true);
        return job.write1x ? PhotoOutcome::kToMake : PhotoOutcome::kToMake2x;
    }
    // A 2x thumbnail of an earlier box is no thumbnail of this one.
    const std::string name2x = name + k2xSuffix;
    const auto old = listed_.find(platform::FoldText(name2x));
    if (old != listed_.end() && OwnThumbnail(old->second.name, head_) &&
        fs_.RemoveFile(JoinPath(folder_, old->second.name)))
        listed_.erase(old);
    // With its thumbnail current, nothing is left to make.
    return job.write1x ? PhotoOutcome::kToMake : PhotoOutcome::kKept;
}

void ThumbnailPass::ReadHeader(PlannedPhoto& photo) {
    if (photo.headerRead) return;
    photo.headerRead = true;
    photo.header = ReadImageHeaderOf(fs_, photo.job.photoPath, photo.readable);
    if (photo.readable)
        photo.sizes = SizesOf(photo.header, photo.job.name, box_, box2x_, photo.room2x);
}

Expected ThumbnailPass::ExpectedOf(PlannedPhoto& photo, bool twice) {
    ReadHeader(photo);
    const ThumbnailSizes& sizes = photo.sizes;
    if (!sizes.known) return Expected();
    if (twice) return Expected{true, sizes.width2x, sizes.height2x};
    return sizes.small ? Expected{true, 0, 0} : Expected{true, sizes.width, sizes.height};
}

bool ThumbnailPass::Current(const std::string& thumbName, const std::string& record,
                            const ThumbnailBox& box, const std::function<Expected()>& photo,
                            std::string& head, int& w, int& h) {
    const std::string thumbKey = platform::FoldText(thumbName);
    const auto seen = listed_.find(thumbKey);
    const auto known = recorded_.find(thumbKey);
    if (seen != listed_.end() && known != recorded_.end() &&
        Vouched(known->second, seen->second, recordListTime_) && known->second.record == record &&
        Believed(known->second.width, known->second.height, box, photo)) {
        w = known->second.width;
        h = known->second.height;
        records_[thumbKey] = known->second;
        return true;
    }
    std::string comment;
    if ((seen != listed_.end() || !listing_) &&
        fs_.ReadHead(JoinPath(folder_,
                              seen != listed_.end() ? seen->second.name : InBucket(thumbName)),
                     kThumbnailHeadBytes, head) &&
        ReadJpegComment(head, comment, w, h) && comment == record && Believed(w, h, box, photo)) {
        if (seen != listed_.end())
            records_[thumbKey] = {
                thumbName, seen->second.size, TimeText(seen->second.modified), w, h, comment};
        return true;
    }
    return false;
}

std::string ThumbnailPass::InBucket(const std::string& thumbName) {
    const bool twice = thumbName.size() > k2xSuffixUnits &&
                       platform::EndsWithNoCase(thumbName, k2xSuffix);
    const size_t cut = twice ? k2xSuffixUnits : 4;
    return JoinPath(ThumbnailBucket(thumbName.substr(0, thumbName.size() - cut)), thumbName);
}

bool ThumbnailPass::OwnThumbnail(const std::string& thumbName, std::string& head) {
    std::string comment;
    int w = 0, h = 0;
    return fs_.ReadHead(JoinPath(folder_, thumbName), kThumbnailHeadBytes, head) &&
           ReadJpegComment(head, comment, w, h) && IsThumbnailRecord(comment);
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
        // Its files are written: the budget has room for another decode.
        workers.Written(j);
        if (stopped) continue;  // not finished: tried again next time
        ++progress_.done;
        Tell();
        if (!stopAsked_ && collected_ < jobs.size()) stopAsked_ = Cancelled();
    }
    return finished.size();
}

bool ThumbnailPass::WriteThumbnail(const ThumbnailJob& job, const std::string& jpeg, bool twice,
                                   int& w, int& h) {
    // The page shows the thumbnail at the size it really has.
    std::string comment;
    w = twice ? job.request.width2x : job.request.width;
    h = twice ? job.request.height2x : job.request.height;
    ReadJpegComment(jpeg, comment, w, h);
    const std::string& path = twice ? job.thumbnailPath2x : job.thumbnailPath;
    if (w <= 0 || h <= 0 || !EnsureBucket(ThumbnailBucket(job.name)) ||
        !WriteWhole(fs_, path, jpeg))
        return false;
    const std::string thumbName = job.name + (twice ? k2xSuffix : ".jpg");
    int64_t size = 0;
    platform::LocalTime modified;
    if (fs_.FileInfo(path, size, modified))
        records_[platform::FoldText(thumbName)] = {
            thumbName, size, TimeText(modified), w, h,
            twice ? job.request.comment2x : job.request.comment,
            // What the photo says of itself goes on its thumbnail's line.
            twice ? std::nullopt : std::optional<PhotoFacts>(run_.lines[job.line].facts)};
    return true;
}

void ThumbnailPass::Collect(ThumbnailJob& job) {
    Settle(job, Written(job));
    // Moved out to be freed: assigning empty strings would keep their buffers, the JPEG bytes of
    // every photo made, until the run ends.
    platform::ThumbnailFiles written = std::move(job.files);
}

PhotoOutcome ThumbnailPass::Written(ThumbnailJob& job) {
    // A job for the 2x alone that writes nothing leaves the thumbnail as it was, kept; the
    // photo is tried again when it changes.
    const PhotoOutcome kept = PhotoOutcome::kKept;
    switch (job.result) {
    case CodecResult::kMade:
    case CodecResult::kDamaged: {
        ThumbnailLine& line = run_.lines[job.line];
        int w = 0, h = 0;
        bool wrote = false;
        if (job.write1x && WriteThumbnail(job, job.files.jpeg, false, w, h)) {
            PhotoFacts facts = std::move(line.facts);
            line = ThumbnailLine::Thumbnail(w, h);
            line.facts = std::move(facts);
            wrote = true;
        }
        // A 2x beside a thumbnail that could not be written would show nowhere.
        if (line.Shown() && !job.files.jpeg2x.empty() &&
            WriteThumbnail(job, job.files.jpeg2x, true, w, h)) {
            line.has2x = true;
            wrote = true;
        }
        if (wrote)
            return job.result == CodecResult::kDamaged ? PhotoOutcome::kMadeDamaged
                                                       : PhotoOutcome::kMade;
        return job.write1x ? PhotoOutcome::kNotWritten : kept;
    }
    case CodecResult::kUndecodable:
        return job.write1x ? PhotoOutcome::kUndecodable : kept;
    case CodecResult::kFailed:  // not listed: tried again next time
        return job.write1x ? PhotoOutcome::kDecodeFailed : kept;
    case CodecResult::kStopped:  // nothing known: tried again next time
        return job.write1x ? PhotoOutcome::kStopped : kept;
    }
    return job.write1x ? PhotoOutcome::kDecodeFailed : kept;  // no other result exists
}

void ThumbnailPass::Settle(const ThumbnailJob& job, PhotoOutcome outcome) {
    run_.outcomes[job.line] = outcome;
    if (outcome == PhotoOutcome::kFailedBefore || outcome == PhotoOutcome::kUndecodable)
        run_.lines[job.line].decodable = false;  // no viewer shows it
    if (outcome == PhotoOutcome::kUndecodable)
        failed_[platform::FoldText(job.name)] = {job.name, job.size, job.time};
}

void ThumbnailPass::AddUp(ThumbnailRun& run) {
    run.made = run.damaged = run.kept = run.notDecoded = 0;
    for (const PhotoOutcome outcome : run.outcomes) {
        switch (outcome) {
        case PhotoOutcome::kMadeDamaged:
            ++run.damaged;
            [[fallthrough]];
        case PhotoOutcome::kMade:
            ++run.made;
            break;
        case PhotoOutcome::kKept:
            ++run.kept;
            break;
        case PhotoOutcome::kNameTooLong:
        case PhotoOutcome::kFailedBefore:
        case PhotoOutcome::kUndecodable:
        case PhotoOutcome::kTooLongForJpeg:
        case PhotoOutcome::kDecodeFailed:
            ++run.notDecoded;
            break;
        // Neither a picture made or kept nor a photo that could not be decoded.
        case PhotoOutcome::kGone:
        case PhotoOutcome::kUnreadable:
        case PhotoOutcome::kShownAsItself:
        case PhotoOutcome::kToMake:
        case PhotoOutcome::kToMake2x:
        case PhotoOutcome::kNotWritten:
        case PhotoOutcome::kStopped:
            break;
        }
    }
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
    // A link is never followed: what it leads to is another's folder, whose files the
    // thumbnails would replace and the sweep of orphans remove.
    if (!fs.CreateHiddenFolder(folder)) {
        ThumbnailRun none;
        const char* why = " cannot be created";
        if (fs.IsLink(folder)) {
            why = " is a link";
        } else {
            try {
                if (!(fs.Attributes(folder) & platform::kAttrDirectory)) why = " is a file";
            } catch (const Failure&) {
            }
        }
        none.reason = std::string(kThumbnailFolderName) + why;
        return none;
    }

    ThumbnailPass pass(list, BoxFromOptions(page), options, fs, *codec);
    pass.ReadFolder(services.clock);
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
