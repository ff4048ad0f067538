/*
 * Sets libjpeg's error handlers so that a fatal error jumps to the caller's jump point and
 * messages are dropped, and tells system errors from the rest.
 */
#include "platform/codec/jpeg_library.h"

namespace corvane::platform::codec {
namespace {

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    // The cast holds because `mgr` is the first member of JpegErrors.
    __builtin_longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

}  // namespace

void InitErrors(JpegErrors& errors) {
    // Fills in every handler, so the replacements must follow it.
    jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = ErrorExit;
    errors.mgr.emit_message = IgnoreMessage;
    errors.mgr.output_message = OutputMessage;
}

bool SystemError(int code) {
    return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ||
           code == JERR_TFILE_CREATE || code == JERR_TFILE_READ || code == JERR_TFILE_SEEK ||
           code == JERR_TFILE_WRITE || code == JERR_VIRTUAL_BUG;
}

}  // namespace corvane::platform::codec
