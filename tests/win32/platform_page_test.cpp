// The index page written through the real Win32 file system and code page: for the fixtures of
// the native page tests (tests/native/page_writer_test.cpp) the bytes on disk are the same as
// the native ones; characters of the system code page (1252 here) are written as its bytes.
#include <gtest/gtest.h>

#include "identity.h"
#include "index/page_text.h"
#include "index/page_writer.h"
#include "platform/win32/win32_platform.h"
#include "support/doubles.h"
#include "support/page_fixture.h"
#include "win32/platform_test_util.h"

namespace corvane::testing {
namespace {

using index::PageContent;
using platform::LocalTime;
using namespace platform::win32;

// Get reads the field on each call, so a test can assign `separators` after the fixture has
// registered this object and before the page is written.
class FixedRegional : public platform::Regional {
public:
    platform::Separators separators;
    platform::Separators Get() override { return separators; }
};

// A file of `size` bytes (sparse) last modified at the local time `modified`.
void MakeFile(const std::string& path, int64_t size, const LocalTime& modified) {
    // An existing file is emptied first. A failed ASSERT leaves only MakeFile: the calling test
    // runs on without the file.
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    LARGE_INTEGER end;
    end.QuadPart = size;
    // SetEndOfFile cuts or extends the file at the current pointer, so the seek has to come first.
    // No data is written, and a size of 0 leaves the file empty.
    EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(modified.year);
    st.wMonth = static_cast<WORD>(modified.month);
    st.wDay = static_cast<WORD>(modified.day);
    st.wHour = static_cast<WORD>(modified.hour);
    st.wMinute = static_cast<WORD>(modified.minute);
    st.wSecond = static_cast<WORD>(modified.second);
    FILETIME local, utc;
    // LocalFileTimeToFileTime applies the offset in force today, not the one of the date itself.
    // The page shows the same wall time only if the reading side converts back in the same way.
    EXPECT_TRUE(SystemTimeToFileTime(&st, &local) && LocalFileTimeToFileTime(&local, &utc));
    // Set last, because changing the size would stamp the file with the current time. Creation and
    // access times stay as they are.
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
    CloseHandle(h);
}

class Win32PageTest : public ::testing::Test {
protected:
    // The services point at this fixture's own members. GoogleTest builds a new fixture for each
    // test, so changed separators do not carry over. The fixed clock supplies the date in the
    // page's heading.
    Win32PageTest() {
        services_.fileSystem = &fileSystem_;
        services_.clock = &clock_;
        services_.regional = &regional_;
        services_.codePage = &codePage_;
        clock_.now = {2003, 3, 3, 9, 30, 0};
    }

    // Writes the page as the build command does, and returns the bytes on disk.
    std::string Write(const PageContent& page, const std::string& path) {
        auto out = fileSystem_.CreateReplacing(path);
        EXPECT_NE(out, nullptr) << path;
        // ASSERT macros need a void function, so a null file is reported by the EXPECT and left
        // here before it is dereferenced.
        if (!out) return std::string();
        EXPECT_TRUE(index::WritePage(*out, page, services_));
        EXPECT_TRUE(out->Commit());
        std::string bytes;
        EXPECT_TRUE(ReadBytes(path, bytes));
        return bytes;
    }

