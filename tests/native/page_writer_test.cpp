/*
 * Runs index::WritePage against files made in a PosixFixture and compares the bytes that a
 * MemoryOutput collects. A test makes its files first, builds a PageContent from a folder, a
 * pattern and a list of names, adjusts options, and then writes. Setting page.thumbnails switches
 * from the plain list with one image line per file to a gallery of tiles, whose picture entries
 * stand in the same order as the names. The content holds a pointer to those entries, so they have
 * to outlive the call. The small URL, path and charset helpers behind the pages are also checked
 * directly, which helps tell a wrong helper from a wrong page.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "identity.h"
#include "index/gallery_page.h"
#include "index/page_text.h"
#include "index/page_writer.h"
#include "support/ascii_code_page.h"
#include "support/page_fixture.h"
#include "support/posix_fixture.h"

namespace corvane::testing {
namespace {

using index::PageContent;


TEST(PageWriter, DerivedPathsAndGenerator) {
    // The separator is added where it is missing, and a drive root that already ends in one stays
    // as it is, so joining a file name never gives a doubled backslash.
    EXPECT_EQ(index::ImageDirectory("C:\\Photos"), "C:\\Photos\\");
    EXPECT_EQ(index::ImageDirectory("D:\\"), "D:\\");
    EXPECT_EQ(index::FileUrlPrefix("C:\\Photos\\"), "file:///C|\\Photos\\");
    EXPECT_EQ(index::FileUrlPrefix("d:\\"), "file:///d|\\");
    // A share's folder: the server is the host, every backslash a slash, "%" and "#" escaped.
    EXPECT_EQ(index::FileUrlPrefix("\\\\server\\share\\Photos\\"), "file://server/share/Photos/");
    EXPECT_EQ(index::FileUrlPrefix("\\\\server\\share\\"), "file://server/share/");
    // A percent sign in the folder name is escaped even when it looks like an escape already:
    // "a%20b" becomes "a%2520b", which a browser decodes back to the real name. Spaces stay as
    // they are in this form, as "100%25 %231" shows.
    EXPECT_EQ(index::FileUrlPrefix("\\\\srv\\100% #1\\a%20b#c\\"),
              "file://srv/100%25 %231/a%2520b%23c/");
    // The drive form keeps its "%" and "#" escapes and nothing else changes.
    EXPECT_EQ(index::FileUrlPrefix("C:\\100% #1\\"), "file:///C|\\100%25 %231\\");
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
    // An ASSERT ends the test when the write fails, so the exact comparison below is made on a
    // page that WritePage reported as complete.
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_EQ(out.bytes, kSkyPage);
}

// The page's lines (CR LF ends), for comparing a page whose style and script are long.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    // `start` is the first byte not yet taken. For "a\r\nb\r\n" the ends are found at 1 and 4,
    // `start` moves to 3 and then to 6, and the next search finds nothing.
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    // After a page that ends in CR LF, `start` equals the size; a tail without its line end leaves
    // it short and is not among the returned lines. This is an EXPECT because an ASSERT returns
    // without a value, which a function returning a vector cannot do.
    EXPECT_EQ(start, bytes.size()) << "the page ends in the middle of a line";
    return lines;
}

// The lines from `first` up to (without) the one starting with `stop`.
std::vector<std::string> LinesBetween(const std::vector<std::string>& lines,
                                      const std::string& first, const std::string& stop) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines) {
        // Calling rfind with position 0 tests the start of the line alone, so a match further
        // inside it does not count. Once set, `in` stays set until the stop line.
        if (l.rfind(first, 0) == 0) in = true;
        // The stop is looked for after the start has been seen, so an earlier line with the same
        // beginning does no harm. If no stop follows, the rest of the page is returned; if the
        // start never appears, the result is empty.
        if (in && l.rfind(stop, 0) == 0) break;
        if (in) out.push_back(l);
    }
    return out;
}

// Covers the kinds of tile in one page: thumbnails with and without a double-density version, a
// small image shown directly, a file that is not there, one without a picture, and one that is
// marked broken. Names with spaces, markup characters and non-ASCII letters show that link and
// visible text are escaped by different rules.
TEST(GalleryPage, TilesOfEveryKindWithRelativeLinks) {
    PosixFixture fx;
    fx.AddDrive('P');
    const platform::LocalTime t{2003, 3, 1, 14, 5, 9};
    const std::vector<std::string> names{"IMG 0001.jpg", "50% #1 it's&<b>.png",      "small.gif",
                                         "gone.jpg",     "caf\xC3\xA9 \xCF\x89.jpg", "bad.jpg"};
    for (const std::string& n : names)
        if (n != "gone.jpg") fx.MakeFile("P:\\a & b\\" + n, 12345, t);
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    using Picture = index::ThumbnailLine::Picture;
    // One entry for each name, in the same order. The default entry gives the class "nopic", and
    // the last one, which differs from the image entry in its final flag too, gives "nopic
    // broken".
    std::vector<index::ThumbnailLine> thumbnails{index::ThumbnailLine::Thumbnail(267, 200, true),
                                                 index::ThumbnailLine::Thumbnail(1, 200, false),
                                                 {Picture::kImage, 48, 32, false, true},
                                                 index::ThumbnailLine::Thumbnail(267, 200, true),
                                                 {},
                                                 {Picture::kNone, 0, 0, false, false}};
    PageContent page = Content("P:\\a & b", "*.gif;*.jpg;*.png", names);
    page.thumbnails = &thumbnails;
    AsciiOnlyCodePage ascii;  // no label a browser knows: no charset
    fx.services.codePage = &ascii;

    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    const std::vector<std::string> lines = SplitLines(out.bytes);
    // Guards the iterator arithmetic and the back() call below, which would be undefined on a page
    // with too few lines.
    ASSERT_GT(lines.size(), 6u);
    // The first five lines end with the opening of the style, whose own text is not compared. With
    // the ASCII code page there is no charset tag, so the marker directly follows the opening of
    // the head.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{
                  "<!DOCTYPE html>",
                  "<HTML><HEAD><META NAME=\"Corvane-Gallery\" CONTENT=\"images=5; folders=1; "
                  "cover=Corvane.thumbs/ee/IMG%200001.jpg.jpg\">",
                  "<META NAME=\"viewport\" CONTENT=\"width=device-width, initial-scale=1\">",
                  "<TITLE> Corvane - Image Files from P:\\a &amp; b</TITLE>",
                  "<META NAME=\"Generator\" content=\"Corvane Ver 2.9.47 " CORVANE_WEB_ADDRESS
                  "\"><STYLE>"}));
    // The files share one size and one time, so a single caption serves all the tiles. The month
    // comes before the day: 1 March 2003 is written 03/01/2003.
    const std::string caption = "<BR>12,345 Bytes &nbsp;&nbsp;&nbsp; 03/01/2003 14:05:09";
    EXPECT_EQ(
        LinesBetween(lines, "</STYLE>", "<SCRIPT>"),
        (std::vector<std::string>{
            "</STYLE></HEAD><BODY>",
            "<H4>P:\\a &amp; b\\*.gif;*.jpg;*.png &nbsp;&nbsp;&nbsp; Image files  on "
            "03/03/2003</H4>",
            "<DIV CLASS=\"gallery\">",
            "<FIGURE STYLE=\"--w:267;--h:200\"><A HREF=\"IMG%200001.jpg\"><IMG "
            "SRC=\"Corvane.thumbs/ee/IMG%200001.jpg.jpg\" "
            "SRCSET=\"Corvane.thumbs/ee/IMG%200001.jpg.jpg 1x, "
            "Corvane.thumbs/ee/IMG%200001.jpg%402x.jpg "
            "2x\" WIDTH=\"267\" HEIGHT=\"200\" LOADING=\"lazy\" DECODING=\"async\" ALT=\"IMG "
            "0001.jpg\"></A><FIGCAPTION>IMG 0001.jpg" +
                caption + "</FIGCAPTION></FIGURE>",
            // Without a 2x thumbnail, screens of twice the density get the photo itself.
            "<FIGURE STYLE=\"--w:1;--h:200\"><A HREF=\"50%25%20%231%20it%27s%26%3Cb%3E.png\"><IMG "
            "SRC=\"Corvane.thumbs/81/50%25%20%231%20it%27s%26%3Cb%3E.png.jpg\" "
            "SRCSET=\"Corvane.thumbs/81/50%25%20%231%20it%27s%26%3Cb%3E.png.jpg 1x, "
            "50%25%20%231%20it%27s%26%3Cb%3E.png 2x\" WIDTH=\"1\" HEIGHT=\"200\" LOADING=\"lazy\" "
            "DECODING=\"async\" ALT=\"50% #1 it's&amp;&lt;b&gt;.png\"></A><FIGCAPTION>50% #1 "
            "it's&amp;&lt;b&gt;.png" +
                caption + "</FIGCAPTION></FIGURE>",
            "<FIGURE STYLE=\"--w:48;--h:32;--x:1\"><A HREF=\"small.gif\"><IMG SRC=\"small.gif\" "
            "WIDTH=\"48\" HEIGHT=\"32\" "
            "LOADING=\"lazy\" DECODING=\"async\" ALT=\"small.gif\"></A><FIGCAPTION>small.gif" +
                caption + "</FIGCAPTION></FIGURE>",
            // No picture: the name links to the file; one nothing decodes is marked so.
            "<FIGURE CLASS=\"nopic\"><FIGCAPTION><A HREF=\"caf%C3%A9%20%CF%89.jpg\">caf&#233; "
            "&#969;.jpg</A>" +
                caption + "</FIGCAPTION></FIGURE>",
            "<FIGURE CLASS=\"nopic broken\"><FIGCAPTION><A HREF=\"bad.jpg\">bad.jpg</A>" + caption +
                "</FIGCAPTION></FIGURE>",
            "</DIV>"}));
    EXPECT_EQ(lines.back(), "</SCRIPT></BODY></HTML>");
    // Style and script are the page's own: nothing is fetched from elsewhere.
    EXPECT_EQ(out.bytes.find("http"), out.bytes.find(CORVANE_WEB_ADDRESS));
    // The picture sources here are relative, so none may begin with a web scheme wherever it
    // stands in the page.
    EXPECT_EQ(out.bytes.find(" SRC=\"http"), std::string::npos);
}

// The viewer's info line reads what each photo says of itself from its tile: every fact as a
// data attribute, escaped, fractions as written; nothing where the photo says nothing.
TEST(GalleryPage, TilesCarryThePhotosFactsForTheViewer) {
    PosixFixture fx;
    fx.AddDrive('P');
    const std::vector<std::string> names{"camera.jpg", "iso only.gif", "nopic.jpg", "plain.jpg"};
    for (const std::string& n : names) fx.MakeFile("P:\\f\\" + n, 10, {2003, 3, 1, 14, 5, 9});
    using Picture = index::ThumbnailLine::Picture;
    // Four default entries, one for each name; the third keeps its default picture and gets a fact
    // only, to show that a tile without a picture carries its data as well.
    std::vector<index::ThumbnailLine> lines(4);
    // The picture has to be assigned before the facts, here and for the second entry, since
    // assigning a whole entry replaces whatever facts were set in it.
    lines[0] = index::ThumbnailLine::Thumbnail(267, 200, true);
    lines[0].facts.taken = "2008-01-22T10:11:12";
    lines[0].facts.make = "Quote \"&<b>";
    lines[0].facts.model = "EOS 5D";
    lines[0].facts.exposure = {1, 250};
    // Written as 28/10, neither reduced to 14/5 nor turned into 2.8, so the page hands on the two
    // numbers as they were given.
    lines[0].facts.fNumber = {28, 10};
    lines[0].facts.iso = 200;
    lines[0].facts.focalLength = {28, 1};
    // The caption is set so that its absence from the expected tag proves something: it must not
    // turn up as one more data attribute.
    lines[0].facts.caption = "not an attribute";
    lines[1] = {Picture::kImage, 48, 32, false, true};
    lines[1].facts.iso = 1600;
    lines[2].facts.model = "X100";
    lines[3] = index::ThumbnailLine::Thumbnail(267, 200, true);
    PageContent page = Content("P:\\f", "*.gif;*.jpg", names);
    page.thumbnails = &lines;

    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    // Keeps the opening tag of each tile, cut at the first ">". That works because a ">" inside a
    // value is written as &gt;; if the one in the make were left bare, the tag would be cut short
    // and the comparison would fail.
    std::vector<std::string> figures;
    for (const std::string& l : SplitLines(out.bytes))
        if (l.rfind("<FIGURE", 0) == 0) figures.push_back(l.substr(0, l.find('>') + 1));
    EXPECT_EQ(figures, (std::vector<std::string>{
                           "<FIGURE STYLE=\"--w:267;--h:200\" DATA-TAKEN=\"2008-01-22T10:11:12\" "
                           "DATA-MAKE=\"Quote &quot;&amp;&lt;b&gt;\" DATA-MODEL=\"EOS 5D\" "
                           "DATA-EXPOSURE=\"1/250\" DATA-FNUMBER=\"28/10\" DATA-ISO=\"200\" "
                           "DATA-FOCAL=\"28/1\">",
                           "<FIGURE STYLE=\"--w:48;--h:32;--x:1\" DATA-ISO=\"1600\">",
                           "<FIGURE CLASS=\"nopic\" DATA-MODEL=\"X100\">",
                           "<FIGURE STYLE=\"--w:267;--h:200\">"}));
}

// Checks how the head begins: the charset, then the marker with its count and cover. The cover is
// the first entry that has a picture, and it stays empty when there is none or when its URL would
// be too long.
TEST(GalleryPage, CharsetAndMarkerComeFirstAndTheCoverOnlyWhereItFits) {
    PosixFixture fx;
    fx.AddDrive('P');
    const platform::LocalTime t{2003, 3, 1, 14, 5, 9};
    // 80 Greek letters: 160 bytes of UTF-8, 480 as a URL.
    std::string greek;
    for (int i = 0; i < 80; ++i) greek += "\xCF\x89";
    const std::string deep = "P:\\" + greek + "\\" + greek;
    struct Case {
        std::string dir;
        bool absolute;
        std::vector<std::string> names;
        // One entry for each name of the case. The page points straight at this vector, so the
        // cases must stay alive and unmoved while they are written.
        std::vector<index::ThumbnailLine> lines;
        // The exact text expected after "cover="; when it is empty, the marker still has the
        // field, with nothing in it.
        std::string cover;
    } cases[] = {
        {"P:\\x",
         false,
         {"a.gif", "b.jpg"},
         {{}, {index::ThumbnailLine::Picture::kImage, 5, 5, false, true}},
         "b.jpg"},
        {"P:\\x",
         false,
         {greek + ".jpg", "b.jpg"},
         {index::ThumbnailLine::Thumbnail(9, 9), index::ThumbnailLine::Thumbnail(9, 9)},
         ""},  // the thumbnail's URL, below
        // The first picture's URL would end the marker beyond the first 1,024 bytes: none.
        {deep, true, {"b.jpg"}, {index::ThumbnailLine::Thumbnail(9, 9)}, ""},
        {"P:\\x", false, {"a.gif"}, {{}}, ""},
    };
    // The helper appends to its target, which starts out empty here, so the cover holds just the
    // escaped name. The next statement reads that and wraps it in folder and bucket, so the two
    // cannot be swapped. The bucket is taken from the raw file name, not from the escaped one.
    index::AppendUrlSegment(cases[1].cover, greek);
    cases[1].cover = "Corvane.thumbs/" + index::ThumbnailBucket(greek + ".jpg") + "/" +
                     cases[1].cover + ".jpg.jpg";
    for (const Case& c : cases) {
        // The cases share one fixture, and files of earlier ones stay in P:\x. The expected count
        // is still the size of the case's own list, because the page goes by the names it is given
        // and does not list the folder.
        for (const std::string& n : c.names) fx.MakeFile(c.dir + "\\" + n, 1, t);
        PageContent page = Content(c.dir, "*.gif;*.jpg;*.png", c.names);
        page.thumbnails = &c.lines;
        page.absoluteLinks = c.absolute;
        MemoryOutput out;
        ASSERT_TRUE(index::WritePage(out, page, fx.services));
        const std::string head = "<!DOCTYPE html>\r\n<HTML><HEAD><META CHARSET=\"utf-8\">" +
                                 std::string("<META NAME=\"Corvane-Gallery\" CONTENT=\"images=") +
                                 std::to_string(c.names.size()) + "; folders=1; cover=" + c.cover +
                                 "\">\r\n";
        EXPECT_EQ(out.bytes.substr(0, head.size()), head);
        // The comparison above has just tied this text to the real page, so its length is the
        // position where the marker ends.
        EXPECT_LE(head.size(), 1024u);
    }
}

TEST(GalleryPage, AwayFromItsFolderItLinksByAbsoluteFileUrls) {
    PosixFixture fx;
    fx.AddDrive('P');
    fx.MakeFile("P:\\my photos\\a b.jpg", 1, {2003, 3, 1, 14, 5, 9});
    const std::vector<std::string> names{"a b.jpg"};
    // The third argument says that a double-density thumbnail exists, which is why the expected
    // SRCSET names a file with %402x instead of the photo itself.
    const std::vector<index::ThumbnailLine> lines{index::ThumbnailLine::Thumbnail(9, 9, true)};
    PageContent page = Content("P:\\my photos", "*.jpg", names);
    page.thumbnails = &lines;
    page.absoluteLinks = true;
    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    // Absolute gallery links use the colon, forward slashes and %20, unlike the bar and
    // backslashes of the plain page's prefix. The same base has to stand before the link, the
    // source and both SRCSET entries.
    const std::string base = "file:///P:/my%20photos/";
    EXPECT_NE(out.bytes.find("<A HREF=\"" + base + "a%20b.jpg\"><IMG SRC=\"" + base +
                             "Corvane.thumbs/ba/a%20b.jpg.jpg\" SRCSET=\"" + base +
                             "Corvane.thumbs/ba/a%20b.jpg.jpg 1x, " + base +
                             "Corvane.thumbs/ba/a%20b.jpg%402x.jpg 2x\""),
              std::string::npos)
        << out.bytes;
}

TEST(GalleryPage, UrlsAndCharsetLabels) {
    struct {
        std::string name, segment;
    } segments[] = {
        {"Az09-._~", "Az09-._~"},
        {"a b#c%d?e&f'g\"h", "a%20b%23c%25d%3Fe%26f%27g%22h"},
        {"x/y\\z:+,;=@!$()*[]", "x%2Fy%5Cz%3A%2B%2C%3B%3D%40%21%24%28%29%2A%5B%5D"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf%C3%A9%20%F0%9F%98%80"},
    };
    for (const auto& c : segments) {
        // A fresh string for each case, because the helper adds to what is there and the results
        // would otherwise run together.
        std::string url;
        index::AppendUrlSegment(url, c.name);
        EXPECT_EQ(url, c.segment);
    }
    // The folder is split at its backslashes and each part escaped by itself, so the slashes
    // between the parts and the drive's colon survive, while "#" in a name becomes %23.
    EXPECT_EQ(index::DirectoryFileUrl("C:\\Photos\\2003 #1\\"), "file:///C:/Photos/2003%20%231/");
    EXPECT_EQ(index::DirectoryFileUrl("d:\\"), "file:///d:/");
    EXPECT_EQ(index::DirectoryFileUrl("\\\\server\\share\\a b\\"), "file://server/share/a%20b/");
    // The thumbnail keeps the photo's full name and adds its own extension, hence ".jpg.jpg". Both
    // densities lie in the same bucket, and the "@" of the larger one is escaped as %40.
    EXPECT_EQ(index::ThumbnailUrl("a b.jpg", false), "Corvane.thumbs/ba/a%20b.jpg.jpg");
    EXPECT_EQ(index::ThumbnailUrl("a b.jpg", true), "Corvane.thumbs/ba/a%20b.jpg%402x.jpg");

    // 1249 and 1259 lie just outside the run of Windows pages from 1250 to 1258 and catch a range
    // check that is off by one. An unknown page gives an empty label.
    const std::pair<unsigned, const char*> labels[] = {{1250, "windows-1250"},
                                                       {1252, "windows-1252"},
                                                       {1258, "windows-1258"},
                                                       {874, "windows-874"},
                                                       {932, "shift_jis"},
                                                       {936, "gbk"},
                                                       {949, "euc-kr"},
                                                       {950, "big5"},
                                                       {65001, "utf-8"},
                                                       {1249, ""},
                                                       {1259, ""},
                                                       {437, ""},
                                                       {20127, ""},
                                                       {0, ""}};
    for (const auto& [codePage, label] : labels)
        EXPECT_EQ(index::CharsetLabel(codePage), label) << codePage;
}

TEST(PageWriter, RootOfADriveOddNamesHugeSizesAndOtherSeparators) {
    PosixFixture fx;
    fx.AddDrive('D');
    fx.MakeFile("D:\\a & b.gif", 0, {2001, 12, 24, 8, 0, 0});
    // Three billion is more than a signed 32-bit number can hold (2,147,483,647), so a size
    // narrowed on its way to the page would show.
    fx.MakeFile("D:\\big one.png", 3'000'000'000LL, {2020, 1, 2, 23, 59, 59});
    fx.MakeFile("D:\\k.jpg", 1000, {1999, 7, 4, 0, 0, 1});
    fx.regional.separators = {".", ":", "."};
    const std::vector<std::string> names{"a & b.gif", "big one.png", "k.jpg"};
    // The pattern leaves out *.jpg, yet k.jpg is still written: the pattern appears in the
    // heading, while the list of names decides the entries.
    PageContent page = Content("D:\\", "*.gif;*.png", names);
    page.options.heightChosen = page.options.widthChosen = true;
    // A chosen size with no text still gets its attribute, as HEIGHT="", so it is the choice and
    // not the text that decides whether it is written.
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
    // Seven digits need two thousands separators, and day, month, hour, minute and second all
    // differ, so two swapped parts cannot look right by chance.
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
        // The rule before it and the line end after it pin the whole entry line, so extra text at
        // either end fails as well.
        EXPECT_NE(out.bytes.find(std::string("<HR>\r\n") + c.line + "\r\n"), std::string::npos)
            << out.bytes;
    }
}

TEST(PageWriter, PercentAndHashAreEscapedInTheImageUrlOnly) {
    PosixFixture fx;
    fx.MakeFile("C:\\Sets #2 100%\\photo#1.jpg", 7, {2003, 3, 1, 14, 5, 9});
    // Left as it is in a URL, "%41" would be read as the letter A and point to "aA b.gif". Escaped
    // to "%2541" it leads back to this file, while the caption shows the name unchanged.
    fx.MakeFile("C:\\Sets #2 100%\\a%41 b.gif", 8, {2003, 3, 1, 14, 5, 9});
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    const std::vector<std::string> names{"a%41 b.gif", "photo#1.jpg"};
    const PageContent page = Content("C:\\Sets #2 100%", "*.gif;*.jpg", names);
    // The folder part of the URL is escaped when the content is built, before the page is written,
    // so WritePage has to escape the file name alone; doing the folder again would turn %23 into
    // %2523.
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
        // Both texts are filled in for all four cases, so the two flags alone decide which
        // attributes appear. Height comes before width when both do.
        page.options.heightText = "120";
        page.options.widthText = "abc";
        MemoryOutput out;
        ASSERT_TRUE(index::WritePage(out, page, fx.services));
        // The closing line directly after the image pins the end of the tag, so an attribute that
        // was not chosen cannot slip in unnoticed.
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
    // The "&" of the input is escaped too, even where it already looks like a reference: "&amp;"
    // becomes "&amp;amp;", so a browser shows the text as typed. Empty text and surrounding spaces
    // pass through unchanged.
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
    // "b.gif" is never made and stands for a file deleted between the listing and the writing. The
    // write still succeeds and goes on with the next name.
    const std::vector<std::string> names{"a.gif", "b.gif", "c.gif", "d.gif"};
    PageContent page = Content("C:\\P", "*.gif", names);
    page.count = 3;  // d.gif lies beyond the count taken when the build began
    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    // The rule after a.gif is followed at once by c.gif, so the missing file leaves no empty entry
    // or second rule behind.
    EXPECT_NE(out.bytes.find("\\a.gif\">\r\n<HR>\r\nc.gif&nbsp;"), std::string::npos);
    EXPECT_EQ(out.bytes.find("b.gif"), std::string::npos);
    EXPECT_EQ(out.bytes.find("d.gif"), std::string::npos);
    // Two entries of three lines each (rule, caption, image) plus title, generator, heading and
    // closing line: 3 * 2 + 4 = 10.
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
    // The loop variable is unsigned on purpose: where plain char is signed, bytes from 0x80 up
    // would be negative and pass the comparison.
    for (unsigned char c : out.bytes) EXPECT_LT(c, 0x80);
}

TEST(PageWriter, StopsAtTheFirstFailedWrite) {
    PosixFixture fx;
    fx.MakeFile("C:\\P\\a.gif");
    const std::vector<std::string> names{"a.gif"};
    // The complete page, written without a limit, is the measure for the cut-off ones below.
    MemoryOutput whole;
    ASSERT_TRUE(index::WritePage(whole, Content("C:\\P", "*.gif", names), fx.services));
    // Allows one more successful write each time round, so the failure moves through the page step
    // by step. The loop has no bound of its own and leaves by the break once the allowance covers
    // the whole page.
    for (int allowed = 0;; ++allowed) {
        MemoryOutput out;
        out.writesLeft = allowed;
        if (index::WritePage(out, Content("C:\\P", "*.gif", names), fx.services)) {
            EXPECT_EQ(out.bytes, whole.bytes);
            EXPECT_GE(allowed, 3);  // failures in the head, the entry and the closing line seen
            break;
        }
        // A failed run must be shorter than the full page and, by the next check, an exact
        // beginning of it: nothing may be written after the write that failed.
        EXPECT_LT(out.bytes.size(), whole.bytes.size());
        EXPECT_EQ(whole.bytes.compare(0, out.bytes.size(), out.bytes), 0);
    }
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after the last match, so overlapping matches count: "aa" is
    // found twice in "aaa". The texts counted in this file cannot overlap themselves. "<FIGURE"
    // matches neither the closing tag nor "<FIGCAPTION".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A folder of more tiles than a page holds: its page holds the first of them and links the
// further pages in the thumbnail folder, each holding the next ones with links relative to it
// and linking all the pages; each page's photos are in its data file for the viewer (without
// what nothing decodes). As the folder shrinks, the pages and data beyond it go, but a file of
// such a name that Corvane did not write stays.
TEST(GalleryPage, AFolderOfManyPhotosGetsFurtherPagesThatGoAsItShrinks) {
    PosixFixture fx;
    fx.clock.now = {2003, 3, 3, 9, 30, 0};
    const size_t perPage = index::kGalleryPageTiles;
    std::vector<std::string> names;
    std::vector<index::ThumbnailLine> lines;
    // Two full pages and one tile more. The checks below fix a page at 500 tiles, so this makes
    // 1,001 files on three pages, the last with a single tile.
    for (size_t i = 0; i < 2 * perPage + 1; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p %04zu.jpg", i);
        names.push_back(name);
        fx.MakeFile("C:\\Many\\" + names.back(), 10, {2003, 3, 1, 14, 5, 9});
        lines.push_back({index::ThumbnailLine::Picture::kImage, 48, 32, false, true});
    }
    // Entry 507, the eighth of the second page, has no picture and is marked as not decodable. It
    // keeps its tile and counts among the images, but must be missing from the data file.
    lines[perPage + 7] = {index::ThumbnailLine::Picture::kNone, 0, 0, false, false};
    fx.MakeDir("C:\\Many\\Corvane.thumbs");
    const std::string thumbs = "C:\\Many\\Corvane.thumbs\\";
    // Page 4 is beyond the end in all three builds below, so the clearing of surplus pages meets
    // this name each time and has to leave the file alone.
    fx.WriteFile(thumbs + "Corvane-4.htm", "someone else's");
    PageContent page = Content("C:\\Many", "*.jpg", names);
    page.thumbnails = &lines;

    MemoryOutput out;
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    const std::string first = out.bytes;
    EXPECT_NE(first.find("CONTENT=\"images=1001; folders=1;"), std::string::npos);
    EXPECT_EQ(Count(first, "<FIGURE"), perPage);
    EXPECT_NE(first.find("<DIV CLASS=\"gallery\" DATA-PAGE=\"1\" DATA-PAGES=\"3\">"),
              std::string::npos);
    EXPECT_NE(first.find(
                  "<P CLASS=\"pages\"><B ARIA-CURRENT=\"page\">1</B> <A "
                  "HREF=\"Corvane.thumbs/Corvane-2.htm\">2</A> <A "
                  "HREF=\"Corvane.thumbs/Corvane-3.htm\">3</A> <A "
                  "HREF=\"Corvane.thumbs/Corvane-2.htm\" REL=\"next\">Next &rsaquo;</A></P>"),
              std::string::npos);
    // The page boundary: numbering starts at 0, so the first page ends with 0499, and 0500 must
    // not appear in it.
    EXPECT_NE(first.find("<A HREF=\"p%200499.jpg\">"), std::string::npos);
    EXPECT_EQ(first.find("p%200500.jpg"), std::string::npos);

    // The output object receives the first page alone; the further ones are written to the file
    // system during the same call and are read back from there.
    const std::string second = fx.ReadFile(thumbs + "Corvane-2.htm");
    EXPECT_EQ(Count(second, "<FIGURE"), perPage);
    // This page lies one folder below the photos, hence "../" before the link and the source.
    // Links between the further pages need no prefix, but the one to the first page does.
    EXPECT_NE(second.find("<A HREF=\"../p%200500.jpg\"><IMG SRC=\"../p%200500.jpg\""),
              std::string::npos);
    EXPECT_NE(second.find("<P CLASS=\"pages\"><A HREF=\"../Corvane.htm\" REL=\"prev\">&lsaquo; "
                          "Previous</A> <A HREF=\"../Corvane.htm\">1</A> <B "
                          "ARIA-CURRENT=\"page\">2</B> <A HREF=\"Corvane-3.htm\">3</A> <A "
                          "HREF=\"Corvane-3.htm\" REL=\"next\">Next &rsaquo;</A></P>"),
              std::string::npos);
    // The marker belongs to the first page, which already gives the count for the whole folder.
    EXPECT_EQ(second.find("Corvane-Gallery"), std::string::npos);
    const std::string third = fx.ReadFile(thumbs + "Corvane-3.htm");
    EXPECT_EQ(Count(third, "<FIGURE"), 1u);
    EXPECT_NE(third.find("<A HREF=\"../p%201000.jpg\">"), std::string::npos);

    const std::string data = fx.ReadFile(thumbs + "Corvane-2.js");
    EXPECT_EQ(data.rfind("/* Corvane gallery page data */\r\ncorvaneTiles(2,[\r\n", 0), 0u);
    // A row holds the link, the name and the caption. The link has no "../" although the file lies
    // in the thumbnail folder, and the spaces are real no-break characters (C2 A0), since a script
    // string does not decode &nbsp;.
    EXPECT_NE(data.find("\r\n[\"p%200500.jpg\",\"p 0500.jpg\",\"10 Bytes \xc2\xa0\xc2\xa0\xc2\xa0 "
                        "03/01/2003 14:05:09\"],\r\n"),
              std::string::npos);
    // Every row starts on a line of its own with a bracket and a quote, so this counts rows: 500
    // tiles less the one left out gives 499.
    EXPECT_EQ(Count(data, "\r\n[\""), perPage - 1);  // the one nothing decodes left out
    EXPECT_EQ(data.find("p%200507.jpg"), std::string::npos);
    EXPECT_TRUE(fx.Exists(thumbs + "Corvane-1.js"));
    EXPECT_TRUE(fx.Exists(thumbs + "Corvane-3.js"));

    // Two pages: the third and its data go; then one: the second and every data file go.
    page.count = static_cast<int>(perPage + 1);
    // The output adds to what it holds, so without clearing it the checks would also find the text
    // of the earlier build.
    out.bytes.clear();
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_NE(out.bytes.find("DATA-PAGES=\"2\""), std::string::npos);
    EXPECT_FALSE(fx.Exists(thumbs + "Corvane-3.htm"));
    EXPECT_FALSE(fx.Exists(thumbs + "Corvane-3.js"));
    EXPECT_TRUE(fx.Exists(thumbs + "Corvane-2.htm"));
    // Exactly one full page is the other boundary: 500 tiles must not open an empty second page,
    // and the page loses its numbering attributes and its row of links.
    page.count = static_cast<int>(perPage);
    out.bytes.clear();
    ASSERT_TRUE(index::WritePage(out, page, fx.services));
    EXPECT_EQ(out.bytes.find("DATA-PAGE"), std::string::npos);
    EXPECT_EQ(out.bytes.find("CLASS=\"pages\""), std::string::npos);
    for (const char* gone : {"Corvane-2.htm", "Corvane-1.js", "Corvane-2.js"})
        EXPECT_FALSE(fx.Exists(thumbs + gone)) << gone;
    EXPECT_EQ(fx.ReadFile(thumbs + "Corvane-4.htm"), "someone else's");
}

}  // namespace
}  // namespace corvane::testing
