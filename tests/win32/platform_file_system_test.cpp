// Win32FileSystem on real files in the Wine prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/temporary_name.h"
#include "platform/win32/win32_platform.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using platform::DirEntry;
using platform::LocalTime;
using platform::win32::Win32FileSystem;

// The pointer refers into the given vector, so it is good only while that vector lives unchanged.
// The match is exact, case included, and null means no such entry.
const DirEntry* Find(const std::vector<DirEntry>& entries, const std::string& name) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const DirEntry& e) { return e.name == name; });
    return it == entries.end() ? nullptr : &*it;
}

// This sets the whole attribute set and does not add to it: FILE_ATTRIBUTE_NORMAL therefore clears
// the hidden flag.
bool SetAttributes(const std::string& path, DWORD attributes) {
    return SetFileAttributesW(Widen(path).c_str(), attributes) != 0;
}

TEST(Win32FileSystem, ListsEntriesWithAttributesAndSizes) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteBytes(dir / "a.gif", std::string(1234, 'x')));
    ASSERT_TRUE(WriteBytes(dir / "empty.png", ""));
    ASSERT_TRUE(WriteBytes(dir / "secret.jpg", "s"));
    ASSERT_TRUE(SetAttributes(dir / "secret.jpg", FILE_ATTRIBUTE_HIDDEN));
    // A folder with an image's extension: it must be told apart by its attribute, not by its name.
    ASSERT_TRUE(MakeFolder(dir / "sub.gif"));
    // A name outside every ANSI code page comes back intact as UTF-8.
    ASSERT_TRUE(WriteBytes(dir / "\xCE\xA9mega \xE2\x82\xAC.png", "12"));

    Win32FileSystem fs;
    std::vector<DirEntry> entries = fs.ListDirectory(dir.path());
    ASSERT_EQ(entries.size(), 5u);  // no "." or ".."

    const DirEntry* gif = Find(entries, "a.gif");
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->size, 1234);
    EXPECT_FALSE(gif->IsDirectory());
    EXPECT_FALSE(gif->IsHiddenOrSystem());

    ASSERT_NE(Find(entries, "empty.png"), nullptr);
    EXPECT_EQ(Find(entries, "empty.png")->size, 0);

    const DirEntry* hidden = Find(entries, "secret.jpg");
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->IsHiddenOrSystem());

    const DirEntry* sub = Find(entries, "sub.gif");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->IsDirectory());

    const DirEntry* wide = Find(entries, "\xCE\xA9mega \xE2\x82\xAC.png");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->size, 2);

    // The lists' pass, without times, gives the same entries with the same details.
    const auto folder = fs.ReadFolder(dir.path());
    ASSERT_EQ(folder->size(), 5u);
    const DirEntry* kept = Find(*folder, "a.gif");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->size, 1234);
    ASSERT_NE(Find(*folder, "sub.gif"), nullptr);
    EXPECT_TRUE(Find(*folder, "sub.gif")->IsDirectory());
    EXPECT_TRUE(Find(*folder, "secret.jpg")->IsHiddenOrSystem());
    // A missing folder is a Failure here too, not an empty list.
    EXPECT_THROW(fs.ReadFolder(dir / "missing"), Failure);
}

TEST(Win32FileSystem, ListingFailsForMissingDirectoryAndIsEmptyForEmptyOne) {
    ScratchFolder dir;
    Win32FileSystem fs;
    EXPECT_TRUE(fs.ListDirectory(dir.path()).empty());
    // A closing backslash must not change which folder is listed.
    EXPECT_TRUE(fs.ListDirectory(dir.path() + "\\").empty());
    EXPECT_THROW(fs.ListDirectory(dir / "missing"), Failure);
    EXPECT_THROW(fs.ListDirectory("\xFF\xFE"), Failure);  // not UTF-8
    ASSERT_TRUE(WriteBytes(dir / "file.gif", "x"));
    // The path exists but names a file, which must not pass for an empty folder.
    EXPECT_THROW(fs.ListDirectory(dir / "file.gif"), Failure);

    // An empty drive: its root has no "." entry to find.
    std::string folder = "/tmp/corvane-empty-" + std::to_string(GetCurrentProcessId());
    // The process id keeps runs side by side out of each other's folder, and the rm clears what an
    // earlier run with the same id may have left.
    ASSERT_EQ(RunShell("rm -rf " + folder + " && mkdir " + folder), 0);
    ASSERT_TRUE(MapDrive('U', folder));
    std::vector<DirEntry> root;
    EXPECT_NO_THROW(root = fs.ListDirectory("U:\\"));
    EXPECT_TRUE(root.empty());
    // The drive letter goes before the folder it points to.
    UnmapDrive('U');
    RunShell("rmdir " + folder);
}

