// libjpeg-turbo as the JPEG decoder and the encoder use it: its headers, and errors that jump
// back to the call that set the jump point instead of ending the program.
#pragma once

// jpeglib.h takes size_t and FILE as given. Its jconfig.h says which types it uses: the mingw
// build's defines boolean and INT32 as windows.h does, so the two agree in whatever order they
// are included; Debian's keeps jmorecfg.h's own.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
// jerror.h's list of messages depends on jpeglib.h's configuration.
#include <jerror.h>

namespace corvane::platform::codec {

// The library reports errors by calling error_exit, which must not return: it jumps back to
// the call that set `jump` (with __builtin_setjmp). The GCC built-ins unwind nothing, so a jump
// never meets a frame without unwind data (the library's SIMD code) under 64-bit Windows'
// unwinder.
struct JpegErrors {
    jpeg_error_mgr mgr;
    void* jump[5];
};

// error_exit jumps, and nothing is printed.
void InitErrors(JpegErrors& errors);

// An error of the library that says the system, not the file, failed.
bool SystemError(int code);

}  // namespace corvane::platform::codec
