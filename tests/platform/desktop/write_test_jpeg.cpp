// Writes a test JPEG for the tool and screen tests, which may not use
// libjpeg themselves: write-test-jpeg FILE WIDTH HEIGHT [progressive]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/platform/desktop/test_jpeg.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: write-test-jpeg FILE WIDTH HEIGHT [progressive]\n");
        return 2;
    }
    pelorintest::TestJpeg jpeg{std::atoi(argv[2]), std::atoi(argv[3]), argc > 4 && std::strcmp(argv[4], "progressive") == 0};
    if (jpeg.width <= 0 || jpeg.height <= 0) return 2;
    const std::vector<std::uint8_t> bytes = pelorintest::encodeTestJpeg(jpeg);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
