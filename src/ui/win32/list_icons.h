// Small drive and folder pictures for the drive and directory lists, drawn with plain GDI so
// they scale with the list's item height and need no image resources or shell calls (the shell
// would touch removable drives to find their icons).
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace corvane::ui::win32 {

// Draws into the square of side `size` whose top-left corner is (x, y).
void DrawDriveIcon(HDC dc, int x, int y, int size, platform::DriveInfo::Type type);
void DrawFolderIcon(HDC dc, int x, int y, int size, bool open);

}  // namespace corvane::ui::win32
