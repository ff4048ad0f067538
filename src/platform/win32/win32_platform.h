// Win32 implementations of the platform services. Every call goes through the wide-character
// APIs; texts cross the interfaces as UTF-8. Only functions that Windows XP's system DLLs export
// are used.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

// windows.h defines MessageBox as a macro, which would rename Dialogs::MessageBox in whatever
// follows it. Sources that include windows.h after this header should #undef it as well.
#ifdef MessageBox
#undef MessageBox
#endif

#include "platform/platform.h"
#include "platform/win32/image_codec.h"

namespace corvane::platform::win32 {

class Win32FileSystem : public FileSystem {
public:
    std::vector<DirEntry> ListDirectory(const std::string& dir) override;
    // The same single pass, without converting any time (the lists read none).
    std::shared_ptr<const std::vector<DirEntry>> ReadFolder(const std::string& dir) override;
    bool FileInfo(const std::string& path, int64_t& size, LocalTime& modified) override;
    std::string FindFirst(const std::string& path) override;
    uint32_t Attributes(const std::string& path) override;
    // Writes to a temporary file beside `path` and moves it over `path` on Commit. Null when
    // the directory cannot be written, or `path` is a directory or a read-only file.
    std::unique_ptr<OutputFile> CreateReplacing(const std::string& path) override;
    bool ReadHead(const std::string& path, size_t maxBytes, std::string& bytes) override;
    bool ReadAt(const std::string& path, uint64_t offset, size_t maxBytes,
                std::string& bytes) override;
    bool CreateHiddenFolder(const std::string& path) override;
    bool IsLink(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;
};

// Whether a reparse point of this tag is a link to another place (a junction, a mount point, a
// symbolic link), which Corvane never follows, rather than another kind (a cloud folder's
// placeholder). Tag 0, which no reparse point of Windows has, is what Wine gives for a Unix
// symbolic link.
bool IsLinkTag(unsigned long tag);

// Whether a move of the finished page onto the earlier one failed because the earlier page may
// not be replaced (held open by another program, locked, or not to be replaced), given the
// move's error code; other errors (a full disk, a folder gone) are failures of the write.
bool MoveRefusedReplacing(unsigned long error);

// Windows keeps a current directory per drive only for the command prompt (and Wine not at
// all), so this service keeps its own table and sets the process's directory itself.
class Win32WorkingLocation : public WorkingLocation {
public:
    // Starts at the process's current directory.
    Win32WorkingLocation();
    char CurrentDrive() override { return current_; }
    std::string CurrentDirectory() override;
    std::string DriveDirectory(char drive) override;
    void ChangeDrive(const std::string& text) override;
    void ChangeDirectory(const std::string& path) override;
    std::vector<DriveInfo> Drives() override;
    bool IsDriveReady(char drive) override;

private:
    char current_ = 'C';
    std::map<char, std::string> perDrive_;  // upper-case letter -> full directory path
    std::string share_;                     // the share's folder that is current, if one is
};

// ShellExecuteExW: names outside the ANSI code page still reach the program. A path too long
// for the shell goes in its short form, or not at all.
class Win32Shell : public Shell {
public:
    ShellResult Open(uintptr_t ownerWindow, const std::string& operation, const std::string& file,
                     const std::string& parameters, const std::string& workingDirectory,
                     int showCommand) override;
};

// The longest path the shell is given. Its own buffers hold MAX_PATH characters with the
// quotes it puts around a path; Wine's shell fails from 256 characters (and reads out of
// bounds from about 1,000).
constexpr size_t kShellPathMax = 255;

// A path in a form of at most kShellPathMax characters: as it is, else its short form when that
// fits; empty when neither does.
std::wstring ShellPath(const std::wstring& path);

// HKEY_CURRENT_USER\Software\<app>\<section>, one REG_SZ value per key.
class RegistrySettingsStore : public SettingsStore {
public:
    std::string Read(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& defaultValue) override;
    bool Write(const std::string& app, const std::string& section, const std::string& key,
               const std::string& value) override;
};

// SHGetFolderPathW of shfolder.dll for CSIDL_PERSONAL, created when missing; false when the
// DLL or the folder is not there.
class Win32DocumentsFolder : public DocumentsFolder {
public:
    bool Find(std::string& path) override;
};

class Win32Dialogs : public Dialogs {
public:
    int MessageBox(uintptr_t ownerWindow, const std::string& text, int style,
                   const std::string& title) override;
};

class Win32Clock : public Clock {
public:
    LocalTime Now() override;
};

// The user default locale's date, time and thousands separators.
class Win32Regional : public Regional {
public:
    Separators Get() override;
};

// Encodes to an ANSI code page (the system's by default) without best-fit substitutes; what
// the code page cannot hold becomes "&#N;".
class Win32CodePage : public CodePage {
public:
    explicit Win32CodePage(unsigned codePage = 0 /* CP_ACP */) : codePage_(codePage) {}
    std::string Encode(std::string_view utf8) override;
    unsigned Number() override;

private:
    unsigned codePage_;
};

// LCMapStringW sort keys of the user's locale, case ignored: the order CompareStringW gives,
// which is the order of a sorted list box.
class Win32Collation : public Collation {
public:
    void SortKey(std::string_view name, std::string& key) override;
    // Names whose keys were asked of the system so far (the others took the shortcut).
    size_t SystemKeys() const { return systemKeys_; }

private:
    void Prepare();
    // The key of a plain ASCII name from the characters' own weights; false for other names.
    bool FastKey(std::string_view name, std::string& key) const;

    std::wstring wide_;
    std::string buffer_;
    bool prepared_ = false;
    bool fast_ = false;
    size_t systemKeys_ = 0;
    std::string tail_;          // what follows the weights in a plain name's key
    std::string weights_[128];  // primary weights of each ASCII character, empty when apart
};

class Win32Process : public Process {
public:
    std::string Argument() override;
    std::string ProgramDirectory() override;
    void ProcessPendingEvents() override;
    [[noreturn]] void ExitNow(int code) override;
};

// The text after the program's name in a command line: the name ends at its closing quote
// when it starts with one, else at the first blank; the blanks after it are skipped.
std::wstring ArgumentOfCommandLine(std::wstring_view commandLine);

// All services but the help viewer, which belongs to the view.
struct Win32Platform {
    Win32FileSystem fileSystem;
    Win32WorkingLocation location;
    Win32Shell shell;
    RegistrySettingsStore settings;
    Win32DocumentsFolder documents;
    Win32Dialogs dialogs;
    Win32Clock clock;
    Win32Regional regional;
    Win32CodePage codePage;
    Win32Process process;
    Win32Collation collation;
    Win32ImageCodec imageCodec;

    Services Bundle(HelpViewer* help) {
        Services s;
        s.fileSystem = &fileSystem;
        s.location = &location;
        s.shell = &shell;
        s.settings = &settings;
        s.documents = &documents;
        s.help = help;
        s.dialogs = &dialogs;
        s.clock = &clock;
        s.regional = &regional;
        s.codePage = &codePage;
        s.process = &process;
        s.collation = &collation;
        s.imageCodec = &imageCodec;
        return s;
    }

    // What the batch mode may use: no window, message box, settings, browser or help.
    Services WithoutWindow() {
        Services s;
        s.fileSystem = &fileSystem;
        s.location = &location;
        s.clock = &clock;
        s.regional = &regional;
        s.codePage = &codePage;
        s.collation = &collation;
        s.imageCodec = &imageCodec;
        return s;
    }
};

}  // namespace corvane::platform::win32
