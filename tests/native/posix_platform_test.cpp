// The POSIX platform services over a temporary folder tree mapped as drives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

using platform::DirEntry;
using platform::LocalTime;

// Matches the name exactly, case included. The pointer points into `entries`, so that vector must
// outlive it and stay unchanged; a name that is not there gives null.
const DirEntry* Find(const std::vector<DirEntry>& entries, const std::string& name) {
    for (const DirEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

TEST(PosixFileSystem, ListsEntriesWithAttributesSizeAndLocalTime) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\a.gif", 12345, {2003, 3, 1, 14, 5, 9});
    // Above 2,147,483,647, so a size passed through a signed 32-bit integer would not come back as
    // this number.
    fx.MakeFile("C:\\P\\big.jpg", 3'000'000'000LL);
    // No MarkHidden here: the leading dot alone has to give the hidden bit.
    fx.MakeFile("C:\\P\\.dot.gif");
    fx.MakeFile("C:\\P\\h.gif");
    fx.MarkHidden("C:\\P\\h.gif");
    fx.MakeFile("C:\\P\\s.gif");
    fx.MarkSystem("C:\\P\\s.gif");
    fx.MakeFile("C:\\P\\ro.gif");
    fx.MakeReadOnly("C:\\P\\ro.gif");
    fx.MakeDir("C:\\P\\sub.gif");

    const auto entries = fx.fileSystem.ListDirectory("C:\\P");
    // The six files and one folder made above and nothing more, so the host's own "." and ".."
    // entries must not be listed.
    ASSERT_EQ(entries.size(), 7u);
    const DirEntry* a = Find(entries, "a.gif");
    ASSERT_NE(a, nullptr);
    // The attributes are compared whole here and below, not bit by bit, so a stray extra bit fails
    // as surely as a missing one.
    EXPECT_EQ(a->attributes, 0u);
    EXPECT_EQ(a->size, 12345);
    EXPECT_EQ(a->modified.year, 2003);
    EXPECT_EQ(a->modified.month, 3);
    EXPECT_EQ(a->modified.day, 1);
    EXPECT_EQ(a->modified.hour, 14);
    EXPECT_EQ(a->modified.minute, 5);
    EXPECT_EQ(a->modified.second, 9);
    EXPECT_EQ(Find(entries, "big.jpg")->size, 3'000'000'000LL);
    EXPECT_EQ(Find(entries, ".dot.gif")->attributes, platform::kAttrHidden);
    EXPECT_EQ(Find(entries, "h.gif")->attributes, platform::kAttrHidden);
    EXPECT_EQ(Find(entries, "s.gif")->attributes, platform::kAttrSystem);
    EXPECT_EQ(Find(entries, "ro.gif")->attributes, platform::kAttrReadOnly);
    EXPECT_EQ(Find(entries, "sub.gif")->attributes, platform::kAttrDirectory);

    // A folder that is not there and a drive letter that is not mapped both throw, so a caller can
    // tell them from an empty folder.
    EXPECT_THROW(fx.fileSystem.ListDirectory("C:\\missing"), Failure);
    EXPECT_THROW(fx.fileSystem.ListDirectory("Q:\\"), Failure);
}

TEST(PosixFileSystem, ReadFolderGivesEveryEntryWithItsAttributes) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\a.gif", 10);
    fx.MakeFile("C:\\P\\h.gif");
    fx.MarkHidden("C:\\P\\h.gif");
    fx.MakeFile("C:\\P\\s.gif");
    fx.MarkSystem("C:\\P\\s.gif");
    fx.MakeFile("C:\\P\\.d.gif");
    fx.MakeFile("C:\\P\\skip.txt");
    fx.MakeDir("C:\\P\\dir.gif");
    fx.MakeDir("C:\\Elsewhere");
    ASSERT_EQ(::symlink(fx.Host("C:\\Elsewhere").c_str(), fx.Host("C:\\P\\link.gif").c_str()), 0);
    // A relative target is looked up from the link's own folder, and P holds nothing called
    // "nowhere".
    ASSERT_EQ(::symlink("nowhere", fx.Host("C:\\P\\dangling.gif").c_str()), 0);

    const auto folder = fx.fileSystem.ReadFolder("C:\\P");
    // A reference to what `folder` holds, not a copy, so `folder` stays in scope for as long as
    // the entries are read.
    const std::vector<platform::DirEntry>& entries = *folder;
    ASSERT_EQ(entries.size(), 7u);  // the dangling link is no entry at all
    EXPECT_EQ(Find(entries, "skip.txt")->attributes, 0u);
    EXPECT_EQ(Find(entries, "a.gif")->attributes, 0u);
    EXPECT_EQ(Find(entries, "h.gif")->attributes, platform::kAttrHidden);
    EXPECT_EQ(Find(entries, "s.gif")->attributes, platform::kAttrSystem);
    EXPECT_EQ(Find(entries, ".d.gif")->attributes, platform::kAttrHidden);
    EXPECT_EQ(Find(entries, "dir.gif")->attributes, platform::kAttrDirectory);
    // A link has its target's bits, and is a reparse point, as Windows reports a junction.
    EXPECT_EQ(Find(entries, "link.gif")->attributes,
              platform::kAttrDirectory | platform::kAttrReparsePoint);
    const auto all = fx.fileSystem.ListDirectory("C:\\P");
    // The read-only bit is masked off, so this holds with or without it; the directory and reparse
    // bits must both be set, and no other.
    EXPECT_EQ(Find(all, "link.gif")->attributes & ~platform::kAttrReadOnly,
              platform::kAttrDirectory | platform::kAttrReparsePoint);
    // A real folder must not carry the reparse bit, or it could not be told from a link to one.
    EXPECT_EQ(Find(all, "dir.gif")->attributes & platform::kAttrReparsePoint, 0u);
    EXPECT_THROW(fx.fileSystem.ReadFolder("C:\\missing"), Failure);
}

TEST(PosixFileSystem, FileInfoFindFirstAndAttributes) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\Zeta.GIF", 7, {2010, 12, 31, 23, 59, 58});
    // By byte value 'B' (66) and 'Z' (90) come before 'a' (97), so this name is first only when
    // the order ignores case.
    fx.MakeFile("C:\\P\\alpha.gif");
    fx.MakeFile("C:\\P\\.hidden.gif");
    fx.MakeDir("C:\\P\\Beta.gif");

    int64_t size = 0;
    LocalTime t;
    ASSERT_TRUE(fx.fileSystem.FileInfo("C:\\P\\Zeta.GIF", size, t));
    EXPECT_EQ(size, 7);
    EXPECT_EQ(t.year, 2010);
    EXPECT_EQ(t.second, 58);
    // A missing file is an ordinary false here, while Attributes below throws for the same path.
    EXPECT_FALSE(fx.fileSystem.FileInfo("C:\\P\\gone.gif", size, t));

    // Case-insensitive, directories included, hidden left out, first in case-insensitive order.
    EXPECT_EQ(fx.fileSystem.FindFirst("C:\\P\\*.GIF"), "alpha.gif");
    EXPECT_EQ(fx.fileSystem.FindFirst("C:\\P\\b*"), "Beta.gif");
    // The pattern matches whatever its case, but the name comes back spelled as it is on the disk.
    EXPECT_EQ(fx.fileSystem.FindFirst("C:\\P\\zeta.gif"), "Zeta.GIF");
    // Naming a hidden file in full, without a wildcard, does not bring it out either.
    EXPECT_EQ(fx.fileSystem.FindFirst("C:\\P\\.hidden.gif"), "");
    // A path without a wildcard is matched by its last name, and a folder will do.
    EXPECT_EQ(fx.fileSystem.FindFirst("C:\\P"), "P");
    EXPECT_EQ(fx.fileSystem.FindFirst("C:\\nowhere\\*.gif"), "");

    EXPECT_EQ(fx.fileSystem.Attributes("C:\\P"), platform::kAttrDirectory);
    // The root has no last name to look up in a parent folder, yet it must report as a directory
    // like any other.
    EXPECT_EQ(fx.fileSystem.Attributes("C:\\"), platform::kAttrDirectory);
    EXPECT_EQ(fx.fileSystem.Attributes("C:\\P\\alpha.gif"), 0u);
    EXPECT_THROW(fx.fileSystem.Attributes("C:\\P\\gone.gif"), Failure);
    EXPECT_THROW(fx.fileSystem.Attributes("not a path"), Failure);
}

TEST(PosixFileSystem, CreateReplacingShowsNothingUntilCommit) {
    PosixFixture fx;
    fx.WriteFile("C:\\P\\page.htm", "old");
    {
        // The inner block ends the writer's life at its closing brace, which is how giving up
        // without Commit is brought about.
        auto out = fx.fileSystem.CreateReplacing("C:\\P\\page.htm");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(out->Write("new "));
        // Far more than a usual stream buffer of a few kilobytes, so the check that the old text
        // still stands is made after a write too large to sit in such a buffer.
        EXPECT_TRUE(out->Write(std::string(200000, 'x')));
        EXPECT_EQ(fx.ReadFile("C:\\P\\page.htm"), "old");
    }  // dropped without Commit
    EXPECT_EQ(fx.ReadFile("C:\\P\\page.htm"), "old");
    // Lists the host folder itself, so a temporary file left by the dropped writer would show as a
    // second name.
    EXPECT_EQ(fx.HostNames("C:\\P"), std::vector<std::string>{"page.htm"});

    auto out = fx.fileSystem.CreateReplacing("C:\\P\\page.htm");
    ASSERT_NE(out, nullptr);
    // The line end must reach the file as these two bytes, with no newline translation.
    EXPECT_TRUE(out->Write("new\r\n"));
    EXPECT_TRUE(out->Commit());
    EXPECT_EQ(fx.ReadFile("C:\\P\\page.htm"), "new\r\n");
    EXPECT_EQ(fx.HostNames("C:\\P"), std::vector<std::string>{"page.htm"});
}

TEST(PosixFileSystem, CreateReplacingRefusesWhatCannotBeWritten) {
    PosixFixture fx;
    fx.AddNotReadyDrive('N');
    fx.MakeDir("C:\\P\\page.htm");
    fx.WriteFile("C:\\R\\page.htm", "kept");
    fx.MakeReadOnly("C:\\R\\page.htm");
    fx.MakeDir("C:\\Locked");
    fx.MakeReadOnly("C:\\Locked");

    EXPECT_EQ(fx.fileSystem.CreateReplacing("C:\\P\\page.htm"), nullptr);  // a directory
    // On POSIX, renaming over a file needs write permission on its folder, not on the file, so a
    // replacement made that way would succeed unless the file's own read-only state is looked at.
    EXPECT_EQ(fx.fileSystem.CreateReplacing("C:\\R\\page.htm"), nullptr);  // read-only file
    EXPECT_EQ(fx.fileSystem.CreateReplacing("C:\\Locked\\page.htm"), nullptr);
    // A missing folder, a drive that is not ready and an unmapped letter are all told by a null
    // writer at once, not by an exception or a later failed Commit.
    EXPECT_EQ(fx.fileSystem.CreateReplacing("C:\\missing\\page.htm"), nullptr);
    EXPECT_EQ(fx.fileSystem.CreateReplacing("N:\\page.htm"), nullptr);
    EXPECT_EQ(fx.fileSystem.CreateReplacing("Q:\\page.htm"), nullptr);
    EXPECT_EQ(fx.ReadFile("C:\\R\\page.htm"), "kept");
}

TEST(PosixFileSystem, CommitFailsWhenTheFolderVanishedAndLeavesNothing) {
    PosixFixture fx;
    fx.MakeDir("C:\\P");
    auto out = fx.fileSystem.CreateReplacing("C:\\P\\page.htm");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("text"));
    // The folder goes while the writer is still open, so Commit is the first call that can report
    // it. It must return false and must not make the folder again.
    fx.Remove("C:\\P");
    EXPECT_FALSE(out->Commit());
    EXPECT_FALSE(fx.Exists("C:\\P"));
}

