#include "ui/build_command.h"

#include "identity.h"
#include "index/album.h"
#include "index/page_file.h"

namespace corvane::ui {

namespace {

constexpr int kOkOnly = 0;  // one OK button, no icon
constexpr int kShowNormal = 1;
const char* const kFallbackPagePath = "c:\\Corvane.htm";

// The subfolders' gallery tiles; none when the folder cannot be listed now.
std::vector<index::FolderTile> ReadFolderTilesOf(const std::string& folder,
                                                 const platform::Services& services) {
    try {
        return index::ReadFolderTiles(*services.fileSystem, *services.collation, folder);
    } catch (const Failure&) {
        return {};
    }
}

}  // namespace

std::string ShellFailureMessage(const platform::ShellResult& result, const std::string& path,
                                bool pageWritten) {
    using Outcome = platform::ShellResult::Outcome;
    std::string reason;
    switch (result.outcome) {
    case Outcome::kOpened:
    case Outcome::kCancelled:
    case Outcome::kInvalidPath:
        return std::string();
    case Outcome::kTooLong:
        return pageWritten ? "Corvane wrote " + path + " but cannot open it: the path is too long."
                           : "Cannot open " + path + ": the path is too long.";
    case Outcome::kNoAssociation:
        reason = "no program is set to open this type of file";
        break;
    case Outcome::kFailed:
        reason = result.reason;
        break;
    }
    return pageWritten ? "Corvane wrote " + path + " but Windows could not open it: " + reason + "."
                       : "Windows could not open " + path + ": " + reason + ".";
}

void RunBuildCommand(const BuildRequest& request, BuildView& view,
                     const platform::Services& services) {
    const index::FileList& list = *request.list;
    const int count = list.Count();
    // A gallery links the galleries of the subfolders and those above it, as they are on disk.
    std::vector<index::FolderTile> folderTiles;
    if (request.page.thumbnails && services.imageCodec)
        folderTiles = ReadFolderTilesOf(list.Path(), services);
    if (count == 0 && folderTiles.empty()) {
        services.dialogs->MessageBox(request.ownerWindow,
                                     "No " + list.Pattern() + " files in " + request.directoryPath,
                                     kOkOnly, identity::kProductName);
        return;
    }

    view.SetDisplayCaption("Building");

    index::PageContent page =
        index::MakePageContent(list, request.directoryPath, request.page.options);
    std::string pagePath = index::PagePath(list.Path());

    // Without a place for thumbnails (or anything to make them with) the page is today's.
    index::ThumbnailRun thumbnails;
    if (request.page.thumbnails) {
        // A folder of folders alone makes no thumbnails: its page holds their tiles only.
        if (count == 0)
            thumbnails.outcome = index::ThumbnailRun::Outcome::kDone;
        else
            thumbnails = index::MakeThumbnails(list,
                                               request.thumbnailPixels ? *request.thumbnailPixels
                                                                       : request.page.options,
                                               *request.page.thumbnails, services);
        if (thumbnails.outcome == index::ThumbnailRun::Outcome::kDone) {
            if (request.thumbnailPixels) page.options = *request.thumbnailPixels;
            page.thumbnails = &thumbnails.lines;
            page.folderTiles = &folderTiles;
            page.ancestorLinks = index::ReadGalleriesAbove(*services.fileSystem, list.Path());
        }
        if (thumbnails.outcome == index::ThumbnailRun::Outcome::kNoFolder &&
            !thumbnails.reason.empty())
            services.dialogs->MessageBox(request.ownerWindow,
                                         "Corvane cannot write thumbnails in " + list.Path() +
                                             ": " + thumbnails.reason +
                                             ". The page is written without them.",
                                         kOkOnly, identity::kProductName);
        // A stopped run leaves the earlier page as it is; the thumbnails made stay for next time.
        if (thumbnails.outcome == index::ThumbnailRun::Outcome::kCancelled) {
            view.SetDisplayCaption("Display");
            view.BuildStopped();
            return;
        }
    }

    // A page that cannot go into the folder (nothing can be created there, or the earlier page
    // is held open by another program and cannot be replaced) goes to the fallback place
    // instead, silently.
    index::PageFileResult result = index::WritePageFile(pagePath, page, services);
    if (result == index::PageFileResult::kNotCreated ||
        result == index::PageFileResult::kReplaceRefused) {
        pagePath = kFallbackPagePath;
        // Away from its images, the gallery cannot link them relatively.
        page.absoluteLinks = true;
        result = index::WritePageFile(pagePath, page, services);
    }
    const bool written = result == index::PageFileResult::kWritten;
    if (!written) {
        services.dialogs->MessageBox(request.ownerWindow, "File error: " + pagePath, kOkOnly,
                                     identity::kProductName);
        view.SetDisplayCaption("Display");
        return;
    }

    view.SetDisplayCaption("Display");
    const std::string failure =
        ShellFailureMessage(services.shell->Open(request.ownerWindow, "Open", pagePath, "",
                                                 services.process->ProgramDirectory(), kShowNormal),
                            pagePath, true);
    if (!failure.empty())
        services.dialogs->MessageBox(request.ownerWindow, failure, kOkOnly, identity::kProductName);
}

}  // namespace corvane::ui
