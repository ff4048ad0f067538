// The main window as a form model: every control and menu item with its design values, and
// every event handler, named after the event it serves. Tests drive it directly; the Win32
// view mirrors it into a real window.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_cache.h"
#include "platform/platform.h"
#include "ui/build_command.h"
#include "ui/controls.h"

namespace corvane::ui {

enum class WindowState { Normal, Minimized, Maximized };
// The pointer over the window: the system's, or the arrow with an hourglass of work going on
// while the window stays usable.
enum class MousePointer { Default, ArrowHourglass };

// The window itself: caption, outer position and size in twips, and its state.
class Form : public CaptionControl {
public:
    Form(ObserverSlot& s, std::string name)
        : CaptionControl(s, std::move(name), Kind::Form, nullptr) {}
    float Left() const { return Bounds().left; }
    float Top() const { return Bounds().top; }
    float Width() const { return Bounds().width; }
    float Height() const { return Bounds().height; }
    void SetLeft(float v);
    void SetTop(float v);
    void SetWidth(float v) { Control::SetWidth(v); }
    void SetHeight(float v) { Control::SetHeight(v); }
    WindowState State() const { return state_; }
    void SetState(WindowState state);
    MousePointer Pointer() const { return pointer_; }
    void SetPointer(MousePointer pointer) {
        if (pointer_ == pointer) return;
        pointer_ = pointer;
        Changed(Prop::MousePointer);
    }

    // The smallest outer size the window takes, in twips.
    static constexpr float kMinWidth = 6700;
    static constexpr float kMinHeight = 5000;

    // Design client area, in twips.
    float clientWidth = 5775;
    float clientHeight = 3555;
    std::string fontName = "Arial";
    float fontSize = 8.25f;

private:
    WindowState state_ = WindowState::Normal;
    MousePointer pointer_ = MousePointer::Default;
};

class frmCorvane : private ui::BuildView {
    // Declared first: the lists read their folders through it, and message boxes show the
    // window brought up to date.
    platform::FolderCache folders_;
    class FlushingDialogs : public platform::Dialogs {
    public:
        FlushingDialogs(frmCorvane& form, platform::Dialogs& inner) : form_(form), inner_(inner) {}
        int MessageBox(uintptr_t owner, const std::string& text, int style,
                       const std::string& title) override;

    private:
        frmCorvane& form_;
        platform::Dialogs& inner_;
    } dialogs_;

public:
    explicit frmCorvane(const platform::Services& services);
    ~frmCorvane() override;

    // One user action: a message the view hands to the model (a click, a key, a list change, a
    // menu command, a resize, a close), or the whole start-up, with every event it raises,
    // nested. Within it each folder is read from disk once and serves every later need of the
    // action; at its end the view is asked to show the final state, once. Actions nest: the
    // outermost one counts. Outside any action every setting reads the disk and shows at once.
    class Action {
    public:
        explicit Action(frmCorvane& form);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

    private:
        frmCorvane& form_;
    };
    bool InAction() const { return folders_.Holding(); }

    // ---- the window and its controls, in tab order ----
    ObserverSlot observer;
    Form form{observer, "frmCorvane"};
    DriveList drvDisk;
    DirList dirDirectory;
    CommandButton cmdDisplay{observer, "cmdDisplay", &form};
    Frame fraListType{observer, "fraListType", &form};
    FileListBox filFile;
    CheckBox chkGIF{observer, "chkGIF", &fraListType};
    CheckBox chkJPG{observer, "chkJPG", &fraListType};
    TextBox txtFileCount{observer, "txtFileCount", &form};
    CommandButton cmdHelp{observer, "cmdHelp", &form};
    CommandButton cmdExit{observer, "cmdExit", &form};
    CheckBox chkPNG{observer, "chkPNG", &fraListType};
    Frame fraHeight{observer, "fraHeight", &form};
    Frame fraWidth{observer, "fraWidth", &form};
    OptionButton optHeightFull{observer, "optHeightFull", &fraHeight};
    OptionButton optHeightPixel{observer, "optHeightPixel", &fraHeight};
    TextBox txtHeight{observer, "txtHeight", &fraHeight};
    OptionButton optWidthFull{observer, "optWidthFull", &fraWidth};
    OptionButton optWidthPixel{observer, "optWidthPixel", &fraWidth};
    TextBox txtWidth{observer, "txtWidth", &fraWidth};
    CommonDialog diaCommon;

