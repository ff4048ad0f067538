/*
 * Writes the index page for a file list and has the shell open it. RunBuildCommand wraps the view
 * and the message box in a WindowEvents and gives it to WriteFolderPage. The result is then tested
 * in order: nothing to show, stopped, not written; each of these ends the command. Only a written
 * page reaches the shell, and ShellFailureMessage turns the shell's answer into the text for the
 * user.
 */
#include "ui/build_command.h"

#include <functional>
#include <utility>

#include "identity.h"
#include "index/folder_page.h"

namespace corvane::ui {

namespace {

constexpr int kOkOnly = 0;  // one OK button, no icon
constexpr int kShowNormal = 1;
const char* const kFallbackPagePath = "c:\\Corvane.htm";

// The window's side of writing the page: the caption, the message when no thumbnail can be
// written, and the view's own handling of progress and stop.
class WindowEvents : public index::FolderPageEvents {
public:
    // Keeps references only, so the request, the view and the services must outlive it;
    // RunBuildCommand makes it on the stack from its own arguments.
    WindowEvents(const BuildRequest& request, BuildView& view, const platform::Services& services)
        : request_(request), view_(view), services_(services) {}
    void Building() override { view_.SetDisplayCaption("Building"); }
    void Progress(const index::ThumbnailProgress& progress) override {
        view_.ShowThumbnailProgress(progress);
    }
    bool StopRequested() override { return view_.StopRequested(); }
    void WorkersRunning(std::function<void()> stopAndWait) override {
        view_.WorkersRunning(std::move(stopAndWait));
    }
    void ThumbnailsNotWritten(const std::string& reason) override {
        services_.dialogs->MessageBox(request_.ownerWindow,
                                      "Corvane cannot write thumbnails in " +
                                          request_.list->Path() + ": " + reason +
                                          ". The page is written without them.",
                                      kOkOnly, identity::kProductName);
    }

private:
    const BuildRequest& request_;
    BuildView& view_;
    const platform::Services& services_;
};

}  // namespace

std::string ShellFailureMessage(const platform::ShellResult& result, const std::string& path,
                                bool pageWritten) {
    using Outcome = platform::ShellResult::Outcome;
    // Filled only in the cases that go on to the sentence at the end; the others return from the
    // switch.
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
    // The closing full stop is added here, so a reason is a clause without one. With no
    // association and a written "C:\a.htm" the user reads: Corvane wrote C:\a.htm but Windows
    // could not open it: no program is set to open this type of file.
    return pageWritten ? "Corvane wrote " + path + " but Windows could not open it: " + reason + "."
                       : "Windows could not open " + path + ": " + reason + ".";
}

void RunBuildCommand(const BuildRequest& request, BuildView& view,
                     const platform::Services& services) {
    // request.list must be set by the caller: it is null by default and is dereferenced here at
    // once.
    const index::FileList& list = *request.list;
    // A page that cannot go into the folder (nothing can be created there, or the earlier page
    // is held open by another program and cannot be replaced) goes to the fallback place
    // instead, silently.
    index::FolderPagePlace place;
    place.fallbackPath = kFallbackPagePath;
    WindowEvents events(request, view, services);
    const index::FolderPage page =
        index::WriteFolderPage(list, request.directoryPath, request.page, place, events, services);
    if (page.nothingToShow) {
        services.dialogs->MessageBox(request.ownerWindow,
                                     "No " + list.Pattern() + " files in " + request.directoryPath,
                                     kOkOnly, identity::kProductName);
        return;
    }
    if (page.stopped) {
        view.SetDisplayCaption("Display");
        view.BuildStopped();
        return;
    }
    // Taken from the result and not built from the request, since the page may be at the fallback
    // place.
    const std::string& pagePath = page.pagePath;
    if (page.file != index::PageFileResult::kWritten) {
        services.dialogs->MessageBox(request.ownerWindow, "File error: " + pagePath, kOkOnly,
                                     identity::kProductName);
        view.SetDisplayCaption("Display");
        return;
    }

    // The caption goes back before the shell is called, so the button does not say "Building"
    // while the page is being opened or a failure message is up.
    view.SetDisplayCaption("Display");
    const std::string failure =
        ShellFailureMessage(services.shell->Open(request.ownerWindow, "Open", pagePath, "",
                                                 services.process->ProgramDirectory(), kShowNormal),
                            pagePath, true);
    if (!failure.empty())
        services.dialogs->MessageBox(request.ownerWindow, failure, kOkOnly, identity::kProductName);
}

}  // namespace corvane::ui
