// The File menu's Thumbnails item: its check mark, the setting that keeps it, and Display
// writing the thumbnail page while it is ticked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <chrono>

#include "index/album.h"
#include "index/gallery_marker.h"
#include "native/form_fixture.h"
#include "index/thumbnails.h"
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

// Display reads what is on disk at that moment: a subfolder's gallery page gives a tile, a
// gallery page above gives a link in the heading.
TEST_F(FormThumbnailsTest, AGalleryShowsItsSubfoldersPagesAndLinksThoseAbove) {
    fx.WriteFile("C:\\Photos\\2003\\x.jpg", Jpeg(4000, 3000));
    auto& f = Start("C:\\Photos\\2003");
    f.mnuFileThumbnails.Click();
    f.cmdDisplay.Click();
    std::string below = fx.ReadFile("C:\\Photos\\2003\\Corvane.htm");
    EXPECT_NE(below.find("\r\n<H4>C:\\Photos\\2003\\*.gif;*.jpg;*.png "), std::string::npos);

    f.dirDirectory.SetPath("C:\\Photos");
    f.cmdDisplay.Click();
    const std::string top = fx.ReadFile("C:\\Photos\\Corvane.htm");
    EXPECT_NE(top.find("\r\n<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A "
                       "HREF=\"2003/Corvane.htm\"><IMG "
                       "SRC=\"2003/Corvane.thumbs/09/x.jpg.jpg\""),
              std::string::npos)
        << top;
    index::GalleryMarker marker;
    ASSERT_TRUE(index::ReadGalleryMarker(top, marker));
    EXPECT_EQ(marker.images, 3);

    f.dirDirectory.SetPath("C:\\Photos\\2003");
    f.cmdDisplay.Click();
    below = fx.ReadFile("C:\\Photos\\2003\\Corvane.htm");
    EXPECT_NE(below.find("\r\n<H4>C:\\<A HREF=\"../Corvane.htm\">Photos</A>\\2003\\*.gif"),
              std::string::npos);
}

// A folder without images of its own whose subfolders have gallery pages: with Thumbnails
// ticked Display writes a page of their tiles; without, Display stays off as for any folder
// without images.
TEST_F(FormThumbnailsTest, AFolderOfGalleriesAloneGetsAPageOfTheirTiles) {
    fx.WriteFile("C:\\Trip\\Day 1\\x.jpg", Jpeg(4000, 3000));
    fx.MakeDir("C:\\Trip\\Day 2");
    auto& f = Start("C:\\Trip\\Day 1");
    f.mnuFileThumbnails.Click();
    f.cmdDisplay.Click();
    ASSERT_TRUE(fx.Exists("C:\\Trip\\Day 1\\Corvane.htm"));

    f.dirDirectory.SetPath("C:\\Trip");
    EXPECT_TRUE(f.cmdDisplay.Enabled());
    EXPECT_EQ(f.cmdDisplay.Caption(), "Display");
    f.mnuFileThumbnails.Click();  // off: nothing to display
    EXPECT_FALSE(f.cmdDisplay.Enabled());
    EXPECT_FALSE(f.mnuFileDisplay.Enabled());
    EXPECT_EQ(f.cmdDisplay.Caption(), "Directory");
    f.mnuFileThumbnails.Click();
    EXPECT_TRUE(f.mnuFileDisplay.Enabled());
    f.cmdDisplay.Click();
    EXPECT_TRUE(fx.dialogs.calls.empty());
    const std::string page = fx.ReadFile("C:\\Trip\\Corvane.htm");
    EXPECT_NE(page.find("<FIGURE CLASS=\"folder\" STYLE=\"--w:267;--h:200;--x:1\"><A "
                        "HREF=\"Day%201/Corvane.htm\">"),
              std::string::npos);
    EXPECT_EQ(page.find("Day%202"), std::string::npos);
    EXPECT_FALSE(fx.Exists("C:\\Trip\\Corvane.thumbs"));  // nothing to make thumbnails of
    EXPECT_EQ(fx.shell.calls.back().file, "C:\\Trip\\Corvane.htm");

    // Elsewhere, a folder without images or galleries below stays as it was.
    f.dirDirectory.SetPath("C:\\Trip\\Day 2");
    EXPECT_FALSE(f.cmdDisplay.Enabled());
}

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
        EXPECT_NE(page.find(
                      "<A HREF=\"big.jpg\"><IMG SRC=\"Corvane.thumbs/52/big.jpg.jpg\" SRCSET=\""
                      "Corvane.thumbs/52/big.jpg.jpg 1x, Corvane.thumbs/52/big.jpg%402x.jpg 2x\" "
                      "WIDTH=\"267\" HEIGHT=\"200\""),
                  std::string::npos)
            << way.how;
        // The small picture is its own, at its own size.
        EXPECT_NE(page.find("<A HREF=\"small.gif\"><IMG SRC=\"small.gif\" WIDTH=\"40\" "
                            "HEIGHT=\"30\""),
                  std::string::npos)
            << way.how << page;
        EXPECT_TRUE(fx.Exists("C:\\Photos\\Corvane.thumbs\\52\\big.jpg.jpg")) << way.how;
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

