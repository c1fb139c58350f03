// The headless system's picture decoders.
// Implements: picture::decodeGif, picture::checkGif and picture::decodeJpeg, with stb_image
// (platform/stb/picture_stb.cpp), held to the same caps and results.
// Leaves out: what stb_image cannot decode (picture_stb.h lists it).
#include "platform/stb/picture_stb.h"

namespace platform::picture {

DecodedPicture decodeGif(const std::uint8_t* data, std::size_t size) { return stb::decodeGif(data, size); }

DecodedPicture decodeJpeg(const std::uint8_t* data, std::size_t size) { return stb::decodeJpeg(data, size); }

// stb_image draws every pixel, and a lesson loads hundreds of signs at its
// start; their codes followed without drawing say as much about the file.
DecodedPicture checkGif(const std::uint8_t* data, std::size_t size) { return stb::checkGif(data, size); }

}  // namespace platform::picture