TEST(Win32FileSystem, SizesBeyondFourGigabytes) {
    ScratchFolder dir;
    std::string path = dir / "big.png";
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A sparse file on the Linux side: setting the end costs no disk space.
    const int64_t size = (int64_t{5} << 30) + 7;
    LARGE_INTEGER end;
    // The size is 5,368,709,127, which needs both 32-bit halves: high 1, low 1,073,741,831. Code
    // that dropped the high half would report the low number.
    end.QuadPart = size;
    // The pointer may be set past the end of the file; only SetEndOfFile then makes the file that
    // long.
    bool extended = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    // Close before the skip below, which returns from the test at once.
    CloseHandle(h);
    if (!extended) GTEST_SKIP() << "the file system here cannot hold a 5 GiB sparse file";

    Win32FileSystem fs;
    std::vector<DirEntry> entries = fs.ListDirectory(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, size);
    int64_t infoSize = 0;
    LocalTime modified;
    ASSERT_TRUE(fs.FileInfo(path, infoSize, modified));
    EXPECT_EQ(infoSize, size);
}

// Runs with TZ set to a zone east of UTC (see tests/CMakeLists.txt), so that local and UTC
// times differ.
TEST(Win32FileSystem, ModificationTimesAreLocal) {
    ScratchFolder dir;
    std::string path = dir / "dated.gif";
    ASSERT_TRUE(WriteBytes(path, "x"));

    // Today at 12:34:56 UTC, so that the offset in force now is the one that applies.
    SYSTEMTIME utcNow, localNow;
    GetSystemTime(&utcNow);
    GetLocalTime(&localNow);
    // Take the UTC date, since the file's time is set in UTC; only the time of day is replaced.
    SYSTEMTIME stamp = utcNow;
    stamp.wHour = 12;
    stamp.wMinute = 34;
    stamp.wSecond = 56;
    stamp.wMilliseconds = 0;
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&stamp, &ft));
    HANDLE h = CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);

    // The zone's offset, from the clock alone.
    FILETIME a, b;
    // SystemTimeToFileTime does plain calendar arithmetic with no zone, so the difference of the
    // two results is the zone's offset.
    SystemTimeToFileTime(&utcNow, &a);
    SystemTimeToFileTime(&localNow, &b);
    // FILETIME counts units of 100 ns, split into two 32-bit halves.
    auto ticks = [](const FILETIME& f) {
        return static_cast<int64_t>((static_cast<uint64_t>(f.dwHighDateTime) << 32) |
                                    f.dwLowDateTime);
    };
    // A minute is 600,000,000 ticks, and half of that is added to round to the nearest one,
    // because the two clocks were read moments apart. Two hours and 5 ms are 72,000,050,000 ticks;
    // with the half added, the division gives 120.
    int64_t offsetMinutes = (ticks(b) - ticks(a) + 300000000LL) / 600000000LL;
    const char* tz = std::getenv("TZ");
    if (tz && std::string(tz) == "Europe/Berlin") {
        // Berlin is 60 minutes ahead of UTC in winter and 120 in summer, so either is right,
        // depending on the day of the run.
        EXPECT_TRUE(offsetMinutes == 60 || offsetMinutes == 120) << offsetMinutes;
    }
    // 12:34 is minute 754 of the day; with an offset of 120 the sum is 874, or 14:34. The date
    // stays that of the stamp for offsets from -754 to +685 minutes, which is why the checks below
    // can compare the day with the UTC one.
    int expectedMinutes = 12 * 60 + 34 + static_cast<int>(offsetMinutes);  // within the day

    Win32FileSystem fs;
    int64_t size = 0;
    LocalTime info;
    ASSERT_TRUE(fs.FileInfo(path, size, info));
    std::vector<DirEntry> entries = fs.ListDirectory(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    // Both ways to a file's time, the single query and the listing, must give the same local time.
    for (const LocalTime& t : {info, entries[0].modified}) {
        EXPECT_EQ(t.year, stamp.wYear);
        EXPECT_EQ(t.month, stamp.wMonth);
        EXPECT_EQ(t.day, stamp.wDay);
        EXPECT_EQ(t.hour * 60 + t.minute, expectedMinutes);
        EXPECT_EQ(t.second, 56);
    }
}

