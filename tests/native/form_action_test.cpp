// User actions: within one, each folder is read once and the view is asked once, at the end, to
// show the final state; between two, nothing is kept.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>

#include "native/form_fixture.h"
#include "platform/case_fold.h"
#include "platform/folder_cache.h"

namespace corvane::testing {
namespace {

// Counts the passes over each folder.
class CountingFileSystem : public platform::FileSystem {
public:
    explicit CountingFileSystem(platform::FileSystem& inner) : inner_(inner) {}
    std::map<std::string, int> passes;  // folder (upper case, no trailing backslash) -> passes

    std::shared_ptr<const std::vector<platform::DirEntry>> ReadFolder(
        const std::string& d) override {
        Count(d);
        return inner_.ReadFolder(d);
    }
    std::vector<platform::DirEntry> ListDirectory(const std::string& d) override {
        Count(d);
        return inner_.ListDirectory(d);
    }
    bool FileInfo(const std::string& p, int64_t& s, platform::LocalTime& t) override {
        return inner_.FileInfo(p, s, t);
    }
    std::string FindFirst(const std::string& p) override { return inner_.FindFirst(p); }
    uint32_t Attributes(const std::string& p) override { return inner_.Attributes(p); }
    std::unique_ptr<platform::OutputFile> CreateReplacing(const std::string& p) override {
        return inner_.CreateReplacing(p);
    }

    int Most() const {
        int most = 0;
        for (const auto& [folder, n] : passes) most = std::max(most, n);
        return most;
    }

private:
    void Count(std::string d) {
        if (d.size() > 3 && d.back() == '\\') d.pop_back();
        // Letters beyond ASCII fold too, so that two spellings of one folder count together.
        d = platform::FoldText(d);
        for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ++passes[d];
    }
    platform::FileSystem& inner_;
};

// Counts the sort keys made: the costly part of a listing.
class CountingCollation : public platform::Collation {
public:
    explicit CountingCollation(platform::Collation& inner) : inner_(inner) {}
    int keys = 0;
    void SortKey(std::string_view name, std::string& key) override {
        ++keys;
        inner_.SortKey(name, key);
    }

private:
    platform::Collation& inner_;
};

// Notes each request to show the model, with what the window held at that moment.
class FlushRecorder : public ui::ControlObserver {
public:
    FlushRecorder(ui::frmCorvane& form, const RecordingDialogs& dialogs)
        : form_(form), dialogs_(dialogs) {
        form_.observer.observer = this;
    }
    ~FlushRecorder() override { form_.observer.observer = nullptr; }
    void OnChanged(ui::Control&, ui::Prop) override { ++changes; }
    void Flush() override {
        flushes.push_back(
            {form_.filFile.Path(), form_.filFile.Count(), dialogs_.calls.size(), form_.InAction()});
    }
    struct At {
        std::string listed;
        int count;
        size_t boxesShown;
        bool inAction;
    };
    std::vector<At> flushes;
    int changes = 0;

private:
    ui::frmCorvane& form_;
    const RecordingDialogs& dialogs_;
};

class ActionTest : public FormTest {
protected:
    void SetUp() override {
        fx.AddDrive('D');
        fx.MakeFile("C:\\Photos\\a.gif");
        fx.MakeFile("C:\\Photos\\b.png");
        fx.MakeFile("C:\\Photos\\Sub\\s.gif");
        fx.MakeFile("D:\\Pictures\\p1.jpg");
        fx.MakeFile("D:\\Pictures\\p2.png");
        fx.location.ChangeDirectory("D:\\Pictures");
        fx.services.fileSystem = &counting;
        fx.services.collation = &collation;
    }

    // Runs `act` as one user action, as the view does around a message; the passes it made.
    std::map<std::string, int> AsOneAction(const std::function<void()>& act) {
        counting.passes.clear();
        {
            ui::frmCorvane::Action action(*form);
            act();
        }
        return counting.passes;
    }

    CountingFileSystem counting{fx.fileSystem};
    CountingCollation collation{fx.collation};
};

TEST_F(ActionTest, EachActionReadsEachFolderOnce) {
    Start("C:\\Photos");  // start-up is one action of its own
    EXPECT_EQ(counting.Most(), 1) << "start-up";
    EXPECT_EQ(counting.passes["C:\\PHOTOS"], 1);
    // Whatever patterns start-up applies, the folder's two files and its subfolder are sorted
    // once.
    EXPECT_EQ(collation.keys, 3);
    ExpectShowing("C:\\Photos");
    ui::frmCorvane& f = *form;

    const struct {
        const char* action;
        std::function<void()> act;
        const char* shows;
    } actions[] = {
        {"open a folder", [&] { f.UserOpenDirectory("C:\\Photos\\Sub"); }, "C:\\Photos\\Sub"},
        {"pick a drive", [&] { f.UserPickDrive("d:"); }, "D:\\Pictures"},
        {"click a type box", [&] { f.UserClickCheckBox(f.chkPNG); }, "D:\\Pictures"},
        {"choose a recent folder", [&] { f.mnuDir(3).Click(); }, "C:\\Photos"},
        {"double-click a file",
         [&] {
             f.filFile.SetListIndex(0);
             f.filFile.DblClick();
         },
         "C:\\Photos"},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.action);
        collation.keys = 0;
        const std::map<std::string, int> passes = AsOneAction(a.act);
        // Each folder read is sorted once at most: a key per file and subfolder of it.
        const std::map<std::string, int> entries = {{"C:\\PHOTOS", 3},
                                                    {"C:\\PHOTOS\\SUB", 1},
                                                    {"D:\\PICTURES", 2}};
        int keys = 0;
        for (const auto& [folder, n] : passes) {
            EXPECT_EQ(n, 1) << folder;
            keys += entries.at(folder);
        }
        EXPECT_LE(collation.keys, keys);
        ExpectShowing(a.shows);
    }
    EXPECT_EQ(f.filFile.Count(), 1);  // PNG unticked since the click: a.gif only
    ASSERT_EQ(fx.shell.calls.size(), 1u);
    EXPECT_EQ(fx.shell.calls[0].file, "C:\\Photos\\a.gif");

