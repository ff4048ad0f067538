// A folder of 40,000 image files through the Win32 file system, the index engine and the real
// window: every count is exact past 32,767, the names come out sorted, and Display writes three
// lines for each file. The files are made from Linux: under Wine, creating a file in a large
// folder first searches the whole folder for a name that differs only in case, so creating
// them one by one through Win32 would take minutes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/build_command.h"
#include "index/file_list.h"
#include "support/doubles.h"
#include "win32/platform_test_util.h"
#include "win32/view_fixture.h"

namespace corvane::testing {
namespace {

constexpr int kFiles = 40000;

// Number i is named "img_0000i" or "IMG_0000i" (even or odd) and typed gif, jpg or PNG by
// i mod 3: sorting with letter case folded puts every file at the place of its number.
std::string NameOf(int i) {
    static const char* const kTypes[] = {"gif", "jpg", "PNG"};
    char name[32];
    std::snprintf(name, sizeof name, "%s_%05d.%s", i % 2 ? "IMG" : "img", i, kTypes[i % 3]);
    return name;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Makes `windowsFolder` with the kFiles images, one of them 1,234,567 bytes long, and entries
// that are never listed: another type, a dot-file (hidden under Wine) and a folder named like an
// image.
bool MakeImageFolder(const std::string& windowsFolder) {
    if (!MakeFolder(windowsFolder)) return false;
    const std::string unix = UnixPath(windowsFolder);
    if (unix.empty()) return false;
    // One seq per case and type: i mod 6 fixes both.
    std::string names;
    static const char* const kForms[] = {"img_%05g.gif", "IMG_%05g.jpg", "img_%05g.PNG",
                                         "IMG_%05g.gif", "img_%05g.jpg", "IMG_%05g.PNG"};
    for (int r = 0; r < 6; ++r)
        names += "seq -f " + std::string(kForms[r]) + " " + std::to_string(r) + " 6 " +
                 std::to_string(kFiles - 1) + "; ";
    const std::string script = "cd " + Quote(unix) + " && { " + names +
                               "} | xargs touch && truncate -s 1234567 img_00000.gif && "
                               "touch notes.txt .hidden.gif && mkdir folder.gif";
    return RunShell(script) == 0;
}

// Removes the folder from Linux, much faster than file by file through Wine.
void RemoveImageFolder(const std::string& windowsFolder) {
    const std::string unix = UnixPath(windowsFolder);
    if (!unix.empty()) RunShell("rm -rf " + Quote(unix));
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = bytes.find("\r\n"); end != std::string::npos;
         end = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, bytes.size()) << "the page ends with CR LF";
    return lines;
}

// The first position whose name is not the file of that number, or -1.
int FirstOutOfPlace(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != NameOf(static_cast<int>(i))) return static_cast<int>(i);
    return -1;
}

class ScaleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakeImageFolder(images)); }
    void TearDown() override { RemoveImageFolder(images); }

    ScratchFolder scratch;
    std::string images = scratch / "images";
};

TEST_F(ScaleTest, ListsEveryFileSortedAndDisplayWritesThreeLinesForEach) {
    platform::win32::Win32FileSystem fileSystem;
    platform::win32::Win32Collation collation;
    index::FileList list(fileSystem, collation);
    list.SetPath(images);
    list.SetPattern("*.gif;*.jpg;*.png");
    ASSERT_EQ(list.Count(), kFiles);
    EXPECT_EQ(FirstOutOfPlace(list.Names()), -1);

    // A type box toggled off and on: a third of the files go and come back.
    list.SetPattern("*.gif;*.jpg");
    EXPECT_EQ(list.Count(), kFiles - kFiles / 3);
    list.SetPattern("*.gif;*.jpg;*.png");
    ASSERT_EQ(list.Count(), kFiles);

    platform::win32::Win32Regional regional;
    platform::win32::Win32CodePage codePage;
    FixedClock clock;
    RecordingShell shell;
    RecordingDialogs dialogs;
    FakeProcess process;
    platform::Services services;
    services.fileSystem = &fileSystem;
    services.regional = &regional;
    services.codePage = &codePage;
    services.clock = &clock;
    services.shell = &shell;
    services.dialogs = &dialogs;
    services.process = &process;

    struct NoView : ui::BuildView {
        void SetDisplayCaption(const std::string&) override {}
    } view;
    ui::BuildRequest request;
    request.list = &list;
    request.directoryPath = images;
    ui::RunBuildCommand(request, view, services);

    EXPECT_TRUE(dialogs.calls.empty());
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].file, images + "\\Corvane.htm");
    std::string page;
    ASSERT_TRUE(ReadBytes(images + "\\Corvane.htm", page));
    const std::vector<std::string> lines = Lines(page);
    ASSERT_EQ(lines.size(), 3u * kFiles + 4u);
    // Each file's rule, caption and image, in list order; the last line closes the page.
    const std::string thousands = regional.Get().thousands;
    EXPECT_EQ(lines[3], "<HR>");
    EXPECT_EQ(lines[4].rfind("img_00000.gif&nbsp;&nbsp;&nbsp; 1" + thousands + "234" + thousands +
                                 "567 Bytes",
                             0),
              0u)
        << lines[4];
    const size_t last = 3 + 3 * (kFiles - 1);
    EXPECT_EQ(lines[last], "<HR>");
    EXPECT_EQ(lines[last + 1].rfind(NameOf(kFiles - 1) + "&nbsp;&nbsp;&nbsp; 0 Bytes", 0), 0u)
        << lines[last + 1];
    EXPECT_NE(lines[last + 2].find(NameOf(kFiles - 1)), std::string::npos);
    EXPECT_EQ(lines.back(), "</P></BODY></HTML>");
}

// The real window opened on the folder: its list box and count box hold the exact count, and a
// line far down the list still names the file it shows.
class ScaleViewTest : public ViewFixture {
protected:
    void TearDown() override {
        ViewFixture::TearDown();
        RemoveImageFolder(folder / "images");
    }
};

TEST_F(ScaleViewTest, WindowListsEveryFileInOrder) {
    const std::string images = folder / "images";
    ASSERT_TRUE(MakeImageFolder(images));
    model->UserOpenDirectory(images);
    Pump();
    EXPECT_TRUE(dialogs.calls.empty());

    HWND list = PeerOf(model->filFile);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), kFiles);
    EXPECT_EQ(Text(PeerOf(model->txtFileCount)), " " + std::to_string(kFiles));
    const std::vector<std::string> items = ListItems(list);
    ASSERT_EQ(items.size(), static_cast<size_t>(kFiles));
    EXPECT_EQ(FirstOutOfPlace(items), -1);

    // A double-click on the last line opens the last file: positions past 32,767 reach the model.
    SendMessageW(list, LB_SETCURSEL, kFiles - 1, 0);
    Notify(model->filFile, LBN_DBLCLK);
    EXPECT_EQ(model->filFile.ListIndex(), kFiles - 1);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].file, images + "\\" + NameOf(kFiles - 1));

    // Unticking a type takes its files out of the box; ticking it puts them back.
    model->UserClickCheckBox(model->chkPNG);
    Pump();
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), kFiles - kFiles / 3);
    model->UserClickCheckBox(model->chkPNG);
    Pump();
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), kFiles);
    EXPECT_EQ(Text(PeerOf(model->txtFileCount)), " " + std::to_string(kFiles));
}

}  // namespace
}  // namespace corvane::testing