// A listing converts its times as FileTimeToLocalFileTime does, entry by entry: dates in winter
// and summer, long ago and far ahead, and the same as FileInfo gives.
TEST(Win32FileSystem, ListingTimesAreTheSystemsLocalTimes) {
    ScratchFolder dir;
    // The stamps are in UTC. Two lie at the edges of European summer time, which changes at 01:00
    // UTC: c.gif at the very start in 2003, d.gif one second before the end in 2026. In a zone
    // east of UTC, b.gif moves to the next day and e.gif, at +60 minutes, to 1 January 2101.
    const struct {
        const char* name;
        WORD year, month, day, hour, minute, second;
    } stamps[] = {{"a.gif", 1981, 1, 15, 0, 30, 1},
                  {"b.gif", 1999, 7, 1, 23, 59, 59},
                  {"c.gif", 2003, 3, 30, 1, 0, 0},
                  {"d.gif", 2026, 10, 25, 0, 59, 59},
                  {"e.gif", 2100, 12, 31, 23, 0, 0}};
    for (const auto& s : stamps) {
        const std::string path = dir / s.name;
        ASSERT_TRUE(WriteBytes(path, "x"));
        // Zeroed, so that the milliseconds are 0; the day of the week is ignored by the
        // conversion.
        SYSTEMTIME st{};
        st.wYear = s.year;
        st.wMonth = s.month;
        st.wDay = s.day;
        st.wHour = s.hour;
        st.wMinute = s.minute;
        st.wSecond = s.second;
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
        HANDLE h = CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
        CloseHandle(h);
    }
    Win32FileSystem fs;
    const std::vector<DirEntry> entries = fs.ListDirectory(dir.path());
    ASSERT_EQ(entries.size(), std::size(stamps));
    // Go by the listing and look each file up by name, since the entries need not come in the
    // order of the stamps.
    for (const DirEntry& e : entries) {
        SCOPED_TRACE(e.name);
        WIN32_FILE_ATTRIBUTE_DATA data;
        // The expected time starts from what the file system stored, not from the stamp, so
        // rounding on disk cannot cause a mismatch.
        ASSERT_TRUE(
            GetFileAttributesExW(Widen(dir / e.name).c_str(), GetFileExInfoStandard, &data));
        FILETIME local;
        SYSTEMTIME st;
        // This call applies the offset in force now, not the one of the file's own date. A July
        // file seen in winter is thus shown with the winter offset, and the listing must do the
        // same.
        ASSERT_TRUE(FileTimeToLocalFileTime(&data.ftLastWriteTime, &local));
        ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
        int64_t size = 0;
        LocalTime info;
        ASSERT_TRUE(fs.FileInfo(dir / e.name, size, info));
        for (const LocalTime& t : {e.modified, info}) {
            EXPECT_EQ(t.year, st.wYear);
            EXPECT_EQ(t.month, st.wMonth);
            EXPECT_EQ(t.day, st.wDay);
            EXPECT_EQ(t.hour, st.wHour);
            EXPECT_EQ(t.minute, st.wMinute);
            EXPECT_EQ(t.second, st.wSecond);
        }
    }
}

TEST(Win32FileSystem, FileInfoFailsForWhatCannotBeRead) {
    ScratchFolder dir;
    Win32FileSystem fs;
    // A value no file can have, to show at the end that failed calls leave the caller's size
    // alone.
    int64_t size = -1;
    LocalTime t;
    EXPECT_FALSE(fs.FileInfo(dir / "gone.gif", size, t));
    EXPECT_FALSE(fs.FileInfo(dir / "*.gif", size, t));
    EXPECT_FALSE(fs.FileInfo("", size, t));
    EXPECT_EQ(size, -1);
}

TEST(Win32FileSystem, FindFirstSkipsHiddenAndSystemButNotDirectories) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteBytes(dir / "h.gif", ""));
    ASSERT_TRUE(SetAttributes(dir / "h.gif", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteBytes(dir / "s.gif", ""));
    ASSERT_TRUE(SetAttributes(dir / "s.gif", FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(MakeFolder(dir / "Photos"));

    Win32FileSystem fs;
    // Two files match the pattern, but one is hidden and the other a system file, so the answer is
    // the same as for no match.
    EXPECT_EQ(fs.FindFirst(dir / "*.gif"), "");
    // Giving the exact name does not bring a hidden file back.
    EXPECT_EQ(fs.FindFirst(dir / "h.gif"), "");
    EXPECT_EQ(fs.FindFirst(dir / "photos"), "Photos");  // the name as stored
    EXPECT_EQ(fs.FindFirst(dir / "nothing*"), "");
    ASSERT_TRUE(WriteBytes(dir / "v.gif", ""));
    // The search must go on past the two skipped matches and not give up at the first of them.
    EXPECT_EQ(fs.FindFirst(dir / "*.gif"), "v.gif");
}

TEST(Win32FileSystem, AttributesOfPaths) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteBytes(dir / "h.png", ""));
    ASSERT_TRUE(SetAttributes(dir / "h.png", FILE_ATTRIBUTE_HIDDEN));
    Win32FileSystem fs;
    EXPECT_TRUE(fs.Attributes(dir.path()) & platform::kAttrDirectory);
    EXPECT_TRUE(fs.Attributes("C:\\") & platform::kAttrDirectory);
    uint32_t hidden = fs.Attributes(dir / "h.png");
    EXPECT_TRUE(hidden & platform::kAttrHidden);
    EXPECT_FALSE(hidden & platform::kAttrDirectory);
    // Unlike FindFirst, which answers with an empty name, this call throws: for a missing name, a
    // pattern, an empty path, and a UTF-8 lead byte with nothing after it.
    for (const std::string& bad :
         {dir / "missing", dir / "*.png", std::string(), std::string("\xC3")})
        EXPECT_THROW(fs.Attributes(bad), Failure) << bad;
}

