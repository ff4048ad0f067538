/*
 * Runs the real main window over a scratch folder, with recording or fake services where a test
 * must watch or steer the program. SetUp fills the folder and the services, then Restart builds
 * the model and its view, loads the form and shows the window. Tests act through helpers that send
 * or post window messages and then, for keys and mouse, call Pump, so the effects are in place
 * when the helper returns. Other helpers read the controls back as narrow strings, to be compared
 * with the model.
 */
#include "win32/view_fixture.h"

#include <commctrl.h>

#include <cctype>

namespace corvane::testing {

void ViewFixture::SetUp() {
    // Three files are of listed types and notes.txt is not, so a fresh window shows a count of 3.
    // The content is the same six bytes whatever the type.
    for (const char* name : {"a.gif", "b.jpg", "c.png", "notes.txt"})
        ASSERT_TRUE(WriteBytes(folder / name, "GIF89a"));
    ASSERT_TRUE(MakeFolder(folder / "sub"));
    ASSERT_TRUE(MakeFolder(folder / "sub\\deeper"));
    ASSERT_TRUE(WriteBytes(folder / "sub\\x.gif", "GIF89a"));
    ASSERT_TRUE(MakeFolder(folder / "other"));
    documents.path = folder.path();  // the first run starts in the documents folder

    platform::Services s;
    s.fileSystem = &fileSystem;
    s.location = &location;
    s.shell = &shell;
    s.settings = &settings;
    s.documents = &documents;
    // A viewer set before SetUp runs takes the place of the recording one.
    s.help = helpViewer ? helpViewer : &help;
    s.dialogs = &dialogs;
    s.clock = &clock;
    s.regional = &regional;
    s.codePage = &codePage;
    s.collation = &collation;
    s.process = &process;
    // Kept as a member so that a test can change a service, such as the image codec, and call
    // Restart to get a model built with it.
    services = s;
    Restart();
    ASSERT_EQ(model->filFile.Path(), folder.path());
}

// The view refers to the model, so it goes first and is built last. The window is created before
// Form_Load so that what loading changes reaches real controls.
void ViewFixture::Restart() {
    view.reset();
    model.reset();
    model = std::make_unique<ui::frmCorvane>(services);
    view = std::make_unique<ui::win32::MainView>(*model, spokenNames);
    ASSERT_TRUE(view->Create(GetModuleHandleW(nullptr)));
    model->Form_Load();
    view->KeepOnScreen();
    ShowWindow(view->Window(), SW_SHOW);
    UpdateWindow(view->Window());
    Pump();
}

void ViewFixture::TearDown() {
    view.reset();
    model.reset();
    // The scratch folder cannot go while it is the process's directory.
    SetCurrentDirectoryW(L"C:\\");
}

void ViewFixture::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PreTranslate gets each message first, and one it has handled must not be dispatched as
        // well, or a shortcut key would also reach the control.
        if (view && view->PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool ViewFixture::Focus(HWND control) {
    // The desktop may grant the focus late or give it to another window, so this tries up to 100
    // times, 20 ms apart, about two seconds in all.
    for (int tries = 0; tries < 100; ++tries) {
        SetForegroundWindow(Window());
        SetActiveWindow(Window());
        SetFocus(control);
        Pump();
        if (GetFocus() == control) return true;
        Sleep(20);
    }
    return false;
}

void ViewFixture::Notify(const ui::Control& c, UINT code) {
    // Has the form of a control's own notification: the code in the high word and the control's
    // handle in lParam.
    SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(view->CommandId(c), code),
                 reinterpret_cast<LPARAM>(PeerOf(c)));
}

void ViewFixture::ChooseMenu(const ui::Control& item) {
    // A zero high word and a zero lParam mark the command as a menu choice.
    SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(view->CommandId(item), 0), 0);
}

