// PNG files for window snapshots, through stb (the browser, which has no
// libpng). The decoders are compiled into this file only, and only for PNG.
//
// Implements: savePng and loadPng, through stb_image_write and stb_image.
// Leaves out: PNGs of other kinds than savePng writes, when loading.
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/surface.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform {

namespace {

void appendToFile(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    auto* bytes = static_cast<unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool savePng(const Surface& s, const std::string& path) {
    if (s.isEmpty()) return false;
    std::vector<unsigned char> rgba;
    rgba.reserve(std::size_t(s.width()) * std::size_t(s.height()) * 4);
    for (int y = 0; y < s.height(); ++y) {
        const std::uint32_t* src = s.row(y);
        for (int x = 0; x < s.width(); ++x) {
            rgba.push_back(static_cast<unsigned char>(src[x] >> 16));
            rgba.push_back(static_cast<unsigned char>(src[x] >> 8));
            rgba.push_back(static_cast<unsigned char>(src[x]));
            rgba.push_back(static_cast<unsigned char>(src[x] >> 24));
        }
    }
    std::vector<unsigned char> png;
    if (stbi_write_png_to_func(appendToFile, &png, s.width(), s.height(), 4, rgba.data(), s.width() * 4) == 0) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

std::unique_ptr<Surface> loadPng(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (readRegularFile(path, kMaxPictureFileBytes, bytes) != LoadProblem::None) return nullptr;
    int width = 0, height = 0, channels = 0;
    // The size is checked before stb allocates any pixels.
    if (stbi_info_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels) == 0 || width <= 0 ||
        height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        std::int64_t(width) * height > kMaxPicturePixels) {
        return nullptr;
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4), stbi_image_free);
    if (!rgba) return nullptr;
    auto out = std::make_unique<Surface>(width, height);
    bool anyAlpha = false;
    const stbi_uc* src = rgba.get();
    for (int y = 0; y < height; ++y) {
        std::uint32_t* dst = out->row(y);
        for (int x = 0; x < width; ++x, src += 4) {
            dst[x] = std::uint32_t(src[3]) << 24 | std::uint32_t(src[0]) << 16 | std::uint32_t(src[1]) << 8 | src[2];
            anyAlpha = anyAlpha || src[3] != 0xFF;
        }
    }
    out->setHasAlpha(anyAlpha);
    return out;
}

}  // namespace platform
