/*
 * Reads and parses the help file afresh on each request to show a topic, then fills one reusable
 * top-level window from it. Show checks the file and topic first, makes the window if there is
 * none, and then lists, measures, lays out and selects, in that order. Window messages reach the
 * object through a pointer kept in the window's user data; picking a list entry leads back to
 * ShowTopic. Closing the window clears the handles but keeps the object, so a later request can
 * build a new window.
 */
#include "ui/win32/help_viewer.h"

#include <algorithm>
#include <cmath>

#include "identity.h"
#include "platform/win32/text.h"

namespace corvane::ui::win32 {

using platform::win32::Widen;

namespace {

const wchar_t kWindowClass[] = L"CorvaneHelpWindow";
// Child control identifiers; WM_COMMAND brings them back in the low word of wParam.
const UINT kListId = 10, kTextId = 11;
const int16_t kHelpContext = 1, kHelpQuit = 2;

// False when the file cannot be opened or a read fails part-way; in the second case `out` may hold
// the part already read.
bool ReadWholeFile(const std::string& path, std::string& out) {
    HANDLE f = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    out.clear();
    char buffer[16384];
    DWORD got = 0;
    bool ok = true;
    // A successful read of 0 bytes is the end of the file and leaves `ok` true; a failed read ends
    // the loop with `ok` false.
    while ((ok = ReadFile(f, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        out.append(buffer, got);
    CloseHandle(f);
    return ok;
}

// The edit control wants CR LF line ends.
std::wstring ForEditControl(const std::string& text) {
    std::wstring wide = Widen(text), out;
    out.reserve(wide.size() + wide.size() / 16);
    for (wchar_t ch : wide) {
        // "A\nB" becomes "A\r\nB"; without the CR the edit control would not break the line.
        if (ch == L'\n') out += L'\r';
        out += ch;
    }
    return out;
}

}  // namespace

HelpViewerWindow::HelpViewerWindow(HINSTANCE instance, platform::Dialogs& dialogs)
    : instance_(instance), dialogs_(dialogs) {}

// The user data is cleared first so that messages sent during DestroyWindow go to the default
// procedure instead of a half-destroyed object. The font goes last, after the controls that use
// it.
HelpViewerWindow::~HelpViewerWindow() {
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (font_) DeleteObject(font_);
}

void HelpViewerWindow::Tell(uintptr_t owner, const std::string& text) {
    dialogs_.MessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION,
                        std::string(identity::kProductName) + " Help");
}

void HelpViewerWindow::Show(uintptr_t owner, const std::string& file, int32_t context,
                            int16_t command) {
    // Handled before the file is read, so closing works even when the file is missing.
    // DestroyWindow leads to WM_NCDESTROY, which resets the handles.
    if (command == kHelpQuit) {
        if (hwnd_) DestroyWindow(hwnd_);
        return;
    }
    std::string content;
    if (!ReadWholeFile(file, content)) {
        Tell(owner, "Cannot open help file " + file + ".");
        return;
    }
    // Parsed into a local, so a file without topics or an unknown topic number leaves an open
    // viewer showing what it had.
    HelpFile parsed = ParseHelpFile(content);
    if (parsed.topics.empty()) {
        Tell(owner, "The help file " + file + " holds no topics.");
        return;
    }
    size_t index = 0;
    if (command == kHelpContext) {
        const HelpTopic* topic = parsed.Find(context);
        if (!topic) {
            Tell(owner, "Help topic " + std::to_string(context) + " is not in " + file + ".");
            return;
        }
        // The topic's address less that of the first element is its index, which is also its
        // position in the list box. It must be taken before `parsed` is moved from.
        index = static_cast<size_t>(topic - parsed.topics.data());
    }
    file_ = std::move(parsed);
    path_ = file;
    if (!EnsureWindow()) {
        Tell(owner, "Cannot show the help window.");
        return;
    }
    // The list has no sorting style, so entries keep file order and a list position can serve
    // directly as an index into file_.topics.
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (const HelpTopic& t : file_.topics)
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(t.title).c_str()));
    // Measuring needs the new titles and the layout needs the measured width, so the order of
    // these calls matters.
    MeasureTopics();
    Layout();
    ShowTopic(index);
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
}

// Called both by Show and by a selection in the list. LB_SETCURSEL sends no LBN_SELCHANGE, so
// setting the selection here does not call back into this method.
void HelpViewerWindow::ShowTopic(size_t index) {
    if (index >= file_.topics.size()) return;
    const HelpTopic& t = file_.topics[index];
    SendMessageW(list_, LB_SETCURSEL, index, 0);
    SetWindowTextW(text_, ForEditControl(t.text).c_str());
    const std::string name = file_.title.empty() ? std::string(identity::kProductName) + " Help"
                                                 : file_.title;
    SetWindowTextW(hwnd_, Widen(t.title + " - " + name).c_str());
}

// Creates the window hidden, since WS_VISIBLE is not among its styles; Show reveals it once it is
// filled.
bool HelpViewerWindow::EnsureWindow() {
    if (hwnd_) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A class can be registered only once per module in a process, so a window made after the
    // first finds the existing registration and skips this block.
    if (!GetClassInfoExW(instance_, kWindowClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance_;
        wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_QUESTION));
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&wc)) return false;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The size is given for 96 dpi: at 144 dpi 640 x 480 becomes 960 x 720.
    const int w = MulDiv(640, dpi, 96), h = MulDiv(480, dpi, 96);
    // The return value is not needed: WM_NCCREATE stores the handle in hwnd_ through the `this`
    // passed here, and WM_NCDESTROY clears it again if creation fails after that.
    CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                    CW_USEDEFAULT, w, h, nullptr, nullptr, instance_, this);
    return hwnd_ != nullptr;
}

