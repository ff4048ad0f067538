// Start-up: the window's Load event. Reads what the last run kept, lays the window out, gives the
// controls their starting states and opens the start directory.
#include "ui/startup.h"

#include <charconv>
#include <cmath>
#include <string>

#include "ui/settings.h"
#include "identity.h"
#include "index/formats.h"
#include "platform/windows_path.h"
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

std::string frmCorvane::DriveForShare(const std::string& documents) {
    for (int n = 1; n <= 9; ++n) {
        const std::string& recent = mnuDir(n).Caption();
        if (IsDriveText(recent.substr(0, 2))) return recent.substr(0, 2);
    }
    return IsDriveText(documents.substr(0, 2)) ? documents.substr(0, 2) : "C:";
}

void frmCorvane::Form_Load() {
    Action startUp(*this);
    const platform::Services& s = services_;
    const std::string app = identity::kProductName;

    // The documents folder, the default of every recent directory. A lookup that cannot be made
    // at all counts as a failed one.
    std::string documents = "C:\\My Documents";
    try {
        std::string found;
        if (s.documents->Find(found)) documents = found;
    } catch (...) {
    }

    // The caption names the directory the process was started in, until the refresh names the
    // start directory.
    std::string startedIn;
    try {
        startedIn = s.location->CurrentDirectory();
    } catch (...) {
    }
    form.SetCaption(app + " - " + startedIn);

    // Geometry, each value applied before the next is read. A value that is no number, or one
    // the window cannot take, gives way to its default.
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
        if (!ParseGeometry(ReadSetting(s, app, "Settings", g.key, g.defaultText), g.isSize, value))
            ParseGeometry(g.defaultText, g.isSize, value);
        (form.*g.set)(value);
    }

    // Recent directories.
    for (int n = 1; n <= 9; ++n)
        mnuDir(n).SetCaption(
            ReadSetting(s, app, "RecentDir", "Dir" + std::to_string(n), documents));

    // Layout, then the help file beside the program.
    Form_Resize();
    diaCommon.HelpFile = JoinPath(s.process->ProgramDirectory(), identity::kHelpFileName);

    // Starting states: nothing to display yet, every type ticked, both sizes full.
    cmdDisplay.SetEnabled(false);
    mnuFileDisplay.SetEnabled(false);
    chkGIF.SetValue(1);
    chkJPG.SetValue(1);
    chkPNG.SetValue(1);
    optHeightFull.Choose();
    optWidthFull.Choose();

    // Pixel values; the defaults are the laid-out window's size less 500, as they stand.
    txtHeight.SetText(ReadSetting(s, app, "Settings", "PixHeight",
                                  index::SignedNumberText(form.Height() - 500.0f)));
    txtWidth.SetText(ReadSetting(s, app, "Settings", "PixWidth",
                                 index::SignedNumberText(form.Width() - 500.0f)));

    // The thumbnail page: only a stored "1" turns it on.
    mnuFileThumbnails.SetChecked(ReadSetting(s, app, "Settings", "Thumbnails", "0") == "1");

    // The pixel boxes wait for "Pixels" to be chosen.
    txtHeight.SetEnabled(false);
    txtWidth.SetEnabled(false);

    // The start time, fixed for the rest of the run.
    mnuDateTime.SetCaption(index::FormatDateTimeMinutes(s.clock->Now(), s.regional->Get()));

    // From here on a failed step lands in "c:\" and start-up goes on with the next one. When even
    // "c:\" cannot be made current, the directory the process started in is used.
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
    // True when the step went through.
    auto step = [&land](auto&& body) {
        try {
            body();
            return true;
        } catch (...) {
            land();
            return false;
        }
    };

    // The argument, with one pair of enclosing quotes removed.
    std::string argument;
    step([&] { argument = StartArgument(s.process->Argument()); });

    // The start directory: recent item 1, or the argument's directory (the argument itself when
    // it is a directory, otherwise the part before the name it matches).
    std::string startDirectory;
    if (argument.empty()) {
        startDirectory = mnuDir(1).Caption();
    } else {
        std::string found;
        step([&] { found = s.fileSystem->FindFirst(argument); });
        uint32_t attributes = 0;
        if (!step([&] { attributes = s.fileSystem->Attributes(argument); })) {
            startDirectory = argument;
        } else if (attributes & platform::kAttrDirectory) {
            startDirectory = argument;
        } else if (found.size() >= argument.size()) {
            land();
        } else {
            startDirectory = argument.substr(0, argument.size() - found.size() - 1);
        }
    }
    if (startDirectory.empty() && !failed)
        step([&] { startDirectory = s.location->CurrentDirectory(); });

    // Enter it. A share's folder has no drive: the drive list shows the drive of the most recent
    // folder on a drive, or the documents folder's (on a first start they are the same).
    if (platform::IsNetworkPath(startDirectory))
        step([&] { s.location->ChangeDrive(DriveForShare(documents)); });
    else
        step([&] { s.location->ChangeDrive(startDirectory); });
    step([&] { s.location->ChangeDirectory(startDirectory); });

    // Point the lists at the current directory; their Change events refresh on the way.
    step([&] { ShowDriveOf(s.location->CurrentDirectory()); });
    step([&] { dirDirectory.SetPath(s.location->CurrentDirectory()); });
    step([&] { filFile.SetPath(s.location->CurrentDirectory()); });

    // Let the window handle what start-up has queued so far.
    step([&] { s.process->ProcessPendingEvents(); });

    // The count, the Display command, the caption and the recent list for the listed folder.
    step([&] { SetBuild(); });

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
