// One page file from a listed folder: what the window's Display and the batch mode share, so that
// both write the same bytes by the same rules.
#pragma once

#include <optional>
#include <string>

#include "index/file_list.h"
#include "index/page_content.h"
#include "platform/platform.h"

namespace corvane::index {

// The values of the page for the listed files of `list`, whose folder the title names as
// `directoryPath`. The content refers to the list's names: keep the list alive while writing.
PageContent MakePageContent(const FileList& list, const std::string& directoryPath,
                            const PageOptions& options);

// Where the page of a folder goes: its image directory followed by "Corvane.htm".
std::string PagePath(const std::string& directoryPath);

enum class PageFileResult {
    kWritten,         // the new page is in place
    kNotCreated,      // nothing could be created at that path; nothing was written
    kWriteFailed,     // writing failed (a full disk); any earlier page is as it was
    kReplaceRefused,  // the earlier page is in use or may not be replaced; it is as it was
};

// Whether a temporary file last changed at `modified` is one that no run can still be writing:
// changed more than a day before `now`, whatever process made it (on a share, another
// machine's process may have the same id as one here).
bool IsStaleTemporary(const platform::LocalTime& modified, const platform::LocalTime& now);

// Creates the page file at `pagePath`, writes the whole page and puts it in place of an earlier
// one. On any failure the earlier page stays as it was and the partial new one is removed.
// Written in its folder, it first removes the temporary pages among the listed temporaries
// that no run can still be writing. With `marker`, it is given the marker of the gallery page
// put in place (as WritePage gives it), or none.
PageFileResult WritePageFile(const std::string& pagePath, const PageContent& page,
                             const platform::Services& services,
                             std::optional<GalleryMarker>* marker = nullptr);

}  // namespace corvane::index
