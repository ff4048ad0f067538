// Each user action reaches the real window as one update: the file list box is filled once,
// with the final names, and a file made between two actions shows at the second.
#include "win32/view_fixture.h"

namespace corvane::testing {
namespace {

// Counts what the file list box is asked to do.
struct FillCounter {
    static inline WNDPROC original = nullptr;
    static inline int resets = 0;
    static inline int adds = 0;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == LB_RESETCONTENT) ++resets;
        if (msg == LB_ADDSTRING || msg == LB_INSERTSTRING) ++adds;
        return CallWindowProcW(original, hwnd, msg, wp, lp);
    }
    static void Attach(HWND list) {
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
        Reset();
    }
    static void Reset() { resets = adds = 0; }
};

class ViewActions : public ViewFixture {
protected:
    // The list box shows the model's names and count, filled once by the last action.
    void ExpectOneFillOf(const std::vector<std::string>& names) {
        EXPECT_EQ(ListItems(PeerOf(model->filFile)), names);
        EXPECT_EQ(model->filFile.List().Names(), names);
        EXPECT_EQ(Text(PeerOf(model->txtFileCount)), " " + std::to_string(names.size()));
        EXPECT_EQ(FillCounter::resets, 1);
        EXPECT_EQ(FillCounter::adds, static_cast<int>(names.size()));
        FillCounter::Reset();
    }
};

TEST_F(ViewActions, EveryActionFillsTheFileListOnceWithItsFinalNames) {
    // A start of its own, watched from before the Load event.
    view.reset();
    model.reset();
    model = std::make_unique<ui::frmCorvane>(services);
    view = std::make_unique<ui::win32::MainView>(*model, spokenNames);
    ASSERT_TRUE(view->Create(GetModuleHandleW(nullptr)));
    FillCounter::Attach(PeerOf(model->filFile));
    model->Form_Load();
    ShowWindow(Window(), SW_SHOW);
    Pump();
    SCOPED_TRACE("start-up");
    ExpectOneFillOf({"a.gif", "b.jpg", "c.png"});

    {
        SCOPED_TRACE("type box clicked off");
        ClickWithMouse(PeerOf(model->chkPNG));
        EXPECT_EQ(SendMessageW(PeerOf(model->chkPNG), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        ExpectOneFillOf({"a.gif", "b.jpg"});
    }
    ASSERT_TRUE(WriteBytes(folder / "d.png", "PNG"));
    ASSERT_TRUE(WriteBytes(folder / "e.gif", "GIF89a"));
    {
        SCOPED_TRACE("type box clicked on, after two files were made");
        ClickWithMouse(PeerOf(model->chkPNG));
        ExpectOneFillOf({"a.gif", "b.jpg", "c.png", "d.png", "e.gif"});
    }
    {
        SCOPED_TRACE("a folder opened with the keyboard");
        HWND dirs = PeerOf(model->dirDirectory);
        const std::vector<std::string> lines = ListItems(dirs);
        int sub = -1;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == "sub") sub = static_cast<int>(i);
        ASSERT_GE(sub, 0);
        ASSERT_TRUE(Focus(dirs));
        SendMessageW(dirs, LB_SETCURSEL, sub, 0);
        PressKey(dirs, VK_RETURN);
        EXPECT_EQ(Text(Window()), "Corvane - " + (folder / "sub"));
        ExpectOneFillOf({"x.gif"});
    }
}

}  // namespace
}  // namespace corvane::testing
