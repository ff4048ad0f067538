// The program's entry: the Win32 services, the form model, its view and the message loop.
#include <windows.h>
#include <commctrl.h>
// The platform interface has a MessageBox member; the Windows macro would rename it.
#undef MessageBox

#include <exception>
#include <string>

#include "app/batch.h"
#include "identity.h"
#include "platform/win32/console.h"
#include "platform/win32/interruption.h"
#include "platform/win32/win32_platform.h"
#include "ui/frm_corvane.h"
#include "ui/win32/accessible_names.h"
#include "ui/win32/help_viewer.h"
#include "ui/win32/main_view.h"

using namespace corvane;

namespace {

std::string Describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

class ConsoleOutput : public app::BatchOutput {
public:
    void Line(const std::string& text) override { lines_.Out(text); }
    void ErrorLine(const std::string& text) override { lines_.Err(text); }
    bool ShowsProgress() const override { return lines_.OutIsConsole(); }
    void Progress(const std::string& text) override { lines_.OutProgress(text); }

private:
    platform::win32::ConsoleLines lines_;
};

// "corvane /index ...": pages without the window, settings or browser. Ctrl+C, Ctrl+Break, the
// console closing and the session ending stop it (exit code 3).
int RunBatchMode(const std::string& argument) {
    platform::win32::Win32Platform platform;
    ConsoleOutput output;
    // Kept to the end of the process: a handler may still be waiting on it as the run returns.
    auto* interruption = new platform::win32::Interruption;
    interruption->Listen();
    return app::RunBatch(argument, platform.WithoutWindow(), output,
                         [interruption] { return interruption->Requested(); });
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    {
        const std::string argument = platform::win32::Win32Process().Argument();
        if (app::IsBatchCommand(argument)) return RunBatchMode(argument);
    }

    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&icc);

    platform::win32::Win32Platform platform;
    ui::win32::HelpViewerWindow help(instance, platform.dialogs);
    ui::frmCorvane model(platform.Bundle(&help));
    // COM on this thread, for the names screen readers read; it ends after the window.
    ui::win32::OleaccNames names;
    ui::win32::MainView view(model, names);
    if (!view.Create(instance)) return 1;

    // The Load event runs on the hidden window; it is shown with the state start-up set, on a
    // screen.
    model.Form_Load();
    view.KeepOnScreen();
    ShowWindow(view.Window(), show);
    UpdateWindow(view.Window());

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (view.PreTranslate(msg) || help.PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Handlers trap their own failures; anything else is reported and the window stays.
        if (std::exception_ptr e = view.TakeException())
            platform.dialogs.MessageBox(model.ownerWindow, "Unexpected error: " + Describe(e),
                                        MB_OK | MB_ICONEXCLAMATION, identity::kProductName);
        if (!IsWindow(view.Window())) break;
    }
    return 0;
}
