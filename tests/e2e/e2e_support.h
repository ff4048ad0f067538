// Drives the real corvane.exe from a second process, as a user would: window messages to its
// controls and menus, the registry it writes, the pages it writes and the shell calls that the
// recorder program logs.
#pragma once

#include <windows.h>

#include "platform/win32/text.h"

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// The view numbers its controls from 100 in tab order and its menu items from 1000 in menu
// order (the separator included).
enum Id : int {
    kDrvDisk = 100,
    kDirDirectory = 101,
    kCmdDisplay = 102,
    kFilFile = 104,
    kChkGIF = 105,
    kChkJPG = 106,
    kTxtFileCount = 107,
    kCmdHelp = 108,
    kCmdExit = 109,
    kChkPNG = 110,
    kOptHeightFull = 113,
    kOptHeightPixel = 114,
    kTxtHeight = 115,
    kOptWidthFull = 116,
    kOptWidthPixel = 117,
    kTxtWidth = 118,
    kMnuFileDisplay = 1001,
    kMnuFileThumbnails = 1002,
    kMnuFileExit = 1003,
    kMnuDir1 = 1005,  // mnuDir(n) is kMnuDir1 + n - 1
    kMnuHelpTopics = 1015,
    kMnuHelpUse = 1016,
    kMnuHelpAbout = 1017,
    kMnuDateTime = 1018,
};

std::wstring Env(const wchar_t* name);
using corvane::platform::win32::Narrow;
using corvane::platform::win32::Widen;

// `ms` times CORVANE_E2E_PATIENCE (default 1): every wait of these helpers is that long at most,
// so that a slower way of running the program (an emulated CPU) gets longer limits.
int Patient(int ms);
// Polls `done` every 20 ms for up to Patient(ms); true when it came true.
bool WaitFor(const std::function<bool()>& done, int ms = 15000);

class Corvane {
public:
    // Starts corvane.exe with `argument` appended to its command line as given (nothing appended
    // when empty) and waits for its main window.
    explicit Corvane(const std::wstring& argument = L"", bool passArgument = false);
    ~Corvane();
    Corvane(const Corvane&) = delete;
    Corvane& operator=(const Corvane&) = delete;

    HWND Main() const { return main_; }
    HWND Control(int id) const { return GetDlgItem(main_, id); }
    std::wstring Caption() const;
    std::wstring Text(int id) const;
    std::vector<std::wstring> Items(int id) const;  // list box items
    bool Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }
    bool Checked(int id) const;

    // User actions. Each waits until the program has handled it, or until it shows a modal box.
    void Click(int id);  // a button, check box or option button
    void Menu(int id);   // a menu item or accelerator (posted)
    // Double-clicks with the mouse: a line of the directory list, a file of the file list.
    void OpenFolder(const std::wstring& name);
    void PickDrive(wchar_t letter);  // choose a drive in the drive list
    void DoubleClickFile(const std::wstring& name);
    void TypeText(int id, const std::wstring& text);
    // Waits until the program handled everything sent so far.
    void Settle() const;

    // A top-level window of this process with the given class ("#32770" for a message box).
    HWND FindOwnWindow(const wchar_t* className, const wchar_t* title = nullptr) const;
    // Closes a message box with its OK button.
    static void PressOk(HWND box);
    static std::wstring MessageText(HWND box);

    // Ways to end: the close box, the Exit button, File > Exit. Each waits for the process to
    // end and gives its exit code.
    DWORD CloseWindow();
    DWORD PressExit();
    DWORD MenuExit();
    // Windows ending the session: asks with WM_QUERYENDSESSION (giving its answer in
    // `agreed`), then sends WM_ENDSESSION with `ends`, both with `reason` (ENDSESSION_LOGOFF,
    // or 0 for a shutdown). Waits for the process to end when the session ends, and gives its
    // exit code; STILL_ACTIVE otherwise.
    DWORD EndSession(bool ends, bool& agreed, LPARAM reason = ENDSESSION_LOGOFF);
    bool Running() const;

    // A picture of the main window (or of `window`), saved as a BMP file.
    void SaveScreenshot(const std::wstring& bmpPath, HWND window = nullptr) const;

private:
    void DoubleClickItem(int id, const std::wstring& name);
    DWORD WaitExit();
    void Deliver(HWND target, UINT msg, WPARAM wp, LPARAM lp) const;
    PROCESS_INFORMATION pi_{};
    HWND main_ = nullptr;
};

// A key pressed and released on the window, as the keyboard delivers it to the window's queue
// (the program's own loop translates it); `alt` holds Alt down, as for a menu's access key.
void PressKey(HWND window, WORD key, bool alt = false);
// A mouse click on a button as the system delivers it, posted so that the caller does not wait
// for what the click starts.
void PostClick(HWND button);

// Registry of the test prefix (HKCU\Software\Corvane\<section>).
void ClearSettings();
void WriteSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value);
// The stored text, or "<absent>".
std::wstring ReadSetting(const std::wstring& section, const std::wstring& key);

// One start of the recorder, the program registered for pages and images.
struct RecorderCall {
    std::vector<std::string> args;  // UTF-8
    std::string cwd;
};
std::vector<RecorderCall> RecorderCalls();
// Waits until the recorder has been started `count` times in all.
bool WaitForRecorder(size_t count);
void ClearRecorder();

// A run of corvane.exe without its window (the batch mode), its standard output and error
// redirected to files, as a scheduled task runs it.
struct BatchRun {
    DWORD exitCode = 0;
    std::string out, err;  // bytes as written
};
// Starts corvane.exe with `arguments`, its standard output and error redirected to files.
PROCESS_INFORMATION StartCorvane(const std::wstring& arguments, DWORD flags = 0);
// Waits for a run started by StartCorvane to end and collects what it wrote; with `peak`, the
// process's peak working set, looked at every 10 ms while it runs.
BatchRun FinishCorvane(PROCESS_INFORMATION pi, SIZE_T* peak = nullptr);
// Runs corvane.exe with `arguments` and waits for it to end.
BatchRun RunCorvane(const std::wstring& arguments);

std::string ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
// Removes a folder's Corvane.htm and Corvane.thumbs, so that a run makes them anew instead of
// keeping them.
void RemoveEarlierPage(const std::wstring& folder);
// Removes a Corvane.thumbs folder with every file in it and in its subfolders.
void RemoveThumbnailFolder(const std::wstring& thumbs);
// The files of a Corvane.thumbs folder: its own and those of its subfolders of thumbnails, each
// as its path within it.
std::vector<std::wstring> ThumbnailFolderFiles(const std::wstring& thumbs);
// Where a photo's thumbnail is: "<folder>\Corvane.thumbs\<subfolder>\<photo>.jpg" (with
// `twice`, "<photo>@2x.jpg").
std::wstring ThumbnailFile(const std::wstring& folder, const std::wstring& photo,
                           bool twice = false);
// The start of its URL on the page: "Corvane.thumbs/<subfolder>/".
std::string ThumbnailUrlFolder(const std::string& photo);

}  // namespace e2e