// The size the page shows big.jpg's thumbnail at ("267x200"), or "none" when the photo is its
// own picture.
std::string BigThumbnailSize(const std::string& page) {
    const size_t img = page.find("<A HREF=\"big.jpg\"><IMG SRC=\"");
    if (img == std::string::npos) return "no line";
    const size_t end = page.find('>', img + 20);
    const std::string tag = page.substr(img, end - img);
    if (tag.find("SRC=\"Corvane.thumbs/52/big.jpg.jpg\"") == std::string::npos) return "none";
    auto attribute = [&tag](const std::string& name) {
        const size_t at = tag.find(" " + name + "=\"");
        if (at == std::string::npos) return std::string("?");
        const size_t from = at + name.size() + 3;
        return tag.substr(from, tag.find('"', from) - from);
    };
    return attribute("WIDTH") + "x" + attribute("HEIGHT");
}

// With Thumbnails ticked a Pixels box gives the thumbnails its number only when that makes a
// thumbnail: a value that is no number, no size, or more than a thumbnail may be (the boxes start
// out holding the window's size in twips) leaves that side free, and with both free the
// thumbnails are 200 pixels high. The boxes' tooltips say what is used and why; Display says it
// before the run. The boxes keep what was typed.
TEST_F(FormThumbnailsTest, PixelValuesThatGiveNoThumbnailMakeWayForTheDefaultBox) {
    const char* const kStartHeight = nullptr;  // the box as start-up filled it
    const std::string hint = ". Type a number of pixels up to 1,000, or choose Full.";
    const struct {
        bool heightPixels;
        const char* height;
        bool widthPixels;
        const char* width;
        const char* heightTip;
        const char* widthTip;
        std::string message;  // empty: none
        const char* thumbnail;
    } cases[] = {
        // Pixels chosen without typing: 4500 would give no thumbnail at all.
        {true, kStartHeight, false, nullptr,
         "Thumbnails use 200 pixels high: 4500 is more than 1,000", "",
         "Thumbnails use 200 pixels high: the Pixel Height 4500 is more than 1,000" + hint,
         "267x200"},
        {true, "1507x", false, nullptr, "Thumbnails use 200 pixels high: \"1507x\" is not a number",
         "", "Thumbnails use 200 pixels high: the Pixel Height \"1507x\" is not a number" + hint,
         "267x200"},
        {true, "150", false, nullptr, "Thumbnails use 150 pixels high", "", "", "200x150"},
        {true, " 0120\t", false, nullptr, "Thumbnails use 120 pixels high", "", "", "160x120"},
        {true, "1000", false, nullptr, "Thumbnails use 1000 pixels high", "", "", "1333x1000"},
        {true, "1001", false, nullptr, "Thumbnails use 200 pixels high: 1001 is more than 1,000",
         "", "Thumbnails use 200 pixels high: the Pixel Height 1001 is more than 1,000" + hint,
         "267x200"},
        {true, "000", false, nullptr, "Thumbnails use 200 pixels high: 000 is no size", "",
         "Thumbnails use 200 pixels high: the Pixel Height 000 is no size" + hint, "267x200"},
        {true, "  ", false, nullptr, "Thumbnails use 200 pixels high: the box is empty", "",
         "Thumbnails use 200 pixels high: the Pixel Height box is empty" + hint, "267x200"},
        {true, "123456789012345678901234", false, nullptr,
         "Thumbnails use 200 pixels high: 12345678901234567890... is more than 1,000", "",
         "Thumbnails use 200 pixels high: the Pixel Height 12345678901234567890... is more than "
         "1,000" +
             hint,
         "267x200"},
        // A good side stands alone when the other is unusable.
        {true, "150", true, nullptr, "Thumbnails use 150 pixels high",
         "Thumbnails use 150 pixels high: 6200 is more than 1,000",
         "Thumbnails use 150 pixels high: the Pixel Width 6200 is more than 1,000" + hint,
         "200x150"},
        {true, "x", true, "180", "Thumbnails use 180 pixels wide: \"x\" is not a number",
         "Thumbnails use 180 pixels wide",
         "Thumbnails use 180 pixels wide: the Pixel Height \"x\" is not a number" + hint,
         "180x135"},
        {true, "150", true, "180", "Thumbnails fit in 180 x 150 pixels",
         "Thumbnails fit in 180 x 150 pixels", "", "180x135"},
        // Both as start-up left them.
        {true, kStartHeight, true, nullptr,
         "Thumbnails use 200 pixels high: 4500 is more than 1,000",
         "Thumbnails use 200 pixels high: 6200 is more than 1,000",
         "Thumbnails use 200 pixels high: the Pixel Height 4500 is more than 1,000 and the Pixel "
         "Width 6200 is more than 1,000" +
             hint,
         "267x200"},
        // "Full" gives no tooltip, whatever the box holds.
        {false, "1507x", false, nullptr, "", "", "", "267x200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.height ? c.height : "(start-up)") + " / " +
                     (c.width ? c.width : "(start-up)"));
        fx.dialogs.calls.clear();
        fx.Remove("C:\\Photos\\Corvane.thumbs");
        auto& f = Start("C:\\Photos");
        ASSERT_EQ(f.txtHeight.Text(), " 4500");
        ASSERT_EQ(f.txtWidth.Text(), " 6200");
        if (c.heightPixels) f.optHeightPixel.Choose();
        if (c.height) f.txtHeight.SetText(c.height);
        if (c.widthPixels) f.optWidthPixel.Choose();
        if (c.width) f.txtWidth.SetText(c.width);
        EXPECT_EQ(f.txtHeight.tooltip, "");  // not before Thumbnails is ticked
        EXPECT_EQ(f.txtWidth.tooltip, "");
        f.mnuFileThumbnails.Click();
        EXPECT_EQ(f.txtHeight.tooltip, c.heightTip);
        EXPECT_EQ(f.txtWidth.tooltip, c.widthTip);
        const std::string height = f.txtHeight.Text(), width = f.txtWidth.Text();

        f.cmdDisplay.Click();
        if (c.message.empty()) {
            EXPECT_TRUE(fx.dialogs.calls.empty());
        } else {
            ASSERT_EQ(fx.dialogs.calls.size(), 1u);
            EXPECT_EQ(fx.dialogs.calls[0].text, c.message);
            EXPECT_EQ(fx.dialogs.calls[0].title, "Corvane");
            EXPECT_EQ(fx.dialogs.calls[0].style, 0);
        }
        EXPECT_EQ(BigThumbnailSize(fx.ReadFile("C:\\Photos\\Corvane.htm")), c.thumbnail);
        // What was typed stays, and is what Exit keeps.
        EXPECT_EQ(f.txtHeight.Text(), height);
        EXPECT_EQ(f.txtWidth.Text(), width);

        // Unticked, the boxes say nothing of thumbnails again.
        f.mnuFileThumbnails.Click();
        EXPECT_EQ(f.txtHeight.tooltip, "");
        EXPECT_EQ(f.txtWidth.tooltip, "");
    }
}

