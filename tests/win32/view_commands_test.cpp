// User actions on the real window reach the model's handlers: menus, accelerators, buttons,
// check boxes, options, text boxes and closing the window.
#include "win32/view_fixture.h"

#include "support/fake_codec.h"
#include "support/image_bytes.h"

namespace corvane::testing {
namespace {

using ViewCommands = ViewFixture;

// GetMenuState looks the id up through the submenus too. For an id the menu does not hold it
// returns -1, all bits set, which also reads as greyed, so pass an id taken from the view.
bool MenuGrayed(HWND window, UINT id) {
    return GetMenuState(GetMenu(window), id, MF_BYCOMMAND) & MF_GRAYED;
}

TEST_F(ViewCommands, HelpRequestsFromMenusF1AndTheHelpButton) {
    const struct {
        const char* how;
        std::function<void()> act;
        int32_t context;
    } cases[] = {
        {"Help > Topics", [&] { ChooseMenu(model->mnuHelpTopics); }, 1},
        {"Help > How to Use", [&] { ChooseMenu(model->mnuHelpUse); }, 4},
        {"F1", [&] { PressKey(PeerOf(model->filFile), VK_F1); }, 4},
        {"Help button", [&] { SendMessageW(PeerOf(model->cmdHelp), BM_CLICK, 0, 0); }, 4},
    };
    // All four ways run on the same window, so the recorder is emptied before each one. The size
    // check then proves that this way asked for help exactly once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        help.calls.clear();
        c.act();
        ASSERT_EQ(help.calls.size(), 1u);
        EXPECT_EQ(help.calls[0].context, c.context);
        EXPECT_EQ(help.calls[0].command, 1);
        EXPECT_EQ(help.calls[0].file, process.programDirectory + "\\Corvane.hlp");
    }
}

TEST_F(ViewCommands, AboutShowsTheIdentityAndDateTimeDoesNothing) {
    ChooseMenu(model->mnuHelpAbout);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, "About Corvane");
    EXPECT_EQ(dialogs.calls[0].style, 0);
    // The compared text is exactly 26 characters long, so whatever the dialog says after the build
    // number is left unchecked.
    EXPECT_EQ(dialogs.calls[0].text.substr(0, 26), "Corvane Ver 2.9  Build(47)");

    const std::string caption = model->mnuDateTime.Caption();
    ChooseMenu(model->mnuDateTime);
    EXPECT_EQ(model->mnuDateTime.Caption(), caption);
    // The one call counted here is still the About box from above; a second would mean that the
    // Date/Time item had opened something.
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(help.calls.empty());
}

TEST_F(ViewCommands, DisplayFromTheButtonTheMenuAndCtrlB) {
    const struct {
        const char* how;
        std::function<void()> act;
    } ways[] = {
        {"Display button", [&] { SendMessageW(PeerOf(model->cmdDisplay), BM_CLICK, 0, 0); }},
        {"File > Display", [&] { ChooseMenu(model->mnuFileDisplay); }},
        {"Ctrl+B", [&] { PressKey(PeerOf(model->dirDirectory), 'B', true); }},
    };
    // The page file stays in the folder from one way to the next, so it is the shell call, cleared
    // on each pass, that shows this way did its work.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        shell.calls.clear();
        w.act();
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0].file, folder / "Corvane.htm");
        EXPECT_TRUE(Exists(folder / "Corvane.htm"));
        EXPECT_EQ(Text(PeerOf(model->cmdDisplay)), "Display");  // back from "Building"
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ViewCommands, TheThumbnailsItemShowsItsCheckMarkFromTheStoreAndFromClicks) {
    // Reads the mark from the real menu on each call, so the test can compare it with the model's
    // own Checked state.
    auto checked = [&] {
        return (GetMenuState(GetMenu(Window()), view->CommandId(model->mnuFileThumbnails),
                             MF_BYCOMMAND) &
                MF_CHECKED) != 0;
    };
    EXPECT_FALSE(checked());
    ChooseMenu(model->mnuFileThumbnails);
    EXPECT_TRUE(model->mnuFileThumbnails.Checked());
    EXPECT_TRUE(checked());
    ChooseMenu(model->mnuFileThumbnails);
    EXPECT_FALSE(model->mnuFileThumbnails.Checked());
    EXPECT_FALSE(checked());

    // The value goes straight into the store, and only a new model reads it at its start, hence
    // the Restart. The empty shell list at the end shows that ticking the item never displayed a
    // page.
    settings.values[MemorySettings::Key{"Corvane", "Settings", "Thumbnails"}] = "1";
    Restart();
    EXPECT_TRUE(checked());
    EXPECT_TRUE(shell.calls.empty());
}

