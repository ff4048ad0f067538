// A temporary folder tree mapped as Windows drives, with the POSIX platform services over it and
// the recording doubles for everything a test must observe. Native tests only.
//
//   PosixFixture fx;                          // C: is mapped to a fresh empty folder
//   fx.MakeFile("C:\\Photos\\a.gif", 1234);   // parents are created as needed
//   fx.MarkHidden("C:\\Photos\\b.gif");
//   frmCorvane form(fx.services);             // every service from the fixture
//   EXPECT_EQ(fx.shell.calls.size(), 1u);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "support/doubles.h"

namespace corvane::testing {

class PosixFixture {
public:
    PosixFixture();
    ~PosixFixture();
    PosixFixture(const PosixFixture&) = delete;
    PosixFixture& operator=(const PosixFixture&) = delete;

    // Host folder that holds every drive's folder; removed with everything in it at the end.
    const std::string& Root() const { return root_; }

    // Maps a drive to a new empty host folder (<root>/<letter>) and returns that folder.
    std::string AddDrive(char letter);
    // Maps a drive to a host folder that does not exist: listed, but not ready.
    void AddNotReadyDrive(char letter);
    // Maps a share ("\\\\server\\share") to a new empty host folder, <root>/unc/server/share as
    // Wine's dosdevices keep it, and returns that folder.
    std::string AddShare(const std::string& share);
    // The host path of a Windows path ("C:\a\b.gif" -> "<root>/c/a/b.gif").
    std::string Host(const std::string& windowsPath) const;

    // Creates a directory and its parents.
    void MakeDir(const std::string& windowsPath);
    // Creates (or replaces) a file of `size` bytes (sparse: any size is cheap) with the given
    // last-modified local time; parents are created as needed.
    void MakeFile(const std::string& windowsPath, int64_t size = 0,
                  const platform::LocalTime& modified = {2003, 3, 1, 14, 5, 9});
    // Creates (or replaces) a file holding exactly `content`.
    void WriteFile(const std::string& windowsPath, const std::string& content);
    std::string ReadFile(const std::string& windowsPath) const;
    bool Exists(const std::string& windowsPath) const;
    void SetModified(const std::string& windowsPath, const platform::LocalTime& modified);
    // Sets the DOS attribute bits kept the way Wine keeps them (hidden 0x2, system 0x4).
    void SetDosAttributes(const std::string& windowsPath, uint32_t attributes);
    void MarkHidden(const std::string& windowsPath) { SetDosAttributes(windowsPath, 0x2); }
    void MarkSystem(const std::string& windowsPath) { SetDosAttributes(windowsPath, 0x4); }
    // Removes every write permission (the read-only attribute).
    void MakeReadOnly(const std::string& windowsPath);
    // Removes a file or a whole directory tree.
    void Remove(const std::string& windowsPath);
    // Names in a host folder, sorted, "." and ".." left out: to check that nothing stray was left.
    std::vector<std::string> HostNames(const std::string& windowsDir) const;

    // The platform services: real POSIX file system and working location over the drives...
    platform::posix::DriveMap drives;
    platform::posix::PosixFileSystem fileSystem{drives};
    platform::posix::PosixWorkingLocation location{drives};
    platform::posix::PosixRegional regional;
    platform::posix::Utf8CodePage codePage;
    platform::posix::CaseFoldCollation collation;
    // ...and doubles for what a test observes or steers.
    RecordingShell shell;
    RecordingHelp help;
    RecordingDialogs dialogs;
    FixedClock clock;
    MemorySettings settings;
    FixedDocuments documents;
    FakeProcess process;

    // Points at the members above; a test may swap single pointers (e.g. another CodePage).
    platform::Services services;

private:
    std::string root_;
};

}  // namespace corvane::testing
