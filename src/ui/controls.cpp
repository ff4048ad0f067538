/*
 * Changes the properties of the window's controls and passes the changes on. A setter stores the
 * new value, then calls Changed, and last runs the control's own handler if it has one, so the
 * view has been told before the handler runs and may set further properties. The drive and
 * directory lists read through the platform's interfaces and keep what they read until they are
 * set or refreshed again.
 */
#include "ui/controls.h"

#include <algorithm>
#include <cctype>

#include "ui/paths.h"

namespace corvane::ui {

Control::Control(ObserverSlot& slot, std::string name, Kind kind, Control* container, int index)
    : slot_(slot), name_(std::move(name)), kind_(kind), container_(container), index_(index) {}

void Control::Changed(Prop what) {
    // The observer is null until a view attaches; changes made before that are stored but not
    // reported.
    if (slot_.observer) slot_.observer->OnChanged(*this, what);
}

void Control::SetBounds(const TwipsRect& r) {
    if (r.left == bounds_.left && r.top == bounds_.top && r.width == bounds_.width &&
        r.height == bounds_.height)
        return;
    bounds_ = r;
    Changed(Prop::Bounds);
}

void Control::SetWidth(float w) {
    TwipsRect r = bounds_;
    r.width = w;
    SetBounds(r);
}

void Control::SetHeight(float h) {
    TwipsRect r = bounds_;
    r.height = h;
    SetBounds(r);
}

void Control::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Changed(Prop::Enabled);
}

void Control::SetToolTip(const std::string& text) {
    if (tooltip == text) return;
    tooltip = text;
    Changed(Prop::ToolTip);
}

void Control::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed(Prop::Visible);
}

void CaptionControl::SetCaption(const std::string& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    Changed(Prop::Caption);
}

void MenuItem::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    Changed(Prop::Checked);
}

void CheckBox::SetValue(int value) {
    // This test also ends the nesting when onClick sets the same value again.
    if (value_ == value) return;
    value_ = value;
    Changed(Prop::Value);
    if (onClick) onClick();
}

void OptionButton::SetValueQuietly(bool v) {
    if (value_ == v) return;
    value_ = v;
    Changed(Prop::Value);
}

void OptionButton::Choose() {
    // The others are cleared first, and without their onClick, so the view does not hear of the
    // new choice while an old one stands.
    for (OptionButton* other : group)
        if (other != this) other->SetValueQuietly(false);
    SetValueQuietly(true);
    if (onClick) onClick();
}

void TextBox::SetText(const std::string& text) {
    if (text_ == text) return;
    text_ = text;
    Changed(Prop::Text);
    if (onChange) onChange();
}

void DriveList::RefreshDrives() {
    drives_ = location_.Drives();
    Changed(Prop::Items);
}

void DriveList::SetDrive(const std::string& text) {
    if (text.empty()) throw Failure(text);
    // Only the first letter counts, so "d:" and "d: [label]" name the same drive. toupper is
    // undefined for a negative char, hence the unsigned cast.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (drives_.empty()) drives_ = location_.Drives();
    auto it = std::find_if(drives_.begin(), drives_.end(),
                           [&](const platform::DriveInfo& d) { return d.letter == letter; });
    if (it == drives_.end()) {
        // The drive may have appeared since the list was read.
        RefreshDrives();
        // RefreshDrives replaced the vector, which makes the old iterator invalid, so the search
        // runs anew.
        it = std::find_if(drives_.begin(), drives_.end(),
                          [&](const platform::DriveInfo& d) { return d.letter == letter; });
        if (it == drives_.end()) throw Failure(text.substr(0, 2));
    }
    // Letters are compared, not texts: drive_ is a display text such as "d: [label]", and a new
    // label alone is no change of drive.
    if (!drive_.empty() &&
        std::toupper(static_cast<unsigned char>(drive_[0])) == static_cast<unsigned char>(letter))
        return;
    drive_ = it->displayText;
    Changed(Prop::Selection);
    if (onChange) onChange();
}

void DirList::SetPath(const std::string& pathOrDrive) {
    std::string target;
    if (IsDriveText(pathOrDrive)) {
        target = location_.DriveDirectory(pathOrDrive[0]);
    } else {
        target = NormalizeDirectory(pathOrDrive);
    }
    if (target.empty()) throw Failure(pathOrDrive);
    // Read the folder first: a path that cannot be entered leaves the list where it was.
    std::vector<DirItem> items;
    int current = BuildDirItems(fs_, collation_, target, items, sorted_);
    // Compared before path_ is overwritten. Setting the same path still reads its folders again
    // and reports them, but raises no Change.
    const bool changed = target != path_;
    path_ = target;
    items_ = std::move(items);
    currentItem_ = current;
    Changed(Prop::Items);
    if (changed) {
        Changed(Prop::Selection);
        if (onChange) onChange();
    }
}

void FileListBox::SetPath(const std::string& path) {
    list_.SetPath(path);
    Changed(Prop::Items);
}

void FileListBox::SetPattern(const std::string& pattern) {
    try {
        list_.SetPattern(pattern);
    } catch (...) {
        // The view is told on failure too, so that it shows whatever names the list holds after
        // the throw; the caller still gets the exception.
        Changed(Prop::Items);
        throw;
    }
    Changed(Prop::Items);
}

// Only the view is told: this control has no event for a moved selection, just onDblClick.
void FileListBox::SetListIndex(int position) {
    if (position == list_.SelectedPosition()) return;
    list_.SetSelectedPosition(position);
    Changed(Prop::Selection);
}

}  // namespace corvane::ui