// The message comes once for the same values; a new value that is not used is told again, and
// the tooltips follow the typing and the options as they change. The separator is the user's.
TEST_F(FormThumbnailsTest, TheMessageComesOnceAndTheTooltipsFollowTheBoxes) {
    fx.regional.separators.thousands = ".";
    auto& f = Start("C:\\Photos");
    f.mnuFileThumbnails.Click();
    f.optHeightPixel.Choose();
    EXPECT_EQ(f.txtHeight.tooltip, "Thumbnails use 200 pixels high: 4500 is more than 1.000");
    f.cmdDisplay.Click();
    f.cmdDisplay.Click();
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    EXPECT_NE(fx.dialogs.calls[0].text.find("the Pixel Height 4500 is more than 1.000"),
              std::string::npos);

    f.txtHeight.SetText("1507x");
    EXPECT_EQ(f.txtHeight.tooltip, "Thumbnails use 200 pixels high: \"1507x\" is not a number");
    f.cmdDisplay.Click();
    ASSERT_EQ(fx.dialogs.calls.size(), 2u);
    EXPECT_NE(fx.dialogs.calls[1].text.find("\"1507x\" is not a number"), std::string::npos);

    // Fixed and broken again: told again.
    f.txtHeight.SetText("150");
    EXPECT_EQ(f.txtHeight.tooltip, "Thumbnails use 150 pixels high");
    f.cmdDisplay.Click();
    EXPECT_EQ(fx.dialogs.calls.size(), 2u);
    f.txtHeight.SetText("1507x");
    f.cmdDisplay.Click();
    EXPECT_EQ(fx.dialogs.calls.size(), 3u);

    f.optHeightFull.Choose();
    EXPECT_EQ(f.txtHeight.tooltip, "");
    f.optWidthPixel.Choose();
    EXPECT_EQ(f.txtWidth.tooltip, "Thumbnails use 200 pixels high: 6200 is more than 1.000");
    f.optWidthFull.Choose();
    EXPECT_EQ(f.txtWidth.tooltip, "");
}

