// Platform services used by the portable code. Each service is a small interface with a Win32
// implementation (platform/win32) and a POSIX one (platform/posix, for native tests and
// benchmarks). Paths are Windows paths everywhere ("C:\Photos"); texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A failure that a handler traps: the platform, a control or the index engine could not do what
// was asked. `what()` names the path or drive concerned where there is one.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

namespace platform {

struct LocalTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// File attribute bits, with the values Windows gives them.
enum Attribute : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrDirectory = 0x10,
    // A junction or symbolic link (POSIX: a symbolic link). The other bits describe its target.
    kAttrReparsePoint = 0x400,
};

struct DirEntry {
    std::string name;  // no directory part
    uint32_t attributes = 0;
    int64_t size = 0;
    LocalTime modified;  // local time

    bool IsDirectory() const { return attributes & kAttrDirectory; }
    bool IsHiddenOrSystem() const { return attributes & (kAttrHidden | kAttrSystem); }
    bool IsReparsePoint() const { return attributes & kAttrReparsePoint; }
};

// A file being written. Nothing is visible at the target path until Commit succeeds; a writer
// destroyed without a successful Commit removes what it wrote and leaves any earlier file alone.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool Commit() = 0;
    // After a failed Commit: true when everything was written but the earlier file could not be
    // replaced, because another program holds it open or it may not be replaced. The new text is
    // then gone and the earlier file is as it was.
    virtual bool ReplaceRefused() const { return false; }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Every entry of a directory except "." and "..", a link with the bits of its target and
    // kAttrReparsePoint. Throws Failure when the directory cannot be read.
    virtual std::vector<DirEntry> ListDirectory(const std::string& dir) = 0;
    // Every entry of a directory but "." and "..", files and subfolders together, from one pass:
    // names, attributes and sizes (times may be left out). Shared, so that a reader that keeps
    // it can hand the same listing to several callers. Throws like ListDirectory.
    virtual std::shared_ptr<const std::vector<DirEntry>> ReadFolder(const std::string& dir) {
        return std::make_shared<const std::vector<DirEntry>>(ListDirectory(dir));
    }
    // Size and last-modified local time of one file; false when it cannot be read.
    virtual bool FileInfo(const std::string& path, int64_t& size, LocalTime& modified) = 0;
    // Name of the first entry matching a path that may hold wildcards in its last part,
    // directories included, hidden and system entries not; empty when nothing matches.
    virtual std::string FindFirst(const std::string& path) = 0;
    // Attributes of a path; throws Failure when it names nothing or is no valid path.
    virtual uint32_t Attributes(const std::string& path) = 0;
    // Starts writing a file that replaces `path` on Commit; null when it cannot be created.
    virtual std::unique_ptr<OutputFile> CreateReplacing(const std::string& path) = 0;
    // Up to `maxBytes` from the start of a file into `bytes`; false when it cannot be read.
    virtual bool ReadHead(const std::string& path, size_t maxBytes, std::string& bytes) {
        (void)path, (void)maxBytes, (void)bytes;
        return false;
    }
    // Up to `maxBytes` from `offset` of a file into `bytes`: fewer where the file ends, none
    // (and still true) when `offset` is at or past its end. False when it cannot be read. Only
    // what the file holds is allocated, never `maxBytes` as such.
    virtual bool ReadAt(const std::string& path, uint64_t offset, size_t maxBytes,
                        std::string& bytes) {
        (void)path, (void)offset, (void)maxBytes, (void)bytes;
        return false;
    }
    // Makes sure a folder exists: true when it is there afterwards. A folder this creates is
    // hidden; one that was there already keeps its attributes. A link there (see IsLink) is no
    // folder of its own: false, whatever it leads to.
    virtual bool CreateHiddenFolder(const std::string& path) {
        (void)path;
        return false;
    }
    // Whether the path itself is a link to another place, whatever that is: a symbolic link, a
    // junction or a mount point (POSIX: a symbolic link). Other reparse points, such as a cloud
    // folder's placeholders, are no link. False when nothing is there.
    virtual bool IsLink(const std::string& path) {
        (void)path;
        return false;
    }
    // Removes one file; false when it is still there (or never was).
    virtual bool RemoveFile(const std::string& path) {
        (void)path;
        return false;
    }
    // Gives a file another name on the same volume, never over anything already there; false
    // when it keeps its old name. A link moves itself, but Wine shows a Unix symbolic link to a
    // file as that file and moves the file: move only what is proven to be one's own.
    virtual bool Rename(const std::string& from, const std::string& to) {
        (void)from, (void)to;
        return false;
    }
};

struct DriveInfo {
    char letter = 'C';        // upper case
    std::string displayText;  // "c: [label]" or "c:" as the drive list shows it
    enum class Type { Unknown, Removable, Fixed, Remote, CdRom, RamDisk } type = Type::Fixed;
};

