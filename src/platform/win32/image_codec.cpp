/*
 * Hands the base codec a function that opens UTF-8 paths for binary reading; a malformed path
 * yields null, as a failed open does.
 */
#include "platform/win32/image_codec.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/text.h"

namespace corvane::platform::win32 {
namespace {

FILE* OpenWide(const std::string& path) {
    std::wstring wide;
    if (!Utf8ToWide(path, wide)) return nullptr;
    return _wfopen(SystemPath(wide).c_str(), L"rb");
}

}  // namespace

Win32ImageCodec::Win32ImageCodec() : ThumbnailCodec(OpenWide) {}

}  // namespace corvane::platform::win32
