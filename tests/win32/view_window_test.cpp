// The real main window after start-up: every control's widget, caption, tooltip, state,
// place, font, colours and tab order.
#include "win32/view_fixture.h"

#include <commctrl.h>

#include <cmath>

namespace corvane::testing {
namespace {

using ViewWindow = ViewFixture;

// GetClassNameW returns the number of characters it copied, and the string is built from that
// count. On failure the count is 0, so the result is an empty string, which matches no expected
// class.
std::string ClassOf(HWND hwnd) {
    wchar_t name[64];
    const int n = GetClassNameW(hwnd, name, 64);
    return Narrow(std::wstring(name, static_cast<size_t>(n)));
}

TEST_F(ViewWindow, EveryControlHasItsWidgetCaptionTooltipAndState) {
    const struct {
        const ui::Control* control;
        const char* windowClass;
        const char* text;  // nullptr: a list, whose text is not a caption
        const char* tooltip;
        bool enabled;  // after start-up in a folder with images
    } expected[] = {
        {&model->drvDisk, "ComboBox", nullptr, "Select drive", true},
        {&model->dirDirectory, "ListBox", nullptr, "Select directory", true},
        {&model->cmdDisplay, "Button", "Display", "Display images in the list", true},
        {&model->fraListType, "Button", "Graphic List Type", "<none>", true},
        {&model->filFile, "ListBox", nullptr, "These images are included in list", true},
        {&model->chkGIF, "Button", "*.gif", "Include gif files", true},
        {&model->chkJPG, "Button", "*.jpg", "Include jpg files", true},
        {&model->txtFileCount, "Edit", " 3", "Number of graphic files", true},
        {&model->cmdHelp, "Button", "Help", "How to use Corvane", true},
        {&model->cmdExit, "Button", "Exit", "Save options and Exit Corvane", true},
        {&model->chkPNG, "Button", "*.png", "<none>", true},
        {&model->fraHeight, "Button", "Pixel Height", "<none>", true},
        {&model->fraWidth, "Button", "Pixel Width", "<none>", true},
        {&model->optHeightFull, "Button", "Full", "<none>", true},
        {&model->optHeightPixel, "Button", "Pixels", "<none>", true},
        {&model->txtHeight, "Edit", model->txtHeight.Text().c_str(), "<none>", false},
        {&model->optWidthFull, "Button", "Full", "<none>", true},
        {&model->optWidthPixel, "Button", "Pixels", "<none>", true},
        {&model->txtWidth, "Edit", model->txtWidth.Text().c_str(), "<none>", false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.control->Name());
        // A control without a window ends the whole test at the ASSERT, so the rows after it are
        // not checked. The trace names the control that failed.
        HWND hwnd = PeerOf(*e.control);
        ASSERT_NE(hwnd, nullptr);
        // Each control in the table is a direct child of the main window. The frames are siblings
        // of the buttons drawn inside them, not their parents, which is why positions and tab
        // order are worked out on the main window as a whole.
        EXPECT_EQ(GetParent(hwnd), Window());
        EXPECT_EQ(ClassOf(hwnd), e.windowClass);
        if (e.text) {
            EXPECT_EQ(Text(hwnd), e.text);
        }
        EXPECT_EQ(TooltipOf(view->Tooltips(), Window(), hwnd), e.tooltip);
        // IsWindowEnabled returns a BOOL whose true value may be any nonzero number, so it is
        // turned into a bool before the comparison.
        EXPECT_EQ(IsWindowEnabled(hwnd) != FALSE, e.enabled);
        EXPECT_TRUE(IsWindowVisible(hwnd));
    }
    EXPECT_EQ(PeerOf(model->diaCommon), nullptr);  // never visible
    EXPECT_EQ(Text(Window()), "Corvane - " + folder.path());
    // Start-up left both pairs on "Full" and the boxes ticked.
    for (const ui::Control* c :
         std::vector<const ui::Control*>{&model->chkGIF, &model->chkJPG, &model->chkPNG,
                                         &model->optHeightFull, &model->optWidthFull})
        EXPECT_EQ(SendMessageW(PeerOf(*c), BM_GETCHECK, 0, 0), BST_CHECKED) << c->Name();
    // The other half of each pair: exactly one button of "Full" and "Pixels" may be set, and the
    // two pixel boxes are disabled to match.
    for (const ui::Control* c :
         std::vector<const ui::Control*>{&model->optHeightPixel, &model->optWidthPixel})
        EXPECT_EQ(SendMessageW(PeerOf(*c), BM_GETCHECK, 0, 0), BST_UNCHECKED) << c->Name();
}

TEST_F(ViewWindow, HoveringAControlShowsItsTooltip) {
    // The pointer is really moved, so the mouse message comes through the message loop, which
    // hands it to the tooltip.
    RECT r;
    // GetWindowRect gives screen coordinates, which is what SetCursorPos takes, so the middle of
    // the button needs no conversion.
    GetWindowRect(PeerOf(model->cmdExit), &r);
    SetForegroundWindow(Window());
    ASSERT_TRUE(SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    // The unsigned difference of two tick counts stays right even when the counter wraps to 0
    // between them.
    const DWORD start = GetTickCount();
    // A tooltip appears only after a delay driven by messages, so the loop has to keep pumping
    // while it waits. It gives up after 5 seconds, and the ASSERT below then reports the failure.
    while (!IsWindowVisible(view->Tooltips()) && GetTickCount() - start < 5000) {
        Pump();
        Sleep(20);
    }
    ASSERT_TRUE(IsWindowVisible(view->Tooltips()));
    EXPECT_EQ(Text(view->Tooltips()), "Save options and Exit Corvane");
    // Takes the pointer off the button, so that it does not go on hovering there after the test.
    SetCursorPos(0, 0);
}

TEST_F(ViewWindow, ControlsHaveTheStylesTheirRolesNeed) {
    auto style = [&](const ui::Control& c) { return GetWindowLongW(PeerOf(c), GWL_STYLE); };
    auto exStyle = [&](const ui::Control& c) { return GetWindowLongW(PeerOf(c), GWL_EXSTYLE); };
    // The button type is a number in the low bits, not a set of flags, so it is masked out and
    // compared for equality. A plain bit test would confuse types that share bits.
    EXPECT_EQ(style(model->cmdDisplay) & BS_TYPEMASK, BS_PUSHBUTTON);
    // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, does not change its own tick on a click; the program
    // has to set it.
    EXPECT_EQ(style(model->chkGIF) & BS_TYPEMASK, BS_CHECKBOX);
    // With the auto style the system itself clears the other radio buttons of the same group when
    // one is clicked.
    EXPECT_EQ(style(model->optHeightFull) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    EXPECT_EQ(style(model->fraHeight) & BS_TYPEMASK, BS_GROUPBOX);
    // The count box: borderless, right-aligned, read-only.
    EXPECT_TRUE(style(model->txtFileCount) & ES_READONLY);
    EXPECT_TRUE(style(model->txtFileCount) & ES_RIGHT);
    EXPECT_FALSE(exStyle(model->txtFileCount) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(style(model->txtFileCount) & WS_BORDER);
    EXPECT_TRUE(style(model->txtHeight) & ES_RIGHT);
    EXPECT_FALSE(style(model->txtHeight) & ES_READONLY);
    // The lists keep their items' texts for assistive tools.
    EXPECT_EQ(style(model->drvDisk) & 0x3, CBS_DROPDOWNLIST);
    EXPECT_TRUE(style(model->drvDisk) & CBS_OWNERDRAWFIXED);
    // An owner-drawn box without this style stores only a value for each item and cannot hand out
    // its text. The same holds for LBS_HASSTRINGS on the lists below.
    EXPECT_TRUE(style(model->drvDisk) & CBS_HASSTRINGS);
    EXPECT_TRUE(style(model->dirDirectory) & LBS_OWNERDRAWFIXED);
    EXPECT_TRUE(style(model->dirDirectory) & LBS_HASSTRINGS);
    EXPECT_TRUE(style(model->filFile) & LBS_HASSTRINGS);
    // At most one file can be selected, and the list shows its items in the order they were added,
    // because the control does not sort them.
    EXPECT_FALSE(style(model->filFile) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_SORT));
}

TEST_F(ViewWindow, LaidOutFromTwipsAtTheScreenDpiInArial) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // A twip is 1/1440 inch, so at 96 dpi one pixel is 15 twips and at 120 dpi it is 12.
    EXPECT_DOUBLE_EQ(view->TwipsPerPixelY(), 1440.0 / dpi);
    const double tpp = view->TwipsPerPixelX();
    // Rounds to the nearest pixel, with halves going away from zero: 2055 twips are 137 pixels at
    // 96 dpi, and 171.25 becomes 171 at 120 dpi. The horizontal scale serves both axes.
    auto px = [&](double twips) { return static_cast<LONG>(std::lround(twips / tpp)); };

    // Controls inside a frame count from the frame's corner.
    const struct {
        const ui::Control* control;
        double left, top, width, height;  // twips in the window's client area
    } places[] = {
        {&model->drvDisk, 120, 720, 2055, 330},   {&model->cmdDisplay, 4800, 120, 855, 330},
        {&model->fraListType, 120, 0, 2415, 615}, {&model->chkGIF, 240, 240, 615, 255},
        {&model->chkPNG, 1680, 240, 735, 255},    {&model->txtFileCount, 2160, 720, 375, 210},
        {&model->fraWidth, 2640, 600, 2055, 615}, {&model->optWidthPixel, 3360, 840, 735, 255},
        {&model->txtHeight, 4080, 240, 495, 255}, {&model->cmdExit, 4800, 840, 855, 330},
    };
    // The table already holds the sums: optWidthPixel at 3360, 840 lies 720 to the right of and
    // 240 below the corner of fraWidth at 2640, 600.
    for (const auto& p : places) {
        SCOPED_TRACE(p.control->Name());
        const RECT r = ClientRectOf(PeerOf(*p.control));
        EXPECT_EQ(r.left, px(p.left));
        EXPECT_EQ(r.top, px(p.top));
        // The right edge is converted from the sum of left and width. Adding two separately
        // rounded values could come out one pixel off.
        EXPECT_EQ(r.right, px(p.left + p.width));
        // A drop-down list's window includes its list.
        if (p.control != &model->drvDisk) {
            EXPECT_EQ(r.bottom, px(p.top + p.height));
        }
    }
    // The lists follow the window's size (start-up's default 6700 x 5000).
    const RECT files = ClientRectOf(PeerOf(model->filFile));
    // The size is again the difference of two rounded edges: at 96 dpi 6480 / 15 - 2640 / 15 = 432
    // - 176 = 256 pixels.
    EXPECT_EQ(files.right - files.left, px(2640 + 3840) - px(2640));
    EXPECT_EQ(files.bottom - files.top, px(1320 + 2900) - px(1320));
    const RECT dirs = ClientRectOf(PeerOf(model->dirDirectory));
    EXPECT_EQ(dirs.bottom - dirs.top, px(1080 + 3000) - px(1080));
    // The closed drop-down list keeps its design height.
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size of the structure is filled in first.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(PeerOf(model->drvDisk), &info));
    // The item area plus 6 pixels must come within one pixel of the design height. At 96 dpi 330
    // twips are 22 pixels, so the area may be 15 to 17 pixels high.
    EXPECT_NEAR(info.rcItem.bottom - info.rcItem.top + 6, px(330), 1);

    // A point is 1/72 inch, so 8.25 points at 96 dpi are 11 pixels. The minus sign tells GDI that
    // the height is that of the characters, not of the whole cell.
    const LONG fontHeight = -std::lround(8.25 * dpi / 72.0);
    for (const ui::Control* c : model->AllControls()) {
        HWND hwnd = PeerOf(*c);
        // Controls that never get a window, such as diaCommon, have no font to check.
        if (!hwnd) continue;
        SCOPED_TRACE(c->Name());
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
        // WM_GETFONT answers null for a control still using the system font, so this catches one
        // that was never given a font.
        ASSERT_NE(font, nullptr);
        LOGFONTW lf{};
        ASSERT_TRUE(GetObjectW(font, sizeof lf, &lf));
        EXPECT_EQ(std::wstring(lf.lfFaceName), L"Arial");
        EXPECT_EQ(lf.lfHeight, fontHeight);
        EXPECT_EQ(lf.lfWeight, FW_NORMAL);
        EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
    }
}

TEST_F(ViewWindow, TabKeyFollowsTheTabIndexAndOnlyTheChosenOptionTakesIt) {
    // Lists the names of the controls in tab order by following the dialog manager's search from
    // the first tab stop until it comes round again. The limit of 40 names ends the walk if the
    // chain never returns to its start.
    auto walk = [&] {
        std::vector<std::string> names;
        // A null control asks for the first tab stop of the window.
        HWND first = GetNextDlgTabItem(Window(), nullptr, FALSE);
        HWND h = first;
        do {
            for (const ui::Control* c : model->AllControls())
                if (PeerOf(*c) == h) names.push_back(c->Name());
            h = GetNextDlgTabItem(Window(), h, FALSE);
        } while (h && h != first && names.size() < 40);
        return names;
    };
    // Disabled controls (the two pixel boxes) and the frames are passed over.
    EXPECT_EQ(walk(),
              (std::vector<std::string>{"drvDisk", "dirDirectory", "cmdDisplay", "filFile",
                                        "chkGIF", "chkJPG", "txtFileCount", "cmdHelp", "cmdExit",
                                        "chkPNG", "optHeightFull", "optWidthFull"}));
    // BM_CLICK is sent, not posted, so the click has been handled before the second walk. It moves
    // the pair's tab stop from "Full" to "Pixels" and enables txtHeight, which therefore joins the
    // order.
    SendMessageW(PeerOf(model->optHeightPixel), BM_CLICK, 0, 0);
    EXPECT_EQ(walk(),
              (std::vector<std::string>{"drvDisk", "dirDirectory", "cmdDisplay", "filFile",
                                        "chkGIF", "chkJPG", "txtFileCount", "cmdHelp", "cmdExit",
                                        "chkPNG", "optHeightPixel", "txtHeight", "optWidthFull"}));

    // The Tab key itself moves the focus along that order.
    ASSERT_TRUE(Focus(PeerOf(model->chkPNG)));
    PressKey(PeerOf(model->chkPNG), VK_TAB);
    EXPECT_EQ(GetFocus(), PeerOf(model->optHeightPixel));
    // Starts from whichever control now has the focus, so the two presses form one chain: chkPNG,
    // optHeightPixel, txtHeight.
    PressKey(GetFocus(), VK_TAB);
    EXPECT_EQ(GetFocus(), PeerOf(model->txtHeight));
}

TEST_F(ViewWindow, ControlsUseTheSystemColoursOfTheDesign) {
    // Nothing is painted here. The memory DC only carries the text and background colours that the
    // window sets while answering.
    HDC dc = CreateCompatibleDC(nullptr);
    auto ask = [&](UINT msg, const ui::Control& c) {
        // Controls ask their parent for colours, so the message goes to the main window with the
        // control's handle in lParam. The colours read from the DC afterwards are those left by
        // the latest call, so each check must directly follow its own request.
        return reinterpret_cast<HBRUSH>(SendMessageW(Window(), msg, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(PeerOf(c))));
    };
    // GetSysColorBrush returns a brush owned by the system, so comparing handles is enough and
    // nobody has to delete it.
    EXPECT_EQ(ask(WM_CTLCOLORLISTBOX, model->filFile), GetSysColorBrush(COLOR_INFOBK));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_INFOTEXT));

