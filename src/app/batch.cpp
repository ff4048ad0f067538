#include "app/batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "identity.h"
#include "platform/ascii_text.h"
#include "platform/case_fold.h"
#include "index/album.h"
#include "index/file_list.h"
#include "index/folder_page.h"
#include "index/formats.h"
#include "index/gallery_marker.h"
#include "index/page_file.h"
#include "index/page_text.h"
#include "index/paths.h"
#include "index/thumbnails.h"

namespace corvane::app {

namespace {

// Counts are written as the pages' folder tiles write them, with the user's thousands
// separator.
std::string Count(long long n, const std::string& thousands) {
    return index::GroupThousands(n, thousands);
}

std::string Plural(long long n, const char* one, const char* many, const std::string& thousands) {
    return Count(n, thousands) + " " + (n == 1 ? one : many);
}

std::string ThumbnailCounts(long long made, long long damaged, long long kept, long long notDecoded,
                            const std::string& thousands) {
    return Plural(made, "thumbnail made", "thumbnails made", thousands) +
           (damaged > 0 ? " (" + Count(damaged, thousands) + " damaged)" : std::string()) + ", " +
           Count(kept, thousands) + " kept, " + Count(notDecoded, thousands) + " not decoded";
}

// What a folder's line adds in parentheses after its image count.
std::string ThumbnailPart(const index::ThumbnailRun& run, const std::string& thousands) {
    if (run.outcome == index::ThumbnailRun::Outcome::kNoFolder && !run.reason.empty())
        return "; thumbnails not written: " + run.reason;
    return ", " + ThumbnailCounts(run.made, run.damaged, run.kept, run.notDecoded, thousands);
}

// One pass over a folder serves the whole build of its page: the file list, the folders to
// descend into, and each listed file's size and time. Everything else goes to the platform.
class OnePassFileSystem : public platform::FileSystem {
public:
    explicit OnePassFileSystem(platform::FileSystem& real) : real_(real) {}

    // The file list's read: the whole listing, times included, kept for the page.
    std::shared_ptr<const std::vector<platform::DirEntry>> ReadFolder(
        const std::string& dir) override {
        // The thumbnails ask again for the folder just listed.
        if (!IsLastPass(dir)) Pass(dir);
        return entries_;
    }
    std::vector<platform::DirEntry> ListDirectory(const std::string& dir) override {
        return real_.ListDirectory(dir);
    }

    bool FileInfo(const std::string& path, int64_t& size, platform::LocalTime& modified) override {
        if (!prefix_.empty() && path.size() > prefix_.size() &&
            path.compare(0, prefix_.size(), prefix_) == 0) {
            // Made at the first look-up of a pass: a folder without images makes none.
            if (!mapped_) {
                byName_.reserve(entries_->size());
                for (size_t i = 0; i < entries_->size(); ++i)
                    byName_.emplace((*entries_)[i].name, i);
                mapped_ = true;
            }
            auto it = byName_.find(std::string_view(path).substr(prefix_.size()));
            if (it != byName_.end() && !(*entries_)[it->second].IsDirectory()) {
                size = (*entries_)[it->second].size;
                modified = (*entries_)[it->second].modified;
                return true;
            }
        }
        return real_.FileInfo(path, size, modified);
    }

    std::string FindFirst(const std::string& path) override { return real_.FindFirst(path); }
    uint32_t Attributes(const std::string& path) override { return real_.Attributes(path); }
    std::unique_ptr<platform::OutputFile> CreateReplacing(const std::string& path) override {
        std::unique_ptr<platform::OutputFile> file = real_.CreateReplacing(path);
        // Only a page is abandoned at a stop: thumbnails finished by then, and their lists, are
        // small and are kept whole.
        if (!file || !stop_ ||
            !platform::EndsWithNoCase(path, std::string("\\") + identity::kPageFileName))
            return file;
        return std::make_unique<StoppableFile>(std::move(file), stop_);
    }