// Only the thumbnails' box changes: unticked, or where no thumbnail can be written, the page
// gives the images the sizes typed, as it always did.
TEST_F(FormThumbnailsTest, TheUsualPageKeepsTheValuesAsTyped) {
    auto& f = Start("C:\\Photos");
    f.optHeightPixel.Choose();
    f.txtWidth.SetText("1507x");
    f.optWidthPixel.Choose();
    f.cmdDisplay.Click();
    const std::string today = fx.ReadFile("C:\\Photos\\Corvane.htm");
    EXPECT_NE(today.find("big.jpg\" HEIGHT=\" 4500\" WIDTH=\"1507x\">"), std::string::npos);
    EXPECT_TRUE(fx.dialogs.calls.empty());

    fx.WriteFile("C:\\Photos\\Corvane.thumbs", "a file in the way");
    f.mnuFileThumbnails.Click();
    f.cmdDisplay.Click();
    EXPECT_EQ(fx.ReadFile("C:\\Photos\\Corvane.htm"), today);

    // Without a thumbnail maker Display writes the usual page: nothing is said of thumbnails.
    fx.services.imageCodec = nullptr;
    fx.dialogs.calls.clear();
    Start("C:\\Photos");
    form->mnuFileThumbnails.Click();
    form->optHeightPixel.Choose();
    EXPECT_EQ(form->txtHeight.tooltip, "");
    form->cmdDisplay.Click();
    EXPECT_TRUE(fx.dialogs.calls.empty());
}