    // A read-only edit box asks with WM_CTLCOLORSTATIC; WM_CTLCOLOREDIT is for boxes that can be
    // edited.
    EXPECT_EQ(ask(WM_CTLCOLORSTATIC, model->txtFileCount), GetSysColorBrush(COLOR_MENU));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_MENU));

    ask(WM_CTLCOLORSTATIC, model->fraListType);
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_MENUTEXT));

    // The other controls sit on the face colour, as in a dialog.
    EXPECT_EQ(ask(WM_CTLCOLORSTATIC, model->chkGIF), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(ask(WM_CTLCOLORLISTBOX, model->dirDirectory), GetSysColorBrush(COLOR_WINDOW));
    DeleteDC(dc);
}

TEST_F(ViewWindow, MenuBarHoldsFileHelpAndTheStartTime) {
    HMENU bar = GetMenu(Window());
    ASSERT_NE(bar, nullptr);
    auto text = [](HMENU menu, UINT position) {
        // Starts out empty, so a position without text gives "" and not leftover stack contents.
        wchar_t buffer[300] = L"";
        GetMenuStringW(menu, position, buffer, 300, MF_BYPOSITION);
        return Narrow(buffer);
    };
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(text(bar, 0), "&File");
    EXPECT_EQ(text(bar, 1), "&Help");
    EXPECT_EQ(text(bar, 2), "03/03/2003 09:30");  // the fixed clock
    EXPECT_EQ(GetSubMenu(bar, 2), nullptr);       // a plain item of the bar

    HMENU file = GetSubMenu(bar, 0);
    // Three commands, a separator and nine recent folders make 13 items.
    ASSERT_EQ(GetMenuItemCount(file), 13);
    EXPECT_EQ(text(file, 0), "&Display\tCtrl+B");
    EXPECT_EQ(text(file, 1), "&Thumbnails");
    EXPECT_EQ(text(file, 2), "E&xit");
    EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_SEPARATOR);
    // Folder n stands at position 3 + n, so 1 to 9 fill positions 4 to 12. The raw menu string
    // equals the caption only while the path is short and holds no "&"; the recent-folders test
    // below covers the other cases.
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(text(file, 3 + n), model->mnuDir(n).Caption()) << n;
    EXPECT_EQ(text(file, 4), folder.path());
    EXPECT_FALSE(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(file, 1, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED));

    HMENU helpMenu = GetSubMenu(bar, 1);
    ASSERT_EQ(GetMenuItemCount(helpMenu), 3);
    EXPECT_EQ(text(helpMenu, 0), "Topics");
    EXPECT_EQ(text(helpMenu, 1), "How to Use\tF1");
    EXPECT_EQ(text(helpMenu, 2), "About");
}

