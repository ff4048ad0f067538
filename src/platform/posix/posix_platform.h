// POSIX implementations of the platform services, for native tests and benchmarks. Drive
// letters map to host folders, as Wine maps them, so the portable code sees Windows paths.
#pragma once

#include <map>
#include <string>

#include "platform/platform.h"

namespace corvane::platform::posix {

// Drive letter -> host folder. A letter mapped to a folder that does not exist stands for a
// drive that is listed but not ready.
class DriveMap {
public:
    void Map(char letter, const std::string& hostFolder);
    void Unmap(char letter);
    bool Has(char letter) const;
    const std::map<char, std::string>& Drives() const { return drives_; }
    // Maps a share, "\\server\share", to a host folder, as Wine's dosdevices/unc does.
    void MapShare(const std::string& share, const std::string& hostFolder);
    // "C:\Photos\a.gif" -> "<host of C>/Photos/a.gif", "\\server\share\a.gif" -> "<host of the
    // share>/a.gif". Throws Failure for an unmapped drive or share, or a path that is not a full
    // Windows path.
    std::string ToHost(const std::string& windowsPath) const;

private:
    std::map<char, std::string> drives_;         // upper-case letters
    std::map<std::string, std::string> shares_;  // "\\server\share" in lower case
};

class PosixFileSystem : public FileSystem {
public:
    explicit PosixFileSystem(const DriveMap& drives) : drives_(drives) {}
    std::vector<DirEntry> ListDirectory(const std::string& dir) override;
    bool FileInfo(const std::string& path, int64_t& size, LocalTime& modified) override;
    std::string FindFirst(const std::string& path) override;
    uint32_t Attributes(const std::string& path) override;
    std::unique_ptr<OutputFile> CreateReplacing(const std::string& path) override;
    bool ReadHead(const std::string& path, size_t maxBytes, std::string& bytes) override;
    bool ReadAt(const std::string& path, uint64_t offset, size_t maxBytes,
                std::string& bytes) override;
    // Hidden the way Wine keeps it: the DOS attribute in an extended attribute.
    bool CreateHiddenFolder(const std::string& path) override;
    bool IsLink(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;

private:
    const DriveMap& drives_;
};

class PosixWorkingLocation : public WorkingLocation {
public:
    explicit PosixWorkingLocation(const DriveMap& drives, char currentDrive = 'C')
        : drives_(drives), current_(currentDrive) {}
    char CurrentDrive() override { return current_; }
    std::string CurrentDirectory() override;
    std::string DriveDirectory(char drive) override;
    void ChangeDrive(const std::string& text) override;
    void ChangeDirectory(const std::string& path) override;
    std::vector<DriveInfo> Drives() override;
    bool IsDriveReady(char drive) override;

private:
    const DriveMap& drives_;
    char current_;
    std::map<char, std::string> perDrive_;
    std::string share_;  // the share's folder that is current, if one is
};

// Settings in an INI file: one [Application\Section] group per section.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(std::string file) : file_(std::move(file)) {}
    std::string Read(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& defaultValue) override;
    bool Write(const std::string& app, const std::string& section, const std::string& key,
               const std::string& value) override;

private:
    std::string file_;
};

class PosixClock : public Clock {
public:
    LocalTime Now() override;
};

// US separators unless configured otherwise.
class PosixRegional : public Regional {
public:
    Separators separators;
    Separators Get() override { return separators; }
};

// The page stays UTF-8, in which every character is representable.
class Utf8CodePage : public CodePage {
public:
    std::string Encode(std::string_view utf8) override { return std::string(utf8); }
    unsigned Number() override { return 65001; }
};

// Letter case folded for Latin, Greek and Cyrillic letters, then code point order (the byte
// order of UTF-8). Bytes that are no valid UTF-8 are kept as they are.
class CaseFoldCollation : public Collation {
public:
    void SortKey(std::string_view name, std::string& key) override;
};

}  // namespace corvane::platform::posix
