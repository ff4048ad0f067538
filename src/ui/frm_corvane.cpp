// Event handlers and routines of the main window.
#include "ui/frm_corvane.h"

#include "identity.h"
#include "ui/paths.h"

namespace corvane::ui {

void frmCorvane::Form_Resize() {}
void frmCorvane::drvDisk_Change() {}
void frmCorvane::dirDirectory_Change() {}
void frmCorvane::filFile_DblClick() {}
void frmCorvane::chkGIF_Click() { SetBuild(); }
void frmCorvane::chkJPG_Click() { SetBuild(); }
void frmCorvane::chkPNG_Click() { SetBuild(); }
void frmCorvane::cmdDisplay_Click() {}
void frmCorvane::mnuFileDisplay_Click() { cmdDisplay_Click(); }
void frmCorvane::cmdExit_Click() {
    int cancel = 0;
    Form_Unload(cancel);
}
void frmCorvane::mnuFileExit_Click() {
    int cancel = 0;
    Form_Unload(cancel);
}
void frmCorvane::mnuDir_Click(int) {}
void frmCorvane::cmdHelp_Click() { mnuHelpUse_Click(); }
void frmCorvane::mnuHelpTopics_Click() {}
void frmCorvane::mnuHelpUse_Click() {}
void frmCorvane::mnuHelpAbout_Click() { ShowAbout(); }
void frmCorvane::optHeightFull_Click() {}
void frmCorvane::optHeightPixel_Click() {}
void frmCorvane::optWidthFull_Click() {}
void frmCorvane::optWidthPixel_Click() {}

void frmCorvane::SetBuild() {}
void frmCorvane::UpdateRecentDirs(const std::string&) {}
void frmCorvane::ShowAbout() {}
std::string frmCorvane::AboutText() { return {}; }

void frmCorvane::UserPickDrive(const std::string&) {}
void frmCorvane::UserOpenDirectory(const std::string&) {}
void frmCorvane::UserClickCheckBox(CheckBox&) {}
void frmCorvane::UserMovedOrSized(float, float, float, float, WindowState) {}

void frmCorvane::SetDisplayCaption(const std::string& caption) { cmdDisplay.SetCaption(caption); }
void frmCorvane::ShowFileError(const std::string&) {}

}  // namespace corvane::ui