// Names of the files in a folder, to prove no temporary file is left behind.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const DirEntry& e : Win32FileSystem().ListDirectory(dir)) names.push_back(e.name);
    // Sorted, so that the comparisons do not depend on the order in which the file system lists
    // the names.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Win32FileSystem, CreateReplacingWritesAndReplacesOnCommit) {
    ScratchFolder dir;
    std::string page = dir / "Corvane.htm";
    Win32FileSystem fs;
    {
        auto out = fs.CreateReplacing(page);
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(out->Write("first\r\n"));
        EXPECT_FALSE(Exists(page));  // nothing visible before the commit
        ASSERT_TRUE(out->Commit());
        // A commit ends the writer: later bytes are refused, and the check of the contents below
        // shows that they did not reach the page.
        EXPECT_FALSE(out->Write("late"));
    }
    std::string bytes;
    ASSERT_TRUE(ReadBytes(page, bytes));
    EXPECT_EQ(bytes, "first\r\n");

    // Larger than the write buffer, in pieces of odd sizes.
    std::string big;
    // Each line has 1 to 97 letters and CR LF, and the letter changes from line to line, so a
    // lost, doubled or swapped piece changes the text.
    for (int i = 0; big.size() < 300000; ++i)
        big += std::string(i % 97 + 1, static_cast<char>('a' + i % 26)) + "\r\n";
    {
        // The page exists by now, so this commit has to replace it, where the first one only had
        // to create it.
        auto out = fs.CreateReplacing(page);
        ASSERT_NE(out, nullptr);
        // 7919 is prime, so the pieces do not line up with a buffer whose size is a power of two.
        // The last piece is shorter, as substr stops at the end.
        for (size_t at = 0; at < big.size(); at += 7919)
            ASSERT_TRUE(out->Write(std::string_view(big).substr(at, 7919)));
        ASSERT_TRUE(out->Commit());
    }
    ASSERT_TRUE(ReadBytes(page, bytes));
    EXPECT_EQ(bytes.size(), big.size());
    // Compared as a bool, because EXPECT_EQ would print both long texts on a failure.
    EXPECT_TRUE(bytes == big);
    // The one name left proves that both commits cleared away their temporary files.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Corvane.htm"});
}

