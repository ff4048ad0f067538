// Thumbnail pages: which photos of a listed folder get a small JPEG in the folder's hidden
// "Corvane.thumbs", making the missing and outdated ones on workers, and the sizes the page
// shows them at. Decoding is the platform's ImageCodec; everything else is here.
//
// Each thumbnail keeps the record of what it was made from (the photo's size and time, and the
// box) in its JPEG comment, so a later run reads only its first bytes to know it is current.
// Photos that could not be decoded are listed in "failed.txt" in Corvane.thumbs and are not
// tried again until they change. The thumbnails themselves are in its subfolders, 256 of them by
// a hash of the photo's name; those of the earlier layout, all in Corvane.thumbs itself, are
// moved into them as a run finds them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "index/file_list.h"
#include "index/page_content.h"
#include "index/photo_outcome.h"
#include "index/thumbnail_box.h"
#include "platform/image_codec.h"
#include "platform/platform.h"

namespace corvane::index {

constexpr const char* kFailedListName = "failed.txt";
// What each current thumbnail was made from, so that a later run need not open it.
constexpr const char* kRecordListName = "records.txt";
// What the workers' decodes may take together, each counted until its thumbnails are written
// (a photo larger than this runs alone).
constexpr uint64_t kPixelBudgetBytes = 256ull * 1024 * 1024;

// "<folder>\Corvane.thumbs" and "<folder>\Corvane.thumbs\<bucket>\<name>.jpg"; with `twice`,
// the thumbnail of twice the size for screens of twice the density, "<name>@2x.jpg" (no listed
// photo's thumbnail can have that name: listed names end in an image type).
std::string ThumbnailFolder(const std::string& directoryPath);
std::string ThumbnailPath(const std::string& directoryPath, const std::string& name,
                          bool twice = false);
// The record kept in a thumbnail's comment.
std::string ThumbnailRecord(int64_t size, const platform::LocalTime& modified,
                            const ThumbnailBox& box);

struct ThumbnailProgress {
    int done = 0;    // photos the workers have finished this run
    int toMake = 0;  // photos this run makes a thumbnail of
};

struct ThumbnailOptions {
    int workers = 0;  // 0: one per processor
    uint64_t pixelBudget = kPixelBudgetBytes;
    // Asked on the caller's thread, before the first photo, as photos finish and about every
    // 50 ms while none does, and again while the stopped workers leave; once true the run ends
    // without making more: the decodes under way end within moments, and every thumbnail
    // finished stays.
    std::function<bool()> cancelled;
    // Told on the caller's thread, never from a worker: once before the first photo and as
    // photos finish, in whatever order they do.
    std::function<void(const ThumbnailProgress&)> progress;
    // Told on the caller's thread as the workers start, with a call that stops them and waits
    // until none is decoding any more, and told again with an empty one once they are gone. For
    // a caller that must end from inside its own callbacks (the session ending) and so cannot
    // let the run come back first.
    std::function<void(std::function<void()> stopAndWait)> workersRunning;
};

struct ThumbnailRun {
    enum class Outcome {
        kDone,       // `lines` holds one entry per listed name
        kNoFolder,   // no codec, or Corvane.thumbs cannot be created: write today's page
        kCancelled,  // stopped on request: write no page
    };
    Outcome outcome = Outcome::kNoFolder;
    // With kNoFolder when there is a codec: why no thumbnail can be written ("Corvane.thumbs is
    // a file"), for the user.
    std::string reason;
    std::vector<ThumbnailLine> lines;
    // With kDone and kCancelled, one per listed name: what became of each photo.
    std::vector<PhotoOutcome> outcomes;
    // Added up from `outcomes`, also when the run is stopped: what it made and kept stays.
    int made = 0;        // photos whose thumbnails (or only the 2x one) were written this run
    int damaged = 0;     // of those, photos cut short: what they hold, the rest grey
    int kept = 0;        // current thumbnails left as they were
    int notDecoded = 0;  // photos that could not be decoded (now or in an earlier run)
    // Counted by the sweep of Corvane.thumbs, being no listed photo's.
    int removed = 0;  // thumbnails of photos no longer in the folder
};

// Brings the thumbnails of the listed files up to date, in the box the page's pixel options give
// (and those of twice the size, for photos at least twice as large as their thumbnail), and says
// how the page shows each file. Runs the codec on workers and blocks until they are
// done; the file system is used from the caller's thread only.
ThumbnailRun MakeThumbnails(const FileList& list, const PageOptions& page,
                            const ThumbnailOptions& options, const platform::Services& services);

}  // namespace corvane::index
