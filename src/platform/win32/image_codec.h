// The Win32 thumbnail codec: the portable one (platform/codec), its photos opened by their wide
// paths, so that a name outside the code page or a path past MAX_PATH opens too.
#pragma once

#include "platform/codec/thumbnail_codec.h"

namespace corvane::platform::win32 {

class Win32ImageCodec : public codec::ThumbnailCodec {
public:
    Win32ImageCodec();
};

}  // namespace corvane::platform::win32
