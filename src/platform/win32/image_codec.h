// The Win32 thumbnail codec: JPEG through libjpeg-turbo (linked in, scaling while it decodes),
// PNG and GIF through GDI+ loaded at run time, every thumbnail encoded by libjpeg-turbo.
#pragma once

#include "platform/image_codec.h"

namespace corvane::platform::win32 {

class Win32ImageCodec : public ImageCodec {
public:
    CodecResult MakeThumbnail(const std::string& path, const ThumbnailRequest& request,
                              std::string& jpeg) override;
    uint64_t DecodeCost(const ThumbnailRequest& request) const override;
};

}  // namespace corvane::platform::win32
