#include <gtest/gtest.h>

#include "identity.h"
#include "index/page_writer.h"
#include "support/ascii_code_page.h"
#include "support/page_fixture.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

using index::PageContent;

class MemoryOutput : public platform::OutputFile {
public:
    std::string bytes;
    int writesLeft = -1;  // fail every write after this many; -1 never
    bool Write(std::string_view b) override {
        if (writesLeft == 0) return false;
        if (writesLeft > 0) --writesLeft;
        bytes.append(b);
        return true;
    }
    bool Commit() override { return true; }
};

TEST(PageWriter, DerivedPathsAndGenerator) {
    EXPECT_EQ(index::ImageDirectory("C:\\Photos"), "C:\\Photos\\");
    EXPECT_EQ(index::ImageDirectory("D:\\"), "D:\\");
    EXPECT_EQ(index::FileUrlPrefix("C:\\Photos\\"), "file:///C|\\Photos\\");
    EXPECT_EQ(index::FileUrlPrefix("d:\\"), "file:///d|\\");
    EXPECT_EQ(index::GeneratorText(), "Corvane Ver 2.9.47 " CORVANE_WEB_ADDRESS);
}

TEST(PageWriter, WritesTheExampleOfOneFileExactly) {
    PosixFixture fx;
    fx.MakeFile("C:\\Photos\\sky.gif", 12345, {2003, 3, 1, 14, 5, 9});
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    const std::vector<std::string> names{"sky.gif"};
    PageContent page = Content("C:\\Photos", "*.gif;*.jpg;*.png", names);
    page.options.heightChosen = true;
    page.options.heightText = "120";
    page.options.widthText = "999";  // not chosen: not written

    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_EQ(out.bytes, kSkyPage);
}

TEST(PageWriter, ThumbnailLinesLinkTheImageAroundItsThumbnail) {
    PosixFixture fx;
    fx.AddDrive('P');
    fx.MakeFile("P:\\photos\\IMG_0001.jpg", 12345, {2003, 3, 1, 14, 5, 9});
    fx.MakeFile("P:\\photos\\50% #1.png", 7, {2003, 3, 1, 14, 5, 9});
    fx.MakeFile("P:\\photos\\small.gif", 8, {2003, 3, 1, 14, 5, 9});
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    const std::vector<std::string> names{"IMG_0001.jpg", "50% #1.png", "small.gif"};
    const std::vector<index::ThumbnailLine> thumbnails{{267, 200}, {1, 200}, {0, 0}};
    PageContent page = Content("P:\\photos", "*.gif;*.jpg;*.png", names);
    // The pixel options only shape the box: a thumbnail line carries its own size.
    page.options.heightChosen = true;
    page.options.heightText = "200";
    page.thumbnails = &thumbnails;

    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_EQ(out.bytes,
              Lines({"<HTML><HEAD><TITLE> Corvane - Image Files from P:\\photos</TITLE>",
                     kGenerator,
                     "<H4>P:\\photos\\*.gif;*.jpg;*.png &nbsp;&nbsp;&nbsp; Image files  on "
                     "03/03/2003</H4><P>",
                     "<HR>",
                     "IMG_0001.jpg&nbsp;&nbsp;&nbsp; 12,345 Bytes &nbsp;&nbsp;&nbsp; 03/01/2003 "
                     "14:05:09<BR>",
                     "<A HREF=\"file:///P|\\photos\\IMG_0001.jpg\"><IMG SRC= "
                     "\"file:///P|\\photos\\Corvane.thumbs\\IMG_0001.jpg.jpg\" HEIGHT=\"200\" "
                     "WIDTH=\"267\" LOADING=\"lazy\"></A>",
                     "<HR>",
                     "50% #1.png&nbsp;&nbsp;&nbsp; 7 Bytes &nbsp;&nbsp;&nbsp; 03/01/2003 "
                     "14:05:09<BR>",
                     "<A HREF=\"file:///P|\\photos\\50%25 %231.png\"><IMG SRC= "
                     "\"file:///P|\\photos\\Corvane.thumbs\\50%25 %231.png.jpg\" HEIGHT=\"200\" "
                     "WIDTH=\"1\" LOADING=\"lazy\"></A>",
                     "<HR>",
                     "small.gif&nbsp;&nbsp;&nbsp; 8 Bytes &nbsp;&nbsp;&nbsp; 03/01/2003 "
                     "14:05:09<BR>",
                     "<IMG SRC= \"file:///P|\\photos\\small.gif\" HEIGHT=\"200\">",
                     "</P></BODY></HTML>"}));
}

