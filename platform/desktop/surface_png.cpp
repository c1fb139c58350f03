// PNG files for window snapshots, through libpng (the desktop).
//
// Implements: savePng and loadPng, through libpng.
// Leaves out: PNGs of other kinds than savePng writes, when loading.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/surface.h"

namespace platform {

namespace {

struct PngWriter {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_byte> row;

    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() {
        if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        if (file != nullptr) std::fclose(file);
    }
};

// libpng reports errors by longjmp to the setjmp here; everything that needs
// cleaning up lives in the writer, outside this function.
bool writeRows(PngWriter& w, const Surface& s) {
    if (setjmp(png_jmpbuf(w.png)) != 0) return false;
    png_init_io(w.png, w.file);
    png_set_IHDR(w.png, w.info, png_uint_32(s.width()), png_uint_32(s.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (int y = 0; y < s.height(); ++y) {
        const std::uint32_t* src = s.row(y);
        png_byte* dst = w.row.data();
        for (int x = 0; x < s.width(); ++x) {
            *dst++ = png_byte(src[x] >> 16);
            *dst++ = png_byte(src[x] >> 8);
            *dst++ = png_byte(src[x]);
            *dst++ = png_byte(src[x] >> 24);
        }
        png_write_row(w.png, w.row.data());
    }
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

bool savePng(const Surface& s, const std::string& path) {
    if (s.isEmpty()) return false;
    PngWriter w;
    w.row.resize(std::size_t(s.width()) * 4);
    w.file = std::fopen(path.c_str(), "wb");
    if (w.file == nullptr) return false;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (w.png == nullptr) return false;
    w.info = png_create_info_struct(w.png);
    if (w.info == nullptr) return false;
    bool ok = writeRows(w, s);
    int closed = std::fclose(w.file);
    w.file = nullptr;
    return ok && closed == 0;
}

std::unique_ptr<Surface> loadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return nullptr;
    if (image.width == 0 || image.height == 0 || image.width > std::uint32_t(kMaxPictureSide) ||
        image.height > std::uint32_t(kMaxPictureSide) ||
        std::int64_t(image.width) * image.height > kMaxPicturePixels) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return nullptr;
    }
    auto out = std::make_unique<Surface>(int(image.width), int(image.height));
    bool anyAlpha = false;
    const png_byte* src = rgba.data();
    for (int y = 0; y < out->height(); ++y) {
        std::uint32_t* dst = out->row(y);
        for (int x = 0; x < out->width(); ++x, src += 4) {
            dst[x] = std::uint32_t(src[3]) << 24 | std::uint32_t(src[0]) << 16 | std::uint32_t(src[1]) << 8 | src[2];
            anyAlpha = anyAlpha || src[3] != 0xFF;
        }
    }
    out->setHasAlpha(anyAlpha);
    return out;
}

}  // namespace platform
