// Shutdown: the window's Unload event.
#include "ui/frm_corvane.h"

namespace corvane::ui {

void frmCorvane::Form_Unload(int&) { services_.process->ExitNow(0); }

}  // namespace corvane::ui
