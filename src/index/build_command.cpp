#include "index/build_command.h"

#include "identity.h"
#include "index/page_file.h"

namespace corvane::index {

namespace {

constexpr int kOkOnly = 0;  // one OK button, no icon
constexpr int kShowNormal = 1;
const char* const kFallbackPagePath = "c:\\Corvane.htm";

}  // namespace

void RunBuildCommand(const BuildRequest& request, BuildView& view,
                     const platform::Services& services) {
    const FileList& list = *request.list;
    const int count = list.Count();
    if (count == 0) {
        services.dialogs->MessageBox(request.ownerWindow,
                                     "No " + list.Pattern() + " files in " + request.directoryPath,
                                     kOkOnly, identity::kProductName);
        return;
    }

    view.SetDisplayCaption("Building");

    PageOptions options;
    options.heightChosen = request.heightChosen;
    options.widthChosen = request.widthChosen;
    options.heightText = request.heightText;
    options.widthText = request.widthText;
    const PageContent page = MakePageContent(list, request.directoryPath, options);
    std::string pagePath = PagePath(list.Path());

    // A page that cannot go into the folder (nothing can be created there, or the earlier page
    // is held open by another program and cannot be replaced) goes to the fallback place
    // instead, silently.
    PageFileResult result = WritePageFile(pagePath, page, services);
    if (result == PageFileResult::kNotCreated || result == PageFileResult::kReplaceRefused) {
        pagePath = kFallbackPagePath;
        result = WritePageFile(pagePath, page, services);
    }
    const bool written = result == PageFileResult::kWritten;
    if (!written) {
        services.dialogs->MessageBox(request.ownerWindow, "File error: " + pagePath, kOkOnly,
                                     identity::kProductName);
        view.SetDisplayCaption("Display");
        return;
    }

    view.SetDisplayCaption("Display");
    services.shell->Open(request.ownerWindow, "Open", pagePath, "",
                         services.process->ProgramDirectory(), kShowNormal);
}

}  // namespace corvane::index