    bool ReadHead(const std::string& path, size_t maxBytes, std::string& bytes) override {
        return real_.ReadHead(path, maxBytes, bytes);
    }
    bool ReadAt(const std::string& path, uint64_t offset, size_t maxBytes,
                std::string& bytes) override {
        return real_.ReadAt(path, offset, maxBytes, bytes);
    }
    bool CreateHiddenFolder(const std::string& path) override {
        return real_.CreateHiddenFolder(path);
    }
    bool IsLink(const std::string& path) override { return real_.IsLink(path); }
    bool RemoveFile(const std::string& path) override { return real_.RemoveFile(path); }

    void StopWhen(const StopRequested& stop) { stop_ = stop; }

    // The entries of the last folder listed.
    const std::vector<platform::DirEntry>& LastPass() const { return *entries_; }

private:
    // A page being written that fails its next write, or its commit, once the run is to stop;
    // the platform's writer, destroyed uncommitted, then removes its temporary file. A commit
    // already under way is the platform's to complete.
    class StoppableFile : public platform::OutputFile {
    public:
        StoppableFile(std::unique_ptr<platform::OutputFile> file, StopRequested stop)
            : file_(std::move(file)), stop_(std::move(stop)) {}
        bool Write(std::string_view bytes) override { return !stop_() && file_->Write(bytes); }
        bool Commit() override { return !stop_() && file_->Commit(); }
        bool ReplaceRefused() const override { return file_->ReplaceRefused(); }

    private:
        std::unique_ptr<platform::OutputFile> file_;
        StopRequested stop_;
    };

    // `dir` is the folder of the last pass: its path with the backslash `prefix_` ends with, or
    // without it (compared in place, no path made).
    bool IsLastPass(const std::string& dir) const {
        if (prefix_.empty()) return false;
        const size_t n = dir.size();
        if (n == prefix_.size()) return dir == prefix_;
        return n + 1 == prefix_.size() && prefix_.compare(0, n, dir) == 0;
    }

    void Pass(const std::string& dir) {
        byName_.clear();
        mapped_ = false;
        prefix_.clear();
        entries_ =
            std::make_shared<const std::vector<platform::DirEntry>>(real_.ListDirectory(dir));
        prefix_ = index::ImageDirectory(dir);
    }

    platform::FileSystem& real_;
    std::shared_ptr<const std::vector<platform::DirEntry>> entries_ =
        std::make_shared<const std::vector<platform::DirEntry>>();
    std::unordered_map<std::string_view, size_t> byName_;  // views into *entries_
    bool mapped_ = false;                                  // byName_ made for this pass
    std::string prefix_;
    StopRequested stop_;
};

// A network path that names no share folder.
constexpr const char* kNameAShare = "name a share folder, e.g. \\\\server\\share\\dir";

class Walk : private index::FolderPageEvents {
public:
    Walk(const BatchCommand& command, const platform::Services& services, BatchOutput& output,
         const app::StopRequested& stop)
        : thousands(services.regional ? services.regional->Get().thousands : ","),
          command_(command),
          services_(services),
          output_(output),
          files_(*services.fileSystem),
          pattern_(index::BuildTypePattern(command.gif, command.jpg, command.png)),
          stop_(stop),
          page_(command.page) {
        services_.fileSystem = &files_;
        files_.StopWhen(stop);
    }

    void Run() {
        for (const std::string& given : command_.folders) {
            const std::string folder = ResolveFolder(given, *services_.location);
            if (Stopping(folder.empty() ? given : folder)) return;
            if (folder.empty()) {
                Skip(given, kNameAShare);
                continue;
            }
            uint32_t attributes = 0;
            try {
                attributes = services_.fileSystem->Attributes(folder);
            } catch (const Failure&) {
                Skip(folder, "no such folder");
                continue;
            }
            if (!(attributes & platform::kAttrDirectory)) {
                Skip(folder, "not a folder");
                continue;
            }
            // A folder named on the command line is done even when hidden or a link; below it
            // the walk keeps to plain folders.
            Tree(folder);
        }
    }

    // Thumbnail pages are asked for and can be made.
    bool Thumbnails() const { return page_.thumbnails && services_.imageCodec; }

