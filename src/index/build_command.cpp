#include "index/build_command.h"

#include <memory>

#include "identity.h"
#include "index/page_writer.h"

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

    PageContent page;
    page.directoryPath = request.directoryPath;
    page.imageDirectory = ImageDirectory(request.directoryPath);
    page.fileUrlPrefix = FileUrlPrefix(page.imageDirectory);
    std::string pagePath = ImageDirectory(list.Path()) + identity::kPageFileName;
    page.generatorText = GeneratorText();
    page.typePattern = list.Pattern();
    page.names = &list.Names();
    page.count = count;
    page.heightChosen = request.heightChosen;
    page.widthChosen = request.widthChosen;
    page.heightText = request.heightText;
    page.widthText = request.widthText;

    // The page is written beside its final place and replaces an earlier one only when complete,
    // so a failure at any point leaves the earlier page as it was. A page that cannot go there
    // (nothing can be created, or the earlier page is in use and cannot be replaced) goes to the
    // fallback place instead, silently.
    auto writeTo = [&](const std::string& path, bool& refused) {
        refused = false;
        std::unique_ptr<platform::OutputFile> out = services.fileSystem->CreateReplacing(path);
        if (!out) {
            refused = true;
            return false;
        }
        try {
            if (WritePage(*out, page, services) && out->Commit()) return true;
        } catch (const Failure&) {
            return false;
        }
        refused = out->ReplaceRefused();
        return false;  // the temporary file goes with `out`
    };
    bool refused = false;
    bool written = writeTo(pagePath, refused);
    if (!written && refused) {
        pagePath = kFallbackPagePath;
        written = writeTo(pagePath, refused);
    }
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
