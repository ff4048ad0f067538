// The drive, directory and file lists and the window's size, driven through the real widgets.
#include <cmath>

#include "win32/view_fixture.h"

namespace corvane::testing {
namespace {

using ViewLists = ViewFixture;

// The folder's path as the directory list shows it: the root, then one line per folder.
std::vector<std::string> PathLines(const std::string& path) {
    // The root keeps its backslash and the later parts lose theirs. "C:\tmp\f" gives "C:\", "tmp"
    // and "f": the search starts at index 3, and each round takes the text up to the next
    // backslash or, for the last part, up to the end of the path.
    std::vector<std::string> lines{path.substr(0, 3)};
    size_t start = 3;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        lines.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Finds the first exact, case-sensitive match, or -1. The callers pass the result on as a list
// line without checking it, so the text has to be in the list for the steps after it to mean
// anything.
int IndexOf(const std::vector<std::string>& items, const std::string& text) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    return -1;
}

TEST_F(ViewLists, DirectoryListShowsThePathThenItsSubfolders) {
    HWND dirs = PeerOf(model->dirDirectory);
    std::vector<std::string> expected = PathLines(folder.path());
    // Taken before the subfolders are appended, while the last line is still the open folder
    // itself. Computed after them it would point at "sub" instead.
    const int current = static_cast<int>(expected.size()) - 1;
    expected.push_back("other");
    expected.push_back("sub");
    EXPECT_EQ(ListItems(dirs), expected);
    EXPECT_EQ(SendMessageW(dirs, LB_GETCURSEL, 0, 0), current);
    // The folder also holds notes.txt, so these three names show that the file list filters by
    // type as well as that it is filled.
    EXPECT_EQ(ListItems(PeerOf(model->filFile)),
              (std::vector<std::string>{"a.gif", "b.jpg", "c.png"}));
}

// The folder list and the drive list draw themselves: disabled (while thumbnails are made) they
// show no highlighted selection and grey names, as the system's own lists do.
TEST_F(ViewLists, DisabledOwnDrawnListsShowNoSelectionAndGreyNames) {
    struct Colours {
        bool highlight = false, grey = false;
    };
    // The current line drawn by the view into a bitmap, as the list asks when it repaints.
    auto drawCurrentLine = [&](const ui::Control& control, UINT type) {
        HWND list = PeerOf(control);
        const bool combo = type == ODT_COMBOBOX;
        // A combo box and a list box answer different messages for the same question, so the
        // control type picks both the message for the current line and the one for its height.
        const int current =
            static_cast<int>(SendMessageW(list, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        const int height =
            static_cast<int>(SendMessageW(list, combo ? CB_GETITEMHEIGHT : LB_GETITEMHEIGHT, 0, 0));
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // Made compatible with the screen and not with the memory DC: a new memory DC holds a
        // one-pixel monochrome bitmap, and a bitmap matched to that would lose the colours looked
        // for below.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, height);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = type;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
        dis.itemID = static_cast<UINT>(current);
        dis.itemAction = ODA_DRAWENTIRE;
        // The line stays marked as selected even when the list is disabled, as a list may ask for
        // it. A missing highlight is then the result of the view's own drawing and not of the
        // request.
        dis.itemState = ODS_SELECTED | (IsWindowEnabled(list) ? 0 : ODS_DISABLED);
        dis.hwndItem = list;
        dis.hDC = dc;
        dis.rcItem = RECT{0, 0, 200, height};
        // An owner-drawn control asks its parent to draw, so the message goes to the main window,
        // with the control's identifier in wParam and the request in lParam.
        SendMessageW(Window(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        Colours seen;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 200; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                // A single pixel of exactly the system colour is enough. The whole line is scanned
                // because where the name and the highlight fall within it is up to the view.
                seen.highlight = seen.highlight || c == GetSysColor(COLOR_HIGHLIGHT);
                seen.grey = seen.grey || c == GetSysColor(COLOR_GRAYTEXT);
            }
        // The bitmap has to be out of the DC before it is deleted, since GDI does not delete a
        // bitmap that is still selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return seen;
    };
    // Enabled, the folder list marks its current line.
    EXPECT_TRUE(drawCurrentLine(model->dirDirectory, ODT_LISTBOX).highlight);
    for (const auto& [control, type] :
         {std::pair<ui::Control*, UINT>{&model->dirDirectory, ODT_LISTBOX},
          {&model->drvDisk, ODT_COMBOBOX}}) {
        // Disabled through the model, so the test also covers the way from the model to the real
        // widget. The assertion on the widget comes first, because drawing an enabled list would
        // make the colour checks meaningless.
        control->SetEnabled(false);
        Pump();
        ASSERT_FALSE(IsWindowEnabled(PeerOf(*control))) << control->Name();
        const Colours disabled = drawCurrentLine(*control, type);
        EXPECT_FALSE(disabled.highlight) << control->Name();
        EXPECT_TRUE(disabled.grey) << control->Name();
        control->SetEnabled(true);
    }
}

TEST_F(ViewLists, DoubleClickAndEnterOpenAFolder) {
    HWND dirs = PeerOf(model->dirDirectory);
    // Setting the selection by message sends the parent no notification. The model hears of the
    // choice only through the double-click sent next.
    SendMessageW(dirs, LB_SETCURSEL, IndexOf(ListItems(dirs), "sub"), 0);
    Notify(model->dirDirectory, LBN_DBLCLK);
    EXPECT_EQ(model->dirDirectory.Path(), folder / "sub");
    EXPECT_EQ(Text(Window()), "Corvane - " + (folder / "sub"));
    EXPECT_EQ(ListItems(PeerOf(model->filFile)), std::vector<std::string>{"x.gif"});
    EXPECT_EQ(Text(PeerOf(model->txtFileCount)), " 1");
    std::vector<std::string> items = ListItems(dirs);
    EXPECT_EQ(items.back(), "deeper");
    // The open folder is the last line of the path and has one subfolder below it, so it stands
    // second from the end. With the lines "C:\", "tmp", "f", "sub" and "deeper" the size is 5, the
    // current line is 3, and the parent used below is 5 - 3 = 2.
    EXPECT_EQ(SendMessageW(dirs, LB_GETCURSEL, 0, 0), static_cast<LRESULT>(items.size()) - 2);

    // Back up with the keyboard: select the parent line, press Enter.
    ASSERT_TRUE(Focus(dirs));
    SendMessageW(dirs, LB_SETCURSEL, items.size() - 3, 0);
    PressKey(dirs, VK_RETURN);
    EXPECT_EQ(model->dirDirectory.Path(), folder.path());
    EXPECT_EQ(ListItems(PeerOf(model->filFile)).size(), 3u);
    // The most recently opened folder comes first in the menu: going back up puts the parent in
    // entry 1 and moves "sub" to entry 2.
    EXPECT_EQ(model->mnuDir(1).Caption(), folder.path());
    EXPECT_EQ(model->mnuDir(2).Caption(), folder / "sub");
}

// The mouse reaches the model through the list boxes themselves: each must notify its parent.
TEST_F(ViewLists, MouseDoubleClicksOpenAFileAndAFolder) {
    HWND files = PeerOf(model->filFile);
    DoubleClickLine(files, 2);
    EXPECT_EQ(SendMessageW(files, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(model->filFile.ListIndex(), 2);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].file, folder / "c.png");
    EXPECT_EQ(shell.calls[0].operation, "Open");

    HWND dirs = PeerOf(model->dirDirectory);
    DoubleClickLine(dirs, IndexOf(ListItems(dirs), "sub"));
    EXPECT_EQ(model->dirDirectory.Path(), folder / "sub");
    EXPECT_EQ(Text(Window()), "Corvane - " + (folder / "sub"));
    EXPECT_EQ(ListItems(dirs).back(), "deeper");
    EXPECT_EQ(ListItems(files), std::vector<std::string>{"x.gif"});
    // Still the one call made for c.png: opening a folder changes the listing and starts nothing
    // in the shell.
    EXPECT_EQ(shell.calls.size(), 1u);
}

// A sorted list box of the system (LBS_SORT) holding the names.
HWND SortedListBox(const std::vector<std::string>& names) {
    // Created without WS_VISIBLE, so it never appears on the screen. The caller owns the window
    // and has to destroy it.
    HWND box = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100,
                               100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Added last to first, so that an order matching the input has to come from the box's sorting
    // and not from the order of adding.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(*it).c_str()));
    return box;
}

TEST_F(ViewLists, SubfoldersStandInTheOrderOfASortedListBox) {
    const std::vector<std::string> made = {
        "Zebra",
        "\xC3\x84pfel",
        "apple",
        "\xC3\xA9"
        "clair",
        "Eclair2",
        "\xCE\xA9mega",
        "\xCE\xB1lpha",
        "beta",
        "Beta2",
        "10",
        "9",
        "_x",
        "a b",
        "ab",
        "ABC",
        "\xC3\x9F",
        "ss",
        "\xC4\x8D"
        "apek",
        "cz",
        "\xC3\x86r\xC3\xB8",
    };
    // The folders are made while the listing is still on the parent. Opening "sub" afterwards is
    // what reads them, so no refresh is needed.
    for (const std::string& name : made) ASSERT_TRUE(MakeFolder(folder / ("sub\\" + name))) << name;
    // A case-only twin, as a case-sensitive host folder can hold one.
    ASSERT_EQ(RunShell("mkdir '" + UnixPath(folder / "sub") + "/abc'"), 0);
    std::vector<std::string> names = made;
    names.push_back("abc");
    names.push_back("deeper");  // already there

    // Opened with the mouse, as a user opens it.
    HWND dirs = PeerOf(model->dirDirectory);
    DoubleClickLine(dirs, IndexOf(ListItems(dirs), "sub"));
    ASSERT_EQ(model->dirDirectory.Path(), folder / "sub");
    const std::vector<std::string> lines = ListItems(dirs);
    // The subfolders start after the lines of the path. For "C:\tmp\f\sub" that is 4 lines, so the
    // first subfolder is at index 4, and the size check below guards the slice taken from there.
    const size_t first = PathLines(folder / "sub").size();
    ASSERT_EQ(lines.size(), first + names.size());
    const std::vector<std::string> shown(lines.begin() + static_cast<long>(first), lines.end());

    // Names the system holds equal (ABC and abc) may stand either way round in the box.
    HWND sorted = SortedListBox(names);
    const std::vector<std::string> box = ListItems(sorted);
    DestroyWindow(sorted);
    ASSERT_EQ(box.size(), names.size());
    for (size_t i = 0; i < box.size(); ++i) {
        const std::wstring a = Widen(shown[i]), b = Widen(box[i]);
        // Compared line by line with case ignored, so "ABC" and "abc" may swap places while any
        // other difference in order fails. The sizes were asserted equal above, which keeps both
        // indexes in range.
        EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(),
                                 -1),
                  CSTR_EQUAL)
            << "line " << i << ": directory list " << shown[i] << ", sorted list box " << box[i];
    }
}

TEST_F(ViewLists, PickingADriveMovesTheListing) {
    HWND combo = PeerOf(model->drvDisk);
    const std::vector<std::string> items = ComboItems(combo);
    ASSERT_EQ(items.size(), model->drvDisk.Drives().size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i], model->drvDisk.Drives()[i].displayText);
    const int c = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected, and the next line uses the value as an
    // index.
    ASSERT_GE(c, 0);
    EXPECT_EQ(items[static_cast<size_t>(c)].substr(0, 2), "c:");

    // Z: is Wine's view of the Linux root: always there and readable.
    int z = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].substr(0, 2) == "z:") z = static_cast<int>(i);
    ASSERT_GE(z, 0);
    SendMessageW(combo, CB_SETCURSEL, z, 0);  // sends nothing by itself
    Notify(model->drvDisk, CBN_SELCHANGE);
    EXPECT_EQ(model->drvDisk.Drive().substr(0, 2), "z:");
    const std::string zDir = location.DriveDirectory('Z');
    EXPECT_EQ(model->dirDirectory.Path(), zDir);
    EXPECT_EQ(ListItems(PeerOf(model->dirDirectory)).front(), "Z:\\");
    EXPECT_EQ(Text(Window()), "Corvane - " + zDir);
    EXPECT_EQ(model->mnuDir(1).Caption(), zDir);

