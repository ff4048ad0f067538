// The Win32 view of the main window: one real window, one peer widget per control of the form
// model, a menu bar and accelerators built from the model's menu items. The view pushes every
// model change into its widget and turns every user action into the model's event; it keeps no
// state of its own beyond the widgets.
#pragma once

#include <windows.h>
// platform::Dialogs has a MessageBox member; the Windows macro would rename it.
#undef MessageBox

#include <exception>
#include <string>
#include <vector>

#include "ui/frm_corvane.h"
#include "ui/win32/accessible_names.h"

namespace corvane::ui::win32 {

// Where a window belongs on the screens (all in screen pixels): `window` as it is while a piece
// of its title bar (the top `titleHeight` pixels) of at least 32 pixels wide and
// min(32, titleHeight) high lies inside one of `workAreas`; otherwise moved into `nearestWork`,
// the work area of the monitor nearest to it. A window larger than `nearestWork` shrinks to fit
// it, never below `minimum`, and moves into it along the axis it shrank in.
RECT PlaceOnScreen(const RECT& window, const std::vector<RECT>& workAreas, const RECT& nearestWork,
                   int titleHeight, SIZE minimum);

class MainView final : public ControlObserver {
public:
    // `names` gives each control the name screen readers say for it; it outlives the view.
    MainView(frmCorvane& model, AccessibleNames& names);
    ~MainView() override;
    MainView(const MainView&) = delete;
    MainView& operator=(const MainView&) = delete;

    // Creates the main window, hidden, with every control, the menu bar, the tooltips and the
    // accelerators, and starts observing the model. False when the window cannot be created.
    bool Create(HINSTANCE instance);

    HWND Window() const { return hwnd_; }
    HWND Tooltips() const { return tooltips_; }
    HACCEL Accelerators() const { return accelerators_; }
    // The widget of a control (null for menus and the common dialog).
    HWND Peer(const Control& control) const;
    // The WM_COMMAND identifier of a control or menu item (0 when it has none).
    UINT CommandId(const Control& control) const;

    // After start-up has restored the window's place: a window whose title bar cannot be reached
    // on any screen moves onto the nearest one, and a window larger than its screen's work area
    // shrinks to fit it, never below the minimum size. Anything else stays exactly as restored.
    // The model takes a change as it takes the user's move, so Exit stores the new place.
    void KeepOnScreen();

    // For the message loop: accelerators, then dialog-style keyboard navigation (Tab, arrows,
    // Enter). True when the message was handled and must not be dispatched.
    bool PreTranslate(MSG& msg);
    // Runs the messages already queued, as the main loop would; the model calls it while it
    // makes thumbnails.
    void PumpPending();

    // Twips per pixel of the screen the window is laid out for.
    double TwipsPerPixelX() const { return tppX_; }
    double TwipsPerPixelY() const { return tppY_; }

    // An exception that reached the window procedure (it must not cross into Windows); taken
    // once. The model traps its failures, so in practice only an ended process arrives here.
    std::exception_ptr TakeException();

    // Within a user action a change is noted and shown when the model flushes, once per
    // control and property; outside one it shows at once.
    void OnChanged(Control& control, Prop what) override;
    void Flush() override;

private:
    void Apply(Control& control, Prop what);

    struct Widget {
        Control* control = nullptr;
        HWND hwnd = nullptr;
        UINT id = 0;
        HMENU parentMenu = nullptr;  // menu items: the menu that holds them
        int position = -1;           // top-level menus: place in the menu bar
    };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

    // Message handlers.
    void OnCreate();
    void OnCommand(UINT id, UINT code, HWND from);
    void OnSizeOrMove(UINT sizeType);
    WindowState ActualState() const;
    void OnGetMinMaxInfo(MINMAXINFO& info);
    void OnClose();
    void OnActivate(bool active);
    void OnNextDialogControl(WPARAM wp, LPARAM lp);
    LRESULT OnControlColor(HDC dc, HWND control, UINT msg, WPARAM wp, LPARAM lp);
    void OnMeasureItem(MEASUREITEMSTRUCT& mis);
    void OnDrawItem(const DRAWITEMSTRUCT& dis);

    // Building the window.
    void CreateControls();
    void CreateMenuBar();
    void CreateTooltips();
    void BuildAccelerators();
    HWND CreatePeer(Control& control, UINT id);
    void GiveNames();
    void TakeBackNames();

    // Model -> widget.
    void ApplyAll();
    void ApplyBounds(Control& control);
    void ApplyFormBounds();
    void ApplyCaption(Control& control);
    void ApplyToolTip(const Widget& p);
    void SendToolTip(const Widget& p, UINT message);
    void ApplyPointer();
    bool SetPointerCursor();
    void ApplyEnabled(Control& control);
    void ApplyValue(Control& control);
    void ApplyItems(Control& control);
    void ApplySelection(Control& control);
    void ApplyMenuCaption(const Widget& peer);
    void ApplyMenuEnabled(const Widget& peer);
    void ApplyMenuChecked(const Widget& peer);
    void FillDrives();
    void FillDirectories();
    void FillFiles();
    void SelectDrive();
    void MoveTabStopToChosenOption(OptionButton& option);

    // Widget -> model.
    void OnDriveListCommand(UINT code);
    void OnDirListCommand(UINT code);
    void OnFileListCommand(UINT code);
    void OnEnter();
    void OpenSelectedDirectory();

    // Geometry.
    RECT PixelRect(const Control& control) const;
    int ToPixelsX(float twips) const;
    int ToPixelsY(float twips) const;
    int SizeToPixelsX(float twips) const;
    int SizeToPixelsY(float twips) const;

    Widget* FindPeer(const Control& control);
    const Widget* FindPeer(const Control& control) const;
    Widget* FindPeerById(UINT id);
    Widget* FindPeerByWindow(HWND hwnd);

    frmCorvane& model_;
    AccessibleNames& names_;
    bool named_ = false;
    HINSTANCE instance_ = nullptr;
    HWND hwnd_ = nullptr;
    HWND tooltips_ = nullptr;
    HMENU menuBar_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HFONT font_ = nullptr;
    double tppX_ = 15, tppY_ = 15;
    int itemHeight_ = 16;
    std::vector<Widget> peers_;
    HWND lastFocus_ = nullptr;
    // Set while the view itself changes a widget, so the widget's echo is not taken for the
    // user's action.
    int echo_ = 0;
    std::exception_ptr exception_;
    // Changes of the current user action not shown yet, in the order first seen.
    std::vector<std::pair<Control*, Prop>> pending_;
};

}  // namespace corvane::ui::win32
