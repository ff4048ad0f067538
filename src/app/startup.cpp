// Start-up: the window's Load event.
#include "ui/frm_corvane.h"

namespace corvane::ui {

void frmCorvane::Form_Load() {}

}  // namespace corvane::ui