    const std::string thousands;  // the user's separator, for every count told
    int pages = 0;
    long long images = 0;
    long long made = 0, damaged = 0, kept = 0, notDecoded = 0;  // thumbnails
    int skipped = 0;
    bool interrupted = false;

private:
    void Tree(const std::string& top) {
        if (done_.count(platform::FoldText(top)))
            return;  // named twice, or below a folder done before
        const int pagesBefore = pages, skippedBefore = skipped;
        if (Thumbnails()) {
            Albums(top);
            if (interrupted) return;
        }
        std::vector<std::string> pending;
        if (!Thumbnails()) pending.push_back(top);
        while (!pending.empty()) {
            std::string folder = std::move(pending.back());
            pending.pop_back();
            std::vector<std::string> below;
            Folder(folder, below);
            if (interrupted) return;
            // Reversed onto the stack, so that they are done in the folder list's order.
            for (auto it = below.rbegin(); it != below.rend(); ++it) pending.push_back(*it);
        }
        // Not a failure, but a folder asked for by name that gives no page is told.
        if (pages == pagesBefore && skipped == skippedBefore)
            output_.Line("No images in " + top + (command_.recurse ? " or below it" : "") + " (" +
                         pattern_ + ")");
    }

    void Folder(const std::string& folder, std::vector<std::string>& below) {
        // A folder reached twice (named twice, or named and below another named one) gets
        // one page.
        if (!done_.insert(platform::FoldText(folder)).second) return;
        if (Stopping(folder)) return;

        index::FileList list(files_, *services_.collation);
        if (!ListImages(folder, list)) return;
        if (command_.recurse) Subfolders(folder, below);

        Page(folder, list, nullptr, std::nullopt);
    }

    // A gallery page shows its subfolders' pages and links those above it, as the window's
    // does; with /s every page of the tree is reached from the top's. Each folder's subfolders
    // are done before its own page, and each page written leaves its tile (read back from the
    // page's head) with its parent's level: memory holds the subfolder names and tiles of the
    // folders on the way down, nothing of their files. A subfolder whose page was skipped, or
    // kept from before because it could not be replaced, gets no tile. A stop leaves the pages
    // above as they were.
    void Albums(const std::string& top) {
        struct Level {
            std::string folder;
            std::string name;  // within the folder above
            std::vector<std::string> below;
            std::vector<index::FolderTile> tiles;  // of the subfolders done so far
            size_t next = 0;
            bool listed = false;
        };
        // Above the top, a folder's page is linked when it is a gallery page already. Within
        // the tree, a folder above a page has that page's tile at least, so it gets one too.
        const std::vector<bool> aboveTop = index::ReadGalleriesAbove(files_, top);
        std::vector<Level> levels;
        levels.push_back({top, {}, {}, {}, 0, false});
        while (!levels.empty()) {
            Level& level = levels.back();
            if (!level.listed) {
                level.listed = true;
                if (!done_.insert(platform::FoldText(level.folder)).second ||
                    Stopping(level.folder)) {
                    if (interrupted) return;
                    levels.pop_back();
                    continue;
                }
                try {
                    files_.ReadFolder(level.folder);
                } catch (const Failure&) {
                    Skip(level.folder, "cannot read the folder");
                    levels.pop_back();
                    continue;
                }
                if (command_.recurse) {
                    Subfolders(level.folder, level.below);
                } else {
                    // Not walked this run: their pages on disk tell, as for the window's page.
                    level.tiles =
                        index::ReadFolderTilesOrNone(files_, *services_.collation, level.folder);
                }
            }
            if (level.next < level.below.size()) {
                std::string child = std::move(level.below[level.next++]);
                std::string name = child.substr(child.find_last_of('\\') + 1);
                // Done earlier in this run (named on the command line before): its page is
                // this run's, and its head tells its tile.
                if (done_.count(platform::FoldText(child))) {
                    index::FolderTile tile{std::move(name), {}};
                    if (index::ReadFolderMarker(files_, child, tile.marker) &&
                        tile.marker.images > 0)
                        level.tiles.push_back(std::move(tile));
                    continue;
                }
                levels.push_back({std::move(child), std::move(name), {}, {}, 0, false});
                continue;
            }
            std::vector<bool> above = aboveTop;
            above.resize(aboveTop.size() + levels.size() - 1, true);
            const std::string folder = std::move(level.folder);
            std::string name = std::move(level.name);
            const std::vector<index::FolderTile> tiles = std::move(level.tiles);
            levels.pop_back();
            if (Stopping(folder)) return;
            std::optional<index::GalleryMarker> marker;
            const bool written = AlbumPage(folder, tiles, std::move(above), marker);
            if (interrupted) return;
            if (written && !levels.empty() && marker && marker->images > 0)
                levels.back().tiles.push_back({std::move(name), std::move(*marker)});
        }
    }