// A rename moves a file, or a link itself, keeping its time, and never takes the place of
// anything already at the new name.
TEST(PosixFileSystem, RenameMovesAFileOrALinkNeverOverAnything) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\a.jpg.jpg", 3, {2003, 1, 2, 3, 4, 5});
    fx.WriteFile("C:\\P\\taken.jpg", "was here");
    fx.WriteFile("C:\\P\\other.jpg", "other");
    fx.WriteFile("C:\\Theirs\\photo.jpg", "their photo");
    fx.MakeDir("C:\\P\\ab");
    // The target is relative to the link's folder: from P it leads to C:\Theirs\photo.jpg.
    ASSERT_EQ(::symlink("../Theirs/photo.jpg", fx.Host("C:\\P\\link.jpg").c_str()), 0);

    EXPECT_TRUE(fx.fileSystem.Rename("C:\\P\\a.jpg.jpg", "C:\\P\\ab\\a.jpg.jpg"));
    EXPECT_FALSE(fx.Exists("C:\\P\\a.jpg.jpg"));
    int64_t size = 0;
    LocalTime modified;
    ASSERT_TRUE(fx.fileSystem.FileInfo("C:\\P\\ab\\a.jpg.jpg", size, modified));
    EXPECT_EQ(size, 3);
    // Compared as one list of six numbers, so a mismatch in one field prints the whole time.
    EXPECT_EQ((std::vector<int>{modified.year, modified.month, modified.day, modified.hour,
                                modified.minute, modified.second}),
              (std::vector<int>{2003, 1, 2, 3, 4, 5}));

    // Plain POSIX rename() silently replaces an existing file, so the refusal has to come from the
    // service itself; both files must keep their text.
    EXPECT_FALSE(fx.fileSystem.Rename("C:\\P\\other.jpg", "C:\\P\\taken.jpg"));
    EXPECT_EQ(fx.ReadFile("C:\\P\\taken.jpg"), "was here");
    EXPECT_EQ(fx.ReadFile("C:\\P\\other.jpg"), "other");
    EXPECT_FALSE(fx.fileSystem.Rename("C:\\P\\missing.jpg", "C:\\P\\new.jpg"));
    // The new name is free, so the refusal is due to the source being a folder.
    EXPECT_FALSE(fx.fileSystem.Rename("C:\\P\\ab", "C:\\P\\cd"));  // a folder is no file
    EXPECT_TRUE(fx.Exists("C:\\P\\ab\\a.jpg.jpg"));

    // From ab the same relative target would lead to C:\P\Theirs\photo.jpg, where there is no
    // file. The move must therefore handle the link without following it, and IsLink must look at
    // the link and not through it.
    EXPECT_TRUE(fx.fileSystem.Rename("C:\\P\\link.jpg", "C:\\P\\ab\\link.jpg"));
    EXPECT_TRUE(fx.fileSystem.IsLink("C:\\P\\ab\\link.jpg"));
    EXPECT_EQ(fx.ReadFile("C:\\Theirs\\photo.jpg"), "their photo");
}

