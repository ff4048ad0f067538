#include "index/folder_page.h"

#include <utility>

#include "index/album.h"
#include "index/thumbnail_box.h"

namespace corvane::index {

FolderPage WriteFolderPage(const FileList& list, const std::string& directoryPath,
                           const PageRequest& request, const FolderPagePlace& place,
                           FolderPageEvents& events, const platform::Services& services) {
    FolderPage result;
    const int count = list.Count();
    // A gallery links the galleries of the subfolders and those above it.
    std::vector<FolderTile> readTiles;
    const std::vector<FolderTile>* tiles = place.folderTiles;
    if (!tiles && request.thumbnails && services.imageCodec) {
        readTiles = ReadFolderTilesOrNone(*services.fileSystem, *services.collation, list.Path());
        tiles = &readTiles;
    }
    if (count == 0 && (!tiles || tiles->empty())) {
        result.nothingToShow = true;
        return result;
    }
    events.Building();

    PageContent page = MakePageContent(list, directoryPath, request.options);
    result.pagePath = PagePath(list.Path());
    // Without a place for thumbnails (or anything to make them with) the page is today's.
    if (request.thumbnails) {
        const PageOptions& pixels = request.thumbnailPixels ? *request.thumbnailPixels
                                                            : request.options;
        // A folder of folders alone makes no thumbnails: its page holds their tiles only.
        if (count == 0) {
            result.thumbnails.outcome = ThumbnailRun::Outcome::kDone;
        } else {
            ThumbnailOptions options = *request.thumbnails;
            options.cancelled = [&events] { return events.StopRequested(); };
            options.progress = [&events](const ThumbnailProgress& p) { events.Progress(p); };
            options.workersRunning = [&events](std::function<void()> stopAndWait) {
                events.WorkersRunning(std::move(stopAndWait));
            };
            result.thumbnails = MakeThumbnails(list, pixels, options, services);
        }
        const ThumbnailRun::Outcome outcome = result.thumbnails.outcome;
        if (outcome == ThumbnailRun::Outcome::kDone) {
            page.options = pixels;
            page.thumbnailBox = BoxFromOptions(pixels);
            page.thumbnails = &result.thumbnails.lines;
            page.folderTiles = tiles;
            page.ancestorLinks = place.ancestorLinks
                                     ? *place.ancestorLinks
                                     : ReadGalleriesAbove(*services.fileSystem, list.Path());
        }
        if (outcome == ThumbnailRun::Outcome::kNoFolder && !result.thumbnails.reason.empty())
            events.ThumbnailsNotWritten(result.thumbnails.reason);
        // A stopped run leaves the earlier page as it is; the thumbnails made stay for next time.
        if (outcome == ThumbnailRun::Outcome::kCancelled) {
            result.stopped = true;
            return result;
        }
    }

    result.file = WritePageFile(result.pagePath, page, services, &result.marker);
    if (!place.fallbackPath.empty() && (result.file == PageFileResult::kNotCreated ||
                                        result.file == PageFileResult::kReplaceRefused)) {
        result.pagePath = place.fallbackPath;
        // Away from its images, the gallery cannot link them relatively.
        page.absoluteLinks = true;
        result.file = WritePageFile(result.pagePath, page, services, &result.marker);
    }
    return result;
}

}  // namespace corvane::index
