// What screen readers say for the window's controls: the design gives each control that takes
// the focus a name of its own, since the window draws no labels and its captions repeat.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "native/form_fixture.h"

namespace corvane::testing {
namespace {

using ui::Kind;

bool TakesFocus(Kind kind) {
    switch (kind) {
    case Kind::CommandButton:
    case Kind::CheckBox:
    case Kind::OptionButton:
    case Kind::TextBox:
    case Kind::DriveList:
    case Kind::DirList:
    case Kind::FileList:
        return true;
    default:
        return false;
    }
}

std::string Folded(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

class FormNames : public FormTest {};

TEST_F(FormNames, EveryControlThatTakesTheFocusHasANameOfItsOwn) {
    ui::frmCorvane& f = Start();
    std::map<std::string, std::string> owners;  // folded name -> control
    int named = 0;
    for (const ui::Control* c : f.AllControls()) {
        if (!TakesFocus(c->GetKind())) continue;
        ++named;
        EXPECT_FALSE(c->accessibleName.empty()) << c->Name();
        EXPECT_FALSE(c->accessibleDescription.empty()) << c->Name();
        const auto [at, fresh] = owners.emplace(Folded(c->accessibleName), c->Name());
        EXPECT_TRUE(fresh) << c->Name() << " and " << at->second << " are both called \""
                           << c->accessibleName << "\"";
    }
    EXPECT_EQ(named, 16);
}

TEST_F(FormNames, ListsBoxesAndRepeatedCaptionsAreNamedForWhatTheyHold) {
    ui::frmCorvane& f = Start();
    const struct {
        const ui::Control& control;
        const char* name;
    } cases[] = {
        {f.drvDisk, "Drive"},  // not its value, such as "c:"
        {f.dirDirectory, "Folders"},
        {f.filFile, "Files"},
        {f.txtFileCount, "Number of files"},
        {f.optHeightFull, "Height: full size"},  // both frames' options read "Full"...
        {f.optWidthFull, "Width: full size"},
        {f.optHeightPixel, "Height: set in pixels"},  // ...and "Pixels"
        {f.optWidthPixel, "Width: set in pixels"},
        {f.txtHeight, "Height in pixels"},
        {f.txtWidth, "Width in pixels"},
        {f.chkGIF, "GIF files"},  // rather than "*.gif"
    };
    for (const auto& c : cases) EXPECT_EQ(c.control.accessibleName, c.name) << c.control.Name();
}

}  // namespace
}  // namespace corvane::testing
