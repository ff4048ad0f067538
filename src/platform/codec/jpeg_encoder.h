// The thumbnail file: baseline JPEG at the asked quality, its record in a COM segment.
#pragma once

#include <string>

#include "platform/image_codec.h"
#include "platform/pixels.h"

namespace corvane::platform::codec {

// kMade with the file in `jpeg`; short of memory kFailed (it may work another time); anything
// else the picture meets again: kUndecodable.
CodecResult EncodeJpeg(const Image& image, int quality, const std::string& comment,
                       std::string& jpeg);

}  // namespace corvane::platform::codec
