// The Png decoder under libFuzzer (tests/fuzz/run.sh).
#include "fuzz/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return corvane::fuzz::Run(corvane::platform::ImageFormat::kPng, data, size);
}