    // Back on C: the listing returns to C's current directory.
    SendMessageW(combo, CB_SETCURSEL, c, 0);
    Notify(model->drvDisk, CBN_SELCHANGE);
    EXPECT_EQ(model->dirDirectory.Path(), folder.path());
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c);
    EXPECT_EQ(ListItems(PeerOf(model->filFile)).size(), 3u);
}

TEST_F(ViewLists, ADriveThatFailsLeavesTheListOnTheDriveKept) {
    // J: is linked to nothing by the test run's prefix: listed, but not ready.
    HWND combo = PeerOf(model->drvDisk);
    // Reads the drives again before the items are copied, so that the index found for J: belongs
    // to the list as it now stands.
    model->drvDisk.RefreshDrives();
    const std::vector<std::string> items = ComboItems(combo);
    int j = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].substr(0, 2) == "j:") j = static_cast<int>(i);
    if (j < 0) GTEST_SKIP() << "no drive J: in this prefix (scripts/wine-run-tests.sh links it)";
    // Kept before the selection is moved. The combo box really does stand on J: after the next
    // message, so finding this value again shows that the failed change was undone in the widget
    // too.
    const LRESULT before = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    SendMessageW(combo, CB_SETCURSEL, j, 0);
    Notify(model->drvDisk, CBN_SELCHANGE);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), before);
    EXPECT_EQ(model->dirDirectory.Path(), folder.path());
    EXPECT_EQ(dialogs.calls.size(), 1u);  // the model names the drive
}