// While thumbnails are made the window's messages run between photos: the caption counts,
// Display and Help stay live and everything else waits, disabled, until the run is over.
class FormThumbnailRunTest : public FormThumbnailsTest {
protected:
    void SetUp() override {
        FormThumbnailsTest::SetUp();
        for (int i = 1; i <= 5; ++i)
            fx.WriteFile("C:\\Photos\\p" + std::to_string(i) + ".jpg", Jpeg(1200, 900));
    }

    int ThumbnailsOnDisk() {
        int n = 0;
        for (const char* name : {"big.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"})
            n += fx.Exists(index::ThumbnailPath("C:\\Photos", name));
        return n;
    }

    std::vector<std::string> captions;  // the window's caption at each pump
};

TEST_F(FormThumbnailRunTest, TheCaptionCountsOnlyDisplayAndHelpStayLiveAndAllIsPutBack) {
    auto& f = Start("C:\\Photos");
    f.txtHeight.SetEnabled(true);  // an unusual state the run must give back as it was
    std::vector<std::pair<const ui::Control*, bool>> before;
    for (const ui::Control* c : f.AllControls()) before.push_back({c, c->Enabled()});
    const std::string caption = f.form.Caption();

    f.mnuFileThumbnails.Click();
    int helpAsked = 0;
    f.pumpEvents = [&] {
        captions.push_back(f.form.Caption());
        EXPECT_TRUE(f.Building());
        EXPECT_EQ(f.cmdDisplay.Caption(), "Building");
        EXPECT_EQ(f.cmdDisplay.tooltip, "Stop making thumbnails (Esc)");
        EXPECT_EQ(f.form.Pointer(), ui::MousePointer::ArrowHourglass);
        for (const ui::Control* c : std::vector<const ui::Control*>{
                 &f.cmdDisplay, &f.cmdHelp, &f.mnuHelp, &f.mnuHelpTopics, &f.mnuHelpUse})
            EXPECT_TRUE(c->Enabled()) << c->Name();
        for (const ui::Control* c :
             std::vector<const ui::Control*>{&f.drvDisk, &f.dirDirectory, &f.filFile, &f.chkGIF,
                                             &f.chkJPG, &f.chkPNG, &f.cmdExit, &f.optHeightPixel,
                                             &f.txtHeight, &f.txtWidth, &f.mnuFile,
                                             &f.mnuFileDisplay, &f.mnuFileThumbnails,
                                             &f.mnuFileExit, &f.mnuHelpAbout, &f.mnuDir(1)})
            EXPECT_FALSE(c->Enabled()) << c->Name();
        // A click on a disabled control does nothing; Help answers.
        f.chkGIF.SetValue(f.chkGIF.Value());
        f.mnuFileThumbnails.Click();
        if (helpAsked++ == 0) f.cmdHelp.Click();
    };
    f.cmdDisplay.Click();

    // Before the first photo and after each but the last; a slow moment may show a count twice.
    std::vector<std::string> shown;
    for (const std::string& c : captions)
        if (shown.empty() || shown.back() != c) shown.push_back(c);
    ASSERT_EQ(shown.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shown[static_cast<size_t>(i)],
                  caption + " - thumbnails " + std::to_string(i) + " of 6");
    EXPECT_EQ(fx.help.calls.size(), 1u);
    EXPECT_TRUE(f.mnuFileThumbnails.Checked());
    EXPECT_EQ(ThumbnailsOnDisk(), 6);
    EXPECT_NE(fx.ReadFile("C:\\Photos\\Corvane.htm").find("SRC=\"Corvane.thumbs/1f/p5.jpg.jpg\""),
              std::string::npos);
    EXPECT_EQ(fx.shell.calls.size(), 1u);

    EXPECT_FALSE(f.Building());
    EXPECT_EQ(f.form.Caption(), caption);
    EXPECT_EQ(f.cmdDisplay.Caption(), "Display");
    EXPECT_EQ(f.cmdDisplay.tooltip, "Display images in the list");
    EXPECT_EQ(f.form.Pointer(), ui::MousePointer::Default);
    for (const auto& [c, enabled] : before) EXPECT_EQ(c->Enabled(), enabled) << c->Name();
}

