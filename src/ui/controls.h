// The window's controls as plain objects. Each holds its properties and raises its events
// synchronously: a change made by program code raises the same event a user's action would, at
// once and nested inside the setter, and a setting that leaves the value unchanged raises
// nothing. The Win32 view observes every change and mirrors it into the real widget.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "index/file_list.h"
#include "platform/platform.h"
#include "ui/paths.h"

namespace corvane::ui {

enum class Kind {
    Form,
    CommandButton,
    CheckBox,
    OptionButton,
    TextBox,
    Frame,
    DriveList,
    DirList,
    FileList,
    Menu,      // a top-level menu of the menu bar
    MenuItem,  // an item of a drop-down menu ("-" is a separator)
    CommonDialog,
};

// Which property changed, for the view.
enum class Prop {
    Caption,
    Text,
    Enabled,
    Value,
    Visible,
    Bounds,
    Items,      // drive list's drives, directory list's folders, file list's names
    Selection,  // drive, path or selected position
    WindowState,
    Checked,       // a menu item's check mark
    ToolTip,       // a control's tooltip text
    MousePointer,  // the form's pointer over its window
};

// Windows system colour indices used by the design table; -1 means the control's default.
enum SysColor : int {
    kDefaultColor = -1,
    kColorMenu = 4,
    kColorMenuText = 7,
    kColorInfoText = 23,
    kColorInfoBk = 24,
};

enum class Align { Left, Right };

struct TwipsRect {
    float left = 0, top = 0, width = 0, height = 0;
};

class Control;

// Told after every change of a control's property (the view implements it).
class ControlObserver {
public:
    virtual ~ControlObserver() = default;
    virtual void OnChanged(Control& control, Prop what) = 0;
    // The model asks for every change so far to be shown now: at the end of a user action, and
    // before a modal message box. An observer may hold changes back until then.
    virtual void Flush() {}
};

// Shared by all controls of one form, so the view can attach once.
struct ObserverSlot {
    ControlObserver* observer = nullptr;
};

class Control {
public:
    Control(ObserverSlot& slot, std::string name, Kind kind, Control* container, int index = 0);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    Kind GetKind() const { return kind_; }
    Control* Container() const { return container_; }
    int Index() const { return index_; }  // index within an indexed set (mnuDir), else 0

    const TwipsRect& Bounds() const { return bounds_; }
    void SetBounds(const TwipsRect& r);
    void SetWidth(float w);
    void SetHeight(float h);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // The tooltip: set at design time, changed at run time through SetToolTip.
    std::string tooltip;
    void SetToolTip(const std::string& text);
    // Design-time values that never change at run time.
    int tabIndex = -1;  // -1: not in the tab order
    int foreColor = kDefaultColor;
    int backColor = kDefaultColor;
    Align alignment = Align::Left;
    bool border = true;
    // What screen readers say for the control and tell about it. The window draws no labels of
    // its own, so lists and boxes have no caption to be named by, and captions such as "Full"
    // or "*.gif" say little when read alone.
    std::string accessibleName;
    std::string accessibleDescription;

protected:
    void Changed(Prop what);

private:
    ObserverSlot& slot_;
    std::string name_;
    Kind kind_;
    Control* container_;
    int index_;
    TwipsRect bounds_;
    bool enabled_ = true;
    bool visible_ = true;
};

// Controls with a caption: command buttons, check boxes, option buttons, frames, menus.
class CaptionControl : public Control {
public:
    using Control::Control;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

private:
    std::string caption_;
};

class CommandButton : public CaptionControl {
public:
    CommandButton(ObserverSlot& s, std::string name, Control* container)
        : CaptionControl(s, std::move(name), Kind::CommandButton, container) {}
    std::function<void()> onClick;
    // Raises Click (the view calls it for a user's click). A disabled button raises nothing,
    // whatever the view lets through.
    void Click() {
        if (Enabled() && onClick) onClick();
    }
};

class Frame : public CaptionControl {
public:
    Frame(ObserverSlot& s, std::string name, Control* container)
        : CaptionControl(s, std::move(name), Kind::Frame, container) {}
};

class CheckBox : public CaptionControl {
public:
    CheckBox(ObserverSlot& s, std::string name, Control* container)
        : CaptionControl(s, std::move(name), Kind::CheckBox, container) {}
    int Value() const { return value_; }  // 0 unticked, 1 ticked, 2 greyed
    // Raises Click when the value changes, by a user's click or by the program.
    void SetValue(int value);
    std::function<void()> onClick;

private:
    int value_ = 0;
};

class OptionButton : public CaptionControl {
public:
    OptionButton(ObserverSlot& s, std::string name, Control* container)
        : CaptionControl(s, std::move(name), Kind::OptionButton, container) {}
    bool Value() const { return value_; }
    // Choosing an option clears the other options of its group (same container) and raises
    // Click; choosing the chosen one again raises Click as well, as a click on it does.
    void Choose();
    std::function<void()> onClick;
    std::vector<OptionButton*> group;  // all options of the same container, this one included

private:
    void SetValueQuietly(bool v);
    bool value_ = false;
};

class TextBox : public Control {
public:
    TextBox(ObserverSlot& s, std::string name, Control* container)
        : Control(s, std::move(name), Kind::TextBox, container) {}
    const std::string& Text() const { return text_; }
    // Program or user typing; raises Change when the text changes.
    void SetText(const std::string& text);
    std::function<void()> onChange;

private:
    std::string text_;
};

class MenuItem : public CaptionControl {
public:
    MenuItem(ObserverSlot& s, std::string name, Kind kind, Control* container, int index = 0)
        : CaptionControl(s, std::move(name), kind, container, index) {}
    std::string shortcut;  // "Ctrl+B", "F1" or empty
    bool IsSeparator() const { return Caption() == "-"; }
    // The check mark beside the item; raises no event.
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    std::function<void()> onClick;
    // A disabled item raises nothing (its shortcut included).
    void Click() {
        if (Enabled() && onClick) onClick();
    }

private:
    bool checked_ = false;
};

// The drive list: its value is a text that begins with the drive letter and a colon.
class DriveList : public Control {
public:
    DriveList(ObserverSlot& s, std::string name, Control* container,
              platform::WorkingLocation& location)
        : Control(s, std::move(name), Kind::DriveList, container), location_(location) {}