// The process's current drive and a current directory for every drive; or, instead of the
// current drive's directory, a share's folder ("\\server\share\dir"), which has no drive to keep
// it for.
class WorkingLocation {
public:
    virtual ~WorkingLocation() = default;
    // Upper-case letter; while a share's folder is current, the drive that was current before.
    virtual char CurrentDrive() = 0;
    // Current directory of the current drive: "C:\" at a root, "C:\Photos" otherwise; or the
    // share's folder that is current ("\\server\share\" at its root).
    virtual std::string CurrentDirectory() = 0;
    // Current directory of one drive (its root when never set).
    virtual std::string DriveDirectory(char drive) = 0;
    // The drive named by the first character becomes current (leaving a share's folder). Throws
    // Failure when there is no such drive or it is not ready.
    virtual void ChangeDrive(const std::string& text) = 0;
    // The full directory path becomes its drive's current directory; the current drive stays. A
    // share's folder becomes the current directory itself, the current drive kept for when a
    // drive is changed to. Throws Failure when the directory cannot be entered, or the path is a
    // network path that names no share folder.
    virtual void ChangeDirectory(const std::string& path) = 0;
    virtual std::vector<DriveInfo> Drives() = 0;
    virtual bool IsDriveReady(char drive) = 0;
};

// What came of handing a path to its program.
struct ShellResult {
    enum class Outcome {
        kOpened,         // handed over; what the program then does is its own business
        kCancelled,      // the user cancelled the system's own dialog
        kNoAssociation,  // no program is set to open this type of file
        kTooLong,        // the path has no form short enough for the shell
        kFailed,         // the system refused; `reason` gives its words
        kInvalidPath,    // the text is no path at all (not well-formed): nothing was tried
    };
    Outcome outcome = Outcome::kOpened;
    std::string reason;  // kFailed: the system's own text, without a final period
};

// Hands a path to its default program. The system shows its own picker or error where it has
// one; the result says what came of it.
class Shell {
public:
    virtual ~Shell() = default;
    virtual ShellResult Open(uintptr_t ownerWindow, const std::string& operation,
                             const std::string& file, const std::string& parameters,
                             const std::string& workingDirectory, int showCommand) = 0;
};

// Per-user settings: texts by application, section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text (an empty one included), or `defaultValue` when the entry is absent.
    virtual std::string Read(const std::string& app, const std::string& section,
                             const std::string& key, const std::string& defaultValue) = 0;
    // False when the store refused the write.
    virtual bool Write(const std::string& app, const std::string& section, const std::string& key,
                       const std::string& value) = 0;
};

class DocumentsFolder {
public:
    virtual ~DocumentsFolder() = default;
    // The user's documents folder, created when missing; false on failure.
    virtual bool Find(std::string& path) = 0;
};

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Shows topic `context` of help file `file`; command 1 is "show this context number".
    virtual void Show(uintptr_t ownerWindow, const std::string& file, int32_t context,
                      int16_t command) = 0;
};

// Modal message boxes. `style` uses the Windows MB_* numbers (0: OK only, no icon).
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual int MessageBox(uintptr_t ownerWindow, const std::string& text, int style,
                           const std::string& title) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime Now() = 0;
};

// The order of names in the user's sorted lists: the user's collation, letter case ignored.
class Collation {
public:
    virtual ~Collation() = default;
    // Replaces `key` with the sort key of a UTF-8 name. Keys compare byte by byte, as unsigned
    // values, in the order the names sort in; names that sort as equal get equal keys.
    virtual void SortKey(std::string_view name, std::string& key) = 0;
};

struct Separators {
    std::string date = "/";
    std::string time = ":";
    std::string thousands = ",";
};

class Regional {
public:
    virtual ~Regional() = default;
    virtual Separators Get() = 0;
};

// The system's ANSI code page, in which the index page is written.
class CodePage {
public:
    virtual ~CodePage() = default;
    // Encodes UTF-8 text. A character the code page cannot represent becomes "&#N;" with N its
    // Unicode value, so that a browser still shows it.
    virtual std::string Encode(std::string_view utf8) = 0;
    // The Windows number of the code page (1252, 932, 65001 for UTF-8); 0 when unknown.
    virtual unsigned Number() { return 0; }
};

class ImageCodec;

class Process {
public:
    virtual ~Process() = default;
    // The command-line text after the program's own name, as given (quotes kept).
    virtual std::string Argument() = 0;
    // Directory that holds the program file, without trailing backslash (except at a root).
    virtual std::string ProgramDirectory() = 0;
    // Lets window events already queued run.
    virtual void ProcessPendingEvents() = 0;
    // Ends the process at once.
    [[noreturn]] virtual void ExitNow(int code) = 0;
};

// Everything the portable code needs from the platform, in one bundle.
struct Services {
    FileSystem* fileSystem = nullptr;
    WorkingLocation* location = nullptr;
    Shell* shell = nullptr;
    SettingsStore* settings = nullptr;
    DocumentsFolder* documents = nullptr;
    HelpViewer* help = nullptr;
    Dialogs* dialogs = nullptr;
    Clock* clock = nullptr;
    Regional* regional = nullptr;
    CodePage* codePage = nullptr;
    Process* process = nullptr;
    Collation* collation = nullptr;
    ImageCodec* imageCodec = nullptr;  // thumbnails; none: pages as without them
};

}  // namespace platform
}  // namespace corvane
