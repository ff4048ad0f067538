#include "ui/win32/main_view.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/win32/text.h"
#include "ui/paths.h"
#include "ui/win32/list_icons.h"
#include "ui/win32/resource.h"

namespace corvane::ui::win32 {

using platform::win32::Narrow;
using platform::win32::Widen;

namespace {

const wchar_t kWindowClass[] = L"CorvaneMainWindow";

// Control identifiers start above IDOK/IDCANCEL; menu commands have their own range.
const UINT kFirstControlId = 100;
const UINT kFirstMenuId = 1000;

bool IsWindowed(Kind kind) {
    switch (kind) {
    case Kind::Form:
    case Kind::Menu:
    case Kind::MenuItem:
    case Kind::CommonDialog:
        return false;
    default:
        return true;
    }
}

bool IsMenu(Kind kind) { return kind == Kind::Menu || kind == Kind::MenuItem; }

// The sunken 3D edge of text boxes and lists, unless the design says "no border".
DWORD ExtendedStyleFor(const Control& c) {
    switch (c.GetKind()) {
    case Kind::TextBox:
    case Kind::DirList:
    case Kind::FileList:
        return c.border ? WS_EX_CLIENTEDGE : 0;
    default:
        return 0;
    }
}

// The hourglass while a listing or a page build runs inside one message.
class WaitCursor {
public:
    WaitCursor() : old_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(old_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR old_;
};

// Counts the view's own widget changes so their notifications are not taken for the user's.
class Echo {
public:
    explicit Echo(int& counter) : counter_(counter) { ++counter_; }
    ~Echo() { --counter_; }
    Echo(const Echo&) = delete;
    Echo& operator=(const Echo&) = delete;

private:
    int& counter_;
};

std::wstring WindowText(HWND hwnd) {
    const int n = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

// Every "&" doubled, so that the menu shows it rather than taking it for an access key.
std::wstring ShowAmpersands(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out += c;
        if (c == L'&') out += L'&';
    }
    return out;
}

bool IsRecentItem(const MenuItem& item) { return item.Name() == "mnuDir"; }

std::wstring MenuText(const MenuItem& item) {
    // A recent folder is a name, not a caption: shortened first, so that a doubled "&" is
    // never cut in two. The model keeps the full name.
    std::wstring text =
        Widen(IsRecentItem(item) ? RecentFolderShown(item.Caption()) : item.Caption());
    if (IsRecentItem(item)) text = ShowAmpersands(text);
    if (!item.shortcut.empty()) text += L"\t" + Widen(item.shortcut);
    return text;
}

// The smallest piece of the title bar that must be on a screen for the user to reach it.
const int kReachablePixels = 32;

// GetSystemMetrics' index of the padding around a window's frame: Vista and later, 0 before.
const int kPaddedBorderMetric = 92;

BOOL CALLBACK CollectWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcWork);
    return TRUE;
}

}  // namespace

RECT PlaceOnScreen(const RECT& window, const std::vector<RECT>& workAreas, const RECT& nearestWork,
                   int titleHeight, SIZE minimum) {
    const RECT title{window.left, window.top, window.right, window.top + titleHeight};
    bool reachable = false;
    for (const RECT& work : workAreas) {
        RECT piece;
        if (IntersectRect(&piece, &title, &work) && piece.right - piece.left >= kReachablePixels &&
            piece.bottom - piece.top >= std::min(kReachablePixels, titleHeight))
            reachable = true;
    }
    const RECT& work = nearestWork;
    LONG width = window.right - window.left, height = window.bottom - window.top;
    const bool tooWide = width > work.right - work.left;
    const bool tooTall = height > work.bottom - work.top;
    if (tooWide) width = std::max(work.right - work.left, minimum.cx);
    if (tooTall) height = std::max(work.bottom - work.top, minimum.cy);
    LONG left = window.left, top = window.top;
    if (!reachable || tooWide)
        left = std::clamp(left, work.left, std::max(work.left, work.right - width));
    if (!reachable || tooTall)
        top = std::clamp(top, work.top, std::max(work.top, work.bottom - height));
    return {left, top, left + width, top + height};
}

MainView::MainView(frmCorvane& model, AccessibleNames& names) : model_(model), names_(names) {}

MainView::~MainView() {
    if (model_.observer.observer == this) model_.observer.observer = nullptr;
    model_.pumpEvents = nullptr;
    if (hwnd_) {
        TakeBackNames();
        // From here on the window gets default handling only: nothing reaches the model.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (tooltips_) DestroyWindow(tooltips_);
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
    if (font_) DeleteObject(font_);
}

bool MainView::Create(HINSTANCE instance) {
    instance_ = instance;

    HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    tppX_ = 1440.0 / (dpiX > 0 ? dpiX : 96);
    tppY_ = 1440.0 / (dpiY > 0 ? dpiY : 96);

    const Form& form = model_.form;
    const int fontHeight = -static_cast<int>(std::lround(form.fontSize * (1440.0 / tppY_) / 72.0));
    font_ = CreateFontW(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, Widen(form.fontName).c_str());
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font_);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        // Room for a 16-pixel picture at 96 DPI, more when the text is taller.
        itemHeight_ =
            std::max<int>(tm.tmHeight + 2, static_cast<int>(std::lround(16 * 15 / tppY_)));
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, kWindowClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_CORVANE));
        if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
        wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_CORVANE),
                                                   IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0));
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&wc)) return false;
    }

    const TwipsRect& b = form.Bounds();
    CreateWindowExW(0, kWindowClass, Widen(form.Caption()).c_str(), WS_OVERLAPPEDWINDOW,
                    ToPixelsX(b.left), ToPixelsY(b.top), SizeToPixelsX(b.width),
                    SizeToPixelsY(b.height), nullptr, nullptr, instance, this);
    if (!hwnd_) return false;

    model_.ownerWindow = reinterpret_cast<uintptr_t>(hwnd_);
    model_.diaCommon.ownerWindow = model_.ownerWindow;
    model_.observer.observer = this;
    model_.pumpEvents = [this] { PumpPending(); };
    return true;
}

