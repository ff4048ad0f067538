// The help viewer window and the help file format; the shipped help file; F1 in the real
// window opening the real viewer.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ui/win32/help_file.h"
#include "ui/win32/help_viewer.h"
#include "win32/view_fixture.h"

namespace corvane::testing {
namespace {

using ui::win32::HelpViewerWindow;
using ui::win32::ParseHelpFile;

// The help folder of the source tree, through Wine's Z: drive.
std::string SourceHelpFolder() {
    std::string path = "Z:" + std::string(__FILE__);
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    return path.substr(0, path.rfind("\\tests\\")) + "\\help";
}

std::string WindowTextOf(HWND hwnd) {
    wchar_t buffer[4096];
    const int n = GetWindowTextW(hwnd, buffer, 4096);
    return Narrow(std::wstring(buffer, static_cast<size_t>(n > 0 ? n : 0)));
}

TEST(HelpFile, TopicsTitleCommentsAndEscapes) {
    const auto file = ParseHelpFile(
        "\xEF\xBB\xBF; a comment\r\n"
        "@title Test Help\r\n"
        "ignored: no topic yet\r\n"
        "@topic 1 Contents\r\n"
        "\r\n"
        "First line\r\n"
        "@@topic is text here\r\n"
        "\r\n"
        "@topic x not a topic line, kept as text\n"
        "@topic 40   Spaced title\n"
        "Body\n");
    EXPECT_EQ(file.title, "Test Help");
    ASSERT_EQ(file.topics.size(), 2u);
    EXPECT_EQ(file.topics[0].number, 1);
    EXPECT_EQ(file.topics[0].title, "Contents");
    EXPECT_EQ(file.topics[0].text,
              "First line\n@topic is text here\n\n@topic x not a topic line, kept as text");
    ASSERT_NE(file.Find(40), nullptr);
    EXPECT_EQ(file.Find(40)->title, "Spaced title");
    EXPECT_EQ(file.Find(40)->text, "Body");
    EXPECT_EQ(file.Find(4), nullptr);
}

TEST(HelpFile, ShippedFileHasTheTopicsTheProgramAsksFor) {
    std::string content;
    ASSERT_TRUE(ReadBytes(SourceHelpFolder() + "\\Corvane.hlp", content));
    const auto file = ParseHelpFile(content);
    ASSERT_NE(file.Find(1), nullptr);
    ASSERT_NE(file.Find(4), nullptr);
    EXPECT_EQ(file.Find(4)->title, "How to Use Corvane");
    // The contents name every other topic.
    for (const auto& t : file.topics) {
        EXPECT_FALSE(t.text.empty()) << t.number;
        if (t.number != 1) {
            EXPECT_NE(file.Find(1)->text.find(t.title), std::string::npos) << t.title;
        }
    }
}

// The gallery's viewer and albums have topics of their own, and the viewer's topic names every
// key the page's viewer script answers, so that a key added there without a word here is seen.
TEST(HelpFile, ShippedFileTellsTheGallerysViewerAndAlbums) {
    std::string content, script;
    ASSERT_TRUE(ReadBytes(SourceHelpFolder() + "\\Corvane.hlp", content));
    const std::string source = SourceHelpFolder();
    ASSERT_TRUE(
        ReadBytes(source.substr(0, source.rfind('\\')) + "\\src\\index\\gallery.js", script));
    const auto file = ParseHelpFile(content);
    const auto* viewer = file.Find(10);
    const auto* albums = file.Find(11);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(viewer->title, "The photo viewer");
    EXPECT_EQ(albums->title, "Albums");

    const std::vector<std::pair<std::string, std::string>> spoken = {
        {"ArrowLeft", "Left arrow"},
        {"ArrowRight", "Right arrow"},
        {"Home", "Home"},
        {"End", "End"},
        {"Escape", "Esc"},
        {"z", "Z"},
        {"f", "F"},
        {"s", "S"},
    };
    int keys = 0;
    for (size_t at = script.find("case '"); at != std::string::npos;
         at = script.find("case '", at + 1)) {
        const std::string key = script.substr(at + 6, script.find('\'', at + 6) - at - 6);
        ++keys;
        std::string name;
        for (const auto& [js, words] : spoken)
            if (js == key) name = words;
        ASSERT_FALSE(name.empty())
            << "the viewer answers " << key << "; the help says nothing of it";
        EXPECT_NE(viewer->text.find("\n  " + name + " "), std::string::npos) << name;
    }
    EXPECT_EQ(keys, static_cast<int>(spoken.size()));
    for (const char* words :
         {"the browser's Back button", "a click anywhere beside the photo", "swipe left or right",
          "bookmark", "double-click", "pinch", "slideshow", "full screen", "Original", "dark"})
        EXPECT_NE(viewer->text.find(words), std::string::npos) << words;
    for (const char* words :
         {"Display on a folder of folders", "from the bottom up", "corvane /index /s /thumbs"})
        EXPECT_NE(albums->text.find(words), std::string::npos) << words;
}

class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteBytes(path,
                               "@title Test Help\n@topic 1 Contents\nAll topics.\n"
                               "@topic 4 How to Use\nStep one.\nStep two.\n"));
    }
    ScratchFolder folder;
    std::string path = folder / "Test.hlp";
    RecordingDialogs dialogs;
    HelpViewerWindow viewer{GetModuleHandleW(nullptr), dialogs};
};

