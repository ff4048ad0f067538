// The window's design: every control's place, size, caption, design values, tooltip and tab
// index, the menus, and the event table that wires each event to its handler.
#include "ui/frm_corvane.h"

namespace corvane::ui {

namespace {

// One row of the layout table: a control with its place in twips, its text, its tooltip and its
// tab index. A control inside a frame is placed from the frame's corner, which is why
// optHeightFull and optWidthFull can both stand at 120, 240: their frames start at tops 0 and 600,
// so on the form they sit at 240 and 840.
struct Design {
    Control* control;
    float left, top, width, height;
    const char* caption;  // caption or text; nullptr when the control has none
    const char* tooltip;
    int tab;
};

// Copies one row into its control. The casts pick the setter that fits the control's real type, so
// a single table serves captioned controls, text boxes and lists alike.
void Apply(const Design& d) {
    d.control->SetBounds({d.left, d.top, d.width, d.height});
    // A null text leaves the control's own alone, while an empty one, as for txtFileCount, is
    // still set.
    if (d.caption) {
        if (auto* c = dynamic_cast<CaptionControl*>(d.control)) c->SetCaption(d.caption);
        if (auto* t = dynamic_cast<TextBox*>(d.control)) t->SetText(d.caption);
    }
    d.control->tooltip = d.tooltip ? d.tooltip : "";
    d.control->tabIndex = d.tab;
}

}  // namespace

// Changes one edge by writing back the whole rectangle, so the other three values stay as they
// were and the change takes the same path through SetBounds as any other move.
void Form::SetLeft(float v) {
    TwipsRect r = Bounds();
    r.left = v;
    SetBounds(r);
}

void Form::SetTop(float v) {
    TwipsRect r = Bounds();
    r.top = v;
    SetBounds(r);
}

// Setting the state it already has tells the observer nothing. The new state is stored before
// Changed runs, so whoever reacts to the notice reads the new value.
void Form::SetState(WindowState state) {
    if (state_ == state) return;
    state_ = state;
    Changed(Prop::WindowState);
}

// Builds the window in the order the header declares its members: the folder cache and the dialog
// wrapper come first because the lists below take a reference to the cache. Both wrap the services
// the caller passed in, which must outlive the window.
frmCorvane::frmCorvane(const platform::Services& services)
    : folders_(*services.fileSystem),
      dialogs_(*this, *services.dialogs),
      drvDisk(observer, "drvDisk", &form, *services.location),
      dirDirectory(observer, "dirDirectory", &form, folders_, *services.location,
                   *services.collation),
      filFile(observer, "filFile", &form, folders_, *services.collation),
      diaCommon(observer, "diaCommon", &form, *services.help),
      services_(services) {
    // services_ is this window's own copy, so pointing it at the two wrappers leaves the caller's
    // structure unchanged. From here on a handler that uses services_ reads folders through the
    // cache and shows its message boxes through FlushingDialogs.
    services_.fileSystem = &folders_;
    services_.dialogs = &dialogs_;
    form.SetCaption("Corvane - Display a sorted list of GIF & JPG files");
    // Outer size of a window whose client area is the design area (title bar, menu bar and
    // borders of a classic window); start-up replaces it with the stored geometry.
    form.SetBounds({0, 0, 5775 + 120, 3555 + 690});

    // Tab indexes run from 0 to 18 without a gap. The form, the common dialog and the menus have
    // no row and get their values separately.
    const Design table[] = {
        {&drvDisk, 120, 720, 2055, 330, nullptr, "Select drive", 0},
        {&dirDirectory, 120, 1080, 2460, 2250, nullptr, "Select directory", 1},
        {&cmdDisplay, 4800, 120, 855, 330, "Display", "Display images in the list", 2},
        {&fraListType, 120, 0, 2415, 615, "Graphic List Type", nullptr, 3},
        {&filFile, 2640, 1320, 3015, 2130, nullptr, "These images are included in list", 4},
        {&chkGIF, 120, 240, 615, 255, "*.gif", "Include gif files", 5},
        {&chkJPG, 840, 240, 615, 255, "*.jpg", "Include jpg files", 6},
        {&txtFileCount, 2160, 720, 375, 210, "", "Number of graphic files", 7},
        {&cmdHelp, 4800, 480, 855, 330, "Help", "How to use Corvane", 8},
        {&cmdExit, 4800, 840, 855, 330, "Exit", "Save options and Exit Corvane", 9},
        {&chkPNG, 1560, 240, 735, 255, "*.png", nullptr, 10},
        {&fraHeight, 2640, 0, 2055, 615, "Pixel Height", nullptr, 11},
        {&fraWidth, 2640, 600, 2055, 615, "Pixel Width", nullptr, 12},
        {&optHeightFull, 120, 240, 615, 210, "Full", nullptr, 13},
        {&optHeightPixel, 720, 240, 735, 255, "Pixels", nullptr, 14},
        {&txtHeight, 1440, 240, 495, 255, "0", nullptr, 15},
        {&optWidthFull, 120, 240, 615, 210, "Full", nullptr, 16},
        {&optWidthPixel, 720, 240, 735, 255, "Pixels", nullptr, 17},
        {&txtWidth, 1440, 240, 495, 255, "0", nullptr, 18},
    };
    for (const Design& d : table) Apply(d);

    // Names for screen readers, told apart where the captions repeat (the two frames' "Full"
    // and "Pixels").
    const struct {
        // One row per control that is given a spoken name. The frames have none; their meaning is
        // carried in the names of the option buttons, such as "Height: full size".
        Control* control;
        const char* name;
        const char* description;
    } spoken[] = {
        {&drvDisk, "Drive", "The drive whose folders are listed"},
        {&dirDirectory, "Folders", "Open a folder to list its images"},
        {&filFile, "Files", "These images are included in the list"},
        {&txtFileCount, "Number of files", "Number of graphic files in the list"},
        {&cmdDisplay, "Display", "Write the list of images as a web page and open it"},
        {&cmdHelp, "Help", "How to use Corvane"},
        {&cmdExit, "Exit", "Save options and exit Corvane"},
        {&chkGIF, "GIF files", "Include GIF files in the list"},
        {&chkJPG, "JPEG files", "Include JPG files in the list"},
        {&chkPNG, "PNG files", "Include PNG files in the list"},
        {&optHeightFull, "Height: full size", "Images keep their own height on the page"},
        {&optHeightPixel, "Height: set in pixels", "Images are shown as high as the pixels typed"},
        {&txtHeight, "Height in pixels", "Height of the images on the page"},
        {&optWidthFull, "Width: full size", "Images keep their own width on the page"},
        {&optWidthPixel, "Width: set in pixels", "Images are shown as wide as the pixels typed"},
        {&txtWidth, "Width in pixels", "Width of the images on the page"},
    };
    for (const auto& s : spoken) {
        s.control->accessibleName = s.name;
        s.control->accessibleDescription = s.description;
    }

    // Design-time values beyond place and caption.
    cmdDisplay.SetEnabled(false);
    fraListType.foreColor = kColorMenuText;
    filFile.backColor = kColorInfoBk;
    filFile.foreColor = kColorInfoText;
    txtFileCount.border = false;
    txtFileCount.alignment = Align::Right;
    txtFileCount.backColor = kColorMenu;
    txtHeight.alignment = Align::Right;
    txtWidth.alignment = Align::Right;
    // Both buttons of a frame get the same list, themselves included. The lists stay separate so
    // that a choice of height is independent of the choice of width.
    optHeightFull.group = optHeightPixel.group = {&optHeightFull, &optHeightPixel};
    optWidthFull.group = optWidthPixel.group = {&optWidthFull, &optWidthPixel};
    diaCommon.SetVisible(false);
    // The boxes start ticked; no handler is attached yet, so nothing runs.
    chkGIF.SetValue(1);
    chkJPG.SetValue(1);
    chkPNG.SetValue(1);

    mnuFile.SetCaption("&File");
    mnuFileDisplay.SetCaption("&Display");
    mnuFileDisplay.shortcut = "Ctrl+B";
    mnuFileThumbnails.SetCaption("&Thumbnails");
    mnuFileExit.SetCaption("E&xit");
    mnuFileDash.SetCaption("-");
    // Slot 0 stays null, so mnuDir(0) must not be called; a number above 9 makes at() throw. All
    // nine items share the name "mnuDir" and differ by their index. They get no caption here.
    for (int n = 1; n <= 9; ++n) {
        mnuDirItems[n] =
            std::make_unique<MenuItem>(observer, "mnuDir", Kind::MenuItem, &mnuFile, n);
    }
    mnuHelp.SetCaption("&Help");
    mnuHelpTopics.SetCaption("Topics");
    mnuHelpUse.SetCaption("How to Use");
    mnuHelpUse.shortcut = "F1";
    mnuHelpAbout.SetCaption("About");
    mnuDateTime.SetCaption("DateTime");

    // Find searches this list, so a control left out of it cannot be found by name. The pointers
    // stay good because the controls are members of the window or, for the recent items, owned by
    // mnuDirItems.
    all_ = {&form,           &drvDisk,   &dirDirectory,   &cmdDisplay,        &fraListType,
            &filFile,        &chkGIF,    &chkJPG,         &txtFileCount,      &cmdHelp,
            &cmdExit,        &chkPNG,    &fraHeight,      &fraWidth,          &optHeightFull,
            &optHeightPixel, &txtHeight, &optWidthFull,   &optWidthPixel,     &txtWidth,
            &diaCommon,      &mnuFile,   &mnuFileDisplay, &mnuFileThumbnails, &mnuFileExit,
            &mnuFileDash};
    // The recent items follow the dash and come before the Help menu, as on screen. They must
    // already exist, since mnuDir dereferences its slot.
    for (int n = 1; n <= 9; ++n) all_.push_back(&mnuDir(n));
    // The casts give the braced list one element type; without them the mix of addresses would
    // still be MenuItem pointers, not the Control pointers the loop names.
    for (Control* c : {static_cast<Control*>(&mnuHelp), static_cast<Control*>(&mnuHelpTopics),
                       static_cast<Control*>(&mnuHelpUse), static_cast<Control*>(&mnuHelpAbout),
                       static_cast<Control*>(&mnuDateTime)})
        all_.push_back(c);

    // Comes last, so that none of the values set above can run a handler on a half-built window,
    // and because the recent items must exist before their clicks are attached.
    WireEvents();
}

// Members go in reverse order of declaration, so the lists are gone before the folder cache they
// refer to.
frmCorvane::~frmCorvane() = default;

// Name and index must both match exactly, and the first match wins. Find("mnuDir", 3) gives the
// third recent item, but Find("mnuDir") gives null because those indexes start at 1.
Control* frmCorvane::Find(const std::string& name, int index) const {
    for (Control* c : all_)
        if (c->Name() == name && c->Index() == index) return c;
    return nullptr;
}

void frmCorvane::WireEvents() {
    drvDisk.onChange = [this] { RaiseChange(&frmCorvane::drvDisk_Change); };
    dirDirectory.onChange = [this] { RaiseChange(&frmCorvane::dirDirectory_Change); };
    filFile.onDblClick = [this] { filFile_DblClick(); };
    chkGIF.onClick = [this] { chkGIF_Click(); };
    chkJPG.onClick = [this] { chkJPG_Click(); };
    chkPNG.onClick = [this] { chkPNG_Click(); };
    cmdDisplay.onClick = [this] { cmdDisplay_Click(); };
    mnuFileDisplay.onClick = [this] { mnuFileDisplay_Click(); };
    mnuFileThumbnails.onClick = [this] { mnuFileThumbnails_Click(); };
    cmdExit.onClick = [this] { cmdExit_Click(); };
    mnuFileExit.onClick = [this] { mnuFileExit_Click(); };
    for (int n = 1; n <= 9; ++n) mnuDir(n).onClick = [this, n] { mnuDir_Click(n); };
    cmdHelp.onClick = [this] { cmdHelp_Click(); };
    mnuHelpTopics.onClick = [this] { mnuHelpTopics_Click(); };
    mnuHelpUse.onClick = [this] { mnuHelpUse_Click(); };
    mnuHelpAbout.onClick = [this] { mnuHelpAbout_Click(); };
    mnuDateTime.onClick = [this] { mnuDateTime_Click(); };
    optHeightFull.onClick = [this] { optHeightFull_Click(); };
    optHeightPixel.onClick = [this] { optHeightPixel_Click(); };
    optWidthFull.onClick = [this] { optWidthFull_Click(); };
    optWidthPixel.onClick = [this] { optWidthPixel_Click(); };
    txtHeight.onChange = [this] { txtHeight_Change(); };
    txtWidth.onChange = [this] { txtWidth_Change(); };
}

}  // namespace corvane::ui