TEST_F(FormThumbnailRunTest, DisplayOrEscStopsTheRunTheOldPageStaysAndTheThumbnailsMadeAreKept) {
    const struct {
        const char* how;
        std::function<void(ui::frmCorvane&)> stop;
    } ways[] = {
        {"Display button", [](ui::frmCorvane& f) { f.cmdDisplay.Click(); }},
        {"Esc", [](ui::frmCorvane& f) { f.UserCancel(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        fx.Remove("C:\\Photos\\Corvane.thumbs");
        fx.WriteFile("C:\\Photos\\Corvane.htm", "the earlier page");
        fx.shell.calls.clear();
        auto& f = Start("C:\\Photos");
        f.mnuFileThumbnails.Click();
        const std::string caption = f.form.Caption();
        captions.clear();
        // Two photos go through; the next wait inside the codec until the stop ends them.
        codec.held = {"C:\\Photos\\p2.jpg", "C:\\Photos\\p3.jpg", "C:\\Photos\\p4.jpg",
                      "C:\\Photos\\p5.jpg"};
        f.pumpEvents = [&] {
            captions.push_back(f.form.Caption());
            if (f.form.Caption() == caption + " - thumbnails 2 of 6") way.stop(f);
        };
        f.cmdDisplay.Click();
        codec.held.clear();

        EXPECT_EQ(captions.back(), caption + " - thumbnails 2 of 6");
        EXPECT_EQ(fx.ReadFile("C:\\Photos\\Corvane.htm"), "the earlier page");
        EXPECT_EQ(ThumbnailsOnDisk(), 2);
        EXPECT_TRUE(fx.shell.calls.empty());
        EXPECT_TRUE(fx.dialogs.calls.empty());
        EXPECT_FALSE(f.Building());
        EXPECT_EQ(f.cmdDisplay.Caption(), "Display");
        EXPECT_TRUE(f.cmdExit.Enabled());
        EXPECT_EQ(f.form.Caption(), caption + " - stopped, no page written");

        // The next Display makes only what is missing, and the caption is the folder's again.
        f.pumpEvents = nullptr;
        const size_t calls = codec.CallCount();
        f.cmdDisplay.Click();
        EXPECT_EQ(codec.CallCount() - calls, 4u);
        EXPECT_EQ(ThumbnailsOnDisk(), 6);
        EXPECT_NE(fx.ReadFile("C:\\Photos\\Corvane.htm"), "the earlier page");
        EXPECT_EQ(f.form.Caption(), caption);
    }
}

// The stopped run's word stays in the caption until the next action on the folder, its options
// or its page; opening the help, moving the window or Esc leave it.
TEST_F(FormThumbnailRunTest, TheStoppedNoteStaysUntilTheNextAction) {
    fx.MakeDir("C:\\Photos\\Sub");
    const struct {
        const char* action;
        std::function<void(ui::frmCorvane&)> act;
        bool ends;
    } cases[] = {
        {"F1", [](ui::frmCorvane& f) { f.mnuHelpUse.Click(); }, false},
        {"About", [](ui::frmCorvane& f) { f.mnuHelpAbout.Click(); }, false},
        {"Esc", [](ui::frmCorvane& f) { f.UserCancel(); }, false},
        {"window moved",
         [](ui::frmCorvane& f) {
             f.UserMovedOrSized(f.form.Left() + 300, f.form.Top(), f.form.Width() + 300,
                                f.form.Height(), ui::WindowState::Normal);
         },
         false},
        {"type box", [](ui::frmCorvane& f) { f.UserClickCheckBox(f.chkGIF); }, true},
        {"Pixels", [](ui::frmCorvane& f) { f.optHeightPixel.Choose(); }, true},
        {"typing", [](ui::frmCorvane& f) { f.txtWidth.SetText("90"); }, true},
        {"Thumbnails", [](ui::frmCorvane& f) { f.mnuFileThumbnails.Click(); }, true},
        {"folder", [](ui::frmCorvane& f) { f.UserOpenDirectory("C:\\Photos\\Sub"); }, true},
        {"recent folder", [](ui::frmCorvane& f) { f.mnuDir(2).Click(); }, true},
        {"double-click",
         [](ui::frmCorvane& f) {
             f.filFile.SetListIndex(0);
             f.filFile.DblClick();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        fx.Remove("C:\\Photos\\Corvane.thumbs");
        auto& f = Start("C:\\Photos");
        f.mnuDir(2).SetCaption("C:\\Photos");
        f.mnuFileThumbnails.Click();
        const std::string caption = f.form.Caption();
        f.pumpEvents = [&f] { f.UserCancel(); };
        f.cmdDisplay.Click();
        f.pumpEvents = nullptr;
        ASSERT_EQ(f.form.Caption(), caption + " - stopped, no page written");
        c.act(f);
        if (c.ends) {
            EXPECT_EQ(f.form.Caption(), "Corvane - " + fx.location.CurrentDirectory());
        } else {
            EXPECT_EQ(f.form.Caption(), caption + " - stopped, no page written");
        }
    }
}

TEST_F(FormThumbnailRunTest, ClosingDuringARunStopsItThenSavesTheSettingsAndEnds) {
    fx.WriteFile("C:\\Photos\\Corvane.htm", "the earlier page");
    auto& f = Start("C:\\Photos");
    f.mnuFileThumbnails.Click();
    bool closed = false;
    f.pumpEvents = [&] {
        if (closed) return;
        closed = true;
        f.UserClose();  // returns: the run ends first
        EXPECT_TRUE(fx.settings.writes.empty());
    };
    try {
        f.cmdDisplay.Click();
        ADD_FAILURE() << "the process did not end";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.code, 0);
    }
    EXPECT_EQ(fx.ReadFile("C:\\Photos\\Corvane.htm"), "the earlier page");
    EXPECT_EQ(ThumbnailsOnDisk(), 0);
    EXPECT_EQ((fx.settings.values[Key{"Corvane", "Settings", "Thumbnails"}]), "1");
    EXPECT_EQ((fx.settings.values[Key{"Corvane", "RecentDir", "Dir1"}]), "C:\\Photos");
    EXPECT_EQ(fx.settings.writes.size(), 16u);
}

TEST_F(FormThumbnailRunTest, TheSessionEndingDuringARunWaitsForTheWorkersThenSavesAndEnds) {
    fx.WriteFile("C:\\Photos\\Corvane.htm", "the earlier page");
    auto& f = Start("C:\\Photos");
    f.mnuFileThumbnails.Click();
    const std::string caption = f.form.Caption();
    codec.holdCalls = true;
    codec.Release(1);  // the first photo goes through; the next waits inside the codec
    std::thread releaser;
    int runningAtExit = -1;
    fx.process.onExit = [&] { runningAtExit = codec.Running(); };
    f.pumpEvents = [&] {
        if (f.form.Caption() != caption + " - thumbnails 1 of 6") return;
        EXPECT_TRUE(codec.WaitForCalls(2));
        // Let the held photo go a moment later: the end must wait for it, not cut it off.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            codec.Release(100);
        });
        f.UserEndSession();
    };
    try {
        f.cmdDisplay.Click();
        ADD_FAILURE() << "the process did not end";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.code, 0);
    }
    if (releaser.joinable()) releaser.join();
    EXPECT_EQ(runningAtExit, 0);
    EXPECT_EQ(fx.ReadFile("C:\\Photos\\Corvane.htm"), "the earlier page");
    EXPECT_EQ(ThumbnailsOnDisk(), 1);  // the one written whole before the end
    EXPECT_EQ((fx.settings.values[Key{"Corvane", "Settings", "Thumbnails"}]), "1");
    EXPECT_EQ(fx.settings.writes.size(), 16u);
}

}  // namespace
}  // namespace corvane::testing
