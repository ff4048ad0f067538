// The Display command: writes the index page for the listed files and hands it to the shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "index/file_list.h"
#include "index/page_request.h"
#include "index/thumbnails.h"
#include "platform/platform.h"

namespace corvane::ui {

// What the command reads from the window.
struct BuildRequest {
    const index::FileList* list = nullptr;
    std::string directoryPath;  // the directory list's path
    // The pixel options and, with File > Thumbnails, the thumbnail run (its progress and stop
    // go through the view).
    index::PageRequest page;
    uintptr_t ownerWindow = 0;
};

// The part of the window the command changes: the Display button's caption. The window paints
// the new caption before this returns, so "Building" is seen while the page is written.
class BuildView {
public:
    virtual ~BuildView() = default;
    virtual void SetDisplayCaption(const std::string& caption) = 0;
    // The thumbnail run was stopped on request: no page is written.
    virtual void BuildStopped() {}
    // The thumbnail run: asked between photos and about every 100 ms while they are waited for
    // (a true answer ends the run and writes no page); told its progress as photos finish; and
    // given the call that stops its workers while they run (see ThumbnailOptions).
    virtual bool StopRequested() { return false; }
    virtual void ShowThumbnailProgress(const index::ThumbnailProgress& progress) { (void)progress; }
    virtual void WorkersRunning(std::function<void()> stopAndWait) { (void)stopAndWait; }
};

// What the user is told when the shell did not open `path`: empty when there is nothing to tell
// (it opened, the user cancelled, or the text was no path). `pageWritten` words it for the page
// Display has just written, otherwise for a file of the list.
std::string ShellFailureMessage(const platform::ShellResult& result, const std::string& path,
                                bool pageWritten);

// Runs the whole command: the empty-list message, the captions, the page (with the "c:\"
// fallback), the "File error: " message when no page could be written, the shell hand-off and
// what the user is told when the shell could not open the page (which stays written).
void RunBuildCommand(const BuildRequest& request, BuildView& view,
                     const platform::Services& services);

}  // namespace corvane::ui
