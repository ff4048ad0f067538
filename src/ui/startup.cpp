// Start-up: the window's Load event. Reads what the last run kept, lays the window out, gives the
// controls their starting states and opens the start directory.
#include "ui/startup.h"

#include <charconv>
#include <cmath>
#include <string>

#include "ui/settings.h"
#include "identity.h"
#include "index/formats.h"
#include "ui/frm_corvane.h"
#include "ui/paths.h"

namespace corvane::ui {

namespace {
constexpr float kMaxTwips = 32767.0f * 15.0f;
}  // namespace

bool ParseGeometry(const std::string& text, bool isSize, float& value) {
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return false;
    const size_t end = text.find_last_not_of(' ') + 1;
    if (text[begin] == '+') ++begin;
    if (begin >= end) return false;
    // Only plain decimal forms: no "inf", "nan" or hexadecimal.
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    float v = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
    if (std::fabs(v) > kMaxTwips) return false;
    if (isSize && !(v > 0)) return false;
    value = v;
    return true;
}

std::string StartArgument(const std::string& commandLineText) {
    if (commandLineText.size() >= 2 && commandLineText.front() == '"' &&
        commandLineText.back() == '"')
        return commandLineText.substr(1, commandLineText.size() - 2);
    return commandLineText;
}

}  // namespace corvane::ui

namespace corvane::ui {

void frmCorvane::Form_Load() {
    Action startUp(*this);
    const platform::Services& s = services_;
    const std::string app = identity::kProductName;

    // 1. Documents folder, the default of every recent directory.
    std::string documents = "C:\\My Documents";
    try {
        std::string found;
        if (s.documents->Find(found)) documents = found;
    } catch (...) {
        // The lookup could not be made at all: same as a failed one.
    }

    // 2. Caption: the directory the process was started in, until the refresh names the start
    // directory.
    std::string startedIn;
    try {
        startedIn = s.location->CurrentDirectory();
    } catch (...) {
    }
    form.SetCaption(app + " - " + startedIn);

    // 3. Geometry, each value applied before the next is read. A value that is no number, or
    // one the window cannot take, gives way to its default.
    struct GeometryKey {
        const char* key;
        const char* defaultText;
        void (Form::*set)(float);
        bool isSize;
    };
    const GeometryKey geometry[] = {
        {"Top", "100", &Form::SetTop, false},
        {"Left", "100", &Form::SetLeft, false},
        {"Height", "5000", &Form::SetHeight, true},
        {"Width", "6700", &Form::SetWidth, true},
    };
    for (const GeometryKey& g : geometry) {
        float value = 0;
        if (!ui::ParseGeometry(ui::ReadSetting(s, app, "Settings", g.key, g.defaultText),
                                g.isSize, value))
            ui::ParseGeometry(g.defaultText, g.isSize, value);
        (form.*g.set)(value);
    }

    // 4. Recent directories.
    for (int n = 1; n <= 9; ++n)
        mnuDir(n).SetCaption(
            ui::ReadSetting(s, app, "RecentDir", "Dir" + std::to_string(n), documents));

    // 5. Layout.
    Form_Resize();

    // 6. Help file beside the program.
    diaCommon.HelpFile = JoinPath(s.process->ProgramDirectory(), identity::kHelpFileName);

    // 7-9. Starting states.
    cmdDisplay.SetEnabled(false);
    mnuFileDisplay.SetEnabled(false);
    chkGIF.SetValue(1);
    chkJPG.SetValue(1);
    chkPNG.SetValue(1);
    optHeightFull.Choose();
    optWidthFull.Choose();

    // 10. Pixel values; the defaults are the laid-out window's size less 500, as they stand.
    txtHeight.SetText(ui::ReadSetting(s, app, "Settings", "PixHeight",
                                       index::SignedNumberText(form.Height() - 500.0f)));
    txtWidth.SetText(ui::ReadSetting(s, app, "Settings", "PixWidth",
                                      index::SignedNumberText(form.Width() - 500.0f)));

    // The thumbnail page: only a stored "1" turns it on.
    mnuFileThumbnails.SetChecked(ui::ReadSetting(s, app, "Settings", "Thumbnails", "0") == "1");

    // 11.
    txtHeight.SetEnabled(false);
    txtWidth.SetEnabled(false);

    // 12. Start time, fixed for the rest of the run.
    mnuDateTime.SetCaption(index::FormatDateTimeMinutes(s.clock->Now(), s.regional->Get()));

    // 13. From here on a failure lands in "c:\" and start-up goes on with the next operation.
    // When even "c:\" cannot be made current, the directory the process started in is used.
    bool failed = false;
    auto land = [&] {
        failed = true;
        try {
            s.location->ChangeDrive("c:\\");
            s.location->ChangeDirectory("c:\\");
            return;
        } catch (...) {
        }
        try {
            s.location->ChangeDrive(startedIn);
            s.location->ChangeDirectory(startedIn);
        } catch (...) {
        }
    };

    // 14. The argument.
    std::string argument;
    try {
        argument = ui::StartArgument(s.process->Argument());
    } catch (...) {
        land();
        argument.clear();
    }

    // 15. Start directory: recent item 1, or the argument's directory.
    std::string startDirectory;
    if (argument.empty()) {
        startDirectory = mnuDir(1).Caption();
    } else {
        std::string found;
        try {
            found = s.fileSystem->FindFirst(argument);
        } catch (...) {
            land();
            found.clear();
        }
        uint32_t attributes = 0;
        bool exists = true;
        try {
            attributes = s.fileSystem->Attributes(argument);
        } catch (...) {
            land();
            exists = false;
            startDirectory = argument;
        }
        if (exists) {
            if (attributes & platform::kAttrDirectory) {
                startDirectory = argument;
            } else if (found.size() >= argument.size()) {
                land();
                startDirectory.clear();
            } else {
                startDirectory = argument.substr(0, argument.size() - found.size() - 1);
            }
        }
    }
    if (startDirectory.empty() && !failed) {
        try {
            startDirectory = s.location->CurrentDirectory();
        } catch (...) {
            land();
        }
    }

    // 16. Enter it.
    try {
        s.location->ChangeDrive(startDirectory);
    } catch (...) {
        land();
    }
    try {
        s.location->ChangeDirectory(startDirectory);
    } catch (...) {
        land();
    }

    // 17. Point the lists at the current directory; their Change events refresh on the way.
    try {
        drvDisk.SetDrive(s.location->CurrentDirectory());
    } catch (...) {
        land();
    }
    try {
        dirDirectory.SetPath(s.location->CurrentDirectory());
    } catch (...) {
        land();
    }
    try {
        filFile.SetPath(s.location->CurrentDirectory());
    } catch (...) {
        land();
    }

    // 18.
    try {
        s.process->ProcessPendingEvents();
    } catch (...) {
        land();
    }

    // 19.
    try {
        SetBuild();
    } catch (...) {
        land();
    }

    // A failure inside a list's Change event can leave the lists apart from the working
    // location: show the current directory everywhere, or the nearest place that works.
    if (!PlaceIsConsistent()) {
        std::string current;
        try {
            current = s.location->CurrentDirectory();
        } catch (...) {
        }
        if (current.empty() || !TryEnter(current)) RestoreLastGood();
    }
}

}  // namespace corvane::ui