    // Outside an action every setting reads the disk again, as before.
    counting.passes.clear();
    f.UserPickDrive("d:");
    EXPECT_GT(counting.passes["D:\\PICTURES"], 1);
}

// Windows names a folder whatever the letter case: a recent item spelled "c:\photos" for the
// folder listed as "C:\Photos", or "äpfel" for "Äpfel", is still read once per action.
TEST_F(ActionTest, AFolderIsReadOnceWhateverTheLetterCaseItIsNamedIn) {
    fx.MakeFile("C:\\\xC3\x84pfel\\x.gif");
    Start("D:\\Pictures");
    ui::frmCorvane& f = *form;
    f.mnuDir(2).SetCaption("c:\\Photos");
    const std::map<std::string, int> passes = AsOneAction([&] { f.mnuDir(2).Click(); });
    EXPECT_EQ(passes.at("C:\\PHOTOS"), 1);
    EXPECT_EQ(f.filFile.Count(), 2);

    platform::FolderCache cache(counting);
    counting.passes.clear();
    cache.Hold();
    // The host folder is case-sensitive: only the first spelling exists there, so the others
    // can only be served by what the first read kept.
    for (const char* spelling : {"C:\\\xC3\x84pfel", "c:\\\xC3\xA4pfel\\", "C:\\\xC3\x84PFEL"}) {
        SCOPED_TRACE(spelling);
        std::shared_ptr<const std::vector<platform::DirEntry>> entries;
        ASSERT_NO_THROW(entries = cache.ReadFolder(spelling));
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ((*entries)[0].name, "x.gif");
    }
    cache.Release();
    EXPECT_EQ(counting.passes.size(), 1u);
    EXPECT_EQ(counting.Most(), 1);
}

TEST_F(ActionTest, AFileMadeBetweenTwoActionsShowsAtTheSecond) {
    Start("C:\\Photos");
    ui::frmCorvane& f = *form;
    AsOneAction([&] {
        f.UserClickCheckBox(f.chkGIF);
        fx.MakeFile("C:\\Photos\\late.gif");  // made during the action: read once already
        f.UserClickCheckBox(f.chkGIF);
        EXPECT_EQ(f.filFile.List().Names(), (std::vector<std::string>{"a.gif", "b.png"}));
    });
    fx.MakeFile("C:\\Photos\\later.png");
    fx.Remove("C:\\Photos\\a.gif");
    AsOneAction([&] { f.UserClickCheckBox(f.chkJPG); });
    EXPECT_EQ(f.filFile.List().Names(),
              (std::vector<std::string>{"b.png", "late.gif", "later.png"}));
    EXPECT_EQ(f.txtFileCount.Text(), " 3");
}

TEST_F(ActionTest, TheViewIsAskedOnceAtTheEndAndBeforeEveryMessageBox) {
    Start("C:\\Photos");
    ui::frmCorvane& f = *form;
    FlushRecorder view(f, fx.dialogs);

    AsOneAction([&] { f.UserPickDrive("d:"); });  // two refreshes, nested
    ASSERT_EQ(view.flushes.size(), 1u);
    EXPECT_FALSE(view.flushes[0].inAction);
    EXPECT_EQ(view.flushes[0].listed, "D:\\Pictures");
    EXPECT_EQ(view.flushes[0].count, 2);
    EXPECT_GT(view.changes, 0);  // every change was still told as it happened

    // With no type ticked, Display tells the user: the window is shown up to date first.
    view.flushes.clear();
    AsOneAction([&] {
        f.UserClickCheckBox(f.chkGIF);
        f.UserClickCheckBox(f.chkJPG);
        f.UserClickCheckBox(f.chkPNG);
        f.cmdDisplay_Click();
    });
    ASSERT_EQ(fx.dialogs.calls.size(), 1u);
    EXPECT_EQ(fx.dialogs.calls[0].text, "No .? files in D:\\Pictures");
    ASSERT_EQ(view.flushes.size(), 2u);
    EXPECT_TRUE(view.flushes[0].inAction);
    EXPECT_EQ(view.flushes[0].boxesShown, 0u);
    EXPECT_EQ(view.flushes[0].count, 0);
    EXPECT_FALSE(view.flushes[1].inAction);
}

}  // namespace
}  // namespace corvane::testing