// The text a menu shows for a menu string: "&&" is one "&", a lone "&" marks the access key.
// False when the string holds a lone "&".
bool ShownText(const std::string& menuString, std::string& shown) {
    shown.clear();
    // "R&&D" gives "R&D", while "R&D" stops with false and only "R" in shown. Pairs are taken from
    // the left, so in "a&&&b" the third "&" is a lone one, and so is one at the very end.
    for (size_t i = 0; i < menuString.size(); ++i) {
        if (menuString[i] == '&') {
            if (i + 1 >= menuString.size() || menuString[i + 1] != '&') return false;
            ++i;
        }
        shown += menuString[i];
    }
    return true;
}

// Counts the UTF-16 units of the widened text, not UTF-8 bytes, so the two bytes C3 84 count as
// one character.
size_t Characters(const std::string& utf8) { return Widen(utf8).size(); }

TEST_F(ViewWindow, RecentFoldersShowEveryAmpersandInAtMostSixtyCharacters) {
    HMENU file = GetSubMenu(GetMenu(Window()), 0);
    // Looks the item up by its command id, so the result does not depend on where the folder
    // stands in the menu.
    auto menuString = [&](int n) {
        wchar_t buffer[512] = L"";
        GetMenuStringW(file, view->CommandId(model->mnuDir(n)), buffer, 512, MF_BYCOMMAND);
        return Narrow(buffer);
    };
    // The number added each time is the current length, so every part of the path is different and
    // a wrong cut shows up in the trace.
    std::string deep = "C:\\Photos";
    while (deep.size() < 280) deep += "\\folder " + std::to_string(deep.size());
    std::string deeper = "C:\\Archive";
    while (deeper.size() < 1980) deeper += "\\year " + std::to_string(deeper.size());
    // The last part alone is far over the limit, so here even the final name has to be cut.
    const std::string longLast = "C:\\" + std::string(500, 'n') + "\\" + std::string(1500, 'm');
    const std::string long50 = "Another rather long folder name that goes on and o";
    const std::string level4 =
        "C:\\Photos\\" + long50 + "\\Another rather long folder name, level 4";
    // The expected text is 29 characters long, though its menu string has 31 because both
    // ampersands are doubled.
    const std::string rd = "C:\\Photos\\R&D\\" + long50 + "\\Tom & Jerry";
    const struct {
        std::string path;
        const char* shows;  // the text shown, or nullptr: shortened with "..."
    } cases[] = {
        {level4, "C:\\Photos\\...\\Another rather long folder name, level 4"},
        {rd, "C:\\Photos\\R&D\\...\\Tom & Jerry"},
        {"C:\\Tom & Jerry", "C:\\Tom & Jerry"},
        {"C:\\R&D\\&&\\\xC3\x84rger & co", "C:\\R&D\\&&\\\xC3\x84rger & co"},
        {deep + "\\last", nullptr},
        {deeper + "\\final", nullptr},
        {longLast, nullptr},
        // "&" on and around where the name is cut.
        {"C:\\" + std::string(48, 'a') + "& & & & & & & & & &\\end", nullptr},
        {"C:\\" + std::string(49, 'a') + "& & & & & & & & & &\\end", nullptr},
        {"C:\\" + std::string(52, 'a') + "&&&&&&&&&&&&\\end", nullptr},
        {"C:\\" + std::string(53, 'a') + "&&&&&&&&&&&&\\end", nullptr},
        {"C:\\x\\" + std::string(60, 'b') + "&&&&&&&&&&&&&&&&", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        model->mnuDir(2).SetCaption(c.path);
        // Read straight after SetCaption, so the menu item must follow the caption at once,
        // without a trip through the message loop.
        const std::string raw = menuString(2);
        std::string shown;
        EXPECT_TRUE(ShownText(raw, shown)) << raw;
        // The limit is for the text as shown. The raw string may be longer, since each "&" takes
        // two characters there.
        EXPECT_LE(Characters(shown), 60u) << raw;
        if (c.shows) {
            EXPECT_EQ(shown, c.shows);
        } else {
            EXPECT_NE(shown.find("..."), std::string::npos) << raw;
            // A short last part is kept whole, after the start of the path.
            const std::string last = c.path.substr(c.path.rfind('\\'));
            // The length includes the leading backslash, so "\last" counts 5. The parts of 1501
            // and 77 characters skip these checks, as they cannot fit whole.
            if (last.size() <= 20) {
                EXPECT_EQ(shown.substr(0, 3), "C:\\") << raw;
                // Without this guard a shorter text would make the unsigned subtraction below
                // wrap, and substr would throw.
                ASSERT_GE(shown.size(), last.size());
                EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << raw;
            }
        }
        // The model keeps the whole name.
        EXPECT_EQ(model->mnuDir(2).Caption(), c.path);
    }
    // The loop changed only entry 2; these two must still read alike.
    EXPECT_EQ(menuString(3), menuString(1));  // the others as they were

    // Exit stores the whole name.
    model->mnuDir(2).SetCaption(deeper);
    // Sent, not posted, so the close has been handled before the stored value is read. The name is
    // over 1980 characters long while its menu text has at most 60, so a value taken from the menu
    // would not match.
    SendMessageW(Window(), WM_CLOSE, 0, 0);
    view->TakeException();  // the end of the process
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ((settings.values[{"Corvane", "RecentDir", "Dir2"}]), deeper);
}

}  // namespace
}  // namespace corvane::testing