// The messages are made by hand and skip the queue, so they are offered to PreTranslate here just
// as Pump does.
void ViewFixture::PressKey(HWND target, UINT key, bool withCtrl) {
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE oldCtrl = keys[VK_CONTROL];
    if (withCtrl) {
        // The high bit means "down". Shortcut handling reads Ctrl from the thread's key state and
        // not from the message, so the state must be set first and put back afterwards.
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
    }
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG msg{};
        msg.hwnd = target;
        msg.message = message;
        msg.wParam = key;
        // A repeat count of 1, with the two top bits saying that the key was down and is now being
        // released.
        msg.lParam = message == WM_KEYDOWN ? 1 : static_cast<LPARAM>(0xC0000001);
        if (!view->PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (withCtrl) {
        keys[VK_CONTROL] = oldCtrl;
        SetKeyboardState(keys);
    }
    // TranslateMessage only posts the typed character; it reaches the control here.
    Pump();
}

void ViewFixture::DoubleClickLine(HWND list, int index) {
    RECT line{}, client{};
    ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(&line)),
              LB_ERR);
    GetClientRect(list, &client);
    const POINT at{(line.left + line.right) / 2, (line.top + line.bottom) / 2};
    ASSERT_TRUE(PtInRect(&client, at)) << "line " << index << " is out of sight";
    const LPARAM point = MAKELPARAM(at.x, at.y);
    // Windows reports the second press of a double-click as WM_LBUTTONDBLCLK in place of another
    // button-down, so the order is down, up, double-click, up.
    for (const auto& [message, keys] : {std::pair<UINT, WPARAM>{WM_LBUTTONDOWN, MK_LBUTTON},
                                        {WM_LBUTTONUP, 0},
                                        {WM_LBUTTONDBLCLK, MK_LBUTTON},
                                        {WM_LBUTTONUP, 0}})
        PostMessageW(list, message, keys, point);
    Pump();
}

void ViewFixture::ClickWithMouse(HWND button) {
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    Pump();
}

// Give it only letters and digits: for other characters the virtual key differs from the character
// code.
void ViewFixture::TypeKeys(HWND target, const std::string& keys) {
    // The virtual key of a letter is its capital; without Shift it types the small letter.
    for (char c : keys)
        PressKey(target, static_cast<UINT>(std::toupper(static_cast<unsigned char>(c))));
}

std::string ViewFixture::TooltipOf(HWND tooltips, HWND owner, HWND tool) {
    wchar_t buffer[256] = L"";
    TOOLINFOW ti{};
    // The size of the structure without its last member, which older versions of the common
    // controls also accept.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = owner;
    // A tool is found by owner and id together, and here the id is the control's handle.
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = buffer;
    if (!SendMessageW(tooltips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)))
        return "<none>";
    SendMessageW(tooltips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
    return Narrow(buffer);
}

std::string ViewFixture::Text(HWND hwnd) {
    wchar_t buffer[1024];
    const int n = GetWindowTextW(hwnd, buffer, 1024);
    return Narrow(std::wstring(buffer, static_cast<size_t>(n > 0 ? n : 0)));
}

std::vector<std::string> ViewFixture::ListItems(HWND list) {
    std::vector<std::string> items;
    const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // One more than the length, for the closing null that LB_GETTEXT writes; the resize below
        // cuts it off again.
        std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        const int got = static_cast<int>(
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())));
        text.resize(static_cast<size_t>(got > 0 ? got : 0));
        items.push_back(Narrow(text));
    }
    return items;
}

std::vector<std::string> ViewFixture::ComboItems(HWND combo) {
    std::vector<std::string> items;
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::wstring text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1,
                          L'\0');
        const int got = static_cast<int>(
            SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data())));
        text.resize(static_cast<size_t>(got > 0 ? got : 0));
        items.push_back(Narrow(text));
    }
    return items;
}

RECT ViewFixture::ClientRectOf(HWND child) const {
    RECT r;
    GetWindowRect(child, &r);
    // Treats the rectangle as two points, its corners, and moves both from screen to client
    // coordinates of the main window.
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace corvane::testing
