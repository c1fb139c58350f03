#pragma once

// JPEG files made at test time with libjpeg-turbo's encoder, so that no
// twelve-megapixel file is kept in the tree: a smooth gradient (red across,
// green down) with blue squares of 256 pixels in a checkerboard, whose edges
// fall on block edges at every reduction.
#include <cstdint>
#include <vector>

namespace pelorintest {

struct TestJpeg {
    int width = 0;
    int height = 0;
    bool progressive = false;
};

std::vector<std::uint8_t> encodeTestJpeg(const TestJpeg& jpeg);
// The pattern's colour at (x, y) of the full picture, as 0xRRGGBB.
std::uint32_t testJpegColour(const TestJpeg& jpeg, int x, int y);

}  // namespace pelorintest