TEST(PageWriter, RootOfADriveOddNamesHugeSizesAndOtherSeparators) {
    PosixFixture fx;
    fx.AddDrive('D');
    fx.MakeFile("D:\\a & b.gif", 0, {2001, 12, 24, 8, 0, 0});
    fx.MakeFile("D:\\big one.png", 3'000'000'000LL, {2020, 1, 2, 23, 59, 59});
    fx.MakeFile("D:\\k.jpg", 1000, {1999, 7, 4, 0, 0, 1});
    fx.regional.separators = {".", ":", "."};
    const std::vector<std::string> names{"a & b.gif", "big one.png", "k.jpg"};
    PageContent page = Content("D:\\", "*.gif;*.png", names);
    page.options.heightChosen = page.options.widthChosen = true;
    page.options.heightText = "";
    page.options.widthText = "50%x";

    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_EQ(out.bytes,
              Lines({"<HTML><HEAD><TITLE> Corvane - Image Files from D:\\</TITLE>", kGenerator,
                     "<H4>D:\\*.gif;*.png &nbsp;&nbsp;&nbsp; Image files  on 03.03.2003</H4><P>",
                     "<HR>",
                     "a & b.gif&nbsp;&nbsp;&nbsp; 0 Bytes &nbsp;&nbsp;&nbsp; 12.24.2001 "
                     "08:00:00<BR>",
                     "<IMG SRC= \"file:///D|\\a & b.gif\" HEIGHT=\"\" WIDTH=\"50%x\">", "<HR>",
                     "big one.png&nbsp;&nbsp;&nbsp; 3.000.000.000 Bytes &nbsp;&nbsp;&nbsp; "
                     "01.02.2020 23:59:59<BR>",
                     "<IMG SRC= \"file:///D|\\big one.png\" HEIGHT=\"\" WIDTH=\"50%x\">", "<HR>",
                     "k.jpg&nbsp;&nbsp;&nbsp; 1.000 Bytes &nbsp;&nbsp;&nbsp; 07.04.1999 "
                     "00:00:01<BR>",
                     "<IMG SRC= \"file:///D|\\k.jpg\" HEIGHT=\"\" WIDTH=\"50%x\">",
                     "</P></BODY></HTML>"}));
}

// Every separator of the entry line is the user's own: with each one different from the
// others and from the default, one written in place of another shows.
TEST(PageWriter, TheEntryLineTakesEachOfTheUsersSeparators) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\x.gif", 1234567, {2004, 5, 6, 7, 8, 9});
    const std::vector<std::string> names{"x.gif"};
    const struct {
        platform::Separators separators;
        const char* line;
    } cases[] = {
        {{"/", ":", ","},
         "x.gif&nbsp;&nbsp;&nbsp; 1,234,567 Bytes &nbsp;&nbsp;&nbsp; 05/06/2004 07:08:09<BR>"},
        {{"-", ".", "'"},
         "x.gif&nbsp;&nbsp;&nbsp; 1'234'567 Bytes &nbsp;&nbsp;&nbsp; 05-06-2004 07.08.09<BR>"},
    };
    for (const auto& c : cases) {
        fx.regional.separators = c.separators;
        MemoryOutput out;
        ASSERT_TRUE(index::WritePage(out, Content("C:\\P", "*.gif", names), fx.services));
        EXPECT_NE(out.bytes.find(std::string("<HR>\r\n") + c.line + "\r\n"), std::string::npos)
            << out.bytes;
    }
}

