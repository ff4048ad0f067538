// Shutdown: what each way of closing writes, and that the next start gets it back.
#include <gtest/gtest.h>

#include <functional>

#include "ui/settings.h"
#include "native/form_fixture.h"

namespace corvane::testing {
namespace {

using Key = MemorySettings::Key;
using ui::WindowState;

// Each test starts the window on C:\Photos, closes it one way or another and then reads
// fx.settings: values is the store as it stands, and writes logs the accepted writes in the order
// they came.
class ShutdownTest : public FormTest {
protected:
    void SetUp() override {
        fx.MakeDir("C:\\Users\\me\\Documents");
        fx.MakeFile("C:\\Photos\\a.gif");
        Start("C:\\Photos");
    }

    // Runs a way of closing and checks that the process ended with code 0.
    void Close(const std::function<void()>& how) {
        // The end of the process arrives here as a ProcessEnded exception, so a way of closing
        // that simply returns has failed.
        try {
            how();
            ADD_FAILURE() << "the process did not end";
        } catch (const ProcessEnded& ended) {
            EXPECT_EQ(ended.code, 0);
        }
    }

    // Turns the log into "section/key" and value pairs in the same order. The application name is
    // checked here and then dropped.
    std::vector<std::pair<std::string, std::string>> Writes() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [key, value] : fx.settings.writes) {
            EXPECT_EQ(std::get<0>(key), "Corvane");
            out.push_back({std::get<1>(key) + "/" + std::get<2>(key), value});
        }
        return out;
    }

    // Builds the writes expected for the recent list, Dir1 to Dir9 in order. items must hold at
    // least nine entries.
    static std::vector<std::pair<std::string, std::string>> RecentWrites(
        const std::vector<std::string>& items) {
        std::vector<std::pair<std::string, std::string>> out;
        for (int n = 1; n <= 9; ++n)
            out.push_back({"RecentDir/Dir" + std::to_string(n), items[n - 1]});
        return out;
    }
};

TEST_F(ShutdownTest, NormalWindowWritesGeometryPixelTextsAndRecentListInOrder) {
    auto& f = *form;
    // The arguments run left, top, width, height, while the entries are written top, left, height,
    // width; four different numbers show up a mix-up.
    f.UserMovedOrSized(150, -250, 8000.5f, 6000, WindowState::Normal);
    f.txtHeight.SetText("");
    f.txtWidth.SetText("12 px");
    // The ampersand and the empty slot must both reach the store as they are, and the list must
    // not close up over the gap.
    SetRecent({"C:\\Photos", "C:\\A & B", "", "r4", "r5", "r6", "r7", "r8", "r9"});
    Close([&] { f.cmdExit.Click(); });
    auto expected = std::vector<std::pair<std::string, std::string>>{
        {"Settings/Top", "-250"},     {"Settings/Left", "150"},   {"Settings/Height", "6000"},
        {"Settings/Width", "8000.5"}, {"Settings/PixHeight", ""}, {"Settings/PixWidth", "12 px"},
        {"Settings/Thumbnails", "0"},
    };
    for (const auto& w : RecentWrites(Recent())) expected.push_back(w);
    EXPECT_EQ(Writes(), expected);
    // expected was built from Recent(), so these two compare with literal text instead. Seven
    // Settings entries fill writes 0 to 6, so Dir1 is write 7, Dir2 write 8 and Dir3 write 9.
    EXPECT_EQ(std::get<1>(fx.settings.writes[8]), "C:\\A & B");
    EXPECT_EQ(std::get<1>(fx.settings.writes[9]), "");
}

TEST_F(ShutdownTest, MinimizedWindowWritesOnlyTheRecentList) {
    auto& f = *form;
    // Put straight into the store, so it does not appear in the log; the last check shows that
    // closing minimized leaves the earlier position alone.
    fx.settings.values[Key{"Corvane", "Settings", "Top"}] = "777";
    f.UserMovedOrSized(-32000, -32000, 2400, 400, WindowState::Minimized);
    Close([&] { f.mnuFileExit.Click(); });
    EXPECT_EQ(Writes(), RecentWrites(Recent()));
    EXPECT_EQ((fx.settings.values[Key{"Corvane", "Settings", "Top"}]), "777");
}

