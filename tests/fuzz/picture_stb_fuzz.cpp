// The web build's picture decoders (stb_image, behind checks of our own) on
// the same inputs as fuzz_picture: any bytes must give a picture within the
// caps or a reason it failed, never a crash, a leak or undefined behaviour.
// Where the desktop decoders decode the same bytes too, the sizes must agree,
// and GIF pixels must be identical: the checks that run before stb_image
// decide what it is handed, and a mistake there shows as a difference. The
// check a GIF gets at load instead of decoding must give decoding's verdict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/image.h"
#include "platform/stb/picture_stb.h"

namespace {

platform::DecodedPicture decodeWithStb(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    try {
        if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
            return picture::stb::decodeGif(data, size).inColours();
        }
        if (size >= 3 && std::memcmp(data, "\xFF\xD8\xFF", 3) == 0) return picture::stb::decodeJpeg(data, size);
        return {nullptr, LoadProblem::NotGifOrJpeg};
    } catch (const std::bad_alloc&) {
        return {nullptr, LoadProblem::OutOfMemory};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    const DecodedPicture d = decodeWithStb(data, size);
    if ((d.pixels == nullptr) != (d.problem != LoadProblem::None)) std::abort();
    const bool gif = size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
    if (gif && d.problem != LoadProblem::OutOfMemory) {
        // The browser checks a GIF at load and decodes it when first drawn:
        // the check must give the same verdict and size.
        DecodedPicture checked;
        try {
            checked = picture::stb::checkGif(data, size);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        if (checked.pixels || checked.indexed || checked.problem != d.problem) std::abort();
        if (checked.checkedWidth != (d.pixels ? d.pixels->width() : 0)) std::abort();
        if (checked.checkedHeight != (d.pixels ? d.pixels->height() : 0)) std::abort();
    }
    if (!d.pixels) return 0;
    const std::int64_t w = d.pixels->width(), h = d.pixels->height();
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels) std::abort();
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) anyAlpha = anyAlpha || (d.pixels->pixel(x, y) >> 24) != 0xFFu;
    }
    if (anyAlpha != d.pixels->hasAlpha()) std::abort();

    const DecodedPicture desktop = decodePicture(data, size);
    if (!desktop.pixels) return 0;
    if (desktop.pixels->width() != w || desktop.pixels->height() != h) std::abort();
    if (data[0] == 'G') {
        for (int y = 0; y < h; ++y) {
            if (std::memcmp(d.pixels->row(y), desktop.pixels->row(y), std::size_t(w) * 4) != 0) std::abort();
        }
    }
    return 0;
}
