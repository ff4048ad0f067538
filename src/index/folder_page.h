// Writing one folder's page, as both front ends do it: the window's Display and the batch mode
// call this one operation, each with its own presentation, so that for the same folder and
// request they write the same bytes by the same steps. It makes the thumbnails (with a gallery
// page), gathers the subfolders' tiles and the links up, writes the page and says what it
// wrote; what the user is told is the front end's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "index/file_list.h"
#include "index/page_content.h"
#include "index/page_file.h"
#include "index/page_request.h"
#include "index/thumbnails.h"
#include "platform/platform.h"

namespace corvane::index {

// What a front end is told, and asked, while a folder's page is written; all on the caller's
// thread.
class FolderPageEvents {
public:
    virtual ~FolderPageEvents() = default;
    // There is a page to write: told once, before any thumbnail is made.
    virtual void Building() {}
    // The thumbnails so far, as ThumbnailOptions::progress tells them.
    virtual void Progress(const ThumbnailProgress& progress) { (void)progress; }
    // Asked as ThumbnailOptions::cancelled is; true ends the run, and no page is written.
    virtual bool StopRequested() { return false; }
    // As ThumbnailOptions::workersRunning.
    virtual void WorkersRunning(std::function<void()> stopAndWait) { (void)stopAndWait; }
    // No thumbnail can be written, for `reason` ("Corvane.thumbs is a file"): told before the
    // page is written without them.
    virtual void ThumbnailsNotWritten(const std::string& reason) { (void)reason; }
};

// What a front end knows of the page's place beyond the request.
struct FolderPagePlace {
    // The gallery's subfolder tiles and, from the root down, whether the heading links each
    // folder above, where a walk knows them from the pages it has just written; where not given,
    // they are read from the pages on disk.
    const std::vector<FolderTile>* folderTiles = nullptr;
    std::optional<std::vector<bool>> ancestorLinks;
    // Where the page goes instead, with absolute links, when nothing can be created in the
    // folder or the earlier page there cannot be replaced; empty for nowhere.
    std::string fallbackPath;
};

struct FolderPage {
    // No listed image and no folder tile: nothing is made or written.
    bool nothingToShow = false;
    // The thumbnail run was stopped on request: no page is written (the thumbnails made stay).
    bool stopped = false;
    // Otherwise how writing the page went, and where it went (or was to go).
    PageFileResult file = PageFileResult::kNotCreated;
    std::string pagePath;
    // With thumbnails asked for: the run, also when stopped (a folder of folders alone makes
    // none: kDone and no counts).
    ThumbnailRun thumbnails;
    // The marker of the gallery page written, as a reader of its head reads it; none for the
    // default page, or when none was written.
    std::optional<GalleryMarker> marker;
};

// Writes the page of the listed folder, titled `directoryPath`. With request.thumbnails and a
// codec it is the gallery page: the thumbnails made first (in request.thumbnailPixels where
// given), then its tiles and links; without a place for thumbnails, today's default page.
// The thumbnail options' callbacks are the events' (whatever the request holds in them).
FolderPage WriteFolderPage(const FileList& list, const std::string& directoryPath,
                           const PageRequest& request, const FolderPagePlace& place,
                           FolderPageEvents& events, const platform::Services& services);

}  // namespace corvane::index
