// A real main window in the test process: the form model on the Win32 file system and working
// location, with recording doubles for the shell, help, message boxes, settings, clock and
// process, started as the program starts it (Load on the hidden window, then shown). The start
// folder holds a.gif, b.jpg, c.png and notes.txt, and the subfolders "sub" (with x.gif and the
// folder "deeper") and "other".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_platform.h"
#include "support/doubles.h"
#include "ui/frm_corvane.h"
#include "ui/win32/accessible_names.h"
#include "ui/win32/main_view.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {

// The fixed clock, with a hook run whenever the time is read (the page's heading reads it).
class WatchedClock : public FixedClock {
public:
    std::function<void()> onNow;
    platform::LocalTime Now() override {
        if (onNow) onNow();
        return FixedClock::Now();
    }
};

// Records what the view gives screen readers: the name and description each window holds now,
// and each taking back, with whether the window still existed then.
class RecordingNames : public ui::win32::AccessibleNames {
public:
    struct Given {
        std::wstring name, description;
    };
    struct TakenBack {
        HWND window;
        bool windowExisted;
    };
    std::map<HWND, Given> given;
    std::vector<TakenBack> takenBack;

    void Give(HWND window, const std::wstring& name, const std::wstring& description) override {
        given[window] = {name, description};
    }
    void TakeBack(HWND window) override {
        takenBack.push_back({window, IsWindow(window) != FALSE});
        given.erase(window);
    }
};

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Closes the window without unloading it and starts the program again on the same
    // services (and whatever `settings` holds now), as SetUp did.
    void Restart();

    // Runs the messages already queued, through the view's keyboard handling as the program's
    // loop does.
    void Pump();
    HWND Window() const { return view->Window(); }
    HWND PeerOf(const ui::Control& c) const { return view->Peer(c); }
    // A control's notification to the window, as the control itself sends it.
    void Notify(const ui::Control& c, UINT code);
    // A menu command, as choosing the item sends it.
    void ChooseMenu(const ui::Control& item);
    // Gives `control` the keyboard focus, the window made active first: another test's window
    // (tests run side by side) may have taken the activation. False when it cannot.
    bool Focus(HWND control);
    // A key pressed and released on `target`, through accelerators and dialog keys.
    void PressKey(HWND target, UINT key, bool withCtrl = false);
    // A double-click with the mouse on line `index` of a list box: the button messages the
    // system posts, at the middle of the line's rectangle, through the message loop.
    void DoubleClickLine(HWND list, int index);
    // A mouse click on a button, as the user's pointer gives it.
    void ClickWithMouse(HWND button);
    // Letters and digits typed on the keyboard into `target`, which has the focus.
    void TypeKeys(HWND target, const std::string& keys);

    static std::string Text(HWND hwnd);
    // The text the window's tooltips show for `tool`, a control of `owner`; "<none>" without one.
    static std::string TooltipOf(HWND tooltips, HWND owner, HWND tool);
    static std::vector<std::string> ListItems(HWND list);
    static std::vector<std::string> ComboItems(HWND combo);
    RECT ClientRectOf(HWND child) const;

    // Which help viewer the model gets; a test that wants the real one sets it before SetUp.
    platform::HelpViewer* helpViewer = nullptr;

    ScratchFolder folder;
    platform::win32::Win32FileSystem fileSystem;
    platform::win32::Win32WorkingLocation location;
    platform::win32::Win32Regional regional;
    platform::win32::Win32CodePage codePage;
    platform::win32::Win32Collation collation;
    RecordingShell shell;
    RecordingHelp help;
    RecordingDialogs dialogs;
    WatchedClock clock;
    MemorySettings settings;
    FixedDocuments documents;
    FakeProcess process;
    platform::Services services;  // what the model was given
    RecordingNames spokenNames;   // what the view gives screen readers
    std::unique_ptr<ui::frmCorvane> model;
    std::unique_ptr<ui::win32::MainView> view;
};

}  // namespace corvane::testing