    // A folder's gallery page: its images, and its subfolders' tiles. True when written, with
    // the marker it wrote.
    bool AlbumPage(const std::string& folder, const std::vector<index::FolderTile>& tiles,
                   std::vector<bool> above, std::optional<index::GalleryMarker>& marker) {
        index::FileList list(files_, *services_.collation);
        if (!ListImages(folder, list)) return false;
        return Page(folder, list, &tiles, std::move(above), &marker);
    }

    // The folder's images of the listed types into `list`; false, with the folder reported as
    // skipped, when it cannot be read.
    bool ListImages(const std::string& folder, index::FileList& list) {
        try {
            list.SetPattern(pattern_);
            list.SetPath(folder);
        } catch (const Failure&) {
            Skip(folder, "cannot read the folder");
            return false;
        }
        return true;
    }

    // Writes a folder's page and says so; with thumbnails made first where they are asked for.
    // True when the page was written; `marker` is then given the gallery's marker, or none.
    bool Page(const std::string& folder, const index::FileList& list,
              const std::vector<index::FolderTile>* tiles, std::optional<std::vector<bool>> above,
              std::optional<index::GalleryMarker>* marker = nullptr) {
        index::FolderPagePlace place;
        place.folderTiles = tiles;
        place.ancestorLinks = std::move(above);
        progressFolder_ = &folder;
        index::FolderPage written =
            index::WriteFolderPage(list, folder, page_, place, *this, services_);
        progressFolder_ = nullptr;
        if (progressShown_) {  // gone before the folder's own line
            output_.Progress(std::string());
            progressShown_ = false;
        }
        if (written.nothingToShow) return false;
        const index::ThumbnailRun& thumbnails = written.thumbnails;
        if (Thumbnails()) {
            // A stopped folder's thumbnails count too: what was made stays.
            made += thumbnails.made;
            damaged += thumbnails.damaged;
            kept += thumbnails.kept;
            notDecoded += thumbnails.notDecoded;
        }
        if (written.stopped) {
            Stopping(folder);
            return false;
        }
        if (marker) *marker = std::move(written.marker);
        const std::string& pagePath = written.pagePath;
        const index::PageFileResult result = written.file;
        // A page abandoned because the run is to stop is no failure of the folder.
        if (result != index::PageFileResult::kWritten && Stopping(folder)) return false;
        switch (result) {
        case index::PageFileResult::kWritten:
            ++pages;
            images += list.Count();
            if (list.Count() == 0 && tiles)
                output_.Line(
                    "Wrote " + pagePath + " (0 images, " +
                    Plural(static_cast<long long>(tiles->size()), "folder", "folders", thousands) +
                    ")");
            else
                output_.Line("Wrote " + pagePath + " (" +
                             Plural(list.Count(), "image", "images", thousands) +
                             (Thumbnails() ? ThumbnailPart(thumbnails, thousands) : std::string()) +
                             ")");
            break;
        case index::PageFileResult::kNotCreated:
            Skip(folder, std::string("cannot write ") + identity::kPageFileName + " there");
            break;
        case index::PageFileResult::kWriteFailed:
            Skip(folder, std::string("writing ") + identity::kPageFileName +
                             " failed; an earlier page is kept");
            break;
        case index::PageFileResult::kReplaceRefused:
            Skip(folder, std::string("the earlier ") + identity::kPageFileName +
                             " is in use or may not be replaced; it is kept");
            break;
        }
        return result == index::PageFileResult::kWritten;
    }