void MainView::PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the main loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HWND MainView::Peer(const Control& control) const {
    const auto* p = FindPeer(control);
    return p ? p->hwnd : nullptr;
}

UINT MainView::CommandId(const Control& control) const {
    const auto* p = FindPeer(control);
    return p ? p->id : 0;
}

bool MainView::PreTranslate(MSG& msg) {
    if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
    if (tooltips_ && msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
        SendMessageW(tooltips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    if (accelerators_ && TranslateAcceleratorW(hwnd_, accelerators_, &msg)) return true;
    return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

std::exception_ptr MainView::TakeException() {
    std::exception_ptr e = exception_;
    exception_ = nullptr;
    return e;
}

// ---- window procedure: it only dispatches --------------------------------------------------

LRESULT CALLBACK MainView::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        auto* view = static_cast<MainView*>(cs->lpCreateParams);
        view->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* self = reinterpret_cast<MainView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    // No exception may unwind through Windows' own frames.
    try {
        switch (msg) {
        case WM_COMMAND:
        case WM_SIZE:
        case WM_MOVE:
        case WM_CLOSE:
        case WM_ENDSESSION: {
            // A message that reaches the model is one user action.
            frmCorvane::Action action(self->model_);
            return self->HandleMessage(msg, wp, lp);
        }
        default:
            return self->HandleMessage(msg, wp, lp);
        }
    } catch (...) {
        if (!self->exception_) self->exception_ = std::current_exception();
        return 0;
    }
}

LRESULT MainView::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
        return 0;
    case WM_SIZE:
        OnSizeOrMove(static_cast<UINT>(wp));
        return 0;
    case WM_MOVE:
        OnSizeOrMove(IsIconic(hwnd_) ? SIZE_MINIMIZED : SIZE_RESTORED);
        return 0;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lp));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        // The controls still exist here; what was given for them goes before they do.
        TakeBackNames();
        return 0;
    case WM_SETCURSOR:
        // Controls ask their parent first: one answer covers the whole client area.
        if (LOWORD(lp) == HTCLIENT && SetPointerCursor()) return TRUE;
        return DefWindowProcW(hwnd_, msg, wp, lp);
    case WM_QUERYENDSESSION:
        return TRUE;  // nothing to ask: the settings are saved when the session really ends
    case WM_ENDSESSION:
        // Windows ending the session unloads the window as a close does. A cancelled end
        // changes nothing.
        // A thumbnail run stops at once; its workers finish the photo each has begun (a
        // moment), and nothing returns to the run.
        if (wp) {
            if (model_.Building()) model_.UserEndSession();
            OnClose();
        }
        return 0;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wp) != WA_INACTIVE);
        return 0;
    case WM_SETFOCUS:
        OnActivate(true);
        return 0;
    case WM_NEXTDLGCTL:
        OnNextDialogControl(wp, lp);
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        return OnControlColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), msg, wp, lp);
    case WM_MEASUREITEM:
        OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
        return TRUE;
    case WM_DRAWITEM:
        OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    default:
        return DefWindowProcW(hwnd_, msg, wp, lp);
    }
}

// ---- building the window ------------------------------------------------------------------

void MainView::OnCreate() {
    Echo echo(echo_);
    CreateControls();
    GiveNames();
    CreateMenuBar();
    CreateTooltips();
    BuildAccelerators();
    ApplyAll();
}

void MainView::GiveNames() {
    for (const auto& p : peers_)
        if (p.hwnd && !p.control->accessibleName.empty())
            names_.Give(p.hwnd, Widen(p.control->accessibleName),
                        Widen(p.control->accessibleDescription));
    named_ = true;
}

void MainView::TakeBackNames() {
    if (!named_) return;
    named_ = false;
    for (const auto& p : peers_)
        if (p.hwnd && !p.control->accessibleName.empty()) names_.TakeBack(p.hwnd);
}

