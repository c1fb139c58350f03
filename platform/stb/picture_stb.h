#pragma once

// stb_image's GIF and JPEG decoders, under their own names so that a native
// test or fuzz target can hold them against the desktop's giflib and
// libjpeg-turbo in one program. The web build, which has neither library,
// makes them its picture::decodeGif and picture::decodeJpeg (platform/web/picture_web.cpp).
// Not for use outside platform/ and its tests.

#include <cstddef>
#include <cstdint>

#include "platform/picture_decode.h"

namespace platform::picture::stb {

// The same contract as picture::decodeGif and picture::decodeJpeg, with the
// same results: the caps are checked before any pixel memory is allocated, a
// GIF gives its first frame on its logical screen with the same pixels, a
// JPEG the same size with colours within a few levels, a cut-short or damaged
// file is Damaged. May throw std::bad_alloc. What stb_image cannot do fails
// as Damaged where the desktop shows a picture: a four-component JPEG without
// Adobe's marker (plain CMYK), arithmetic coding, a JPEG that relies on the
// standard Huffman tables without defining them, a GIF whose code table stays
// full for 4096 codes without a clear code, and a GIF code naming a table
// entry not yet made, which giflib tolerates. A JPEG scan that breaks off
// before another marker shows grey instead of failing.
DecodedPicture decodeGif(const std::uint8_t* data, std::size_t size);
// picture::checkGif: decodeGif's verdict without its pixels, from the file's
// records and its codes followed to the end of the frame.
DecodedPicture checkGif(const std::uint8_t* data, std::size_t size);
DecodedPicture decodeJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace platform::picture::stb
