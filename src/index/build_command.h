// The Display command: writes the index page for the listed files and hands it to the shell.
#pragma once

#include <cstdint>
#include <string>

#include "index/file_list.h"
#include "platform/platform.h"

namespace corvane::index {

// What the command reads from the window.
struct BuildRequest {
    const FileList* list = nullptr;
    std::string directoryPath;  // the directory list's path
    bool heightChosen = false;  // "Pixels" chosen in the height frame
    bool widthChosen = false;
    std::string heightText;
    std::string widthText;
    uintptr_t ownerWindow = 0;
};

// The part of the window the command changes: the Display button's caption. The window paints
// the new caption before this returns, so "Building" is seen while the page is written.
class BuildView {
public:
    virtual ~BuildView() = default;
    virtual void SetDisplayCaption(const std::string& caption) = 0;
};

// Runs the whole command: the empty-list message, the captions, the page (with the "c:\"
// fallback), the "File error: " message when no page could be written, and the shell hand-off.
void RunBuildCommand(const BuildRequest& request, BuildView& view,
                     const platform::Services& services);

}  // namespace corvane::index