void MainView::CreateControls() {
    // Peers of the windowed controls, in tab order: creation order is the Tab key's order.
    std::vector<Control*> controls;
    for (Control* c : model_.AllControls())
        if (IsWindowed(c->GetKind())) controls.push_back(c);
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; });

    UINT id = kFirstControlId;
    for (Control* c : controls) {
        peers_.push_back({c, nullptr, id++, nullptr});
        const size_t at = peers_.size() - 1;
        HWND hwnd = CreatePeer(*c, peers_[at].id);
        peers_[at].hwnd = hwnd;
    }

    // Make the stacking order the tab order, then put the frames beneath everything so they
    // never paint over the controls they hold.
    HWND after = HWND_TOP;
    for (const auto& p : peers_) {
        if (!p.hwnd) continue;
        SetWindowPos(p.hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = p.hwnd;
    }
    for (const auto& p : peers_)
        if (p.hwnd && p.control->GetKind() == Kind::Frame)
            SetWindowPos(p.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND MainView::CreatePeer(Control& c, UINT id) {
    const wchar_t* cls = L"BUTTON";
    DWORD style = WS_CHILD | WS_GROUP;
    std::wstring text;
    if (auto* cc = dynamic_cast<CaptionControl*>(&c)) text = Widen(cc->Caption());
    switch (c.GetKind()) {
    case Kind::CommandButton:
        style |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
    case Kind::CheckBox:
        // The model decides the state: the box only reports the click.
        style |= BS_CHECKBOX | WS_TABSTOP;
        break;
    case Kind::OptionButton: {
        auto& o = static_cast<OptionButton&>(c);
        // Automatic, so the arrow keys choose within the frame as users expect; the model's
        // choice is pushed back after every click.
        style |= BS_AUTORADIOBUTTON;
        // One group per frame for the arrow keys; only the chosen option takes Tab.
        if (!o.group.empty() && o.group.front() != &o) style &= ~WS_GROUP;
        break;
    }
    case Kind::Frame:
        style |= BS_GROUPBOX;
        break;
    case Kind::TextBox: {
        cls = L"EDIT";
        style |= ES_AUTOHSCROLL | WS_TABSTOP;
        if (c.alignment == Align::Right) style |= ES_RIGHT;
        // The count box only reports; it stays in the Tab order so a screen reader reaches it.
        if (&c == &model_.txtFileCount) style |= ES_READONLY;
        break;
    }
    case Kind::DriveList:
        cls = L"COMBOBOX";
        style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
        break;
    case Kind::DirList:
        cls = L"LISTBOX";
        style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                 WS_VSCROLL | WS_TABSTOP;
        break;
    case Kind::FileList:
        cls = L"LISTBOX";
        style |= LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
        break;
    default:
        return nullptr;
    }
    if (c.Visible()) style |= WS_VISIBLE;
    if (!c.Enabled()) style |= WS_DISABLED;

    const RECT r = PixelRect(c);
    HWND hwnd = CreateWindowExW(ExtendedStyleFor(c), cls, text.c_str(), style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance_,
                                nullptr);
    if (!hwnd) return nullptr;
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // Narrow margins: the pixel boxes are only a few digits wide.
    if (c.GetKind() == Kind::TextBox)
        SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(0, 1));
    return hwnd;
}

void MainView::CreateMenuBar() {
    menuBar_ = CreateMenu();
    UINT id = kFirstMenuId;
    // A top-level menu with items becomes a drop-down; one without (DateTime) is a plain item
    // of the bar.
    auto hasItems = [this](const Control* menu) {
        for (const Control* c : model_.AllControls())
            if (c->GetKind() == Kind::MenuItem && c->Container() == menu) return true;
        return false;
    };
    std::vector<std::pair<const Control*, HMENU>> popups;
    for (Control* c : model_.AllControls()) {
        if (!IsMenu(c->GetKind())) continue;
        auto& item = static_cast<MenuItem&>(*c);
        Widget peer{c, nullptr, id++, nullptr};
        if (c->GetKind() == Kind::Menu) {
            peer.parentMenu = menuBar_;
            peer.position = GetMenuItemCount(menuBar_);
            if (hasItems(c)) {
                HMENU popup = CreatePopupMenu();
                popups.push_back({c, popup});
                AppendMenuW(menuBar_, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                            MenuText(item).c_str());
            } else {
                AppendMenuW(menuBar_, MF_STRING, peer.id, MenuText(item).c_str());
            }
        } else {
            for (const auto& [menu, popup] : popups)
                if (menu == c->Container()) peer.parentMenu = popup;
            if (!peer.parentMenu) continue;
            if (item.IsSeparator())
                AppendMenuW(peer.parentMenu, MF_SEPARATOR, peer.id, nullptr);
            else
                AppendMenuW(peer.parentMenu, MF_STRING, peer.id, MenuText(item).c_str());
        }
        peers_.push_back(peer);
    }
    SetMenu(hwnd_, menuBar_);
}

void MainView::CreateTooltips() {
    tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                instance_, nullptr);
    if (!tooltips_) return;
    for (const auto& p : peers_)
        if (p.hwnd && !p.control->tooltip.empty()) SendToolTip(p, TTM_ADDTOOLW);
}

// A control's tooltip given to the tooltips window: added, or its text changed.
void MainView::SendToolTip(const Widget& p, UINT message) {
    std::wstring text = Widen(p.control->tooltip);
    TOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    // No TTF_SUBCLASS: a subclassed list pays for every message it gets, and filling
    // 100,000 names took seconds. The message loop relays the mouse instead.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = hwnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(p.hwnd);
    ti.lpszText = text.data();
    SendMessageW(tooltips_, message, 0, reinterpret_cast<LPARAM>(&ti));
}

