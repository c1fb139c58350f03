// Pictures come from lesson folders and lesson servers that strangers share.
// Any bytes must give either a picture within the caps or a reason it failed,
// never a crash, a leak or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::DecodedPicture d = platform::decodePicture(data, size);
    if ((d.pixels == nullptr) != (d.problem != platform::LoadProblem::None)) std::abort();
    if (d.pixels) {
        const std::int64_t w = d.pixels->width(), h = d.pixels->height();
        if (w <= 0 || h <= 0 || w > platform::kMaxPictureSide || h > platform::kMaxPictureSide ||
            w * h > platform::kMaxPicturePixels) {
            std::abort();
        }
        // hasAlpha must tell the truth, or drawing would skip blending.
        bool anyAlpha = false;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) anyAlpha = anyAlpha || (d.pixels->pixel(x, y) >> 24) != 0xFFu;
        }
        if (anyAlpha != d.pixels->hasAlpha()) std::abort();
    }
    return 0;
}