    // The subfolders of the folder just listed that its tree's pages walk, as full paths in the
    // order the folder list shows them.
    void Subfolders(const std::string& folder, std::vector<std::string>& below) {
        const std::vector<platform::DirEntry>& listing = files_.LastPass();
        const index::SubfolderRule rule = Thumbnails() ? index::kGallerySubfolders
                                                       : index::kDefaultPageSubfolders;
        const std::vector<uint32_t> order = index::Subfolders(listing, *services_.collation, rule);
        below.reserve(order.size());
        for (const uint32_t i : order) below.push_back(index::JoinPath(folder, listing[i].name));
    }

    // The page's thumbnail run asks the run's stop, and shows its progress where the output can.
    bool StopRequested() override { return stop_ && stop_(); }
    void Progress(const index::ThumbnailProgress& p) override {
        if (output_.ShowsProgress()) ShowProgress(p);
    }

    // "P:\photos: thumbnails 120 of 300", at the first photo and then at most four times a
    // second.
    void ShowProgress(const index::ThumbnailProgress& p) {
        using Clock = std::chrono::steady_clock;
        if (!progressFolder_ || p.toMake == 0) return;
        const Clock::time_point now = Clock::now();
        if (progressShown_ && now - progressAt_ < std::chrono::milliseconds(250)) return;
        output_.Progress(*progressFolder_ + ": thumbnails " + Count(p.done, thousands) + " of " +
                         Count(p.toMake, thousands));
        progressShown_ = true;
        progressAt_ = now;
    }

    // True once the run is to stop; the first time, it says where.
    bool Stopping(const std::string& folder) {
        if (interrupted) return true;
        if (!stop_ || !stop_()) return false;
        interrupted = true;
        output_.Line("Interrupted at " + folder + ": nothing more written");
        return true;
    }

    void Skip(const std::string& folder, const std::string& why) {
        ++skipped;
        output_.Line("Skipped " + folder + ": " + why);
    }

    const BatchCommand& command_;
    platform::Services services_;
    BatchOutput& output_;
    OnePassFileSystem files_;
    const std::string pattern_;
    const app::StopRequested stop_;
    index::PageRequest page_;     // the command's, with the run's stop as the thumbnails' cancel
    std::set<std::string> done_;  // folded as the file system ignores letter case
    const std::string* progressFolder_ = nullptr;  // the folder whose thumbnails are made
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point progressAt_;
};

}  // namespace

int RunBatch(const std::string& argumentText, const platform::Services& services,
             BatchOutput& output, const StopRequested& stopRequested) {
    BatchCommand command;
    std::string error;
    if (!ParseBatchCommand(argumentText, command, error)) {
        output.ErrorLine(error);
        output.ErrorLine("");
        platform::ForEachLine(BatchUsage(), platform::Lines::kEveryPiece,
                              [&output](const std::string& line) { output.ErrorLine(line); });
        return kExitBadArguments;
    }
    if (command.usage) {
        platform::ForEachLine(BatchUsage(), platform::Lines::kEveryPiece,
                              [&output](const std::string& line) { output.Line(line); });
        return kExitOk;
    }

    const auto started = std::chrono::steady_clock::now();
    if (command.page.thumbnails && !services.imageCodec)
        output.Line("This build cannot make thumbnails: writing the pages without them");
    Walk walk(command, services, output, stopRequested);
    walk.Run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    const std::string& thousands = walk.thousands;
    output.Line(std::string(walk.interrupted ? "Stopped: " : "Done: ") +
                Plural(walk.pages, "page", "pages", thousands) + ", " +
                Plural(walk.images, "image", "images", thousands) + ", " +
                (walk.Thumbnails() ? ThumbnailCounts(walk.made, walk.damaged, walk.kept,
                                                     walk.notDecoded, thousands) +
                                         ", "
                                   : std::string()) +
                Plural(walk.skipped, "folder skipped", "folders skipped", thousands) + ", " + time);
    if (walk.interrupted) return kExitInterrupted;
    return walk.skipped > 0 ? kExitSkipped : kExitOk;
}

}  // namespace corvane::app
