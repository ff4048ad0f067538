/*
 * Shows a modal system message box, widening both strings and passing the style and the result
 * through unchanged; an ownerWindow of 0 means no owner.
 */
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include "platform/win32/text.h"

#undef MessageBox

namespace corvane::platform::win32 {

int Win32Dialogs::MessageBox(uintptr_t ownerWindow, const std::string& text, int style,
                             const std::string& title) {
    return ::MessageBoxW(reinterpret_cast<HWND>(ownerWindow), Widen(text).c_str(),
                         Widen(title).c_str(), static_cast<UINT>(style));
}

}  // namespace corvane::platform::win32