// While thumbnails are made the real window runs its messages: the caption counts, the other
// controls are disabled, and Esc (through the window's keyboard handling) stops the run, which
// leaves the earlier page as it was.
TEST_F(ViewCommands, EscDuringAThumbnailRunStopsItAndTheEarlierPageStays) {
    FakeCodec codec(fileSystem);
    // The codec has to be in place before Restart, which builds the new model from services.
    services.imageCodec = &codec;
    // These two large pictures are the work of the run. The folder lists five images in all, but
    // the caption below counts "0 of 2": the six-byte files from SetUp need no thumbnail.
    ASSERT_TRUE(WriteBytes(folder / "big.jpg", Jpeg(4000, 3000)));
    ASSERT_TRUE(WriteBytes(folder / "wide.jpg", Jpeg(3000, 1000)));
    ASSERT_TRUE(WriteBytes(folder / "Corvane.htm", "earlier page"));
    Restart();
    ChooseMenu(model->mnuFileThumbnails);
    // Taken after Restart and before the run, as the plain caption to which the progress and the
    // stopped texts are added.
    const std::string caption = Text(Window());

    std::vector<std::string> seen;
    bool pressed = false;
    // The click below returns only when the run is over, so whatever holds during the run has to
    // be checked in here. The checks are repeated on each call of the hook.
    model->pumpEvents = [&] {
        seen.push_back(Text(Window()));
        EXPECT_FALSE(IsWindowEnabled(PeerOf(model->drvDisk)));
        EXPECT_FALSE(IsWindowEnabled(PeerOf(model->chkGIF)));
        EXPECT_FALSE(IsWindowEnabled(PeerOf(model->cmdExit)));
        EXPECT_TRUE(MenuGrayed(Window(), view->CommandId(model->mnuFileExit)));
        // On the menu bar File is greyed and Help stays live.
        EXPECT_TRUE(GetMenuState(GetMenu(Window()), 0, MF_BYPOSITION) & MF_GRAYED);
        EXPECT_FALSE(GetMenuState(GetMenu(Window()), 1, MF_BYPOSITION) & MF_GRAYED);
        EXPECT_TRUE(IsWindowEnabled(PeerOf(model->cmdDisplay)));
        EXPECT_TRUE(IsWindowEnabled(PeerOf(model->cmdHelp)));
        EXPECT_EQ(Text(PeerOf(model->cmdDisplay)), "Building");
        EXPECT_EQ(TooltipOf(view->Tooltips(), Window(), PeerOf(model->cmdDisplay)),
                  "Stop making thumbnails (Esc)");
        // The arrow with the hourglass, over any control, live or not, for the whole run.
        for (HWND over : {PeerOf(model->cmdHelp), PeerOf(model->filFile)}) {
            // WM_SETCURSOR carries the window under the mouse in wParam. A true result says the
            // main window chose the cursor itself, so the control below gets no chance to replace
            // it.
            EXPECT_TRUE(SendMessageW(Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(over),
                                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
            // System cursors are shared, so loading one again gives the same handle and the two
            // can be compared directly.
            EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_APPSTARTING));
        }
        if (!pressed) {
            // Set before the key is pressed: PressKey pumps messages, and if that led back into
            // this hook, Esc would be pressed a second time.
            pressed = true;
            PressKey(Window(), VK_ESCAPE);
        }
        view->PumpPending();
    };
    SendMessageW(PeerOf(model->cmdDisplay), BM_CLICK, 0, 0);

    ASSERT_FALSE(seen.empty());
    // Only the first caption is fixed, at 0 of 2. How many more follow depends on how soon the run
    // notices Esc.
    EXPECT_EQ(seen.front(), caption + " - thumbnails 0 of 2");
    std::string page;
    ASSERT_TRUE(ReadBytes(folder / "Corvane.htm", page));
    EXPECT_EQ(page, "earlier page");
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(Text(Window()), caption + " - stopped, no page written");
    EXPECT_EQ(Text(PeerOf(model->cmdDisplay)), "Display");
    EXPECT_EQ(TooltipOf(view->Tooltips(), Window(), PeerOf(model->cmdDisplay)),
              "Display images in the list");
    // GetCursor gives the cursor last set, which is still the one from the run, so the window is
    // asked to choose again before the check.
    SendMessageW(Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(PeerOf(model->cmdHelp)),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_TRUE(IsWindowEnabled(PeerOf(model->drvDisk)));
    EXPECT_TRUE(IsWindowEnabled(PeerOf(model->cmdExit)));
    EXPECT_FALSE(MenuGrayed(Window(), view->CommandId(model->mnuFileExit)));
    // The hook refers to locals of this test and expects a run in progress, so it is removed
    // before the next action.
    model->pumpEvents = nullptr;

    // The word stays until the next action: here a click on a type box.
    ClickWithMouse(PeerOf(model->chkPNG));
    EXPECT_EQ(model->chkPNG.Value(), 0);
    EXPECT_EQ(Text(Window()), caption);
}

// With Thumbnails ticked the Pixels box chosen and typed into with the mouse and the keyboard
// says in its tooltip what the thumbnails use; Ctrl+B's Display tells it once.
TEST_F(ViewCommands, WithThumbnailsThePixelBoxTellsWhatTheThumbnailsUse) {
    FakeCodec codec(fileSystem);
    services.imageCodec = &codec;
    ASSERT_TRUE(WriteBytes(folder / "big.jpg", Jpeg(4000, 3000)));
    Restart();
    // Fetched after Restart, which destroys the old window and its controls; an earlier handle
    // would be dead.
    HWND box = PeerOf(model->txtHeight);
    // The separator comes from the regional settings of the machine, so the text is "1,000" where
    // that is a comma and something else elsewhere.
    const std::string largest = "1" + regional.Get().thousands + "000";
    ChooseMenu(model->mnuFileThumbnails);
    EXPECT_EQ(TooltipOf(view->Tooltips(), Window(), box), "<none>");  // "Full"
    // Choosing Pixels enables the box, which already holds 4500. That is above the limit of 1,000,
    // so the tooltip appears at once, before anything is typed.
    ClickWithMouse(PeerOf(model->optHeightPixel));
    ASSERT_TRUE(IsWindowEnabled(box));
    EXPECT_EQ(TooltipOf(view->Tooltips(), Window(), box),
              "Thumbnails use 200 pixels high: 4500 is more than " + largest);

    ASSERT_TRUE(Focus(box));
    // Selects the whole text, so that the first key replaces 4500 instead of adding to it.
    SendMessageW(box, EM_SETSEL, 0, -1);
    TypeKeys(box, "1507x");
    EXPECT_EQ(Text(box), "1507x");
    EXPECT_EQ(model->txtHeight.Text(), "1507x");
    const std::string tip = "Thumbnails use 200 pixels high: \"1507x\" is not a number";
    EXPECT_EQ(TooltipOf(view->Tooltips(), Window(), box), tip);

    // Two presses give one dialog but two shell calls: the message comes only the first time, and
    // the page is displayed both times.
    PressKey(box, 'B', true);
    PressKey(box, 'B', true);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // The dialog opens with the tooltip's words up to its colon, "Thumbnails use 200 pixels high",
    // and then goes on with its own reason and advice.
    EXPECT_EQ(dialogs.calls[0].text, tip.substr(0, tip.find(':')) +
                                         ": the Pixel Height \"1507x\" is not a number. Type a "
                                         "number of pixels up to " +
                                         largest + ", or choose Full.");
    EXPECT_EQ(shell.calls.size(), 2u);

    ChooseMenu(model->mnuFileThumbnails);
    EXPECT_EQ(TooltipOf(view->Tooltips(), Window(), box), "<none>");
}

// The button must say "Building" on screen while the page is written, not only once the click
// is over: the heading's date is read while the page file is open.
TEST_F(ViewCommands, TheDisplayButtonSaysBuildingWhileThePageIsWritten) {
    HWND button = PeerOf(model->cmdDisplay);
    std::vector<std::string> seen;
    // The clock serves as a probe: its hook runs in the middle of the build, when the button can
    // be read as a user would see it.
    clock.onNow = [&] { seen.push_back(Text(button)); };
    SendMessageW(button, BM_CLICK, 0, 0);
    clock.onNow = nullptr;
    ASSERT_EQ(shell.calls.size(), 1u);
    // Comparing the whole vector also fixes the count: the clock is read once for a page.
    EXPECT_EQ(seen, std::vector<std::string>{"Building"});
    EXPECT_EQ(Text(button), "Display");
}

TEST_F(ViewCommands, AnEarlierPageHeldOpenByAnotherProgramSendsThePageToDriveC) {
    const std::string fallback = "c:\\Corvane.htm";
    // A page left on drive C by an earlier run would otherwise pass for the one this test expects.
    DeleteFileA(fallback.c_str());
    ASSERT_TRUE(WriteBytes(folder / "Corvane.htm", "earlier page\r\n"));
    // Open without sharing, as an editor or a viewer might hold it.
    HANDLE held = CreateFileA((folder / "Corvane.htm").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    SendMessageW(PeerOf(model->cmdDisplay), BM_CLICK, 0, 0);
    // Closed before the first assertion: a failing ASSERT leaves the test at once, and while the
    // handle is open the earlier page cannot be read back below.
    CloseHandle(held);

    EXPECT_TRUE(dialogs.calls.empty());
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].file, fallback);
    std::string page, earlier;
    ASSERT_TRUE(ReadBytes(fallback, page));
    // The fixed words take 47 characters and the root of the drive, such as "C:\", the other 3,
    // which makes the 50 compared.
    EXPECT_EQ(page.substr(0, 50),
              "<HTML><HEAD><TITLE> Corvane - Image Files from " + folder.path().substr(0, 3));
    // The last image followed by the closing tags shows that the page on drive C was written to
    // its end.
    EXPECT_NE(page.find("\\c.png\">\r\n</P></BODY></HTML>\r\n"), std::string::npos);
    ASSERT_TRUE(ReadBytes(folder / "Corvane.htm", earlier));
    EXPECT_EQ(earlier, "earlier page\r\n");
    // Nothing but the earlier page is left beside the images.
    WIN32_FIND_DATAA fd;
    // The stars on both sides also catch a temporary or renamed file that has the page's name
    // inside its own.
    HANDLE find = FindFirstFileA((folder / "*Corvane*").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::string> found;
    do found.push_back(fd.cFileName);
    while (FindNextFileA(find, &fd));
    FindClose(find);
    EXPECT_EQ(found, std::vector<std::string>{"Corvane.htm"});
    EXPECT_EQ(Text(PeerOf(model->cmdDisplay)), "Display");
    // This page lies outside the scratch folder, so the test has to delete it itself.
    DeleteFileA(fallback.c_str());
}

TEST_F(ViewCommands, TickingBoxesThroughTheRealControlsUpdatesCountAndDisplay) {
    HWND gif = PeerOf(model->chkGIF);
    SendMessageW(gif, BM_CLICK, 0, 0);
    EXPECT_EQ(model->chkGIF.Value(), 0);
    EXPECT_EQ(SendMessageW(gif, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The count is shown with a leading space. Three images less a.gif leave 2.
    EXPECT_EQ(Text(PeerOf(model->txtFileCount)), " 2");
    EXPECT_EQ(ListItems(PeerOf(model->filFile)), (std::vector<std::string>{"b.jpg", "c.png"}));

    SendMessageW(PeerOf(model->chkJPG), BM_CLICK, 0, 0);
    SendMessageW(PeerOf(model->chkPNG), BM_CLICK, 0, 0);
    EXPECT_EQ(Text(PeerOf(model->txtFileCount)), " 0");
    EXPECT_TRUE(ListItems(PeerOf(model->filFile)).empty());
    EXPECT_EQ(Text(PeerOf(model->cmdDisplay)), "Directory");
    EXPECT_FALSE(IsWindowEnabled(PeerOf(model->cmdDisplay)));
    EXPECT_TRUE(MenuGrayed(Window(), view->CommandId(model->mnuFileDisplay)));

    // Disabled, the three ways to Display do nothing (Wine still reports the button's click).
    SendMessageW(PeerOf(model->cmdDisplay), BM_CLICK, 0, 0);
    // Windows would not send a command for a greyed item, but ChooseMenu sends it regardless, so
    // the view or the model has to turn it down.
    ChooseMenu(model->mnuFileDisplay);
    PressKey(PeerOf(model->filFile), 'B', true);
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(dialogs.calls.empty());

    SendMessageW(gif, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(gif, BM_GETCHECK, 0, 0), BST_CHECKED);
    // A keyboard user on Display when it goes off is moved on to the next control.
    ASSERT_TRUE(Focus(PeerOf(model->cmdDisplay)));
    // Changed through the model, because a mouse click on the box would take the focus away from
    // Display before it goes off.
    model->chkGIF.SetValue(0);
    EXPECT_FALSE(IsWindowEnabled(PeerOf(model->cmdDisplay)));
    EXPECT_EQ(GetFocus(), PeerOf(model->filFile));
    model->chkGIF.SetValue(1);
    EXPECT_EQ(Text(PeerOf(model->txtFileCount)), " 1");
    EXPECT_EQ(Text(PeerOf(model->cmdDisplay)), "Display");
    EXPECT_TRUE(IsWindowEnabled(PeerOf(model->cmdDisplay)));
    EXPECT_FALSE(MenuGrayed(Window(), view->CommandId(model->mnuFileDisplay)));
}

TEST_F(ViewCommands, OptionsEnableTheirBoxAndTypingReachesTheModel) {
    HWND height = PeerOf(model->txtHeight), width = PeerOf(model->txtWidth);
    SendMessageW(PeerOf(model->optHeightPixel), BM_CLICK, 0, 0);
    EXPECT_TRUE(model->optHeightPixel.Value());
    EXPECT_EQ(SendMessageW(PeerOf(model->optHeightPixel), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(PeerOf(model->optHeightFull), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(IsWindowEnabled(height));
    EXPECT_FALSE(IsWindowEnabled(width));

    // Set on the control and not in the model, so the text can reach the model only through the
    // notification the box sends its parent.
    SetWindowTextW(height, L"120");
    EXPECT_EQ(model->txtHeight.Text(), "120");

    SendMessageW(PeerOf(model->optHeightFull), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(height));
    // Choosing Full disables the box but keeps its number for the next time Pixels is chosen.
    EXPECT_EQ(Text(height), "120");

    // The arrow keys move within the frame's pair and choose as they go.
    ASSERT_TRUE(Focus(PeerOf(model->optWidthFull)));
    PressKey(PeerOf(model->optWidthFull), VK_DOWN);
    EXPECT_EQ(GetFocus(), PeerOf(model->optWidthPixel));
    EXPECT_TRUE(model->optWidthPixel.Value());
    EXPECT_TRUE(IsWindowEnabled(width));

    // A change the program makes shows in the box.
    model->txtWidth.SetText("300");
    EXPECT_EQ(Text(width), "300");
}

TEST_F(ViewCommands, ClosingTheWindowAndExitRunTheUnloadWork) {
    // The process does not really end here, so all five ways run one after another on the same
    // window, without a Restart between them.
    for (auto close : std::vector<std::function<void()>>{
             [&] { SendMessageW(Window(), WM_CLOSE, 0, 0); },
             [&] { SendMessageW(PeerOf(model->cmdExit), BM_CLICK, 0, 0); },
             [&] { ChooseMenu(model->mnuFileExit); },
             // The end of the session, by logging off and by shutting down.
             [&] { SendMessageW(Window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); },
             [&] { SendMessageW(Window(), WM_ENDSESSION, TRUE, 0); }}) {
        // Emptied on each pass, so that the settings written by one way of closing cannot count
        // for the next.
        settings.writes.clear();
        close();
        // The end of the process arrives as an exception, which the view holds until it is asked
        // for. The test must take it here, since nothing comes out of the SendMessage call itself.
        std::exception_ptr ended = view->TakeException();
        ASSERT_TRUE(ended);
        // An exception_ptr cannot be looked into; rethrowing it is the way to learn its type and
        // read the exit code.
        try {
            std::rethrow_exception(ended);
        } catch (const ProcessEnded& e) {
            EXPECT_EQ(e.code, 0);
        } catch (...) {
            ADD_FAILURE() << "not the end of the process";
        }
        // The settings were written on the way out.
        EXPECT_FALSE(settings.writes.empty());
    }
}

}  // namespace
}  // namespace corvane::testing
