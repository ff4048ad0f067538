// Shutdown: the window's Unload event. Saves what the next run restores, then ends the process.
#include <cstdlib>
#include <string>

#include "ui/settings.h"
#include "identity.h"
#include "index/formats.h"
#include "ui/frm_corvane.h"

namespace corvane::ui {

void frmCorvane::Form_Unload(int& /*cancel: nothing can keep the window open*/) {
    const std::string app = identity::kProductName;
    // A write the store refuses, or one that fails outright, must not keep the rest from being
    // saved nor the program from ending.
    auto write = [&](const char* section, const std::string& key, const std::string& value) {
        try {
            ui::WriteSetting(services_, app, section, key, value);
        } catch (...) {
        }
    };
    // A minimized window's bounds are not the ones the user would want back.
    if (form.State() != WindowState::Minimized) {
        write("Settings", "Top", index::SingleText(form.Top()));
        write("Settings", "Left", index::SingleText(form.Left()));
        write("Settings", "Height", index::SingleText(form.Height()));
        write("Settings", "Width", index::SingleText(form.Width()));
        write("Settings", "PixHeight", txtHeight.Text());
        write("Settings", "PixWidth", txtWidth.Text());
        write("Settings", "Thumbnails", mnuFileThumbnails.Checked() ? "1" : "0");
    }
    for (int n = 1; n <= 9; ++n) write("RecentDir", "Dir" + std::to_string(n), mnuDir(n).Caption());
    services_.process->ExitNow(0);
    std::abort();  // ExitNow does not come back; the compiler cannot see that through the call
}

}  // namespace corvane::ui
