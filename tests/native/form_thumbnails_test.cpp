// The File menu's Thumbnails item: its check mark, the setting that keeps it, and Display
// writing the thumbnail page while it is ticked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "native/form_fixture.h"
#include "support/fake_codec.h"
#include "support/image_bytes.h"

namespace corvane::testing {
namespace {

using Key = MemorySettings::Key;

class FormThumbnailsTest : public FormTest {
protected:
    void SetUp() override {
        fx.MakeDir("C:\\Users\\me\\Documents");
        fx.WriteFile("C:\\Photos\\big.jpg", Jpeg(4000, 3000));
        fx.WriteFile("C:\\Photos\\small.gif", Gif(40, 30));
        fx.services.imageCodec = &codec;
    }

    // Closes the window by Exit and gives back what the store holds for the item.
    std::string ExitAndReadSetting() {
        try {
            form->cmdExit.Click();
            ADD_FAILURE() << "the process did not end";
        } catch (const ProcessEnded&) {
        }
        return fx.settings.values[Key{"Corvane", "Settings", "Thumbnails"}];
    }

    FakeCodec codec{fx.fileSystem};
};

TEST_F(FormThumbnailsTest, TheItemSitsAfterDisplayAndAClickTogglesItsCheckMark) {
    auto& f = Start("C:\\Photos");
    const auto& all = f.AllControls();
    const auto display = std::find(all.begin(), all.end(), &f.mnuFileDisplay);
    ASSERT_NE(display, all.end());
    EXPECT_EQ(*(display + 1), &f.mnuFileThumbnails);
    EXPECT_EQ(*(display + 2), &f.mnuFileExit);
    EXPECT_EQ(f.mnuFileThumbnails.Caption(), "&Thumbnails");
    EXPECT_EQ(f.mnuFileThumbnails.Container(), &f.mnuFile);

    EXPECT_FALSE(f.mnuFileThumbnails.Checked());
    f.mnuFileThumbnails.Click();
    EXPECT_TRUE(f.mnuFileThumbnails.Checked());
    f.mnuFileThumbnails.Click();
    EXPECT_FALSE(f.mnuFileThumbnails.Checked());
    // Toggling writes nothing and touches nothing else in the window.
    EXPECT_TRUE(fx.settings.writes.empty());
    EXPECT_TRUE(fx.shell.calls.empty());
    EXPECT_EQ(f.cmdDisplay.Caption(), "Display");
}

TEST_F(FormThumbnailsTest, StartUpReadsOnlyAStoredOneAsTicked) {
    const struct {
        const char* stored;  // nullptr: no entry
        bool ticked;
    } cases[] = {
        {nullptr, false}, {"0", false}, {"1", true}, {"", false}, {"yes", false}, {"2", false},
    };
    for (const auto& c : cases) {
        fx.settings.values.clear();
        if (c.stored) fx.settings.values[Key{"Corvane", "Settings", "Thumbnails"}] = c.stored;
        Start("C:\\Photos");
        EXPECT_EQ(form->mnuFileThumbnails.Checked(), c.ticked) << (c.stored ? c.stored : "(none)");
    }
}

TEST_F(FormThumbnailsTest, TheTickSurvivesExitAndTheNextStart) {
    Start("C:\\Photos");
    form->mnuFileThumbnails.Click();
    EXPECT_EQ(ExitAndReadSetting(), "1");
    Start();
    EXPECT_TRUE(form->mnuFileThumbnails.Checked());
    form->mnuFileThumbnails.Click();
    EXPECT_EQ(ExitAndReadSetting(), "0");
    Start();
    EXPECT_FALSE(form->mnuFileThumbnails.Checked());
}

TEST_F(FormThumbnailsTest, DisplayWritesTheThumbnailPageOnlyWhileTicked) {
    auto& f = Start("C:\\Photos");
    f.cmdDisplay.Click();
    const std::string today = fx.ReadFile("C:\\Photos\\Corvane.htm");
    EXPECT_EQ(codec.CallCount(), 0u);
    EXPECT_FALSE(fx.Exists("C:\\Photos\\Corvane.thumbs"));

    const std::string thumbnailSrc = "\"file:///C|\\Photos\\Corvane.thumbs\\big.jpg.jpg\"";
    const struct {
        const char* how;
        std::function<void()> press;
    } ways[] = {
        {"button", [&] { f.cmdDisplay.Click(); }},
        {"menu", [&] { f.mnuFileDisplay.Click(); }},
    };
    f.mnuFileThumbnails.Click();
    for (const auto& way : ways) {
        fx.Remove("C:\\Photos\\Corvane.htm");
        fx.Remove("C:\\Photos\\Corvane.thumbs");
        way.press();
        const std::string page = fx.ReadFile("C:\\Photos\\Corvane.htm");
        EXPECT_NE(page.find("<A HREF=\"file:///C|\\Photos\\big.jpg\"><IMG SRC= " + thumbnailSrc +
                            " HEIGHT=\"200\" WIDTH=\"267\" LOADING=\"lazy\"></A>"),
                  std::string::npos)
            << way.how;
        // The small picture keeps its usual line.
        EXPECT_NE(page.find("<IMG SRC= \"file:///C|\\Photos\\small.gif\">"), std::string::npos)
            << way.how;
        EXPECT_TRUE(fx.Exists("C:\\Photos\\Corvane.thumbs\\big.jpg.jpg")) << way.how;
        EXPECT_EQ(fx.shell.calls.back().file, "C:\\Photos\\Corvane.htm") << way.how;
        EXPECT_EQ(f.cmdDisplay.Caption(), "Display") << way.how;
    }

    // Unticked again: today's page, byte for byte, and no decoding.
    const size_t calls = codec.CallCount();
    f.mnuFileThumbnails.Click();
    f.cmdDisplay.Click();
    EXPECT_EQ(fx.ReadFile("C:\\Photos\\Corvane.htm"), today);
    EXPECT_EQ(codec.CallCount(), calls);
}

}  // namespace
}  // namespace corvane::testing
