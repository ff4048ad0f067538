/*
 * Drives corvane.exe from outside with window messages and reads back what it leaves in the
 * registry, the recorder's log and its output files. A Corvane object owns one started process:
 * the constructor returns once the main window is found, the user actions go through Deliver or
 * plain sent messages, and the ways to end come together in WaitExit. Time limits mostly run
 * through Patient, and polling through WaitFor. Batch runs go another way, as StartCorvane's
 * process must be handed to FinishCorvane, which collects the output and closes the handles. The
 * delivery counters and the two output file names are shared by the whole test process, so the
 * helpers expect one run at a time.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <shlwapi.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "index/page_text.h"
#include "index/thumbnails.h"

namespace e2e {

std::wstring Env(const wchar_t* name) {
    wchar_t buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    // An unset variable gives 0, and one too long for the buffer gives the size it would need,
    // here at least 4097. Both come back as an empty string, so callers cannot tell them from an
    // empty value.
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

int Patient(int ms) {
    // Worked out once, at the first call; a later change of the variable has no effect. Text that
    // is no number reads as 0 and so counts as 1. With 3, a limit of 15000 becomes 45000.
    static const int factor = [] {
        const int f = _wtoi(Env(L"CORVANE_E2E_PATIENCE").c_str());
        return f > 1 ? f : 1;
    }();
    return ms * factor;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    ms = Patient(ms);
    // Counts the sleeps, not the clock, so time spent inside `done` comes on top of the limit.
    // With 15000 ms there are 751 checks, then a last one after the final sleep.
    for (int waited = 0; waited <= ms; waited += 20) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

namespace {

// What FindProc looks for and where it puts the answer; EnumWindows passes its address along as
// the LPARAM. A null title matches any window of the class.
struct FindData {
    DWORD pid;
    const wchar_t* cls;
    const wchar_t* title;
    HWND found;
};

// TRUE lets the enumeration go on and FALSE stops it, so the first match wins. Class and title
// must match exactly, upper and lower case included.
BOOL CALLBACK FindProc(HWND hwnd, LPARAM lp) {
    auto* d = reinterpret_cast<FindData*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != d->pid || !IsWindowVisible(hwnd)) return TRUE;
    wchar_t cls[128] = {};
    GetClassNameW(hwnd, cls, 128);
    if (wcscmp(cls, d->cls) != 0) return TRUE;
    if (d->title) {
        wchar_t title[512] = {};
        GetWindowTextW(hwnd, title, 512);
        if (wcscmp(title, d->title) != 0) return TRUE;
    }
    d->found = hwnd;
    return FALSE;
}

// Sends WM_GETTEXT itself because GetWindowTextW does not fetch the text of a control in another
// process.
std::wstring WindowText(HWND hwnd) {
    LRESULT n = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(&s[0]));
    // The reported length may be more than the text really has, so the string is cut at its
    // terminator.
    s.resize(wcslen(s.c_str()));
    return s;
}

}  // namespace

Corvane::Corvane(const std::wstring& argument, bool passArgument) {
    const std::wstring exe = Env(L"CORVANE_EXE");
    if (exe.empty()) throw std::runtime_error("CORVANE_EXE is not set");
    // The quotes keep a path with spaces together, since CreateProcessW takes the program name
    // from the command line here.
    std::wstring cmd = L"\"" + exe + L"\"";
    // The argument goes in unquoted, so a path with spaces needs quotes from the caller. With
    // `passArgument` and an empty argument, a lone space is appended.
    if (passArgument || !argument.empty()) cmd += L" " + argument;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring workdir = Env(L"CORVANE_E2E_WORKDIR");
    // Under load Wine now and then fails a process start before the program runs a single
    // instruction; such a start is tried again, and the retry is reported.
    DWORD error = 0;
    // At most three starts, with half a second between them; the third failure throws. The command
    // line is passed as a writable buffer because CreateProcessW may change it.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                           workdir.empty() ? nullptr : workdir.c_str(), &si, &pi_))
            break;
        error = GetLastError();
        if (attempt == 3)
            throw std::runtime_error("corvane.exe did not start, error " + std::to_string(error));
        std::fprintf(stderr, "e2e: starting corvane.exe failed with error %lu; trying again\n",
                     static_cast<unsigned long>(error));
        Sleep(500);
    }
    // The result is not looked at: the wait for the main window that follows decides whether the
    // start worked.
    WaitForInputIdle(pi_.hProcess, static_cast<DWORD>(Patient(15000)));
    WaitFor([this] {
        main_ = FindOwnWindow(L"CorvaneMainWindow");
        // Stops early when the process has ended, so a crash at start is reported with its exit
        // code instead of using up the whole limit.
        return main_ != nullptr || !Running();
    });
    if (!main_ && !Running()) {
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        throw std::runtime_error("corvane.exe ended before it showed a window, exit code " +
                                 std::to_string(code));
    }
    if (!main_) throw std::runtime_error("corvane.exe showed no window");
    Settle();
}

Corvane::~Corvane() {
    if (Running()) {
        TerminateProcess(pi_.hProcess, 1);
        // TerminateProcess returns before the process is gone, so its end is awaited before the
        // handles are closed.
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
}

// A wait of zero only asks: the process handle is signalled once the process has ended. Unlike a
// look at the exit code, this cannot mistake a code equal to STILL_ACTIVE for a running process.
bool Corvane::Running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

// Looks at visible top-level windows only, so message boxes and the help window are found but
// child controls are not. Null when there is none.
HWND Corvane::FindOwnWindow(const wchar_t* className, const wchar_t* title) const {
    FindData d{pi_.dwProcessId, className, title, nullptr};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&d));
    return d.found;
}

namespace {
// Deliveries are numbered; the callback records the highest one completed. It may run long after
// Deliver returned (when the message opened a modal box), so it writes no local of Deliver's.
ULONG_PTR lastSent = 0;
ULONG_PTR lastDelivered = 0;
void CALLBACK Delivered(HWND, UINT, ULONG_PTR number, LRESULT) {
    // Completions can arrive out of order. If delivery 5 opened a box and 6 finished meanwhile,
    // the late callback for 5 must not set the record back from 6.
    if (number > lastDelivered) lastDelivered = number;
}
}  // namespace

void Corvane::Deliver(HWND target, UINT msg, WPARAM wp, LPARAM lp) const {
    // A sent message overtakes posted ones, so waiting on a later message proves nothing: wait
    // for this one's own completion, or for the modal box it opened.
    const ULONG_PTR number = ++lastSent;
    // SendMessageCallbackW returns without waiting for another process's window. If the message
    // could not be sent, no callback will come, so there is nothing to wait for.
    if (!SendMessageCallbackW(target, msg, wp, lp, Delivered, number)) return;
    WaitFor([&] {
        // The system calls Delivered only while this thread fetches messages; without this loop
        // the number would never move and the wait would run to its limit.
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        return lastDelivered >= number || FindOwnWindow(L"#32770") != nullptr;
    });
}

void Corvane::Settle() const {
    // A sent message is handled only after everything posted before it.
    DWORD_PTR result = 0;
    // Comes back when the window's thread has answered, or when the limit has passed; the two are
    // not told apart.
    SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(Patient(15000)),
                        &result);
}

std::wstring Corvane::Caption() const { return WindowText(main_); }
std::wstring Corvane::Text(int id) const { return WindowText(Control(id)); }

std::vector<std::wstring> Corvane::Items(int id) const {
    HWND list = Control(id);
    std::vector<std::wstring> items;
    // A count of 0 or LB_ERR (-1) skips the loop and gives an empty list.
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        LRESULT len = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring s(static_cast<size_t>(len) + 1, L'\0');
        // The system copies list box strings between processes for this standard message, so a
        // buffer of this process can be given.
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s[0]));
        s.resize(wcslen(s.c_str()));
        items.push_back(s);
    }
    return items;
}

bool Corvane::Checked(int id) const {
    return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Goes through Deliver because a plain SendMessageW would not return while a modal box opened by
// the click is up.
void Corvane::Click(int id) { Deliver(Control(id), BM_CLICK, 0, 0); }

// A zero high word and a null LPARAM mark the command as a menu choice rather than a control's
// notification.
void Corvane::Menu(int id) { Deliver(main_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void Corvane::OpenFolder(const std::wstring& name) { DoubleClickItem(kDirDirectory, name); }

void Corvane::PickDrive(wchar_t letter) {
    HWND combo = Control(kDrvDisk);
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        LRESULT len = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring s(static_cast<size_t>(len) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s[0]));
        // Only the first character counts, in either case, so any label after the drive letter
        // does not matter.
        if (!s.empty() && towupper(s[0]) == towupper(letter)) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            // Selecting by message does not notify the parent; a user's pick does.
            Deliver(main_, WM_COMMAND, MAKEWPARAM(kDrvDisk, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(combo));
            return;
        }
    }
    throw std::runtime_error("no such drive in the drive list");
}

void Corvane::DoubleClickFile(const std::wstring& name) { DoubleClickItem(kFilFile, name); }

void Corvane::DoubleClickItem(int id, const std::wstring& name) {
    const std::vector<std::wstring> items = Items(id);
    // The name must match the line exactly, case included; with equal lines the first is taken.
    const auto found = std::find(items.begin(), items.end(), name);
    if (found == items.end())
        throw std::runtime_error("no line " + Narrow(name) + " in list " + std::to_string(id));
    HWND list = Control(id);
    RECT item{}, client{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(found - items.begin()),
                 reinterpret_cast<LPARAM>(&item));
    GetClientRect(list, &client);
    // The middle of the line, in the list's client coordinates: a line from 32 to 48 is clicked at
    // height 40.
    POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    if (!PtInRect(&client, at)) {
        // Scrolled to, as a user would before clicking.
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(found - items.begin()), 0);
        // Scrolling moved the line, so the rectangle read before no longer holds.
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(found - items.begin()),
                     reinterpret_cast<LPARAM>(&item));
        at = POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    }
    // Better to fail here than to click a point outside the list, where no line would be hit.
    if (!PtInRect(&client, at))
        throw std::runtime_error("line " + Narrow(name) + " is out of sight in list " +
                                 std::to_string(id));
    // The mouse messages of a double-click, as the list box gets them from the system: the
    // list selects, captures and notifies by itself.
    const LPARAM point = MAKELPARAM(at.x, at.y);
    // Each message is handled before the next is sent, so the list sees them in this order. The
    // double-click message takes the place of the second press.
    Deliver(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    Deliver(list, WM_LBUTTONUP, 0, point);
    Deliver(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    Deliver(list, WM_LBUTTONUP, 0, point);
}

void Corvane::TypeText(int id, const std::wstring& text) {
    // Replaces the whole text of the control; nothing is appended and no single keys are sent.
    SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Settle();
}

void Corvane::PressOk(HWND box) {
    // Posted, so the call does not hang on a box that closes while handling it. A box still open
    // after the wait is not reported here.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    WaitFor([box] { return !IsWindow(box); }, 5000);
}

std::wstring Corvane::MessageText(HWND box) {
    // The message box shows its text in a static control with the id 0xFFFF.
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? WindowText(text) : std::wstring();
}

DWORD Corvane::WaitExit() {
    // A process that has not ended within the limit gives STILL_ACTIVE, so a test expecting 0
    // fails; the destructor then ends the process.
    if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(Patient(15000))) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

DWORD Corvane::CloseWindow() {
    PostMessageW(main_, WM_CLOSE, 0, 0);
    return WaitExit();
}

DWORD Corvane::EndSession(bool ends, bool& agreed, LPARAM reason) {
    DWORD_PTR answer = 0;
    // Agreement needs both an answer in time and the value TRUE; no answer counts as a refusal.
    // WM_ENDSESSION follows whatever the answer was.
    agreed =
        SendMessageTimeoutW(main_, WM_QUERYENDSESSION, 0, reason, SMTO_NORMAL, 15000, &answer) &&
        answer == TRUE;
    // Windows sends the end and then may end the process at once: no answer is awaited.
    SendMessageTimeoutW(main_, WM_ENDSESSION, ends ? TRUE : FALSE, reason, SMTO_NORMAL,
                        ends ? 2000 : 15000, nullptr);
    if (!ends) {
        Settle();
        // A program that quit in spite of the cancelled end shows up here with its exit code
        // instead of STILL_ACTIVE.
        return Running() ? STILL_ACTIVE : WaitExit();
    }
    return WaitExit();
}

DWORD Corvane::PressExit() {
    // Posted rather than delivered, because handling it brings the program to its end; WaitExit
    // waits for that instead.
    PostMessageW(Control(kCmdExit), BM_CLICK, 0, 0);
    return WaitExit();
}

DWORD Corvane::MenuExit() {
    PostMessageW(main_, WM_COMMAND, MAKEWPARAM(kMnuFileExit, 0), 0);
    return WaitExit();
}

void Corvane::SaveScreenshot(const std::wstring& bmpPath, HWND window) const {
    if (!window) window = main_;
    // The picture is copied from the screen, so the window must be freshly drawn first, and
    // anything lying over it would be in the picture too.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Settle();
    Sleep(200);
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height puts the top row first in memory, matching the order in which the rows are
    // picked below.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // A bitmap must not be selected in a device context when it is deleted, so the old one goes
    // back first.
    SelectObject(mem, old);
    // BMP rows are padded to a multiple of four bytes: 601 pixels need 1803 bytes and take 1804.
    const int stride = ((w * 3 + 3) / 4) * 4;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(stride * h);
    BITMAPINFOHEADER ih = bi.bmiHeader;
    ih.biHeight = h;  // bottom-up rows in the file
    FILE* f = _wfopen(bmpPath.c_str(), L"wb");
    if (f) {
        fwrite(&fh, sizeof fh, 1, f);
        fwrite(&ih, sizeof ih, 1, f);
        // Writes the last row first, as the positive height in the file's header says.
        for (int y = h - 1; y >= 0; --y)
            fwrite(static_cast<const char*>(bits) + static_cast<size_t>(y) * stride, 1,
                   static_cast<size_t>(stride), f);
        fclose(f);
    }
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

// ---- registry ---------------------------------------------------------------------------------

void PressKey(HWND window, WORD key, bool alt) {
    // The scan code sits in bits 16 to 23 above a repeat count of 1, and bit 29 tells that Alt is
    // down. F1, scan code 0x3B, goes down as 0x003B0001 and comes up as 0xC03B0001; the two top
    // bits mean "was down" and "now released".
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    const LPARAM context = alt ? (1 << 29) : 0;
    PostMessageW(window, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1 | scan | context);
    PostMessageW(window, alt ? WM_SYSKEYUP : WM_KEYUP, key,
                 1 | scan | context | (static_cast<LPARAM>(3) << 30));
}

// Unlike Corvane::Click, this returns at once, which a test needs to act during a long thumbnail
// run. The button makes its own click notification from the press and release.
void PostClick(HWND button) {
    RECT r{};
    GetClientRect(button, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(button, WM_LBUTTONUP, 0, at);
}

// Removes the key with its subkeys; when there is none, the error is ignored.
void ClearSettings() { SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Corvane"); }

void WriteSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    HKEY k;
    const std::wstring path = L"Software\\Corvane\\" + section;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("registry");
    // The size is in bytes and includes the terminator: "33" is stored as 6 bytes.
    RegSetValueExW(k, key.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
}

std::wstring ReadSetting(const std::wstring& section, const std::wstring& key) {
    HKEY k;
    const std::wstring path = L"Software\\Corvane\\" + section;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return L"<absent>";
    wchar_t buffer[8192] = {};
    // One character is held back so that the zeroed buffer stays terminated even when the stored
    // text has no terminator. Text over 8191 characters does not fit and reads as "<absent>".
    DWORD size = sizeof buffer - sizeof(wchar_t), type = 0;
    LONG rc =
        RegQueryValueExW(k, key.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return L"<absent>";
    // Cuts at the first null, so the stored terminator is not part of the result: 6 bytes are 3
    // characters, and "33" comes back.
    return std::wstring(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
}

// ---- recorder and files -------------------------------------------------------------------------

namespace {
std::wstring RecorderLog() {
    std::wstring log = Env(L"CORVANE_RECORDER_LOG");
    return log.empty() ? L"C:\\tools\\recorder.log" : log;
}
}  // namespace

std::vector<RecorderCall> RecorderCalls() {
    std::vector<RecorderCall> calls;
    // A log that does not exist reads as empty and gives no calls.
    std::istringstream in(ReadFileBytes(RecorderLog()));
    std::string line;
    RecorderCall current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Finding the prefix at position 0 is a "starts with" test. A call counts only once its
        // "end" line is there, so a record still being written is left out.
        if (line.rfind("arg=", 0) == 0)
            current.args.push_back(line.substr(4));
        else if (line.rfind("cwd=", 0) == 0)
            current.cwd = line.substr(4);
        else if (line == "end") {
            calls.push_back(current);
            current = RecorderCall();
        }
    }
    return calls;
}

bool WaitForRecorder(size_t count) {
    // Reads the log anew at each check. The count runs from the last ClearRecorder, so a test's
    // second display waits for 2, not 1.
    return WaitFor([count] { return RecorderCalls().size() >= count; });
}

void ClearRecorder() { DeleteFileW(RecorderLog().c_str()); }

std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    // A missing file and an empty one both give an empty string. Binary mode keeps each CR LF as
    // written, which the page checks rely on.
    if (!f) return bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

bool FileExists(const std::wstring& path) {
    // True for a folder as well as for a file.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveEarlierPage(const std::wstring& folder) {
    RemoveThumbnailFolder(folder + L"\\Corvane.thumbs");
    DeleteFileW((folder + L"\\Corvane.htm").c_str());
}

static bool IsSubfolderName(const std::wstring& name) {
    // Two hexadecimal digits, such as "73" or "4e".
    return name.size() == 2 && iswxdigit(name[0]) && iswxdigit(name[1]);
}

// The names in a folder, each with whether it is a folder.
static std::vector<std::pair<std::wstring, bool>> Entries(const std::wstring& folder) {
    std::vector<std::pair<std::wstring, bool>> entries;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.emplace_back(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return entries;
}

void RemoveThumbnailFolder(const std::wstring& thumbs) {
    // Entries has read the whole listing before the first deletion, so deleting does not disturb
    // the search.
    for (const auto& [name, folder] : Entries(thumbs)) {
        if (!folder) {
            DeleteFileW((thumbs + L"\\" + name).c_str());
            continue;
        }
        for (const auto& inner : Entries(thumbs + L"\\" + name))
            DeleteFileW((thumbs + L"\\" + name + L"\\" + inner.first).c_str());
        // RemoveDirectoryW takes only an empty folder: anything nested deeper, or a file that
        // could not be deleted, keeps this folder and the one above it.
        RemoveDirectoryW((thumbs + L"\\" + name).c_str());
    }
    RemoveDirectoryW(thumbs.c_str());
}

std::vector<std::wstring> ThumbnailFolderFiles(const std::wstring& thumbs) {
    std::vector<std::wstring> files;
    for (const auto& [name, folder] : Entries(thumbs)) {
        if (!folder) {
            // Gives "records.txt" for a file of the folder itself and "73\land.jpg.jpg" for one in
            // a subfolder. Folders with other names are passed over, and the order is the file
            // system's.
            files.push_back(name);
        } else if (IsSubfolderName(name)) {
            for (const auto& inner : Entries(thumbs + L"\\" + name))
                files.push_back(name + L"\\" + inner.first);
        }
    }
    return files;
}

std::wstring ThumbnailFile(const std::wstring& folder, const std::wstring& photo, bool twice) {
    // Asks the program's own index code for the path, so the tests follow its choice of subfolder.
    return Widen(corvane::index::ThumbnailPath(Narrow(folder), Narrow(photo), twice));
}

std::string ThumbnailUrlFolder(const std::string& photo) {
    return "Corvane.thumbs/" + corvane::index::ThumbnailBucket(photo) + "/";
}

static HANDLE InheritableFile(const std::wstring& path) {
    // The TRUE makes the handle inheritable; without it the started process could not write to the
    // file. CREATE_ALWAYS empties what an earlier run left.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

static std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // GetTempPathW's result ends in a backslash, so file names are appended directly.
    return std::wstring(buffer, n);
}

// Starts corvane.exe with `arguments`, its standard output and error redirected to files.
PROCESS_INFORMATION StartCorvane(const std::wstring& arguments, DWORD flags) {
    HANDLE out = InheritableFile(TempFolder() + L"corvane-batch.out");
    HANDLE err = InheritableFile(TempFolder() + L"corvane-batch.err");
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create the output files");
    std::wstring cmd = L"\"" + Env(L"CORVANE_EXE") + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si, &pi);
    // The started process has its own copies, so these are not needed any longer.
    CloseHandle(out);
    CloseHandle(err);
    if (!started) throw std::runtime_error("corvane.exe did not start");
    return pi;
}

// Waits for a run started by StartCorvane to end and collects what it wrote; with `peak`, the
// process's peak working set, looked at every 10 ms while it runs.
BatchRun FinishCorvane(PROCESS_INFORMATION pi, SIZE_T* peak) {
    BatchRun run;
    const DWORD limit = static_cast<DWORD>(Patient(120000));
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD start = GetTickCount();
    DWORD waited;
    // With `peak` the wait is cut into 10 ms slices so that memory can be looked at in between;
    // otherwise one wait covers the whole limit.
    while ((waited = WaitForSingleObject(pi.hProcess, peak ? 10 : limit)) == WAIT_TIMEOUT &&
           GetTickCount() - start < limit) {
        // The value is only ever raised, so the caller must set it before the call, and can carry
        // it over several runs to get their maximum.
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters) &&
            counters.PeakWorkingSetSize > *peak)
            *peak = counters.PeakWorkingSetSize;
    }
    if (waited != WAIT_OBJECT_0) {
        // Marks the test as failed but goes on, so the process is still ended and its output
        // collected.
        ADD_FAILURE() << "corvane.exe did not end";
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    // Needs the process handle, so it comes before the closing.
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    // No window may have come up meanwhile.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Read after the process has ended, when nothing more is added by it.
    run.out = ReadFileBytes(TempFolder() + L"corvane-batch.out");
    run.err = ReadFileBytes(TempFolder() + L"corvane-batch.err");
    return run;
}

// Runs corvane.exe with `arguments`, its standard output and error redirected to files, and waits
// for it to end.
BatchRun RunCorvane(const std::wstring& arguments) {
    return FinishCorvane(StartCorvane(arguments));
}

}  // namespace e2e
