/*
 * Keeps a current drive, a current directory for each drive and, optionally, a current share
 * folder, all in memory; the process's own working directory is neither read nor changed. Changes
 * are checked against the host folders first and stored last, so a failed one leaves the state as
 * it was. A current share takes precedence in CurrentDirectory until ChangeDrive clears it. The
 * clock at the end returns local time.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/windows_path.h"

namespace corvane::platform::posix {

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string Root(char drive) { return std::string(1, Upper(drive)) + ":\\"; }

// Resolves a path against the per-drive directories as the system does (ResolveBelow):
// "C:\Photos\..\Art\" -> "C:\Art", "D:" -> D:'s current directory, "sub" -> below the current one.
std::string FullPath(const std::string& path, char currentDrive,
                     const std::map<char, std::string>& perDrive) {
    auto dirOf = [&](char drive) {
        auto it = perDrive.find(drive);
        // A drive that was never changed to a directory stands at its root.
        return it == perDrive.end() ? Root(drive) : it->second;
    };
    std::string rest = path;
    char drive = currentDrive;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(rest[0]))) throw Failure(path);
        drive = Upper(rest[0]);
        rest = rest.substr(2);
    }
    for (char& c : rest)
        if (c == '/') c = '\\';
    // A leading backslash starts from the root, anything else from the drive's directory. With C:
    // at "C:\Photos", "..\Art" is joined as "Photos\..\Art", since substr(3) drops "C:\", and
    // resolves to "C:\Art".
    const std::string base = (!rest.empty() && rest[0] == '\\') ? Root(drive) : dirOf(drive);
    return ResolveBelow(Root(drive), base.substr(3) + "\\" + rest);
}

bool IsReadableDirectory(const std::string& host) {
    // stat does not need read permission on the folder itself, so opening it shows whether it can
    // be listed.
    DIR* d = ::opendir(host.empty() ? "/" : host.c_str());
    if (!d) return false;
    ::closedir(d);
    return true;
}

}  // namespace

std::string PosixWorkingLocation::CurrentDirectory() {
    return share_.empty() ? DriveDirectory(current_) : share_;
}

std::string PosixWorkingLocation::DriveDirectory(char drive) {
    auto it = perDrive_.find(Upper(drive));
    return it == perDrive_.end() ? Root(drive) : it->second;
}

void PosixWorkingLocation::ChangeDrive(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) throw Failure(text);
    // Only the first letter counts: "d:\x" selects D.
    const char drive = Upper(text[0]);
    if (!IsDriveReady(drive)) throw Failure(text);
    current_ = drive;
    share_.clear();
}

void PosixWorkingLocation::ChangeDirectory(const std::string& path) {
    if (path.empty()) throw Failure(path);
    if (IsNetworkPath(path)) {
        const std::string full = ShareFolder(path);
        if (full.empty()) throw Failure(path);
        std::string host;
        try {
            host = drives_.ToHost(full);
        } catch (const Failure&) {
            // Thrown anew so that the failure names the path the caller gave, not the resolved
            // one.
            throw Failure(path);
        }
        struct stat st;
        if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !IsReadableDirectory(host))
            throw Failure(path);
        share_ = full;
        return;
    }
    const std::string full = FullPath(path, current_, perDrive_);
    const char drive = full[0];
    if (!IsDriveReady(drive)) throw Failure(path);
    struct stat st;
    const std::string host = drives_.ToHost(full);
    if (::stat(host.empty() ? "/" : host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !IsReadableDirectory(host))
        throw Failure(path);
    // Only this drive's directory changes; current_ stays, so "D:\Art" given while C is current
    // takes effect once ChangeDrive selects D.
    perDrive_[drive] = full;
}

std::vector<DriveInfo> PosixWorkingLocation::Drives() {
    std::vector<DriveInfo> drives;
    // The map is sorted, so drives come in letter order. Those whose folder is missing are listed
    // too; IsDriveReady tells them apart.
    for (const auto& [letter, host] : drives_.Drives()) {
        DriveInfo info;
        info.letter = letter;
        info.displayText =
            std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter)))) +
            ":";
        info.type = DriveInfo::Type::Fixed;
        drives.push_back(info);
    }
    return drives;
}

bool PosixWorkingLocation::IsDriveReady(char drive) {
    auto it = drives_.Drives().find(Upper(drive));
    if (it == drives_.Drives().end()) return false;
    struct stat st;
    return ::stat(it->second.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

LocalTime PosixClock::Now() {
    const time_t t = std::time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace corvane::platform::posix