TEST_F(ShutdownTest, MaximizedWindowWritesItsMaximizedBounds) {
    auto& f = *form;
    f.UserMovedOrSized(-60, -60, 15480, 11040, WindowState::Maximized);
    Close([&] {
        int cancel = 0;
        f.Form_Unload(cancel);
    });
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 16u);
    EXPECT_EQ(writes[0].second, "-60");
    EXPECT_EQ(writes[1].second, "-60");
    EXPECT_EQ(writes[2].second, "11040");
    EXPECT_EQ(writes[3].second, "15480");
}

TEST_F(ShutdownTest, EveryWayOfClosingLeavesTheSameEntries) {
    const std::function<void(ui::frmCorvane&)> ways[] = {
        [](ui::frmCorvane& f) { f.cmdExit.Click(); },
        [](ui::frmCorvane& f) { f.mnuFileExit.Click(); },
        [](ui::frmCorvane& f) {
            int cancel = 0;
            f.Form_Unload(cancel);
        },
    };
    std::vector<std::map<Key, std::string>> stores;
    for (const auto& way : ways) {
        // Without this the second and third starts would read what the run before had saved. The
        // log is not cleared and keeps growing, so the stores are compared, not the writes.
        fx.settings.values.clear();
        Start("C:\\Photos");
        form->UserMovedOrSized(10, 20, 7000, 5500, WindowState::Normal);
        form->txtHeight.SetText("320");
        Close([&] { way(*form); });
        stores.push_back(fx.settings.values);
    }
    EXPECT_EQ(stores[0].size(), 16u);
    EXPECT_EQ(stores[0], stores[1]);
    EXPECT_EQ(stores[0], stores[2]);
}

TEST_F(ShutdownTest, RefusedWriteDoesNotStopTheRestNorTheExit) {
    // The first entry of each section is refused. A refused write is not logged, so 16 - 2 = 14
    // remain, from Left through to Dir9.
    fx.settings.refused = {Key{"Corvane", "Settings", "Top"}, Key{"Corvane", "RecentDir", "Dir1"}};
    Close([&] { form->cmdExit.Click(); });
    EXPECT_EQ(fx.settings.writes.size(), 14u);
    EXPECT_EQ(std::get<2>(fx.settings.writes.front().first), "Left");
    EXPECT_EQ(std::get<2>(fx.settings.writes.back().first), "Dir9");
}

TEST_F(ShutdownTest, NextStartRestoresWhatWasSaved) {
    fx.MakeDir("C:\\Photos\\Old");
    auto& f = *form;
    f.UserOpenDirectory("C:\\Photos\\Old");
    // Opened last, so it heads the recent list, and the later start without an argument takes its
    // directory from there.
    f.UserOpenDirectory("C:\\Photos");
    f.UserMovedOrSized(1234.5f, 99, 7100.25f, 5300, WindowState::Normal);
    f.txtHeight.SetText("");
    f.txtWidth.SetText("wide");
    const auto recent = Recent();
    Close([&] { f.cmdExit.Click(); });

    auto& next = Start();
    EXPECT_EQ(next.form.Left(), 1234.5f);
    EXPECT_EQ(next.form.Top(), 99);
    EXPECT_EQ(next.form.Width(), 7100.25f);
    EXPECT_EQ(next.form.Height(), 5300);
    EXPECT_EQ(next.txtHeight.Text(), "");
    EXPECT_EQ(next.txtWidth.Text(), "wide");
    EXPECT_EQ(Recent(), recent);
    ExpectShowing("C:\\Photos");
}

TEST(Settings, ReadGivesStoredTextOrDefaultAndWriteReplaces) {
    PosixFixture fx;
    EXPECT_EQ(ui::ReadSetting(fx.services, "Corvane", "Settings", "Top", "100"), "100");
    EXPECT_TRUE(ui::WriteSetting(fx.services, "Corvane", "Settings", "Top", ""));
    // A stored empty text counts as stored; the default is for a missing entry. Going through
    // fx.services or fx.settings reaches the same store.
    EXPECT_EQ(ui::ReadSetting(fx.settings, "Corvane", "Settings", "Top", "100"), "");
    EXPECT_TRUE(ui::WriteSetting(fx.settings, "Corvane", "Settings", "Top", " 42"));
    EXPECT_EQ(ui::ReadSetting(fx.services, "Corvane", "Settings", "Top", "100"), " 42");
    fx.settings.refused = {Key{"Corvane", "Settings", "Left"}};
    EXPECT_FALSE(ui::WriteSetting(fx.services, "Corvane", "Settings", "Left", "1"));
}

}  // namespace
}  // namespace corvane::testing
