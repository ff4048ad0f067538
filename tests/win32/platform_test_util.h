// Helpers for the Win32 platform tests: a scratch folder on a real drive, small file helpers,
// and running a Linux command from inside Wine (Wine starts ELF programs given by a Z: path),
// which lets a test add drive letters to its own prefix.
#pragma once

#include <windows.h>
#undef MessageBox  // Dialogs::MessageBox keeps its name

#include <string>

#include "platform/win32/text.h"

namespace corvane::testing {

using platform::win32::Narrow;
using platform::win32::Widen;

// A fresh folder under the user's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }  // no trailing backslash
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void RemoveTree(const std::wstring& path);
bool WriteBytes(const std::string& path, const std::string& bytes);
bool ReadBytes(const std::string& path, std::string& bytes);
bool MakeFolder(const std::string& path);
bool Exists(const std::string& path);

// The Linux path of a Windows path, and back (through Wine's own mapping).
std::string UnixPath(const std::string& windowsPath);
std::string WindowsPathOfUnix(const std::string& unixPath);

// A path under `base` of exactly `length` characters (at least base's + 2): nested folder
// names of up to `longestName` characters.
std::string PathOfLength(const std::string& base, size_t length, size_t longestName = 100);
// Makes `folder` with its parents and a file `name` in it holding `bytes`, through Linux, where
// no Windows limit applies.
bool MakeFolderWithFile(const std::string& folder, const std::string& name,
                        const std::string& bytes);

// Runs `/bin/sh -c script` and returns its exit code (-1 when it could not start).
int RunShell(const std::string& script);

// Runs a Windows command line and returns its exit code; its standard output goes to `output`.
int RunCapture(const std::wstring& commandLine, std::string& output);

// Points drive `letter` of this prefix at a Linux folder (which need not exist).
bool MapDrive(char letter, const std::string& unixFolder);
void UnmapDrive(char letter);

}  // namespace corvane::testing