    // ---- menus, in order ----
    MenuItem mnuFile{observer, "mnuFile", Kind::Menu, &form};
    MenuItem mnuFileDisplay{observer, "mnuFileDisplay", Kind::MenuItem, &mnuFile};
    MenuItem mnuFileThumbnails{observer, "mnuFileThumbnails", Kind::MenuItem, &mnuFile};
    MenuItem mnuFileExit{observer, "mnuFileExit", Kind::MenuItem, &mnuFile};
    MenuItem mnuFileDash{observer, "mnuFileDash", Kind::MenuItem, &mnuFile};
    std::array<std::unique_ptr<MenuItem>, 10> mnuDirItems;  // [1..9]; [0] unused
    MenuItem mnuHelp{observer, "mnuHelp", Kind::Menu, &form};
    MenuItem mnuHelpTopics{observer, "mnuHelpTopics", Kind::MenuItem, &mnuHelp};
    MenuItem mnuHelpUse{observer, "mnuHelpUse", Kind::MenuItem, &mnuHelp};
    MenuItem mnuHelpAbout{observer, "mnuHelpAbout", Kind::MenuItem, &mnuHelp};
    MenuItem mnuDateTime{observer, "mnuDateTime", Kind::Menu, &form};

    // Recent item n, n from 1 to 9.
    MenuItem& mnuDir(int n) { return *mnuDirItems.at(n); }

    // Every control and menu item, window first, then in the order above (menus in menu order).
    const std::vector<Control*>& AllControls() const { return all_; }
    Control* Find(const std::string& name, int index = 0) const;

    // Handle of the real window, for message boxes and the shell (0 without a view).
    uintptr_t ownerWindow = 0;

    // Runs the window messages waiting while thumbnails are made; the view puts its own loop
    // here (accelerators and dialog keys included). Without one the process's pump runs.
    std::function<void()> pumpEvents;

    // ---- event handlers ----
    // Start-up and shutdown: ui/startup.cpp and ui/shutdown.cpp.
    void Form_Load();
    void Form_Resize();
    [[noreturn]] void Form_Unload(int& cancel);
    void drvDisk_Change();
    void dirDirectory_Change();
    void filFile_DblClick();
    void chkGIF_Click();
    void chkJPG_Click();
    void chkPNG_Click();
    void cmdDisplay_Click();
    void mnuFileDisplay_Click();
    void mnuFileThumbnails_Click();
    [[noreturn]] void cmdExit_Click();
    [[noreturn]] void mnuFileExit_Click();
    void mnuDir_Click(int index);
    void cmdHelp_Click();
    void mnuHelpTopics_Click();
    void mnuHelpUse_Click();
    void mnuHelpAbout_Click();
    void mnuDateTime_Click() {}
    void optHeightFull_Click();
    void optHeightPixel_Click();
    void optWidthFull_Click();
    void optWidthPixel_Click();
    void txtHeight_Change();
    void txtWidth_Change();

    // ---- routines of the window ----
    void SetBuild();
    // The folder listed has subfolders with gallery pages (read from their heads).
    bool GalleriesBelow();
    void UpdateRecentDirs(const std::string& current);
    // With File > Thumbnails ticked, the Pixels boxes' tooltips say what the thumbnails use.
    void SetPixelTips();
    void ShowAbout();
    static std::string AboutText();