// The temporary file a write goes through has the form a later run knows it by (and removes
// once no run can still be writing it): named for the file, or short for a long name.
TEST(Win32FileSystem, TheTemporaryFileOfAWriteHasTheFormOfATemporaryName) {
    ScratchFolder dir;
    Win32FileSystem fs;
    const std::string longName = std::string(240, 'n') + ".jpg";
    for (const std::string& name :
         {std::string("Corvane.htm"), std::string("a.jpg@2x.jpg"), longName}) {
        SCOPED_TRACE(name.size());
        auto out = fs.CreateReplacing(dir / name);
        ASSERT_NE(out, nullptr);
        const std::vector<std::string> names = Names(dir.path());
        ASSERT_EQ(names.size(), 1u);
        std::string_view made;
        EXPECT_TRUE(platform::IsTemporaryName(names[0], made)) << names[0];
        EXPECT_EQ(made, name.size() > 200 ? std::string() : name) << names[0];
        EXPECT_EQ(names[0].find(std::to_string(GetCurrentProcessId())),
                  name.size() > 200 ? 1 : name.size() + 2);
    }
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(Win32FileSystem, UncommittedWriterKeepsTheEarlierPage) {
    ScratchFolder dir;
    std::string page = dir / "Corvane.htm";
    ASSERT_TRUE(WriteBytes(page, "old page"));
    Win32FileSystem fs;
    {
        auto out = fs.CreateReplacing(page);
        ASSERT_NE(out, nullptr);
        // The writer goes out of scope with no Commit, which must drop all it wrote, however much
        // that was.
        ASSERT_TRUE(out->Write(std::string(200000, 'n')));
    }
    std::string bytes;
    ASSERT_TRUE(ReadBytes(page, bytes));
    EXPECT_EQ(bytes, "old page");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Corvane.htm"});
}

TEST(Win32FileSystem, FailedCommitLeavesNoTrace) {
    ScratchFolder dir;
    std::string page = dir / "Corvane.htm";
    Win32FileSystem fs;
    auto out = fs.CreateReplacing(page);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->Write("new"));
    // Something else takes the name meanwhile: a folder cannot be replaced.
    ASSERT_TRUE(MakeFolder(page));
    EXPECT_FALSE(out->Commit());
    // A failed commit ends the writer just as a successful one does.
    EXPECT_FALSE(out->Write("more"));
    // Destroy the writer before looking at the folder, so that its own clean-up is part of what is
    // checked.
    out.reset();
    EXPECT_TRUE(GetFileAttributesW(Widen(page).c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Corvane.htm"});
}

TEST(Win32FileSystem, CreateReplacingRefusesWhatCannotBeWritten) {
    ScratchFolder dir;
    Win32FileSystem fs;
    ASSERT_TRUE(MakeFolder(dir / "Corvane.htm"));
    // Each refusal is a null writer and not an exception, and it comes at once, before a caller
    // has written anything.
    EXPECT_EQ(fs.CreateReplacing(dir / "Corvane.htm"), nullptr);  // a folder of that name
    EXPECT_EQ(fs.CreateReplacing(dir / "missing\\Corvane.htm"), nullptr);
    // A path that ends in a backslash names no file.
    EXPECT_EQ(fs.CreateReplacing(dir.path() + "\\"), nullptr);
    EXPECT_EQ(fs.CreateReplacing(""), nullptr);

    // A read-only page: made so from the Linux side, where Wine reads the mode from.
    std::string page = dir / "ro.htm";
    ASSERT_TRUE(WriteBytes(page, "kept"));
    ASSERT_EQ(RunShell("chmod 444 '" + UnixPath(page) + "'"), 0);
    // Make sure that the mode really shows as the read-only attribute; otherwise the refusal below
    // would prove nothing.
    ASSERT_TRUE(GetFileAttributesW(Widen(page).c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(fs.CreateReplacing(page), nullptr);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(page, bytes));
    EXPECT_EQ(bytes, "kept");
    // The refused attempts left no temporary files behind either.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Corvane.htm", "ro.htm"}));
}

// A drive backed by a tiny memory file system (mounting needs root; skipped otherwise).
class SmallDrive {
public:
    // The steps build on each other: make the folder, mount on it, map the letter to it. Each flag
    // is set only when its step worked, and a failure does not throw but leaves ready() false, so
    // that the test can skip.
    explicit SmallDrive(char letter) : letter_(letter) {
        folder_ = "/tmp/corvane-small-" + std::to_string(GetCurrentProcessId());
        mounted_ = RunShell("mkdir -p " + folder_ + " && mount -t tmpfs -o size=128k tmpfs " +
                            folder_ + " 2>/dev/null") == 0;
        if (mounted_) mapped_ = MapDrive(letter_, folder_);
    }
    // Undo the steps in reverse order, and only those that were done, since a folder cannot be
    // removed while something is mounted on it.
    ~SmallDrive() {
        if (mapped_) UnmapDrive(letter_);
        if (mounted_) RunShell("umount " + folder_);
        // Runs even if the mount failed, because mkdir may have worked before it. rmdir removes
        // only an empty folder, so it cannot take files with it.
        RunShell("rmdir " + folder_ + " 2>/dev/null");
    }
    bool ready() const { return mounted_ && mapped_; }

private:
    char letter_;
    std::string folder_;
    bool mounted_ = false, mapped_ = false;
};

TEST(Win32FileSystem, FullDiskFailsTheWriteAndKeepsTheEarlierPage) {
    SmallDrive drive('T');
    if (!drive.ready()) GTEST_SKIP() << "cannot mount a small memory file system here";
    std::string page = "T:\\Corvane.htm";
    ASSERT_TRUE(WriteBytes(page, "old page"));

    Win32FileSystem fs;
    {
        auto out = fs.CreateReplacing(page);
        ASSERT_NE(out, nullptr);
        bool failed = false;
        const std::string line(1000, 'x');
        // Up to 10,000 writes of 1000 bytes, stopping at the first that fails. The first ones may
        // succeed, and bytes still in the writer's buffer have not met the full disk yet, so the
        // test does not fix which write fails.
        for (int i = 0; i < 10000 && !failed; ++i) failed = !out->Write(line);
        EXPECT_TRUE(failed);  // 10 MB cannot fit in 128 KiB
        // After a failed write the new page is incomplete, so Commit must refuse it; otherwise a
        // cut-off page would replace the good one.
        EXPECT_FALSE(out->Commit());
    }
    std::string bytes;
    ASSERT_TRUE(ReadBytes(page, bytes));
    EXPECT_EQ(bytes, "old page");
    // The partial file must be gone too, or it would go on filling the drive.
    EXPECT_EQ(Names("T:\\"), std::vector<std::string>{"Corvane.htm"});
}

// The move's error decides between "the earlier page may not be replaced" (the window then
// writes to c:\, the batch mode skips the folder) and a failed write. Windows reports a page
// held open as 32 or 33, Wine as 5.
TEST(Win32FileSystem, MoveErrorsThatRefuseTheReplace) {
    // Only access denied, a sharing violation and a lock violation count as a refusal. Both
    // disk-full codes, the missing paths and 0, which is no error at all, do not.
    const struct {
        unsigned long error;
        bool refused;
    } cases[] = {
        {ERROR_ACCESS_DENIED, true},     {ERROR_SHARING_VIOLATION, true},
        {ERROR_LOCK_VIOLATION, true},    {ERROR_DISK_FULL, false},
        {ERROR_PATH_NOT_FOUND, false},   {ERROR_FILE_NOT_FOUND, false},
        {ERROR_HANDLE_DISK_FULL, false}, {0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::win32::MoveRefusedReplacing(c.error), c.refused) << c.error;
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

TEST(Win32FileSystem, ReadsTheFirstBytesOfAFile) {
    ScratchFolder dir;
    std::string whole;
    // The low byte of i * 7 runs through all 256 values, among them 0, CR and LF, so a read that
    // stopped at a zero or translated line ends would show.
    for (int i = 0; i < 300000; ++i) whole += static_cast<char>(i * 7);
    ASSERT_TRUE(WriteBytes(dir / "big.jpg", whole));
    ASSERT_TRUE(WriteBytes(dir / "empty.gif", ""));
    // Far below, beyond the old path limit, as a photo folder may be.
    const std::string deep = PathOfLength(dir.path(), 300);
    ASSERT_TRUE(MakeFolderWithFile(deep, "\xCE\xA9.png", "deep bytes"));

    Win32FileSystem fs;
    std::string bytes;
    // The limit is below the 300,000 bytes of the file, so exactly the first 262,144 must come
    // back.
    ASSERT_TRUE(fs.ReadHead(dir / "big.jpg", 262144, bytes));
    EXPECT_EQ(bytes, whole.substr(0, 262144));
    // Asking for more than there is succeeds with the whole file; a short result is no failure.
    ASSERT_TRUE(fs.ReadHead(dir / "big.jpg", 1000000, bytes));
    EXPECT_EQ(bytes, whole);
    // The string still holds the big file here, so the empty result shows that old contents are
    // replaced.
    ASSERT_TRUE(fs.ReadHead(dir / "empty.gif", 100, bytes));
    EXPECT_EQ(bytes, "");
    ASSERT_TRUE(fs.ReadHead(deep + "\\\xCE\xA9.png", 100, bytes));
    EXPECT_EQ(bytes, "deep bytes");
    EXPECT_FALSE(fs.ReadHead(dir / "missing.jpg", 100, bytes));
    EXPECT_FALSE(fs.ReadHead(dir.path(), 100, bytes));  // a folder
}

TEST(Win32FileSystem, ReadsAnyRangeOfAFile) {
    ScratchFolder dir;
    std::string whole;
    // With i * 7 alone the bytes would repeat every 256, and a read off by 256 would go unseen.
    // Adding i / 251 makes bytes 256 apart differ by 1 or 2.
    for (int i = 0; i < 300000; ++i) whole += static_cast<char>(i * 7 + i / 251);
    ASSERT_TRUE(WriteBytes(dir / "big.jpg", whole));
    ASSERT_TRUE(WriteBytes(dir / "empty.jpg", ""));
    const std::string deep = PathOfLength(dir.path(), 300);
    ASSERT_TRUE(MakeFolderWithFile(deep, "\xCE\xA9.jpg", "deep bytes"));

    Win32FileSystem fs;
    // A range that starts at or past the end is a success with no bytes. The offset of 4 GiB +
    // 150,000 guards the upper half of the offset: cut to 32 bits it would become 150,000 and
    // return ten bytes of data.
    const struct {
        std::string path;
        uint64_t offset;
        size_t maxBytes;
        std::string expected;
    } cases[] = {
        {dir / "big.jpg", 150000, 5000, whole.substr(150000, 5000)},
        {dir / "big.jpg", 1, 299999, whole.substr(1)},
        {dir / "big.jpg", 299990, 4096, whole.substr(299990)},  // short at the end
        {dir / "big.jpg", 300000, 10, ""},                      // at the end
        {dir / "big.jpg", 300001, 10, ""},                      // past it
        {dir / "big.jpg", (uint64_t(1) << 32) + 150000, 10, ""},
        // Only what the file holds is taken, not what was asked for.
        {dir / "big.jpg", 200000, SIZE_MAX, whole.substr(200000)},
        {dir / "empty.jpg", 0, 10, ""},
        {deep + "\\\xCE\xA9.jpg", 5, 100, "bytes"},
    };
    for (const auto& c : cases) {
        // Filled beforehand, to show that the result replaces the string and is not appended to
        // it.
        std::string bytes = "left over";
        EXPECT_TRUE(fs.ReadAt(c.path, c.offset, c.maxBytes, bytes)) << c.path << " " << c.offset;
        EXPECT_EQ(bytes, c.expected) << c.path << " at " << c.offset;
    }
    for (const std::string& path : {dir / "missing.jpg", dir.path(), std::string("")}) {
        std::string bytes = "left over";
        // A failure must empty the string as well, so that a caller cannot take old bytes for the
        // file's.
        EXPECT_FALSE(fs.ReadAt(path, 0, 10, bytes)) << path;
        EXPECT_EQ(bytes, "") << path;
    }
}

TEST(Win32FileSystem, CreatesAHiddenFolderAndRemovesFiles) {
    ScratchFolder dir;
    Win32FileSystem fs;
    const std::string thumbs = dir / "Corvane.thumbs";
    ASSERT_TRUE(fs.CreateHiddenFolder(thumbs));
    const DWORD attributes = GetFileAttributesW(Widen(thumbs).c_str());
    // Checked first because the failure value has every bit set and would pass both attribute
    // tests below.
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    // The listing and the first-match lookup treat it as any hidden folder.
    EXPECT_TRUE(Find(fs.ListDirectory(dir.path()), "Corvane.thumbs")->IsHiddenOrSystem());
    EXPECT_EQ(fs.FindFirst(dir / "Corvane.*"), "");

    // Already there: fine, and left as it is; a file in the way or no drive: not a folder.
    ASSERT_TRUE(SetFileAttributesW(Widen(thumbs).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(fs.CreateHiddenFolder(thumbs));
    // Success for a folder already there does not mean that it is hidden: the flag cleared above
    // stays cleared.
    EXPECT_FALSE(GetFileAttributesW(Widen(thumbs).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(WriteBytes(dir / "file", "x"));
    EXPECT_FALSE(fs.CreateHiddenFolder(dir / "file"));
    // Only the last folder of the path is made; a missing parent is not created along with it.
    EXPECT_FALSE(fs.CreateHiddenFolder(dir / "missing\\Corvane.thumbs"));

    ASSERT_TRUE(WriteBytes(thumbs + "\\a.jpg.jpg", "x"));
    EXPECT_TRUE(fs.RemoveFile(thumbs + "\\a.jpg.jpg"));
    EXPECT_FALSE(Exists(thumbs + "\\a.jpg.jpg"));
    // Removing a file that is already gone reports false, so true means that this very call
    // removed it.
    EXPECT_FALSE(fs.RemoveFile(thumbs + "\\a.jpg.jpg"));
    EXPECT_FALSE(fs.RemoveFile(thumbs));  // a folder is no file
    EXPECT_TRUE(Exists(thumbs));

    // Beyond the old path limit.
    const std::string deep = PathOfLength(dir.path(), 300);
    ASSERT_TRUE(MakeFolderWithFile(deep, "x.gif", "x"));
    // The folder and file calls must both take a path of more than 300 characters, as the reads
    // do.
    EXPECT_TRUE(fs.CreateHiddenFolder(deep + "\\Corvane.thumbs"));
    EXPECT_TRUE(fs.RemoveFile(deep + "\\x.gif"));
}

// A rename moves a file, keeping its time, and never takes the place of anything already at the
// new name. (Wine shows a Unix symbolic link to a file as that file, and moves the file.)
TEST(Win32FileSystem, RenameMovesAFileNeverOverAnything) {
    ScratchFolder dir;
    Win32FileSystem fs;
    ASSERT_TRUE(MakeFolderWithFile(dir / "thumbs", "a.jpg.jpg", "abc"));
    ASSERT_TRUE(MakeFolderWithFile(dir / "thumbs\\ab", "taken.jpg", "was here"));
    int64_t size = 0;
    platform::LocalTime before, after;
    ASSERT_TRUE(fs.FileInfo(dir / "thumbs\\a.jpg.jpg", size, before));

    EXPECT_TRUE(fs.Rename(dir / "thumbs\\a.jpg.jpg", dir / "thumbs\\ab\\a.jpg.jpg"));
    EXPECT_FALSE(Exists(dir / "thumbs\\a.jpg.jpg"));
    ASSERT_TRUE(fs.FileInfo(dir / "thumbs\\ab\\a.jpg.jpg", size, after));
    EXPECT_EQ(size, 3);
    auto fields = [](const platform::LocalTime& t) {
        return std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second};
    };
    EXPECT_EQ(fields(after), fields(before));

    EXPECT_FALSE(fs.Rename(dir / "thumbs\\ab\\a.jpg.jpg", dir / "thumbs\\ab\\taken.jpg"));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(dir / "thumbs\\ab\\taken.jpg", bytes));
    EXPECT_EQ(bytes, "was here");
    EXPECT_TRUE(Exists(dir / "thumbs\\ab\\a.jpg.jpg"));
    EXPECT_FALSE(fs.Rename(dir / "thumbs\\missing.jpg", dir / "thumbs\\new.jpg"));
    EXPECT_FALSE(fs.Rename(dir / "thumbs\\ab", dir / "thumbs\\cd"));  // a folder is no file
    EXPECT_TRUE(Exists(dir / "thumbs\\ab"));
}

// A Unix symbolic link as Wine shows it: a link to a folder is a reparse point (of no tag
// Wine gives), never a folder of Corvane's own, however near or far the path; one to a file
// Wine shows as the file. Writes replace a link, never what it leads to, and a removal takes
// the link alone.
TEST(Win32FileSystem, ALinkIsNoFolderOfItsOwnAndWritesReplaceItNeverWhatItLeadsTo) {
    ScratchFolder dir;
    Win32FileSystem fs;
    ASSERT_TRUE(MakeFolderWithFile(dir / "theirs", "holiday.jpg", "their photo"));
    ASSERT_TRUE(WriteBytes(dir / "theirs\\notes.txt", "their notes"));
    const std::string unix = UnixPath(dir.path());
    ASSERT_FALSE(unix.empty());
    const std::string deep = PathOfLength(dir.path(), 300);
    ASSERT_TRUE(MakeFolderWithFile(deep, "a.jpg", "a"));
    ASSERT_EQ(RunShell("cd '" + unix +
                       "' && mkdir photos && ln -s ../theirs photos/Corvane.thumbs" +
                       " && ln -s theirs/notes.txt records.txt && ln -s theirs/holiday.jpg" +
                       " gone.jpg.jpg && ln -s nowhere dangling && ln -s '" + unix + "/theirs' '" +
                       UnixPath(deep) + "/Corvane.thumbs'"),
              0);
    const std::string thumbs = dir / "photos\\Corvane.thumbs";
    EXPECT_EQ(GetFileAttributesW(Widen(thumbs).c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_TRUE(fs.IsLink(thumbs));
    EXPECT_FALSE(fs.CreateHiddenFolder(thumbs));
    EXPECT_TRUE(fs.IsLink(deep + "\\Corvane.thumbs"));
    EXPECT_FALSE(fs.CreateHiddenFolder(deep + "\\Corvane.thumbs"));
    EXPECT_FALSE(GetFileAttributesW(Widen(dir / "theirs").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    for (const std::string& path :
         {dir / "theirs", dir / "theirs\\notes.txt", dir / "dangling", dir / "missing"})
        EXPECT_FALSE(fs.IsLink(path)) << path;
    EXPECT_TRUE(fs.CreateHiddenFolder(dir / "theirs"));  // a folder of its own

    // A write over a link replaces the link; a removal takes the link, not its file.
    {
        auto out = fs.CreateReplacing(dir / "records.txt");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(out->Write("our list"));
        ASSERT_TRUE(out->Commit());
    }
    EXPECT_TRUE(fs.RemoveFile(dir / "gone.jpg.jpg"));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(dir / "records.txt", bytes));
    EXPECT_EQ(bytes, "our list");
    EXPECT_EQ(RunShell("cd '" + unix + "' && test ! -L records.txt && test ! -e gone.jpg.jpg"), 0);
    ASSERT_TRUE(ReadBytes(dir / "theirs\\notes.txt", bytes));
    EXPECT_EQ(bytes, "their notes");
    ASSERT_TRUE(ReadBytes(dir / "theirs\\holiday.jpg", bytes));
    EXPECT_EQ(bytes, "their photo");
    EXPECT_EQ(Names(dir / "theirs"), (std::vector<std::string>{"holiday.jpg", "notes.txt"}));
}

// Which reparse points are links: junctions, mount points and symbolic links of every kind
// (name surrogates), and what has no tag; never a cloud folder's placeholder or another file
// kept elsewhere.
TEST(Win32FileSystem, WhichReparseTagsAreLinks) {
    const struct {
        unsigned long tag;
        bool link;
    } cases[] = {
        {0xA0000003, true},   // IO_REPARSE_TAG_MOUNT_POINT: junctions and mount points
        {0xA000000C, true},   // IO_REPARSE_TAG_SYMLINK
        {0xA000001D, true},   // IO_REPARSE_TAG_LX_SYMLINK
        {0, true},            // none given: Wine's Unix symbolic link
        {0x9000001A, false},  // IO_REPARSE_TAG_CLOUD
        {0x9000601A, false},  // IO_REPARSE_TAG_CLOUD_6
        {0x80000021, false},  // IO_REPARSE_TAG_ONEDRIVE
        {0x80000013, false},  // IO_REPARSE_TAG_DEDUP
        {0x80000017, false},  // IO_REPARSE_TAG_WOF
        {0xC0000004, false},  // IO_REPARSE_TAG_HSM
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::win32::IsLinkTag(c.tag), c.link) << std::hex << c.tag;
}

}  // namespace
}  // namespace corvane::testing