// True means the message is used up and must not be dispatched again. Key messages go to the
// focused child, not to the frame, so Escape is caught here for the whole window; IsDialogMessageW
// then moves the focus between the WS_TABSTOP children.
bool HelpViewerWindow::PreTranslate(MSG& msg) {
    if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        DestroyWindow(hwnd_);
        return true;
    }
    return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

LRESULT CALLBACK HelpViewerWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self =
            static_cast<HelpViewerWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        // Set before WM_CREATE arrives, because OnCreate uses hwnd_ as the parent of the two
        // controls.
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<HelpViewerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, or after the user data is cleared, have no object to
    // go to.
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->HandleMessage(msg, wp, lp);
}

LRESULT HelpViewerWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SIZE:
        OnSize(LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wp), HIWORD(wp));
        return 0;
    // Focus given to the frame passes to the text, so that the keyboard scrolls the topic at once.
    case WM_SETFOCUS:
        SetFocus(text_);
        return 0;
    case WM_CTLCOLORSTATIC:
        // The read-only text reads like a page, not like a disabled field.
        if (reinterpret_cast<HWND>(lp) == text_) {
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            // A system brush belongs to Windows and must not be deleted. The text's background
            // colour above matches it, so no boxes show behind the letters.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    // The last message a window gets, however it was closed. The handle is copied first because
    // the default procedure still needs it after the members are cleared. With hwnd_ null,
    // EnsureWindow builds a new window next time.
    case WM_NCDESTROY: {
        HWND hwnd = hwnd_;
        hwnd_ = list_ = text_ = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

void HelpViewerWindow::OnCreate() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    dpi_ = dpi > 0 ? dpi : 96;
    // The font outlives the window and is reused by the next one. A negative height asks for
    // character height: 10 points at 96 dpi is -13 pixels.
    if (!font_)
        font_ = CreateFontW(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY |
                                LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS,
                            0, 0, 0, 0, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), instance_,
                            nullptr);
    text_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                                ES_READONLY | ES_AUTOVSCROLL,
                            0, 0, 0, 0, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTextId)), instance_,
                            nullptr);
    // WM_SETFONT does not hand over the font; it stays this object's to delete.
    for (HWND h : {list_, text_})
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // A little room between the frame and the text reads more easily.
    const int margin = MulDiv(6, dpi, 96);
    SendMessageW(text_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(margin, margin));
}

void HelpViewerWindow::MeasureTopics() {
    HDC dc = GetDC(list_);
    // Widths are right only with the list's own font selected; the former font goes back before
    // the DC is released.
    HGDIOBJ old = SelectObject(dc, font_);
    int longest = 0;
    for (const HelpTopic& t : file_.topics) {
        const std::wstring title = Widen(t.title);
        SIZE size{};
        if (GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &size))
            longest = std::max<int>(longest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(list_, dc);
    // The sunken edge on both sides, a little room either side of the text (the list draws it
    // a pixel or two in), and the scroll bar the list shows once the topics outgrow it.
    const int edges = 2 * GetSystemMetrics(SM_CXEDGE);
    const int textMargins = 2 * MulDiv(4, dpi_, 96);
    listWidth_ = longest + edges + textMargins + GetSystemMetrics(SM_CXVSCROLL);
}

// Applies a new listWidth_ at once, since a change of topics alone brings no WM_SIZE.
void HelpViewerWindow::Layout() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    OnSize(client.right - client.left, client.bottom - client.top);
}

void HelpViewerWindow::OnSize(int width, int height) {
    // Every topic's name whole, but the topic's text keeps at least half the window.
    const int listWidth = std::min(listWidth_, width / 2);
    MoveWindow(list_, 0, 0, listWidth, height, TRUE);
    MoveWindow(text_, listWidth + 2, 0, std::max(width - listWidth - 2, 0), height, TRUE);
}

void HelpViewerWindow::OnCommand(UINT id, UINT code) {
    if (id == kListId && code == LBN_SELCHANGE) {
        const LRESULT sel = SendMessageW(list_, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected.
        if (sel >= 0) ShowTopic(static_cast<size_t>(sel));
    }
}

}  // namespace corvane::ui::win32
