// The thumbnail codec: JPEG through libjpeg-turbo (scaling while it decodes), PNG through
// libpng, GIF through giflib; each decoder's rows go straight into the area scaler, and every
// thumbnail is encoded by libjpeg-turbo. Asked for two sizes, it decodes and scales for the
// larger and reduces that picture to the smaller. Portable: the one thing a system adds is how
// a path is opened (Win32: the wide path through _wfopen; natively: fopen).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "platform/image_codec.h"

namespace corvane::platform::codec {

// Opens the photo at a UTF-8 path for reading in binary, or gives nullptr. Called from several
// workers at once.
using OpenFile = std::function<FILE*(const std::string& path)>;

class ThumbnailCodec : public ImageCodec {
public:
    explicit ThumbnailCodec(OpenFile open) : open_(std::move(open)) {}

    CodecResult Make(const std::string& path, const ThumbnailRequest& request,
                     ThumbnailFiles& files) override;
    uint64_t DecodeCost(const ThumbnailRequest& request) const override;

private:
    OpenFile open_;
};

}  // namespace corvane::platform::codec