    // ---- user actions, as the view reports them ----
    // Each runs the control's event as a user's action would. When the refresh under it fails,
    // the window goes back to the last place that worked and the user is told which drive or
    // directory failed; nothing escapes to the view.
    void UserPickDrive(const std::string& driveText);
    void UserOpenDirectory(const std::string& path);
    // A click toggles the box: ticked (or greyed) becomes unticked, unticked becomes ticked.
    void UserClickCheckBox(CheckBox& box);
    // The user moved or sized the window (twips) or changed its state. Runs the Resize event when
    // the size or the state changed. While minimized only the state is taken: the bounds keep
    // the restored window's values.
    void UserMovedOrSized(float left, float top, float width, float height, WindowState state);
    // Esc: stops a thumbnail run; nothing otherwise.
    void UserCancel();
    // The close box or Exit: unloads the window, or during a thumbnail run stops it and unloads
    // once its workers are done.
    void UserClose();
    // The session ends: the run stops where it is (its thumbnails are written whole on this
    // thread, so none is half there), its workers finish the photo each has begun, and the window
    // unloads without going back to the run.
    [[noreturn]] void UserEndSession();
    // A Display that makes thumbnails is going on.
    bool Building() const { return building_; }

    const platform::Services& services() const { return services_; }

    // The last place where the drive list, the directory list, the file list and the working
    // location all agreed after a refresh; empty until the first such refresh.
    const std::string& LastGoodPlace() const { return lastGood_; }

private:
    void SetDisplayCaption(const std::string& caption) override;
    void BuildStopped() override { buildStopped_ = true; }
    // The thumbnail run's stop check pumps the window's messages, so that the button and Esc
    // reach it; its progress goes into the window's caption.
    bool StopRequested() override;
    void ShowThumbnailProgress(const index::ThumbnailProgress& progress) override;
    void WorkersRunning(std::function<void()> stopAndWait) override {
        stopWorkers_ = std::move(stopAndWait);
    }
    // The caption's word that a stopped run wrote no page goes at the next action on the
    // folder, its options or its page.
    void EndStoppedNote();
    void ShowFileError(const std::string& path);
    void WireEvents();
    void ShowHelpTopic(int32_t context);
    // Runs a list's Change handler and marks a failure as one from inside a Change event.
    void RaiseChange(void (frmCorvane::*handler)());
    // The drive the drive list shows for a current directory: its own, or for a share's folder
    // the current drive.
    std::string DriveShown(const std::string& current);
    // Sets the drive list to the drive of a current directory, as start-up does: for a share's
    // folder without its Change event.
    void ShowDriveOf(const std::string& current);
    // The drive current while start-up opens a share's folder: that of the first recent folder on
    // a drive, else the documents folder's, else C:.
    std::string DriveForShare(const std::string& documents);
    // Drive list, directory list, file list and working location name one place.
    bool PlaceIsConsistent();
    // Puts every list, the working location, the caption and the count back on the last good
    // place (or the nearest place that still works) without raising events; never throws.
    void RestoreLastGood();
    bool TryEnter(const std::string& place);
    // RestoreLastGood, then the message box naming what failed.
    void RecoverAndTell(const std::string& text);

    void FlushView();
    // The Pixels options as the window holds them.
    index::PageOptions TypedPixels() const;
    // Display with thumbnails: every control but Display and Help disabled while the run
    // pumps the window's messages, then all put back as they were.
    void RunThumbnailBuild(ui::BuildRequest& request);

    platform::Services services_;
    std::vector<Control*> all_;
    std::string lastGood_;
    bool changeFailed_ = false;
    bool building_ = false;
    bool stopRequested_ = false;
    bool closeRequested_ = false;
    bool buildStopped_ = false;
    // The caption carries the stopped run's note; the caption without it.
    bool stoppedNote_ = false;
    std::string captionUnderNote_;
    // The last word given at Display on pixel values the thumbnails do not use.
    std::string toldPixels_;
    // While a run's workers are going: stops them and waits until each has left the codec.
    std::function<void()> stopWorkers_;
    std::string buildCaption_;  // the window's caption when the thumbnail run began
};

}  // namespace corvane::ui
