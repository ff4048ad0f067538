// The Win32 thumbnail codec: JPEG through libjpeg-turbo (scaling while it decodes), PNG through
// libpng, GIF through giflib, all linked in; each decoder's rows go straight into the area
// scaler, and every thumbnail is encoded by libjpeg-turbo. Asked for two sizes, it decodes and
// scales for the larger and reduces that picture to the smaller.
#pragma once

#include "platform/image_codec.h"

namespace corvane::platform::win32 {

class Win32ImageCodec : public ImageCodec {
public:
    CodecResult Make(const std::string& path, const ThumbnailRequest& request,
                     ThumbnailFiles& files) override;
    uint64_t DecodeCost(const ThumbnailRequest& request) const override;
};

}  // namespace corvane::platform::win32
