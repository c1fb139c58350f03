#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/image.h"
#include "platform/picture_decode.h"

namespace platform {

namespace picture {

bool withinCaps(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

DecodedPicture tooLarge(std::int64_t width, std::int64_t height) {
    DecodedPicture refused{nullptr, LoadProblem::PictureTooLarge};
    refused.refusedWidth = int(std::min<std::int64_t>(width, INT32_MAX));
    refused.refusedHeight = int(std::min<std::int64_t>(height, INT32_MAX));
    return refused;
}

}  // namespace picture

int jpegReduction(std::int64_t width, std::int64_t height) {
    for (int reduction = 1; reduction <= kMaxJpegReduction; reduction *= 2) {
        if (picture::withinCaps(reducedSide(width, reduction), reducedSide(height, reduction))) return reduction;
    }
    return 0;
}

DecodedPicture DecodedPicture::inColours() && {
    if (indexed) {
        pixels = std::make_unique<Surface>(indexed->colours());
        indexed.reset();
    }
    return std::move(*this);
}

namespace {

// Decoders are chosen by the bytes alone: a lesson's file names say nothing
// reliable about what is inside, and only these two decoders are trusted.
bool startsWith(const std::uint8_t* data, std::size_t size, const char* signature, std::size_t n) {
    return size >= n && std::memcmp(data, signature, n) == 0;
}
bool isGif(const std::uint8_t* data, std::size_t size) {
    return startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6);
}

}  // namespace

DecodedPicture decodePictureCompact(const std::uint8_t* data, std::size_t size) {
    try {
        if (isGif(data, size)) return picture::decodeGif(data, size);
        if (startsWith(data, size, "\xFF\xD8\xFF", 3)) return picture::decodeJpeg(data, size);
        return {nullptr, LoadProblem::NotGifOrJpeg};
    } catch (const std::bad_alloc&) {
        return {nullptr, LoadProblem::OutOfMemory};
    }
}

DecodedPicture checkPicture(const std::uint8_t* data, std::size_t size) {
    if (!isGif(data, size)) return decodePictureCompact(data, size);
    try {
        return picture::checkGif(data, size);
    } catch (const std::bad_alloc&) {
        return {nullptr, LoadProblem::OutOfMemory};
    }
}

DecodedPicture decodePicture(const std::uint8_t* data, std::size_t size) {
    try {
        return decodePictureCompact(data, size).inColours();
    } catch (const std::bad_alloc&) {
        return {nullptr, LoadProblem::OutOfMemory};
    }
}

std::unique_ptr<Surface> decodeImage(const std::vector<std::uint8_t>& bytes) {
    return decodePicture(bytes.data(), bytes.size()).pixels;
}

}  // namespace platform