TEST(PageWriter, PercentAndHashAreEscapedInTheImageUrlOnly) {
    PosixFixture fx;
    fx.MakeFile("C:\\Sets #2 100%\\photo#1.jpg", 7, {2003, 3, 1, 14, 5, 9});
    fx.MakeFile("C:\\Sets #2 100%\\a%41 b.gif", 8, {2003, 3, 1, 14, 5, 9});
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    const std::vector<std::string> names{"a%41 b.gif", "photo#1.jpg"};
    const PageContent page = Content("C:\\Sets #2 100%", "*.gif;*.jpg", names);
    EXPECT_EQ(page.fileUrlPrefix, "file:///C|\\Sets %232 100%25\\");
    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_EQ(
        out.bytes,
        Lines(
            {"<HTML><HEAD><TITLE> Corvane - Image Files from C:\\Sets #2 100%</TITLE>", kGenerator,
             "<H4>C:\\Sets #2 100%\\*.gif;*.jpg &nbsp;&nbsp;&nbsp; Image files  on "
             "03/03/2003</H4><P>",
             "<HR>",
             "a%41 b.gif&nbsp;&nbsp;&nbsp; 8 Bytes &nbsp;&nbsp;&nbsp; 03/01/2003 14:05:09<BR>",
             "<IMG SRC= \"file:///C|\\Sets %232 100%25\\a%2541 b.gif\">", "<HR>",
             "photo#1.jpg&nbsp;&nbsp;&nbsp; 7 Bytes &nbsp;&nbsp;&nbsp; 03/01/2003 14:05:09<BR>",
             "<IMG SRC= \"file:///C|\\Sets %232 100%25\\photo%231.jpg\">", "</P></BODY></HTML>"}));
}

TEST(PageWriter, SizeOptionsShapeTheImageLine) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\x.gif");
    const std::vector<std::string> names{"x.gif"};
    const struct {
        bool height, width;
        const char* line;
    } cases[] = {
        {false, false, "<IMG SRC= \"file:///C|\\P\\x.gif\">"},
        {true, false, "<IMG SRC= \"file:///C|\\P\\x.gif\" HEIGHT=\"120\">"},
        {false, true, "<IMG SRC= \"file:///C|\\P\\x.gif\" WIDTH=\"abc\">"},
        {true, true, "<IMG SRC= \"file:///C|\\P\\x.gif\" HEIGHT=\"120\" WIDTH=\"abc\">"},
    };
    for (const auto& c : cases) {
        PageContent page = Content("C:\\P", "*.gif", names);
        page.options.heightChosen = c.height;
        page.options.widthChosen = c.width;
        page.options.heightText = "120";
        page.options.widthText = "abc";
        MemoryOutput out;
        ASSERT_TRUE(index::WritePage(out, page, fx.services));
        EXPECT_NE(out.bytes.find(std::string("\r\n") + c.line + "\r\n</P></BODY></HTML>\r\n"),
                  std::string::npos)
            << out.bytes;
    }
}