    const std::string& Drive() const { return drive_; }
    // Selects the drive named by the text's first letter. Throws Failure when there is no such
    // drive. Raises Change when the drive changes.
    void SetDrive(const std::string& text);
    const std::vector<platform::DriveInfo>& Drives() const { return drives_; }
    // Reads the drives again (the view calls it when the list is dropped down).
    void RefreshDrives();
    std::function<void()> onChange;

private:
    platform::WorkingLocation& location_;
    std::vector<platform::DriveInfo> drives_;
    std::string drive_;
};

// One line of the directory list: the current path's folders (open, one level each) followed
// by the current folder's subfolders (closed).
struct DirItem {
    std::string text;      // "C:\" for the root, the folder's name otherwise
    std::string fullPath;  // the path the line stands for
    int level = 0;         // indent level, 0 for the root
    bool open = false;     // an ancestor or the current folder
};

class DirList : public Control {
public:
    DirList(ObserverSlot& s, std::string name, Control* container, platform::FileSystem& fs,
            platform::WorkingLocation& location, platform::Collation& collation)
        : Control(s, std::move(name), Kind::DirList, container),
          fs_(fs),
          location_(location),
          collation_(collation) {}

    const std::string& Path() const { return path_; }
    // A full path moves the list there; a drive text ("d:" or "d: [label]") moves it to that
    // drive's current directory. Throws Failure when the directory cannot be read; the list then
    // stays where it was. Raises Change when the path changes.
    void SetPath(const std::string& pathOrDrive);
    const std::vector<DirItem>& Items() const { return items_; }
    int CurrentItem() const { return currentItem_; }  // index of the current folder's line
    std::function<void()> onChange;

private:
    platform::FileSystem& fs_;
    platform::WorkingLocation& location_;
    platform::Collation& collation_;
    SubfolderOrder sorted_;
    std::string path_;
    std::vector<DirItem> items_;
    int currentItem_ = -1;
};

class FileListBox : public Control {
public:
    FileListBox(ObserverSlot& s, std::string name, Control* container, platform::FileSystem& fs,
                platform::Collation& collation)
        : Control(s, std::move(name), Kind::FileList, container), list_(fs, collation) {}

    const index::FileList& List() const { return list_; }
    const std::string& Path() const { return list_.Path(); }
    const std::string& Pattern() const { return list_.Pattern(); }
    int Count() const { return list_.Count(); }
    const std::string& Name(int i) const { return list_.Name(i); }
    int ListIndex() const { return list_.SelectedPosition(); }

    // Each rebuilds the names (see index::FileList) and tells the view.
    void SetPath(const std::string& path);
    void SetPattern(const std::string& pattern);
    void SetListIndex(int position);
    std::function<void()> onDblClick;
    void DblClick() {
        if (onDblClick) onDblClick();
    }

private:
    index::FileList list_;
};

// The help request holder: file, context and command, and the request itself.
class CommonDialog : public Control {
public:
    CommonDialog(ObserverSlot& s, std::string name, Control* container,
                 platform::HelpViewer& viewer)
        : Control(s, std::move(name), Kind::CommonDialog, container), viewer_(viewer) {}
    std::string HelpFile;
    int32_t HelpContext = 0;
    int16_t HelpCommand = 0;
    uintptr_t ownerWindow = 0;
    void ShowHelp() { viewer_.Show(ownerWindow, HelpFile, HelpContext, HelpCommand); }

private:
    platform::HelpViewer& viewer_;
};

}  // namespace corvane::ui
