// The Win32 thumbnail codec: JPEG through libjpeg-turbo (scaling while it decodes), PNG through
// libpng, GIF through giflib, all linked in; each decoder's rows go straight into the area
// scaler, and every thumbnail is encoded by libjpeg-turbo.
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