void MainView::BuildAccelerators() {
    std::vector<ACCEL> keys;
    for (const auto& p : peers_) {
        if (p.control->GetKind() != Kind::MenuItem) continue;
        const std::string& s = static_cast<MenuItem*>(p.control)->shortcut;
        if (s.empty()) continue;
        ACCEL a{};
        a.cmd = static_cast<WORD>(p.id);
        a.fVirt = FVIRTKEY;
        std::string key = s;
        if (key.rfind("Ctrl+", 0) == 0) {
            a.fVirt |= FCONTROL;
            key = key.substr(5);
        }
        if (key.size() == 1) {
            a.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(key[0])));
        } else if (key.size() >= 2 && key[0] == 'F') {
            a.key = static_cast<WORD>(VK_F1 + std::stoi(key.substr(1)) - 1);
        } else {
            continue;
        }
        keys.push_back(a);
    }
    if (!keys.empty())
        accelerators_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

// ---- model -> widgets ---------------------------------------------------------------------

void MainView::ApplyAll() {
    // The drive list shows the drives from the start, as the real control reads them itself.
    if (model_.drvDisk.Drives().empty()) model_.drvDisk.RefreshDrives();
    for (auto& p : peers_) {
        Control& c = *p.control;
        if (IsMenu(c.GetKind())) {
            ApplyMenuEnabled(p);
            ApplyMenuChecked(p);
            continue;
        }
        ApplyValue(c);
        ApplyItems(c);
    }
}

void MainView::OnChanged(Control& control, Prop what) {
    // "Building" must be seen while the page is written, before the action ends.
    const bool showNow = control.GetKind() == Kind::CommandButton && what == Prop::Caption;
    if (model_.InAction() && !showNow) {
        const std::pair<Control*, Prop> change{&control, what};
        if (std::find(pending_.begin(), pending_.end(), change) == pending_.end())
            pending_.push_back(change);
        return;
    }
    Apply(control, what);
}

void MainView::Flush() {
    // Showing a change can bring messages that change the model again: those are shown too.
    while (!pending_.empty()) {
        std::vector<std::pair<Control*, Prop>> changes;
        changes.swap(pending_);
        for (const auto& [control, what] : changes) Apply(*control, what);
    }
}