TEST_F(ViewLists, SelectingAndDoubleClickingAFile) {
    HWND files = PeerOf(model->filFile);
    SendMessageW(files, LB_SETCURSEL, 1, 0);
    Notify(model->filFile, LBN_SELCHANGE);
    EXPECT_EQ(model->filFile.ListIndex(), 1);
    Notify(model->filFile, LBN_DBLCLK);
    // One call after both notifications: selecting the file opened nothing, and the double-click
    // opened it once.
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].file, folder / "b.jpg");
    EXPECT_EQ(shell.calls[0].operation, "Open");

    // Enter on the list opens the selected file as well.
    ASSERT_TRUE(Focus(files));
    PressKey(files, VK_RETURN);
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[1].file, folder / "b.jpg");
}

TEST_F(ViewLists, TheWindowCannotBeSizedBelowTheMinimum) {
    const double tpp = view->TwipsPerPixelX();
    // Rounded up, so that the smallest window is not below the limit in twips. At 96 DPI a pixel
    // is 15 twips: 6700 / 15 = 446.67 gives 447, where 446 pixels would be only 6690 twips. The
    // small subtraction keeps floating-point noise from pushing a whole quotient up by one.
    const LONG minWidth = static_cast<LONG>(std::ceil(6700 / tpp - 1e-6));
    const LONG minHeight = static_cast<LONG>(std::ceil(5000 / view->TwipsPerPixelY() - 1e-6));
    MINMAXINFO mmi{};
    SendMessageW(Window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, minWidth);
    EXPECT_EQ(mmi.ptMinTrackSize.y, minHeight);

    // Asks for far less than the minimum from code, not by dragging the border, so the limit has
    // to hold for this way of sizing as well.
    SetWindowPos(Window(), nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(Window(), &r);
    EXPECT_GE(r.right - r.left, minWidth);
    EXPECT_GE(r.bottom - r.top, minHeight);
    EXPECT_GE(model->form.Width(), 6700.0f);
    EXPECT_GE(model->form.Height(), 5000.0f);

    // A larger size reaches the model in twips and stretches the two lists.
    SetWindowPos(Window(), nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_FLOAT_EQ(model->form.Width(), static_cast<float>(600 * tpp));
    EXPECT_FLOAT_EQ(model->form.Height(), static_cast<float>(450 * view->TwipsPerPixelY()));
    auto px = [&](double twips) { return static_cast<LONG>(std::lround(twips / tpp)); };
    const RECT files = ClientRectOf(PeerOf(model->filFile));
    // Both edges are rounded to pixels and then subtracted, as opposed to rounding the width. At
    // 15 twips per pixel the right edge is 8780 / 15, rounded to 585, the left is 2640 / 15 = 176,
    // and the list is 409 pixels wide.
    EXPECT_EQ(files.right - files.left, px(2640 + 600 * tpp - 2860) - px(2640));
    const RECT dirs = ClientRectOf(PeerOf(model->dirDirectory));
    // The same with the top and bottom edges: at 15 twips per pixel, 5830 / 15 rounds to 389 and
    // 1080 / 15 is 72, which leaves 317 pixels.
    EXPECT_EQ(dirs.bottom - dirs.top, px(1080 + 450 * tpp - 2000) - px(1080));
}

TEST_F(ViewLists, AWindowSizeSetInTwipsReadsBackUnchanged) {
    model->form.SetBounds({1500, 1200, 8000, 6000});
    RECT r;
    GetWindowRect(Window(), &r);
    EXPECT_EQ(r.left, std::lround(1500 / view->TwipsPerPixelX()));
    // The position is rounded to the nearest pixel but the size is rounded up: at 15 twips per
    // pixel, 8000 becomes 534 pixels.
    EXPECT_EQ(r.right - r.left, static_cast<LONG>(std::ceil(8000 / view->TwipsPerPixelX() - 1e-6)));
    EXPECT_EQ(r.bottom - r.top, static_cast<LONG>(std::ceil(6000 / view->TwipsPerPixelY() - 1e-6)));
    Pump();
    // 534 pixels of 15 twips would read back as 8010. The model has to keep the 8000 it was given,
    // even after the queued messages have run, or each set and read would make the window grow.
    EXPECT_EQ(model->form.Width(), 8000.0f);
    EXPECT_EQ(model->form.Height(), 6000.0f);
}

TEST_F(ViewLists, MinimizingLeavesTheListsAndRestoringAppliesTheRules) {
    const RECT before = ClientRectOf(PeerOf(model->filFile));
    ShowWindow(Window(), SW_MINIMIZE);
    Pump();
    EXPECT_EQ(model->form.State(), ui::WindowState::Minimized);
    // The tiny size of a minimized window must not reach the layout, so the file list keeps the
    // width it had in the model.
    EXPECT_EQ(model->filFile.Bounds().width, 3840.0f);
    ShowWindow(Window(), SW_RESTORE);
    Pump();
    EXPECT_EQ(model->form.State(), ui::WindowState::Normal);
    const RECT after = ClientRectOf(PeerOf(model->filFile));
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(ViewLists, AHundredThousandNamesFillTheFileList) {
    // Made from Linux: creating them one by one through Wine would take minutes.
    const std::string big = folder / "big";
    ASSERT_TRUE(MakeFolder(big));
    // seq -w pads the numbers to one width, giving 00000.gif to 99999.gif, which is 100000 names.
    // xargs splits them over several touch commands, as one command line could not hold them all.
    ASSERT_EQ(RunShell("cd '" + UnixPath(big) +
                       "' && seq -w 0 99999 | sed 's/$/.gif/' | xargs touch"),
              0);
    model->UserOpenDirectory(big);
    HWND files = PeerOf(model->filFile);
    ASSERT_EQ(SendMessageW(files, LB_GETCOUNT, 0, 0), 100000);
    // Compared with the model's text and not with a literal, so the check does not depend on how
    // the count is formatted.
    EXPECT_EQ(Text(PeerOf(model->txtFileCount)), model->txtFileCount.Text());
    const std::vector<std::string> names = model->filFile.List().Names();
    // LB_GETTEXT is not told the size of the buffer. 64 characters are ample for these names of
    // nine characters and the terminator.
    wchar_t text[64];
    SendMessageW(files, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Narrow(text), names.front());
    SendMessageW(files, LB_GETTEXT, 99999, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Narrow(text), names.back());

    // Removed from Linux too, for the same reason.
    model->UserOpenDirectory(folder.path());
    EXPECT_EQ(RunShell("rm -rf '" + UnixPath(big) + "'"), 0);
}

}  // namespace
}  // namespace corvane::testing