TEST(PosixFileSystem, ReadAtReadsAnyRangeOfAFile) {
    PosixFixture fx;
    fx.AddNotReadyDrive('N');
    std::string whole;
    // i * 7 alone would repeat every 256 bytes. Over that distance i / 251 adds one or two, so a
    // read misplaced by 256 bytes gives different values: byte 0 is 0, byte 256 is 1793 cut to 8
    // bits, which is 1.
    for (int i = 0; i < 100000; ++i) whole += static_cast<char>(i * 7 + i / 251);
    fx.WriteFile("C:\\P\\a.jpg", whole);
    fx.WriteFile("C:\\P\\empty.jpg", "");
    // Sparse, with bytes beyond 4 GB, where a 32-bit offset would wrap.
    const uint64_t far = (uint64_t(1) << 32) + 12345;
    // Cut to 32 bits, the offset `far` would become 12345, a place in this same file that holds
    // only zeros, so a wrapped read would miss the text written next.
    fx.MakeFile("C:\\P\\huge.jpg", int64_t(far) + 100);
    const int fd = ::open(fx.Host("C:\\P\\huge.jpg").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Written inside the file's length, so 97 zero bytes still follow the three letters.
    ASSERT_EQ(::pwrite(fd, "far", 3, static_cast<off_t>(far)), 3);
    ::close(fd);

    // The expected bytes follow from the lengths. From 99990 of 100000 only 10 bytes are left,
    // whatever is asked for. From far - 2, five bytes are two zeros and then "far". From far + 98
    // two zeros are left, as the file ends at far + 100. With SIZE_MAX, offset plus count would
    // overflow, so the end of the range cannot be found by simply adding them.
    const struct {
        const char* path;
        uint64_t offset;
        size_t maxBytes;
        std::string expected;
    } cases[] = {
        {"C:\\P\\a.jpg", 40000, 5000, whole.substr(40000, 5000)},
        {"C:\\P\\a.jpg", 0, 100000, whole},
        {"C:\\P\\a.jpg", 99990, 4096, whole.substr(99990)},  // short at the end
        {"C:\\P\\a.jpg", 100000, 10, ""},                    // at the end
        {"C:\\P\\a.jpg", 100001, 10, ""},                    // past it
        {"C:\\P\\a.jpg", uint64_t(1) << 40, 10, ""},
        {"C:\\P\\a.jpg", 7, 0, ""},
        // Only what the file holds is taken, not what was asked for.
        {"C:\\P\\a.jpg", 50000, SIZE_MAX, whole.substr(50000)},
        {"C:\\P\\empty.jpg", 0, 10, ""},
        {"C:\\P\\huge.jpg", far - 2, 5, std::string(2, '\0') + "far"},
        {"C:\\P\\huge.jpg", far + 98, 10, std::string(2, '\0')},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so a call that appends to the buffer or leaves it alone is caught.
        std::string bytes = "left over";
        // Reading at or past the end counts as success; false is kept for a path that cannot be
        // read as a file.
        EXPECT_TRUE(fx.fileSystem.ReadAt(c.path, c.offset, c.maxBytes, bytes))
            << c.path << " at " << c.offset;
        EXPECT_EQ(bytes, c.expected) << c.path << " at " << c.offset;
    }
    std::string bytes;
    ASSERT_TRUE(fx.fileSystem.ReadHead("C:\\P\\a.jpg", 3000, bytes));
    EXPECT_EQ(bytes, whole.substr(0, 3000));

    fx.MakeDir("C:\\P\\folder.jpg");
    // Each path fails for its own reason: no such file, a folder, a drive not ready, an unmapped
    // letter, and text that is no drive path. None of them may throw.
    for (const char* path :
         {"C:\\P\\missing.jpg", "C:\\P\\folder.jpg", "N:\\a.jpg", "Q:\\a.jpg", "not a path"}) {
        bytes = "left over";
        EXPECT_FALSE(fx.fileSystem.ReadAt(path, 0, 10, bytes)) << path;
        EXPECT_EQ(bytes, "") << path;
    }
}

TEST(PosixWorkingLocation, KeepsADirectoryPerDrive) {
    PosixFixture fx;
    fx.AddDrive('D');
    fx.AddNotReadyDrive('N');
    fx.MakeDir("C:\\Photos\\Old");
    fx.MakeDir("D:\\Art");
    platform::WorkingLocation& loc = fx.location;

    EXPECT_EQ(loc.CurrentDrive(), 'C');
    EXPECT_EQ(loc.CurrentDirectory(), "C:\\");
    // The drive letter is taken in either case and comes back as a capital.
    EXPECT_EQ(loc.DriveDirectory('d'), "D:\\");

    // The trailing backslash is accepted but not kept, as the reading below shows.
    loc.ChangeDirectory("C:\\Photos\\Old\\");
    // Sets the directory that D will have once it becomes the current drive.
    loc.ChangeDirectory("D:\\Art");
    EXPECT_EQ(loc.CurrentDrive(), 'C');  // ChangeDirectory leaves the drive alone
    EXPECT_EQ(loc.CurrentDirectory(), "C:\\Photos\\Old");
    // What follows the letter and colon, here a label in brackets, plays no part in choosing the
    // drive.
    loc.ChangeDrive("d: [data]");
    EXPECT_EQ(loc.CurrentDrive(), 'D');
    EXPECT_EQ(loc.CurrentDirectory(), "D:\\Art");
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\Photos\\Old");
    // D is the current drive by now, so this changes the directory of a drive that is not current,
    // with the ".." resolved before it is stored.
    loc.ChangeDirectory("C:\\Photos\\Old\\..");
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\Photos");
    // A bare drive means the directory already current on it, so C stays in Photos; with a
    // backslash, as in the next change, it means the root.
    loc.ChangeDirectory("c:");
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\Photos");
    loc.ChangeDirectory("C:\\");
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\");
    // As the system takes a path, the last name without its trailing dots and blanks.
    loc.ChangeDirectory("C:\\Photos. .");
    EXPECT_EQ(loc.DriveDirectory('C'), "C:\\Photos");

    EXPECT_THROW(loc.ChangeDrive("n:"), Failure);
    EXPECT_THROW(loc.ChangeDrive("q:"), Failure);
    EXPECT_THROW(loc.ChangeDirectory("D:\\missing"), Failure);
    EXPECT_THROW(loc.ChangeDirectory("N:\\"), Failure);
    fx.MakeFile("D:\\Art\\a.gif");
    EXPECT_THROW(loc.ChangeDirectory("D:\\Art\\a.gif"), Failure);
    // None of the five failed changes above may have moved the drive or its directory.
    EXPECT_EQ(loc.CurrentDrive(), 'D');
    EXPECT_EQ(loc.CurrentDirectory(), "D:\\Art");

    EXPECT_TRUE(loc.IsDriveReady('c'));
    EXPECT_FALSE(loc.IsDriveReady('N'));
    EXPECT_FALSE(loc.IsDriveReady('Q'));
    const auto drives = loc.Drives();
    // N is listed although it is not ready: being mapped is enough.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].displayText, "c:");
    EXPECT_EQ(drives[2].displayText, "n:");
}

TEST(IniSettingsStore, RoundTripsTextsAndTellsEmptyFromAbsent) {
    PosixFixture fx;
    // Both stores are opened on this one host path, the second after the first is gone, so what it
    // reads must have come from the file.
    const std::string file = fx.Host("C:\\settings.ini");
    {
        platform::posix::IniSettingsStore store(file);
        EXPECT_EQ(store.Read("Corvane", "Settings", "Top", "dflt"), "dflt");
        EXPECT_TRUE(store.Write("Corvane", "Settings", "Top", "120"));
        // The leading blank belongs to the value, so a reader that trims around '=' would lose it.
        EXPECT_TRUE(store.Write("Corvane", "Settings", "PixHeight", " 6700"));
        EXPECT_TRUE(store.Write("Corvane", "Settings", "Empty", ""));
        // The value itself holds brackets and '=', so a line must be split at its first '=' and
        // not be taken for a section header.
        EXPECT_TRUE(store.Write("Corvane", "RecentDir", "Dir1", "C:\\Photos\\[a]=b"));
        // Holds a real line break and also a backslash followed by the letter n. If breaks are
        // stored as escapes, backslashes need escaping too, or the second would be read back as a
        // break.
        EXPECT_TRUE(store.Write("Corvane", "Settings", "Odd", "line1\r\nline2\\n"));
        EXPECT_TRUE(store.Write("Corvane", "Settings", "Top", "240"));  // replaces
    }
    platform::posix::IniSettingsStore store(file);
    EXPECT_EQ(store.Read("Corvane", "Settings", "Top", "x"), "240");
    EXPECT_EQ(store.Read("Corvane", "Settings", "PixHeight", "x"), " 6700");
    EXPECT_EQ(store.Read("Corvane", "Settings", "Empty", "x"), "");
    EXPECT_EQ(store.Read("Corvane", "Settings", "Absent", "x"), "x");
    EXPECT_EQ(store.Read("Corvane", "RecentDir", "Dir1", "x"), "C:\\Photos\\[a]=b");
    EXPECT_EQ(store.Read("Corvane", "RecentDir", "Top", "x"), "x");  // sections stay apart
    EXPECT_EQ(store.Read("Corvane", "Settings", "Odd", "x"), "line1\r\nline2\\n");
    EXPECT_EQ(fx.HostNames("C:\\"), std::vector<std::string>{"settings.ini"});  // no temp left

    platform::posix::IniSettingsStore nowhere(fx.Root() + "/missing/settings.ini");
    EXPECT_FALSE(nowhere.Write("Corvane", "Settings", "Top", "1"));
    // The failed Write must leave no trace in the store: the default comes back, not the "1", and
    // a missing file is no error for Read.
    EXPECT_EQ(nowhere.Read("Corvane", "Settings", "Top", "d"), "d");
}

}  // namespace
}  // namespace corvane::testing