void MainView::Apply(Control& control, Prop what) {
    if (&control == &model_.form) {
        switch (what) {
        case Prop::Caption:
            SetWindowTextW(hwnd_, Widen(model_.form.Caption()).c_str());
            break;
        case Prop::Bounds:
            ApplyFormBounds();
            break;
        case Prop::WindowState:
            // Only a change the program makes; the user's own arrives already done.
            if (IsWindowVisible(hwnd_) && model_.form.State() != ActualState()) {
                Echo echo(echo_);
                const WindowState s = model_.form.State();
                ShowWindow(hwnd_, s == WindowState::Minimized   ? SW_MINIMIZE
                                  : s == WindowState::Maximized ? SW_MAXIMIZE
                                                                : SW_RESTORE);
            }
            break;
        case Prop::Enabled:
            EnableWindow(hwnd_, model_.form.Enabled());
            break;
        case Prop::MousePointer:
            ApplyPointer();
            break;
        default:
            break;
        }
        return;
    }
    Widget* p = FindPeer(control);
    if (!p) return;
    if (IsMenu(control.GetKind())) {
        if (what == Prop::Caption) ApplyMenuCaption(*p);
        if (what == Prop::Enabled) ApplyMenuEnabled(*p);
        if (what == Prop::Checked) ApplyMenuChecked(*p);
        return;
    }
    switch (what) {
    case Prop::Caption:
    case Prop::Text:
        ApplyCaption(control);
        break;
    case Prop::Enabled:
        ApplyEnabled(control);
        break;
    case Prop::Visible:
        if (p->hwnd) ShowWindow(p->hwnd, control.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
    case Prop::Value:
        ApplyValue(control);
        break;
    case Prop::Bounds:
        ApplyBounds(control);
        break;
    case Prop::Items:
        ApplyItems(control);
        break;
    case Prop::Selection:
        ApplySelection(control);
        break;
    case Prop::ToolTip:
        ApplyToolTip(*p);
        break;
    default:
        break;
    }
}

void MainView::ApplyToolTip(const Widget& p) {
    if (!tooltips_ || !p.hwnd) return;
    // A control may gain its tooltip at run time (the pixel boxes with thumbnails) or lose it.
    TOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = hwnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(p.hwnd);
    const bool added = SendMessageW(tooltips_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti));
    if (p.control->tooltip.empty()) {
        if (added) SendMessageW(tooltips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        return;
    }
    SendToolTip(p, added ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW);
}

// The pointer the model asks for, over the window's client area and its controls.
bool MainView::SetPointerCursor() {
    if (model_.form.Pointer() != MousePointer::ArrowHourglass) return false;
    SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
    return true;
}

void MainView::ApplyPointer() {
    // Shown at once where the mouse is over the window; elsewhere at its next move onto it.
    POINT at{};
    if (!GetCursorPos(&at)) return;
    HWND under = WindowFromPoint(at);
    if (!under || (under != hwnd_ && !IsChild(hwnd_, under))) return;
    if (!SetPointerCursor()) SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void MainView::ApplyCaption(Control& c) {
    HWND hwnd = Peer(c);
    if (!hwnd) return;
    std::wstring text;
    if (auto* cc = dynamic_cast<CaptionControl*>(&c))
        text = Widen(cc->Caption());
    else if (auto* t = dynamic_cast<TextBox*>(&c))
        text = Widen(t->Text());
    // The user's own typing comes back from the model unchanged; leave the caret alone.
    if (WindowText(hwnd) == text) return;
    Echo echo(echo_);
    SetWindowTextW(hwnd, text.c_str());
    // "Building" must be seen while the page is written, before the message loop runs again.
    if (c.GetKind() == Kind::CommandButton) UpdateWindow(hwnd);
}

void MainView::ApplyEnabled(Control& c) {
    HWND hwnd = Peer(c);
    if (!hwnd) return;
    // A keyboard user must not be left on a control that no longer takes input.
    if (!c.Enabled() && GetFocus() == hwnd) OnNextDialogControl(0, 0);
    EnableWindow(hwnd, c.Enabled());
}

void MainView::ApplyValue(Control& c) {
    HWND hwnd = Peer(c);
    if (!hwnd) return;
    if (c.GetKind() == Kind::CheckBox) {
        const int v = static_cast<CheckBox&>(c).Value();
        SendMessageW(hwnd, BM_SETCHECK,
                     v == 0   ? BST_UNCHECKED
                     : v == 1 ? BST_CHECKED
                              : BST_INDETERMINATE,
                     0);
    } else if (c.GetKind() == Kind::OptionButton) {
        auto& o = static_cast<OptionButton&>(c);
        SendMessageW(hwnd, BM_SETCHECK, o.Value() ? BST_CHECKED : BST_UNCHECKED, 0);
        MoveTabStopToChosenOption(o);
    }
}

void MainView::MoveTabStopToChosenOption(OptionButton& option) {
    const std::vector<OptionButton*>& group = option.group;
    if (group.empty()) return;
    const OptionButton* chosen = group.front();
    for (const OptionButton* o : group)
        if (o->Value()) chosen = o;
    for (const OptionButton* o : group) {
        HWND hwnd = Peer(*o);
        if (!hwnd) continue;
        LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        style = o == chosen ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    }
}

void MainView::ApplyItems(Control& c) {
    switch (c.GetKind()) {
    case Kind::DriveList:
        FillDrives();
        break;
    case Kind::DirList:
        FillDirectories();
        break;
    case Kind::FileList:
        FillFiles();
        break;
    default:
        break;
    }
}

void MainView::ApplySelection(Control& c) {
    HWND hwnd = Peer(c);
    if (!hwnd) return;
    switch (c.GetKind()) {
    case Kind::DriveList:
        SelectDrive();
        break;
    case Kind::DirList:
        SendMessageW(hwnd, LB_SETCURSEL, static_cast<WPARAM>(model_.dirDirectory.CurrentItem()), 0);
        break;
    case Kind::FileList:
        SendMessageW(hwnd, LB_SETCURSEL, static_cast<WPARAM>(model_.filFile.ListIndex()), 0);
        break;
    default:
        break;
    }
}

void MainView::FillDrives() {
    HWND combo = Peer(model_.drvDisk);
    if (!combo) return;
    Echo echo(echo_);
    const auto& drives = model_.drvDisk.Drives();
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const auto& d : drives)
        SendMessageW(combo, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Widen(d.displayText).c_str()));
    SelectDrive();
    // The drop-down shows every drive, up to a dozen at a time.
    RECT r = PixelRect(model_.drvDisk);
    const int shown = std::clamp(static_cast<int>(drives.size()), 1, 12);
    SetWindowPos(combo, nullptr, 0, 0, r.right - r.left,
                 (r.bottom - r.top) + shown * itemHeight_ + 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainView::SelectDrive() {
    HWND combo = Peer(model_.drvDisk);
    if (!combo) return;
    const auto& drives = model_.drvDisk.Drives();
    // The model reads its drives itself when it is given one; show what it read.
    if (static_cast<size_t>(SendMessageW(combo, CB_GETCOUNT, 0, 0)) != drives.size()) {
        FillDrives();
        return;
    }
    const std::string& drive = model_.drvDisk.Drive();
    int index = -1;
    if (!drive.empty()) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
        for (size_t i = 0; i < drives.size(); ++i)
            if (drives[i].letter == letter) index = static_cast<int>(i);
    }
    if (static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) != index)
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainView::FillDirectories() {
    HWND list = Peer(model_.dirDirectory);
    if (!list) return;
    const auto& items = model_.dirDirectory.Items();
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    size_t bytes = 0;
    for (const auto& item : items) bytes += (item.text.size() + 1) * sizeof(wchar_t);
    SendMessageW(list, LB_INITSTORAGE, items.size(), static_cast<LPARAM>(bytes));
    for (const auto& item : items)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item.text).c_str()));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(model_.dirDirectory.CurrentItem()), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void MainView::FillFiles() {
    HWND list = Peer(model_.filFile);
    if (!list) return;
    const std::vector<std::string>& names = model_.filFile.List().Names();
    // One pass with drawing off and the storage reserved up front: large folders stay fast.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    size_t bytes = 0;
    for (const auto& n : names) bytes += (n.size() + 1) * sizeof(wchar_t);
    SendMessageW(list, LB_INITSTORAGE, names.size(), static_cast<LPARAM>(bytes));
    std::wstring wide;
    for (const auto& n : names) {
        wide = Widen(n);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(model_.filFile.ListIndex()), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void MainView::ApplyMenuCaption(const Widget& p) {
    if (!p.parentMenu) return;
    auto& item = static_cast<MenuItem&>(*p.control);
    if (item.IsSeparator()) return;
    std::wstring text = MenuText(item);
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STRING;
    mii.dwTypeData = text.data();
    if (p.parentMenu == menuBar_) {
        SetMenuItemInfoW(menuBar_, static_cast<UINT>(p.position), TRUE, &mii);
        DrawMenuBar(hwnd_);
    } else {
        SetMenuItemInfoW(p.parentMenu, p.id, FALSE, &mii);
    }
}

void MainView::ApplyMenuChecked(const Widget& p) {
    if (!p.parentMenu || p.parentMenu == menuBar_) return;
    const bool checked = static_cast<const MenuItem&>(*p.control).Checked();
    CheckMenuItem(p.parentMenu, p.id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void MainView::ApplyMenuEnabled(const Widget& p) {
    if (!p.parentMenu) return;
    const UINT state = p.control->Enabled() ? MF_ENABLED : MF_GRAYED;
    if (p.parentMenu == menuBar_) {
        EnableMenuItem(menuBar_, static_cast<UINT>(p.position), MF_BYPOSITION | state);
        DrawMenuBar(hwnd_);
    } else {
        EnableMenuItem(p.parentMenu, p.id, MF_BYCOMMAND | state);
    }
}

// ---- geometry -----------------------------------------------------------------------------

int MainView::ToPixelsX(float twips) const { return static_cast<int>(std::lround(twips / tppX_)); }
int MainView::ToPixelsY(float twips) const { return static_cast<int>(std::lround(twips / tppY_)); }

// Window sizes round up, so the pixel size read back in twips is never below the model's value
// (a minimum of 6700 twips must not come back as 6690).
int MainView::SizeToPixelsX(float twips) const {
    return static_cast<int>(std::ceil(twips / tppX_ - 1e-6));
}
int MainView::SizeToPixelsY(float twips) const {
    return static_cast<int>(std::ceil(twips / tppY_ - 1e-6));
}

RECT MainView::PixelRect(const Control& c) const {
    // Positions inside a frame count from the frame's corner.
    float left = c.Bounds().left, top = c.Bounds().top;
    for (const Control* k = c.Container(); k && k != &model_.form; k = k->Container()) {
        left += k->Bounds().left;
        top += k->Bounds().top;
    }
    // Edges are rounded, not sizes, so neighbours that touch in twips touch on screen.
    RECT r;
    r.left = ToPixelsX(left);
    r.top = ToPixelsY(top);
    r.right = ToPixelsX(left + c.Bounds().width);
    r.bottom = ToPixelsY(top + c.Bounds().height);
    return r;
}

void MainView::ApplyBounds(Control& c) {
    HWND hwnd = Peer(c);
    if (!hwnd) return;
    const RECT r = PixelRect(c);
    int height = r.bottom - r.top;
    if (c.GetKind() == Kind::DriveList) {
        const int shown = std::clamp(static_cast<int>(model_.drvDisk.Drives().size()), 1, 12);
        height += shown * itemHeight_ + 2;
    }
    Echo echo(echo_);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The controls a frame holds sit beside it, not inside it: move them along.
    if (c.GetKind() == Kind::Frame)
        for (Control* other : model_.AllControls())
            if (other->Container() == &c) ApplyBounds(*other);
}

void MainView::ApplyFormBounds() {
    if (!hwnd_ || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
    const TwipsRect& b = model_.form.Bounds();
    Echo echo(echo_);
    SetWindowPos(hwnd_, nullptr, ToPixelsX(b.left), ToPixelsY(b.top), SizeToPixelsX(b.width),
                 SizeToPixelsY(b.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainView::KeepOnScreen() {
    if (!hwnd_ || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
    RECT window;
    if (!GetWindowRect(hwnd_, &window)) return;
    std::vector<RECT> workAreas;
    EnumDisplayMonitors(nullptr, nullptr, CollectWorkArea, reinterpret_cast<LPARAM>(&workAreas));
    MONITORINFO nearest{};
    nearest.cbSize = sizeof nearest;
    if (!GetMonitorInfoW(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &nearest)) return;
    const int titleHeight = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) +
                            GetSystemMetrics(kPaddedBorderMetric);
    const RECT placed =
        PlaceOnScreen(window, workAreas, nearest.rcWork, titleHeight,
                      {SizeToPixelsX(Form::kMinWidth), SizeToPixelsY(Form::kMinHeight)});
    if (EqualRect(&placed, &window)) return;
    // No echo: the model takes the new place as it takes the user's move.
    SetWindowPos(hwnd_, nullptr, placed.left, placed.top, placed.right - placed.left,
                 placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

ui::WindowState MainView::ActualState() const {
    if (IsIconic(hwnd_)) return WindowState::Minimized;
    if (IsZoomed(hwnd_)) return WindowState::Maximized;
    return WindowState::Normal;
}

void MainView::OnSizeOrMove(UINT sizeType) {
    if (echo_ || !hwnd_) return;
    WindowState state = WindowState::Normal;
    if (sizeType == SIZE_MINIMIZED || IsIconic(hwnd_))
        state = WindowState::Minimized;
    else if (sizeType == SIZE_MAXIMIZED || IsZoomed(hwnd_))
        state = WindowState::Maximized;
    RECT r;
    GetWindowRect(hwnd_, &r);
    // The pixels the model's own twips give are no move by the user (the first showing of the
    // window reports its size too): the model keeps its exact values.
    const TwipsRect& b = model_.form.Bounds();
    if (state == model_.form.State() && state == WindowState::Normal &&
        r.left == ToPixelsX(b.left) && r.top == ToPixelsY(b.top) &&
        r.right - r.left == SizeToPixelsX(b.width) && r.bottom - r.top == SizeToPixelsY(b.height))
        return;
    model_.UserMovedOrSized(static_cast<float>(r.left * tppX_), static_cast<float>(r.top * tppY_),
                            static_cast<float>((r.right - r.left) * tppX_),
                            static_cast<float>((r.bottom - r.top) * tppY_), state);
}

void MainView::OnGetMinMaxInfo(MINMAXINFO& info) {
    info.ptMinTrackSize.x = SizeToPixelsX(Form::kMinWidth);
    info.ptMinTrackSize.y = SizeToPixelsY(Form::kMinHeight);
}

// ---- widgets -> model ---------------------------------------------------------------------

void MainView::OnCommand(UINT id, UINT code, HWND from) {
    if (id == IDOK && code == BN_CLICKED) {
        OnEnter();
        return;
    }
    if (id == IDCANCEL) {  // Esc
        model_.UserCancel();
        return;
    }
    Widget* p = FindPeerById(id);
    if (!p) return;
    Control& c = *p->control;
    if (IsMenu(c.GetKind())) {
        // Menu items and their accelerators; a disabled item does nothing, whatever sent it.
        if (from || !c.Enabled()) return;
        auto& item = static_cast<MenuItem&>(c);
        if (&item == &model_.mnuFileDisplay || IsRecentItem(item)) {
            WaitCursor wait;
            item.Click();
        } else {
            item.Click();
        }
        return;
    }
    if (echo_) return;
    switch (c.GetKind()) {
    case Kind::CommandButton:
        // Wine sends BN_CLICKED for a disabled button too.
        if (code == BN_CLICKED && c.Enabled()) {
            WaitCursor wait;
            static_cast<CommandButton&>(c).Click();
        }
        break;
    case Kind::CheckBox:
        if (code == BN_CLICKED && c.Enabled()) {
            WaitCursor wait;
            model_.UserClickCheckBox(static_cast<CheckBox&>(c));
            ApplyValue(c);
        }
        break;
    case Kind::OptionButton:
        if (code == BN_CLICKED) {
            auto& option = static_cast<OptionButton&>(c);
            if (c.Enabled()) option.Choose();
            // The button checked itself; the model has the last word.
            for (OptionButton* o : option.group) ApplyValue(*o);
        }
        break;
    case Kind::TextBox:
        if (code == EN_CHANGE) static_cast<TextBox&>(c).SetText(Narrow(WindowText(from)));
        break;
    case Kind::DriveList:
        OnDriveListCommand(code);
        break;
    case Kind::DirList:
        OnDirListCommand(code);
        break;
    case Kind::FileList:
        OnFileListCommand(code);
        break;
    default:
        break;
    }
}

void MainView::OnDriveListCommand(UINT code) {
    HWND combo = Peer(model_.drvDisk);
    switch (code) {
    case CBN_DROPDOWN:
        // Drives come and go (a network drive mapped, a stick plugged in).
        model_.drvDisk.RefreshDrives();
        break;
    case CBN_SELCHANGE:
        // While the list is dropped down the pick is taken when it closes.
        if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) break;
        [[fallthrough]];
    case CBN_SELENDOK: {
        const int index = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
        const auto& drives = model_.drvDisk.Drives();
        if (index >= 0 && index < static_cast<int>(drives.size())) {
            const std::string text = drives[static_cast<size_t>(index)].displayText;
            WaitCursor wait;
            model_.UserPickDrive(text);
        }
        // A drive that could not be entered leaves the list on the drive the model kept.
        SelectDrive();
        break;
    }
    case CBN_SELENDCANCEL:
        SelectDrive();
        break;
    default:
        break;
    }
}

void MainView::OnDirListCommand(UINT code) {
    if (code == LBN_DBLCLK) OpenSelectedDirectory();
}

void MainView::OpenSelectedDirectory() {
    HWND list = Peer(model_.dirDirectory);
    const int index = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    const auto& items = model_.dirDirectory.Items();
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    const std::string path = items[static_cast<size_t>(index)].fullPath;
    {
        WaitCursor wait;
        model_.UserOpenDirectory(path);
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(model_.dirDirectory.CurrentItem()), 0);
}

void MainView::OnFileListCommand(UINT code) {
    HWND list = Peer(model_.filFile);
    if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
        model_.filFile.SetListIndex(static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)));
    if (code == LBN_DBLCLK) model_.filFile.DblClick();
}

// Enter: opens the folder or the file that has the focus, or presses the focused button.
void MainView::OnEnter() {
    HWND focus = GetFocus();
    if (!focus) return;
    if (focus == Peer(model_.dirDirectory)) {
        OpenSelectedDirectory();
    } else if (focus == Peer(model_.filFile)) {
        if (model_.filFile.ListIndex() >= 0) model_.filFile.DblClick();
    } else if (Widget* p = FindPeerByWindow(focus);
               p && p->control->GetKind() == Kind::CommandButton) {
        OnCommand(p->id, BN_CLICKED, focus);
    }
}

void MainView::OnClose() { model_.UserClose(); }

void MainView::OnActivate(bool active) {
    if (!active) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        return;
    }
    HWND target = lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_)
                      ? lastFocus_
                      : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (target) SetFocus(target);
}

// Sent by IsDialogMessage for the arrow keys; a plain window must move the focus itself.
void MainView::OnNextDialogControl(WPARAM wp, LPARAM lp) {
    HWND target = nullptr;
    if (LOWORD(lp))
        target = reinterpret_cast<HWND>(wp);
    else
        target = GetNextDlgTabItem(hwnd_, GetFocus(), wp != 0);
    if (target) SetFocus(target);
}

// ---- colours and owner-drawn lists --------------------------------------------------------

LRESULT MainView::OnControlColor(HDC dc, HWND control, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT brush;
    if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
        // A plain window's default is the window colour; labels, boxes, frames and read-only
        // or disabled text boxes sit on the face colour, as in a dialog.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        brush = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    } else {
        brush = DefWindowProcW(hwnd_, msg, wp, lp);
    }
    const Widget* p = FindPeerByWindow(control);
    if (!p) return brush;
    const Control& c = *p->control;
    if (c.foreColor != kDefaultColor) SetTextColor(dc, GetSysColor(c.foreColor));
    if (c.backColor != kDefaultColor) {
        SetBkColor(dc, GetSysColor(c.backColor));
        brush = reinterpret_cast<LRESULT>(GetSysColorBrush(c.backColor));
    }
    return brush;
}

void MainView::OnMeasureItem(MEASUREITEMSTRUCT& mis) {
    mis.itemHeight = static_cast<UINT>(itemHeight_);
    // The closed drive list keeps its design height.
    if (mis.CtlType == ODT_COMBOBOX && mis.itemID == static_cast<UINT>(-1)) {
        const RECT r = PixelRect(model_.drvDisk);
        mis.itemHeight = static_cast<UINT>(std::max<LONG>(r.bottom - r.top - 6, 8));
    }
}

void MainView::OnDrawItem(const DRAWITEMSTRUCT& dis) {
    HDC dc = dis.hDC;
    RECT rc = dis.rcItem;
    const bool isCombo = dis.CtlType == ODT_COMBOBOX;
    // A disabled list (while thumbnails are made) shows no selection and grey names.
    const bool disabled = (dis.itemState & ODS_DISABLED) || !IsWindowEnabled(dis.hwndItem);
    const bool selected = (dis.itemState & ODS_SELECTED) && !disabled;
    const int size = std::min<int>(rc.bottom - rc.top, itemHeight_) - 2;

    std::wstring text;
    int x = rc.left + 2;
    bool drawIcon = dis.itemID != static_cast<UINT>(-1);
    if (isCombo) {
        FillRect(dc, &rc, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        const auto& drives = model_.drvDisk.Drives();
        if (drawIcon && dis.itemID < drives.size()) {
            text = Widen(drives[dis.itemID].displayText);
            DrawDriveIcon(dc, x, rc.top + (rc.bottom - rc.top - size) / 2, size,
                          drives[dis.itemID].type);
        }
    } else {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
        const auto& items = model_.dirDirectory.Items();
        if (drawIcon && dis.itemID < items.size()) {
            const DirItem& item = items[dis.itemID];
            text = Widen(item.text);
            x += item.level * (itemHeight_ * 3 / 4);
            DrawFolderIcon(dc, x, rc.top + (rc.bottom - rc.top - size) / 2, size, item.open);
        }
    }
    if (!drawIcon) return;
    x += size + 4;

    HGDIOBJ oldFont = SelectObject(dc, font_);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The folder list marks only the name, as the classic list does.
    RECT textRect{x - 2, rc.top, isCombo ? rc.right : x + extent.cx + 2, rc.bottom};
    if (!isCombo && selected) FillRect(dc, &textRect, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                 : selected ? COLOR_HIGHLIGHTTEXT
                                            : COLOR_WINDOWTEXT));
    RECT drawRect{x, rc.top, rc.right, rc.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &drawRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT))
        DrawFocusRect(dc, &textRect);
    SelectObject(dc, oldFont);
}

// ---- look-ups -----------------------------------------------------------------------------

MainView::Widget* MainView::FindPeer(const Control& control) {
    for (auto& p : peers_)
        if (p.control == &control) return &p;
    return nullptr;
}

const MainView::Widget* MainView::FindPeer(const Control& control) const {
    for (const auto& p : peers_)
        if (p.control == &control) return &p;
    return nullptr;
}

MainView::Widget* MainView::FindPeerById(UINT id) {
    for (auto& p : peers_)
        if (p.id == id) return &p;
    return nullptr;
}

MainView::Widget* MainView::FindPeerByWindow(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (auto& p : peers_)
        if (p.hwnd == hwnd) return &p;
    return nullptr;
}

}  // namespace corvane::ui::win32