    Win32FileSystem fileSystem_;
    Win32CodePage codePage_;
    FixedClock clock_;
    FixedRegional regional_;
    platform::Services services_;
};

TEST_F(Win32PageTest, TheExampleOfOneFile) {
    // The native fixture's very paths: C:\Photos in this prefix.
    RemoveTree(L"C:\\Photos");
    // The path is fixed, so what an aborted run left there is removed before the folder is made.
    ASSERT_TRUE(MakeFolder("C:\\Photos"));
    MakeFile("C:\\Photos\\sky.gif", 12345, {2003, 3, 1, 14, 5, 9});
    const std::vector<std::string> names{"sky.gif"};
    PageContent page = Content("C:\\Photos", "*.gif;*.jpg;*.png", names);
    page.options.heightChosen = true;
    page.options.heightText = "120";
    page.options.widthText = "999";

    std::string bytes = Write(page, "C:\\Photos\\Corvane.htm");
    // The bytes are already in memory, so the folder can go before the comparison.
    RemoveTree(L"C:\\Photos");
    EXPECT_EQ(bytes, kSkyPage);
}

// Drive P: is linked by the test to a fresh folder: a drive's root, as in the native fixture.
TEST_F(Win32PageTest, RootOfADriveOddNamesHugeSizesAndOtherSeparators) {
    std::string folder = "/tmp/corvane-page-" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(RunShell("rm -rf " + folder + " && mkdir -p " + folder), 0);
    ASSERT_TRUE(MapDrive('P', folder));
    MakeFile("P:\\a & b.gif", 0, {2001, 12, 24, 8, 0, 0});
    // Above 2,147,483,647, so a size held in a signed 32-bit integer would come out wrong.
    MakeFile("P:\\big one.png", 3'000'000'000LL, {2020, 1, 2, 23, 59, 59});
    MakeFile("P:\\k.jpg", 1000, {1999, 7, 4, 0, 0, 1});
    regional_.separators = {".", ":", "."};
    // k.jpg matches neither pattern below, yet is expected on the page: the names are listed as
    // given, and the patterns only appear in the heading.
    const std::vector<std::string> names{"a & b.gif", "big one.png", "k.jpg"};
    PageContent page = Content("P:\\", "*.gif;*.png", names);
    page.options.heightChosen = page.options.widthChosen = true;
    // Both texts are expected unchanged, as HEIGHT="" and WIDTH="50%x".
    page.options.heightText = "";
    page.options.widthText = "50%x";

    std::string bytes = Write(page, "P:\\Corvane.htm");
    UnmapDrive('P');
    RunShell("rm -rf " + folder);
    EXPECT_EQ(bytes,
              Lines({"<HTML><HEAD><TITLE> Corvane - Image Files from P:\\</TITLE>", kGenerator,
                     "<H4>P:\\*.gif;*.png &nbsp;&nbsp;&nbsp; Image files  on 03.03.2003</H4><P>",
                     "<HR>",
                     "a & b.gif&nbsp;&nbsp;&nbsp; 0 Bytes &nbsp;&nbsp;&nbsp; 12.24.2001 "
                     "08:00:00<BR>",
                     "<IMG SRC= \"file:///P|\\a & b.gif\" HEIGHT=\"\" WIDTH=\"50%x\">", "<HR>",
                     "big one.png&nbsp;&nbsp;&nbsp; 3.000.000.000 Bytes &nbsp;&nbsp;&nbsp; "
                     "01.02.2020 23:59:59<BR>",
                     "<IMG SRC= \"file:///P|\\big one.png\" HEIGHT=\"\" WIDTH=\"50%x\">", "<HR>",
                     "k.jpg&nbsp;&nbsp;&nbsp; 1.000 Bytes &nbsp;&nbsp;&nbsp; 07.04.1999 "
                     "00:00:01<BR>",
                     "<IMG SRC= \"file:///P|\\k.jpg\" HEIGHT=\"\" WIDTH=\"50%x\">",
                     "</P></BODY></HTML>"}));
}

// Names go in as UTF-8. On the page C3 A9 becomes the single byte E9, while U+1F600, which 1252
// lacks, becomes its decimal reference &#128512;.
TEST_F(Win32PageTest, NamesInAndOutsideTheSystemCodePage) {
    ScratchFolder scratch;
    const std::string dir = scratch / "Fotos \xC3\xA9t\xC3\xA9";  // "Fotos ete" with accents
    ASSERT_TRUE(MakeFolder(dir));
    MakeFile(dir + "\\caf\xC3\xA9 \xF0\x9F\x98\x80.gif", 5, {2003, 3, 1, 14, 5, 9});
    const std::vector<std::string> names{"caf\xC3\xA9 \xF0\x9F\x98\x80.gif"};
    std::string bytes = Write(Content(dir, "*.gif", names), dir + "\\Corvane.htm");
    // Only the folder's own name is re-encoded here, so the scratch path must read the same in
    // UTF-8 and 1252.
    const std::string dir1252 = scratch.path() + "\\Fotos \xE9t\xE9";
    EXPECT_NE(bytes.find("<TITLE> Corvane - Image Files from " + dir1252 + "</TITLE>"),
              std::string::npos)
        << bytes;
    // The leading line break ties the match to the caption line, since the image path holds the
    // same name after a backslash.
    EXPECT_NE(bytes.find("\r\ncaf\xE9 &#128512;.gif&nbsp;&nbsp;&nbsp; 5 Bytes"), std::string::npos)
        << bytes;
    // The tag closes right after the quote: with no size chosen, neither HEIGHT nor WIDTH follows.
    EXPECT_NE(bytes.find("\\Fotos \xE9t\xE9\\caf\xE9 &#128512;.gif\">"), std::string::npos)
        << bytes;
}

}  // namespace
}  // namespace corvane::testing
