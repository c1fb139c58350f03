#pragma once

// Between the portable picture code (picture.cpp: signatures, caps, the
// surface) and the decoders of one system (picture_gif.cpp and
// picture_jpeg.cpp on the desktop). Not for use outside platform/.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/image.h"

namespace platform::picture {

// True when a picture of the declared size may be decoded: both sides
// positive, neither above kMaxPictureSide, the area at most kMaxPicturePixels.
bool withinCaps(std::int64_t width, std::int64_t height);

// The failure for a declared size that withinCaps (or jpegReduction) refused.
DecodedPicture tooLarge(std::int64_t width, std::int64_t height);

// Decoders, called by decodePicture once the signature has chosen them. They
// check the declared size with withinCaps (a JPEG's with jpegReduction)
// before allocating pixels, and may
// throw std::bad_alloc, which decodePicture turns into OutOfMemory.
DecodedPicture decodeGif(const std::uint8_t* data, std::size_t size);
DecodedPicture decodeJpeg(const std::uint8_t* data, std::size_t size);

// Whether decodeGif would decode the file (out of memory aside), for an
// image that makes its colours only when first drawn: either decodeGif's
// own result, or, for a system whose decoder is slow, the verdict alone: no
// pixels, problem None, and the size of the picture in checkedWidth and
// checkedHeight. A failure is decodeGif's.
DecodedPicture checkGif(const std::uint8_t* data, std::size_t size);

}  // namespace platform::picture
