/*
 * Computes a colour pattern and compresses it into a JPEG in memory, feeding the encoder one row
 * of pixels at a time. The encoder takes its pixels from the same colour function that callers can
 * compare a decoded picture with.
 */
#include "tests/platform/desktop/test_jpeg.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <algorithm>
#include <cstdlib>

#include <jpeglib.h>

namespace pelorintest {

std::uint32_t testJpegColour(const TestJpeg& jpeg, int x, int y) {
    // The lower bound of 1 avoids dividing by zero for a picture one pixel wide; at width 4032, x
    // = 4031 gives 255.
    const std::uint32_t r = std::uint32_t(x * 255 / std::max(jpeg.width - 1, 1));
    const std::uint32_t g = std::uint32_t(y * 255 / std::max(jpeg.height - 1, 1));
    // Squares alternate by parity: (256, 0) sums to 1 and gives 200, (256, 256) sums to 2 and
    // gives 40.
    const std::uint32_t b = ((x / 256 + y / 256) & 1) != 0 ? 200 : 40;
    return r << 16 | g << 8 | b;
}

std::vector<std::uint8_t> encodeTestJpeg(const TestJpeg& jpeg) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);  // the default handler ends the test program, as a test failure should
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(jpeg.width);
    cinfo.image_height = JDIMENSION(jpeg.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // baseline, 4:2:0, as a phone writes it
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (jpeg.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t(jpeg.width) * 3);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < jpeg.width; ++x) {
            const std::uint32_t c = testJpegColour(jpeg, x, y);
            row[std::size_t(x) * 3] = JSAMPLE(c >> 16);
            row[std::size_t(x) * 3 + 1] = JSAMPLE(c >> 8 & 0xFF);
            row[std::size_t(x) * 3 + 2] = JSAMPLE(c & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // buffer and size are final only after jpeg_finish_compress; the library leaves the malloc'd
    // buffer to the caller, hence the copy and the free.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

}  // namespace pelorintest