TEST_F(HelpViewer, ShowsTheAskedTopicInOneWindow) {
    viewer.Show(0, path, 4, 1);
    HWND window = viewer.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(WindowTextOf(window), "How to Use - Test Help");
    EXPECT_EQ(WindowTextOf(viewer.TopicText()), "Step one.\r\nStep two.");
    EXPECT_EQ(SendMessageW(viewer.TopicList(), LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(viewer.TopicList(), LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(dialogs.calls.empty());

    viewer.Show(0, path, 1, 1);
    EXPECT_EQ(viewer.Window(), window);
    EXPECT_EQ(WindowTextOf(viewer.TopicText()), "All topics.");

    // Picking a topic in the list shows it.
    SendMessageW(viewer.TopicList(), LB_SETCURSEL, 1, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(viewer.TopicList()), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(viewer.TopicList()));
    EXPECT_EQ(WindowTextOf(viewer.TopicText()), "Step one.\r\nStep two.");

    viewer.Show(0, path, 0, 2);  // HELP_QUIT
    EXPECT_EQ(viewer.Window(), nullptr);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(HelpViewer, AMissingTopicOrFileGetsItsOwnMessage) {
    viewer.Show(0, path, 99, 1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, "Help topic 99 is not in " + path + ".");
    EXPECT_EQ(dialogs.calls[0].title, "Corvane Help");
    EXPECT_EQ(viewer.Window(), nullptr);

    const std::string missing = folder / "Nowhere.hlp";
    viewer.Show(0, missing, 4, 1);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].text, "Cannot open help file " + missing + ".");
    EXPECT_EQ(viewer.Window(), nullptr);
}

// The shipped topics' names whole in the topic list at the screen's DPI, with room for the
// scroll bar the list shows once the topics outgrow it; never more than half of a narrow window.
// tests/win32/at-dpi.sh runs this again at 144 and 192 DPI (CORVANE_EXPECT_DPI says which).
TEST(HelpViewerLayout, EveryTopicNameFitsTheListAtTheScreenDpi) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv("CORVANE_EXPECT_DPI")) {
        ASSERT_EQ(dpi, std::atoi(expected));
    }

    RecordingDialogs dialogs;
    HelpViewerWindow viewer{GetModuleHandleW(nullptr), dialogs};
    viewer.Show(0, SourceHelpFolder() + "\\Corvane.hlp", 4, 1);
    ASSERT_NE(viewer.Window(), nullptr);
    ASSERT_TRUE(dialogs.calls.empty());
    HWND list = viewer.TopicList();
    const int topics = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    ASSERT_GT(topics, 5);

    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    std::vector<std::pair<std::wstring, int>> extents;
    for (int i = 0; i < topics; ++i) {
        wchar_t text[256] = {};
        const int n = static_cast<int>(
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text, n, &size);
        extents.emplace_back(text, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);

    // The list beside the topic's text: it never takes more than half the window, and what it
    // has for the names beside a scroll bar, shown or not, holds each of them (the list draws
    // its text a pixel or two in from its edge).
    const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    auto checkLayout = [&](bool namesFit) {
        RECT window{}, frame{}, client{};
        GetClientRect(viewer.Window(), &window);
        GetWindowRect(list, &frame);
        GetClientRect(list, &client);
        EXPECT_GT(frame.right - frame.left, 0);
        EXPECT_LE(frame.right - frame.left, window.right / 2);
        const bool barShown = (frame.right - frame.left) - client.right >= scrollBar;
        const int room = client.right - (barShown ? 0 : scrollBar);
        if (!namesFit) return;
        for (const auto& [name, extent] : extents)
            EXPECT_LE(extent + 2, room) << Narrow(name) << " at " << dpi << " DPI";
    };
    checkLayout(true);

    // A narrow window keeps half its width for the topic's text.
    RECT outer{};
    GetWindowRect(viewer.Window(), &outer);
    MoveWindow(viewer.Window(), outer.left, outer.top, MulDiv(300, dpi, 96),
               outer.bottom - outer.top, TRUE);
    checkLayout(false);
}

// F1 in the real window, with the real viewer on the shipped help file.
class ViewWithHelpViewer : public ViewFixture {
protected:
    ViewWithHelpViewer() { helpViewer = &viewer; }
    void SetUp() override {
        process.programDirectory = SourceHelpFolder();
        ViewFixture::SetUp();
    }
    RecordingDialogs viewerDialogs;
    HelpViewerWindow viewer{GetModuleHandleW(nullptr), viewerDialogs};
};

TEST_F(ViewWithHelpViewer, F1OpensHowToUse) {
    PressKey(PeerOf(model->filFile), VK_F1);
    ASSERT_NE(viewer.Window(), nullptr);
    EXPECT_EQ(WindowTextOf(viewer.Window()), "How to Use Corvane - Corvane Help");
    EXPECT_NE(WindowTextOf(viewer.TopicText()).find("Press Display"), std::string::npos);
    EXPECT_TRUE(viewerDialogs.calls.empty());

    ChooseMenu(model->mnuHelpTopics);
    EXPECT_EQ(WindowTextOf(viewer.Window()), "Contents - Corvane Help");

    // The gallery's topics are in the topic list, and a click on one's line shows it.
    HWND list = viewer.TopicList();
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    int line = -1;
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (Narrow(text) == "The photo viewer") line = i;
    }
    ASSERT_GE(line, 0);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_EQ(WindowTextOf(viewer.Window()), "The photo viewer - Corvane Help");
    EXPECT_NE(WindowTextOf(viewer.TopicText()).find("Home"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