// Whatever the pixel boxes hold (typed, or read from the settings) stays one attribute value:
// the characters that could end it or start markup are written as references, digits and
// every other text byte for byte.
TEST(PageWriter, PixelTextIsEscapedInsideItsQuotes) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\x.gif");
    const std::vector<std::string> names{"x.gif"};
    const struct {
        const char* height;
        const char* width;
        const char* attributes;
    } cases[] = {
        {"120", "99999", " HEIGHT=\"120\" WIDTH=\"99999\""},
        {"abc\"def", "50%", " HEIGHT=\"abc&quot;def\" WIDTH=\"50%\""},
        {"1\" onerror=\"x", "<b>&amp;",
         " HEIGHT=\"1&quot; onerror=&quot;x\" WIDTH=\"&lt;b&gt;&amp;amp;\""},
        {"", " 7 ", " HEIGHT=\"\" WIDTH=\" 7 \""},
    };
    for (const auto& c : cases) {
        PageContent page = Content("C:\\P", "*.gif", names);
        page.options.heightChosen = page.options.widthChosen = true;
        page.options.heightText = c.height;
        page.options.widthText = c.width;
        MemoryOutput out;
        ASSERT_TRUE(index::WritePage(out, page, fx.services));
        EXPECT_NE(out.bytes.find(std::string("\r\n<IMG SRC= \"file:///C|\\P\\x.gif\"") +
                                 c.attributes + ">\r\n</P>"),
                  std::string::npos)
            << out.bytes;
    }
}

TEST(PageWriter, LeavesOutAFileThatVanishedAndWritesOnlyCountEntries) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\a.gif");
    fx.MakeFile("C:\\P\\c.gif");
    fx.MakeFile("C:\\P\\d.gif");
    const std::vector<std::string> names{"a.gif", "b.gif", "c.gif", "d.gif"};
    PageContent page = Content("C:\\P", "*.gif", names);
    page.count = 3;  // d.gif lies beyond the count taken when the build began
    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_NE(out.bytes.find("\\a.gif\">\r\n<HR>\r\nc.gif&nbsp;"), std::string::npos);
    EXPECT_EQ(out.bytes.find("b.gif"), std::string::npos);
    EXPECT_EQ(out.bytes.find("d.gif"), std::string::npos);
    EXPECT_EQ(std::count(out.bytes.begin(), out.bytes.end(), '\n'), 3 * 2 + 4);
}

TEST(PageWriter, CharactersOutsideTheCodePageBecomeNumericReferences) {
    PosixFixture fx;
    AsciiOnlyCodePage ascii;
    fx.services.codePage = &ascii;
    fx.MakeFile("C:\\Fotos \xC3\xA9t\xC3\xA9\\caf\xC3\xA9 \xF0\x9F\x98\x80.gif", 5);
    const std::vector<std::string> names{"caf\xC3\xA9 \xF0\x9F\x98\x80.gif"};
    const PageContent page = Content("C:\\Fotos \xC3\xA9t\xC3\xA9", "*.gif", names);
    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_NE(out.bytes.find("<TITLE> Corvane - Image Files from C:\\Fotos &#233;t&#233;</TITLE>"),
              std::string::npos);
    EXPECT_NE(out.bytes.find("\r\ncaf&#233; &#128512;.gif&nbsp;&nbsp;&nbsp; 5 Bytes"),
              std::string::npos);
    EXPECT_NE(out.bytes.find(
                  "<IMG SRC= \"file:///C|\\Fotos &#233;t&#233;\\caf&#233; &#128512;.gif\">"),
              std::string::npos);
    for (unsigned char c : out.bytes) EXPECT_LT(c, 0x80);
}

TEST(PageWriter, StopsAtTheFirstFailedWrite) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\a.gif");
    const std::vector<std::string> names{"a.gif"};
    MemoryOutput whole;
    ASSERT_TRUE(index::WritePage(whole, Content("C:\\P", "*.gif", names), fx.services));
    for (int allowed = 0;; ++allowed) {
        MemoryOutput out;
        out.writesLeft = allowed;
        if (index::WritePage(out, Content("C:\\P", "*.gif", names), fx.services)) {
            EXPECT_EQ(out.bytes, whole.bytes);
            EXPECT_GE(allowed, 3);  // failures in the head, the entry and the closing line seen
            break;
        }
        EXPECT_LT(out.bytes.size(), whole.bytes.size());
        EXPECT_EQ(whole.bytes.compare(0, out.bytes.size(), out.bytes), 0);
    }
}

}  // namespace
}  // namespace corvane::testing
