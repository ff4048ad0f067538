// Event handlers and routines of the main window.
#include "ui/frm_corvane.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "identity.h"
#include "index/album.h"
#include "index/formats.h"
#include "platform/ascii_text.h"
#include "platform/windows_path.h"
#include "ui/paths.h"
#include "ui/thumbnail_pixels.h"

namespace corvane::ui {

namespace {

// Turns what the user does in the main window into a new folder, a fresh file list or a page
// build. The drive list, directory list, file list and working location must all name one place.
// Their Change handlers pass a new place along, and SetBuild then refreshes what depends on it and
// records the place as good. When a step throws, RecoverAndTell walks back to a place that still
// works before it shows a message. A thumbnail run keeps its caller on the stack while it pumps
// window messages, so handlers can run inside it and talk to it through flags.
constexpr int kStyleOkOnly = 0;

using platform::EqualsNoCase;
using platform::UpperAscii;

// Detaches a list's Change handler while the model puts the list back by itself.
class QuietChange {
public:
    // The slot is cleared explicitly because a moved-from std::function is left in an unspecified
    // state and might still hold the handler.
    explicit QuietChange(std::function<void()>& slot) : slot_(slot), saved_(std::move(slot)) {
        slot_ = nullptr;
    }
    // Puts the handler back on a throw as well. The slot must outlive this guard, and a handler
    // assigned to it in the meantime is overwritten.
    ~QuietChange() { slot_ = std::move(saved_); }
    QuietChange(const QuietChange&) = delete;
    QuietChange& operator=(const QuietChange&) = delete;

private:
    std::function<void()>& slot_;
    std::function<void()> saved_;
};

std::string DriveMessage(const std::string& text) {
    // Only the first character counts, so a whole path will do: "d:\pics" gives "Drive D: is not
    // ready or cannot be read." The empty check keeps text[0] from being read when there is none.
    const std::string drive = text.empty() ? std::string()
                                           : std::string(1, UpperAscii(text[0])) + ":";
    return "Drive " + drive + " is not ready or cannot be read.";
}

std::string DirectoryMessage(const std::string& path) {
    return "Directory " + path + " cannot be read.";
}

// What the window says of a network path that names no share folder.
std::string NameAShareMessage(const std::string& path) {
    return "Cannot open " + path + ": name a share folder, e.g. \\\\server\\share\\dir";
}

}  // namespace

// ---- user actions ---------------------------------------------------------------------------

frmCorvane::Action::Action(frmCorvane& form) : form_(form) { form_.folders_.Hold(); }

// Releases its own hold before asking whether one is left. An inner action therefore still finds
// the outer one holding and does not flush; only the outermost brings the view up to date.
frmCorvane::Action::~Action() {
    form_.folders_.Release();
    if (!form_.folders_.Holding()) form_.FlushView();
}

void frmCorvane::FlushView() {
    // Runs from a destructor, also while a failure unwinds: nothing may escape.
    try {
        if (observer.observer) observer.observer->Flush();
    } catch (...) {
    }
}

int frmCorvane::FlushingDialogs::MessageBox(uintptr_t owner, const std::string& text, int style,
                                            const std::string& title) {
    // Inside an action the view is otherwise not flushed until the end, so without this the box
    // would stand over a window that still shows the old state.
    form_.FlushView();
    return inner_.MessageBox(owner, text, style, title);
}

// ---- refresh and recent list ----------------------------------------------------------------

void frmCorvane::SetBuild() {
    // 1. Pattern: the file list reads its directory again.
    filFile.SetPattern(index::BuildTypePattern(chkGIF.Value(), chkJPG.Value(), chkPNG.Value()));
    // 2. Count box.
    txtFileCount.SetText(index::SignedNumberText(filFile.Count()));
    // 3. Display command; with thumbnails also for a folder whose subfolders alone have
    // gallery pages (its page shows their tiles).
    if (filFile.Count() > 0 || (mnuFileThumbnails.Checked() && GalleriesBelow())) {
        // Button and menu item change together, since both lead to cmdDisplay_Click.
        // mnuFileThumbnails_Click repeats this choice for a folder with no files; keep the two
        // alike.
        cmdDisplay.SetCaption("Display");
        cmdDisplay.SetEnabled(true);
        mnuFileDisplay.SetEnabled(true);
    } else {
        cmdDisplay.SetCaption("Directory");
        cmdDisplay.SetEnabled(false);
        mnuFileDisplay.SetEnabled(false);
    }
    // 4. Window caption.
    stoppedNote_ = false;
    // Writes the caption from scratch, which drops a stopped run's note. That is why the flag is
    // just cleared above: EndStoppedNote would put back the caption of the earlier folder.
    form.SetCaption(std::string(identity::kProductName) + " - " +
                    services_.location->CurrentDirectory());
    // 5. Recent directories.
    UpdateRecentDirs(services_.location->CurrentDirectory());

    // In a nested refresh the drive or location may not have caught up yet. The last good place
    // then stays as it was, so recovery never starts from a half-made change.
    if (PlaceIsConsistent()) lastGood_ = services_.location->CurrentDirectory();
}

// Moves the current folder to the top and shifts the others down to the gap it left. With A, B, C,
// D and current C, item 1 becomes C, item 2 takes A, item 3 takes B and the loop ends, leaving C,
// A, B, D. The comparison is case-sensitive, unlike the one in PlaceIsConsistent.
void frmCorvane::UpdateRecentDirs(const std::string& current) {
    if (current == mnuDir(1).Caption()) return;
    std::string carried = mnuDir(1).Caption();
    mnuDir(1).SetCaption(current);
    for (int n = 2; n <= 9; ++n) {
        if (mnuDir(n).Caption() == current) {
            mnuDir(n).SetCaption(carried);
            return;
        }
        std::string remembered = mnuDir(n).Caption();
        mnuDir(n).SetCaption(carried);
        carried = std::move(remembered);
    }
    // The former item 9 falls off.
}

// ---- navigation ---------------------------------------------------------------------------

void frmCorvane::RaiseChange(void (frmCorvane::*handler)()) {
    // The flag outlives the exception, so mnuDir_Click can tell a failure inside a Change event
    // from one of its own steps even if the setter in between alters the error. It is never
    // cleared here; callers clear it before they start.
    try {
        (this->*handler)();
    } catch (...) {
        changeFailed_ = true;
        throw;
    }
}

void frmCorvane::drvDisk_Change() {
    dirDirectory.SetPath(drvDisk.Drive());  // may run the directory change, nested
    // Comes after the directory list, whose nested change may already have refreshed the window.
    // That refresh ran before this drive change, hence the further SetBuild below.
    services_.location->ChangeDrive(drvDisk.Drive());
    SetBuild();
}

void frmCorvane::dirDirectory_Change() {
    // File list and location both move before SetBuild, which counts the files of the one and puts
    // the other into the caption and the recent list.
    filFile.SetPath(dirDirectory.Path());
    services_.location->ChangeDirectory(dirDirectory.Path());
    SetBuild();
}

void frmCorvane::mnuDir_Click(int index) {
    EndStoppedNote();
    const std::string c = mnuDir(index).Caption();
    if (c.empty()) return;
    // A share's folder has no drive: the drive list keeps the drive it shows, and that drive
    // stays current for when the user picks it again.
    const bool share = platform::IsNetworkPath(c);
    if (share && platform::ShareRoot(c).empty()) {
        services_.dialogs->MessageBox(ownerWindow, NameAShareMessage(c), kStyleOkOnly,
                                      identity::kProductName);
        return;
    }
    // Cleared first, because a flag left from an earlier failure would make a silent failure of
    // this choice look like one from a Change event.
    changeFailed_ = false;
    int step = 0;
    try {
        // The step only picks the message: a failure at 1 names the drive, one at any later step
        // names the directory. For "E:\Pics" that is "Drive E: is not ready..." or "Directory
        // E:\Pics cannot be read."
        step = 1;
        if (!share) drvDisk.SetDrive(c);
        step = 2;
        dirDirectory.SetPath(c);
        step = 3;
        if (!share) services_.location->ChangeDrive(c);
        step = 4;
        services_.location->ChangeDirectory(c);
        step = 5;
        SetBuild();
    } catch (...) {
        // The choice's own failures end it silently; they leave one place shown. A failure
        // inside the drive or directory change it raised can leave the lists apart: put them
        // back and say what failed.
        if (changeFailed_ || !PlaceIsConsistent())
            RecoverAndTell(step == 1 ? DriveMessage(c) : DirectoryMessage(c));
    }
}

void frmCorvane::filFile_DblClick() {
    EndStoppedNote();
    // Declared outside the try so that the handler can name the file. It is still empty if the
    // failure comes before the path is joined.
    std::string path;
    try {
        const int position = filFile.ListIndex();
        // A negative index means no file is selected, so there is nothing to open.
        if (position < 0) return;
        path = JoinPath(filFile.Path(), filFile.Name(position));
        const platform::ShellResult opened =
            services_.shell->Open(ownerWindow, "Open", path, "",
                                  services_.process->ProgramDirectory(), 1);
        // Thrown only to reach the handler below, so that an invalid path gets the same "File
        // error" box as an exception. Other failures get their text from ShellFailureMessage,
        // where an empty text means there is nothing to report.
        if (opened.outcome == platform::ShellResult::Outcome::kInvalidPath) throw Failure(path);
        const std::string failure = ui::ShellFailureMessage(opened, path, false);
        if (!failure.empty())
            services_.dialogs->MessageBox(ownerWindow, failure, kStyleOkOnly,
                                          identity::kProductName);
    } catch (...) {
        ShowFileError(path);
    }
}

void frmCorvane::ShowFileError(const std::string& path) {
    services_.dialogs->MessageBox(ownerWindow, "File error: " + path, kStyleOkOnly,
                                  identity::kProductName);
}

// ---- type boxes and options -----------------------------------------------------------------

void frmCorvane::chkGIF_Click() { SetBuild(); }
void frmCorvane::chkJPG_Click() { SetBuild(); }
void frmCorvane::chkPNG_Click() { SetBuild(); }

// Both height handlers read the Pixel button rather than assume a value from the one clicked, so
// the box's enabled state is right whichever of them runs. The width pair works the same way.
void frmCorvane::optHeightFull_Click() {
    txtHeight.SetEnabled(optHeightPixel.Value());
    SetPixelTips();
    EndStoppedNote();
}
void frmCorvane::optHeightPixel_Click() {
    txtHeight.SetEnabled(optHeightPixel.Value());
    SetPixelTips();
    EndStoppedNote();
}
void frmCorvane::optWidthFull_Click() {
    txtWidth.SetEnabled(optWidthPixel.Value());
    SetPixelTips();
    EndStoppedNote();
}
void frmCorvane::optWidthPixel_Click() {
    txtWidth.SetEnabled(optWidthPixel.Value());
    SetPixelTips();
    EndStoppedNote();
}

void frmCorvane::txtHeight_Change() {
    SetPixelTips();
    EndStoppedNote();
}
void frmCorvane::txtWidth_Change() {
    SetPixelTips();
    EndStoppedNote();
}

// Hands over the texts as typed, without checking them. ThumbnailPixelsOf judges them, both for
// the tooltips and at Display, so the two agree.
index::PageOptions frmCorvane::TypedPixels() const {
    index::PageOptions typed;
    typed.heightChosen = optHeightPixel.Value();
    typed.widthChosen = optWidthPixel.Value();
    typed.heightText = txtHeight.Text();
    typed.widthText = txtWidth.Text();
    return typed;
}

void frmCorvane::SetPixelTips() {
    // These stay empty when no thumbnails can be made, and setting them then clears tips left from
    // before.
    std::string height, width;
    // Only where thumbnails can be made: otherwise Display writes the usual page.
    if (mnuFileThumbnails.Checked() && services_.imageCodec) {
        const ThumbnailPixels pixels =
            ThumbnailPixelsOf(TypedPixels(), services_.regional->Get().thousands);
        height = pixels.heightTip;
        width = pixels.widthTip;
    }
    txtHeight.SetToolTip(height);
    txtWidth.SetToolTip(width);
}

// ---- window size --------------------------------------------------------------------------

void frmCorvane::Form_Resize() {
    if (form.State() == WindowState::Minimized) return;
    // The minimum is applied before the lists are laid out, so they are sized from the corrected
    // window. A height of 4000 becomes 5000, which gives the file list 3000 - 100 = 2900 and the
    // directory list 3000.
    if (form.Width() < Form::kMinWidth) form.SetWidth(Form::kMinWidth);
    if (form.Height() < Form::kMinHeight) form.SetHeight(Form::kMinHeight);
    filFile.SetWidth(form.Width() - dirDirectory.Bounds().width - 400);
    filFile.SetHeight(form.Height() - 2100);
    dirDirectory.SetHeight(form.Height() - 2000);
}

// ---- commands -----------------------------------------------------------------------------

void frmCorvane::cmdDisplay_Click() {
    // While thumbnails are made the button stays live and stops the run.
    if (building_) {
        // Gets here through the message pump in StopRequested, with the run still further down the
        // stack. It can only leave a flag; starting a second build here would nest one run in
        // another.
        stopRequested_ = true;
        return;
    }
    EndStoppedNote();
    ui::BuildRequest request;
    // A pointer to the live list, not a copy, so the list must not change during the build.
    // RunThumbnailBuild disables the controls that could change it.
    request.list = &filFile.List();
    request.directoryPath = dirDirectory.Path();
    request.page.options = TypedPixels();
    if (mnuFileThumbnails.Checked()) request.page.thumbnails.emplace();
    request.ownerWindow = ownerWindow;
    if (request.page.thumbnails && filFile.Count() > 0) {
        if (services_.imageCodec) {
            // A value that gives no sensible thumbnail makes way for the default box; the user
            // is told once, before the run, and the boxes' tooltips keep saying so.
            const ThumbnailPixels pixels =
                ThumbnailPixelsOf(request.page.options, services_.regional->Get().thousands);
            request.page.thumbnailPixels = pixels.options;
            if (!pixels.notice.empty() && pixels.notice != toldPixels_)
                services_.dialogs->MessageBox(ownerWindow, pixels.notice, kStyleOkOnly,
                                              identity::kProductName);
            // Stored even when empty. The same notice is not repeated at every Display, but it is
            // given again once a run with usable values has come in between.
            toldPixels_ = pixels.notice;
        }
        RunThumbnailBuild(request);
        return;
    }
    ui::RunBuildCommand(request, *this, services_);
}

// Runs the build with most controls disabled, because the messages pumped meanwhile could
// otherwise change the folder or options under it. Afterwards it acts on what was asked during the
// run: a close first, then the stopped note.
void frmCorvane::RunThumbnailBuild(ui::BuildRequest& request) {
    const std::vector<Control*> live = {&form,    &cmdDisplay,    &cmdHelp,   &diaCommon,
                                        &mnuHelp, &mnuHelpTopics, &mnuHelpUse};
    // Keeps each control's own state instead of enabling everything later, since some may be
    // disabled already, such as a pixel box while Full is chosen.
    std::vector<std::pair<Control*, bool>> saved;
    for (Control* c : all_) {
        if (std::find(live.begin(), live.end(), c) != live.end()) continue;
        saved.push_back({c, c->Enabled()});
    }
    const std::string caption = form.Caption();
    const std::string tooltip = cmdDisplay.tooltip;
    for (auto& [c, enabled] : saved) c->SetEnabled(false);
    building_ = true;
    stopRequested_ = false;
    buildStopped_ = false;
    // The button now stops the run, and the pointer says work goes on, for the whole run.
    cmdDisplay.SetToolTip("Stop making thumbnails (Esc)");
    form.SetPointer(MousePointer::ArrowHourglass);
    // Used on both ways out, so a build that throws does not leave the window locked with
    // building_ still set.
    auto putBack = [&] {
        building_ = false;
        for (auto& [c, enabled] : saved) c->SetEnabled(enabled);
        form.SetCaption(caption);
        cmdDisplay.SetToolTip(tooltip);
        form.SetPointer(MousePointer::Default);
    };

    buildCaption_ = caption;
    try {
        ui::RunBuildCommand(request, *this, services_);
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
    // The close was put off until the build had returned and the controls were restored.
    // Form_Unload does not return, so no stopped note is written after it.
    if (closeRequested_) {
        int cancel = 0;
        Form_Unload(cancel);
    }
    if (buildStopped_) {
        // Must follow putBack, which resets the caption and would wipe the note. The plain caption
        // is kept for EndStoppedNote.
        captionUnderNote_ = caption;
        form.SetCaption(caption + " - stopped, no page written");
        stoppedNote_ = true;
    }
}

void frmCorvane::EndStoppedNote() {
    // Without this check a call with no note showing would overwrite the current caption with one
    // saved from an earlier run.
    if (!stoppedNote_) return;
    stoppedNote_ = false;
    form.SetCaption(captionUnderNote_);
}

void frmCorvane::UserCancel() {
    if (building_) stopRequested_ = true;
}

void frmCorvane::UserClose() {
    if (building_) {
        // Unloading now would pull the window away from under the run still on the stack.
        // RunThumbnailBuild sees closeRequested_ once the build is back and unloads then.
        stopRequested_ = true;
        closeRequested_ = true;
        return;
    }
    int cancel = 0;
    Form_Unload(cancel);
}

void frmCorvane::UserEndSession() {
    stopRequested_ = true;
    // The process ends from here: no worker may be cut off inside the system's decoders.
    if (stopWorkers_) stopWorkers_();
    int cancel = 0;
    Form_Unload(cancel);
}

void frmCorvane::SetDisplayCaption(const std::string& caption) { cmdDisplay.SetCaption(caption); }

bool frmCorvane::StopRequested() {
    // Flush, pump and read in this order: the view shows the latest state, and a click on Stop
    // handled by this very pump already counts in the value returned.
    FlushView();
    if (pumpEvents)
        pumpEvents();
    else
        services_.process->ProcessPendingEvents();
    return stopRequested_;
}

void frmCorvane::ShowThumbnailProgress(const index::ThumbnailProgress& p) {
    // Starts from the caption saved at the beginning of the run, not the present one, or the
    // progress texts would pile up. With 3 of 12 done it ends in " - thumbnails 3 of 12".
    form.SetCaption(buildCaption_ + " - thumbnails " + std::to_string(p.done) + " of " +
                    std::to_string(p.toMake));
    FlushView();
}

void frmCorvane::mnuFileDisplay_Click() { cmdDisplay_Click(); }

void frmCorvane::mnuFileThumbnails_Click() {
    mnuFileThumbnails.SetChecked(!mnuFileThumbnails.Checked());
    SetPixelTips();
    EndStoppedNote();
    // Only a folder without images of its own can change what Display may do.
    if (filFile.Count() == 0) {
        // The tick is tested first, so subfolders are read only when thumbnails are wanted.
        const bool can = mnuFileThumbnails.Checked() && GalleriesBelow();
        cmdDisplay.SetCaption(can ? "Display" : "Directory");
        cmdDisplay.SetEnabled(can);
        mnuFileDisplay.SetEnabled(can);
    }
}

bool frmCorvane::GalleriesBelow() {
    // Without an image codec this is false before any folder is read.
    return services_.imageCodec &&
           !index::ReadFolderTilesOrNone(*services_.fileSystem, *services_.collation,
                                         filFile.Path())
                .empty();
}

void frmCorvane::cmdExit_Click() {
    int cancel = 0;
    Form_Unload(cancel);
}

void frmCorvane::mnuFileExit_Click() {
    int cancel = 0;
    Form_Unload(cancel);
}

// ---- help and About -----------------------------------------------------------------------

void frmCorvane::ShowHelpTopic(int32_t context) {
    // The dialog takes its topic, command and owner from these fields, so they are set before
    // ShowHelp.
    diaCommon.HelpContext = context;
    diaCommon.HelpCommand = 1;  // show the topic with this context number
    diaCommon.ownerWindow = ownerWindow;
    diaCommon.ShowHelp();
}

void frmCorvane::mnuHelpTopics_Click() { ShowHelpTopic(1); }
void frmCorvane::mnuHelpUse_Click() { ShowHelpTopic(4); }
void frmCorvane::cmdHelp_Click() { mnuHelpUse_Click(); }
void frmCorvane::mnuHelpAbout_Click() { ShowAbout(); }

std::string frmCorvane::AboutText() {
    using namespace identity;
    return std::string(kProductName) + " Ver " + std::to_string(kMajor) + "." +
           std::to_string(kMinor) + "  Build(" + std::to_string(kRevision) + ")" + "\r" +
           "For 32-bit Microsoft\u00ae Windows 95/98/ME/NT/2000/XP" + "\r" + kDescription + "\r" +
           kCopyright + "\r" + "Get updates at " + kWebAddress;
}

void frmCorvane::ShowAbout() {
    services_.dialogs->MessageBox(ownerWindow, AboutText(), kStyleOkOnly,
                                  std::string("About ") + identity::kProductName);
}

// ---- user actions and recovery ------------------------------------------------------------

void frmCorvane::UserPickDrive(const std::string& driveText) {
    EndStoppedNote();
    changeFailed_ = false;
    try {
        // From a share's folder the drive list still shows a drive: picking that drive goes
        // back to it, as picking another drive would.
        const bool back = !driveText.empty() && !drvDisk.Drive().empty() &&
                          UpperAscii(driveText[0]) == UpperAscii(drvDisk.Drive()[0]) &&
                          platform::IsNetworkPath(services_.location->CurrentDirectory());
        // The test for going back is made before this call, because it compares the pick with the
        // drive shown until now. With C: shown and a share's folder current, picking "c:" makes it
        // true, and the Change handler is then run by hand.
        drvDisk.SetDrive(driveText);
        if (back && drvDisk.onChange) drvDisk.onChange();
    } catch (...) {
        RecoverAndTell(DriveMessage(driveText));
    }
}

void frmCorvane::UserOpenDirectory(const std::string& path) {
    EndStoppedNote();
    changeFailed_ = false;
    try {
        dirDirectory.SetPath(path);
    } catch (...) {
        RecoverAndTell(DirectoryMessage(path));
    }
}

void frmCorvane::UserClickCheckBox(CheckBox& box) {
    EndStoppedNote();
    // Read before the click takes effect, so the message names the folder that was listed when the
    // refresh failed.
    const std::string listed = filFile.Path();
    try {
        box.SetValue(box.Value() == 0 ? 1 : 0);
    } catch (...) {
        RecoverAndTell(DirectoryMessage(listed));
    }
}

void frmCorvane::UserMovedOrSized(float left, float top, float width, float height,
                                  WindowState state) {
    // A copy, as the bounds are about to change. Only size and state are compared below, so a
    // plain move raises no Resize.
    const TwipsRect before = form.Bounds();
    const WindowState stateBefore = form.State();
    form.SetState(state);
    if (state != WindowState::Minimized) form.SetBounds({left, top, width, height});
    const TwipsRect& after = form.Bounds();
    if (state != stateBefore || after.width != before.width || after.height != before.height)
        Form_Resize();
}

void frmCorvane::ShowDriveOf(const std::string& current) {
    if (!platform::IsNetworkPath(current)) {
        drvDisk.SetDrive(current);
        return;
    }
    // Its Change event would go to the drive, away from the share's folder.
    QuietChange quiet(drvDisk.onChange);
    // The Change handler is back in place when the guard leaves scope, also if this call throws.
    drvDisk.SetDrive(DriveShown(current));
}

// Gives a local path back whole, as its users need only the drive at its start. For
// "\\server\share\pics" with D the current drive it gives "D:".
std::string frmCorvane::DriveShown(const std::string& current) {
    if (!platform::IsNetworkPath(current)) return current;
    return std::string(1, services_.location->CurrentDrive()) + ":";
}

bool frmCorvane::PlaceIsConsistent() {
    try {
        const std::string current = services_.location->CurrentDirectory();
        // The empty checks come first because the letters are then read with [0]. Drive and paths
        // are compared without regard to case, and an exception on the way counts as not
        // consistent.
        return !current.empty() && !drvDisk.Drive().empty() &&
               UpperAscii(drvDisk.Drive()[0]) == UpperAscii(DriveShown(current)[0]) &&
               EqualsNoCase(dirDirectory.Path(), current) && EqualsNoCase(filFile.Path(), current);
    } catch (...) {
        return false;
    }
}

bool frmCorvane::TryEnter(const std::string& place) {
    try {
        if (!platform::IsNetworkPath(place)) services_.location->ChangeDrive(place);
        services_.location->ChangeDirectory(place);
        // The lists are set from what the process reports after the change, not from the text
        // asked for, since PlaceIsConsistent compares them with that report.
        const std::string current = services_.location->CurrentDirectory();
        {
            // Both handlers are off only within this block. Otherwise setting the drive would run
            // drvDisk_Change and start a second navigation in the middle of recovery.
            QuietChange quietDrive(drvDisk.onChange);
            QuietChange quietDirectory(dirDirectory.onChange);
            drvDisk.SetDrive(DriveShown(current));
            dirDirectory.SetPath(current);
        }
        // Done by hand because the directory list's handler, which normally passes the path on,
        // was off.
        filFile.SetPath(current);
        SetBuild();
        return PlaceIsConsistent();
    } catch (...) {
        return false;
    }
}

void frmCorvane::RestoreLastGood() {
    // Every candidate is gathered before the first is tried, since TryEnter moves the working
    // location and its refresh may move lastGood_.
    std::vector<std::string> places;
    auto add = [&places](const std::string& place) {
        if (place.empty()) return;
        for (const std::string& p : places)
            if (EqualsNoCase(p, place)) return;
        places.push_back(place);
    };
    // Takes its place by value and climbs until no parent is left, so "D:\Pics\Trip" is followed
    // by "D:\Pics". The add helper skips repeats, ignoring case, so no place is tried twice.
    auto addWithParents = [&](std::string place) {
        for (; !place.empty(); place = platform::ParentFolder(place)) add(place);
    };
    // The last good place first, then the nearest folder above it that still works, then where
    // the process stands, then any drive's root.
    addWithParents(lastGood_);
    // Each source has its own try: if the location cannot be read, the drive roots are still
    // collected, and the places found so far are kept.
    try {
        addWithParents(services_.location->CurrentDirectory());
    } catch (...) {
    }
    try {
        for (const platform::DriveInfo& d : services_.location->Drives())
            add(std::string(1, d.letter) + ":\\");
    } catch (...) {
    }
    for (const std::string& place : places)
        if (TryEnter(place)) return;
}

void frmCorvane::RecoverAndTell(const std::string& text) {
    // Recovery comes before the message, so the window behind the box already shows the place it
    // went back to. A failure of the box itself is swallowed, as callers are already handling an
    // exception.
    RestoreLastGood();
    try {
        services_.dialogs->MessageBox(ownerWindow, text, kStyleOkOnly, identity::kProductName);
    } catch (...) {
    }
}

}  // namespace corvane::ui
