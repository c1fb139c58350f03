// GIF pictures on the desktop, through giflib. Only the first frame is read,
// record by record, so that its declared size is checked before any pixel
// memory exists (giflib's DGifSlurp would allocate every frame first).
//
// Implements: picture::decodeGif and picture::checkGif.
// Leaves out: every frame after the first.

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/picture_decode.h"

namespace platform::picture {

namespace {

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (wanted <= 0) return 0;
    std::size_t n = std::min(std::size_t(wanted), reader->size - reader->at);
    std::memcpy(out, reader->data + reader->at, n);
    reader->at += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

DecodedPicture failure(int gifError) {
    return {nullptr, gifError == D_GIF_ERR_NOT_ENOUGH_MEM ? LoadProblem::OutOfMemory : LoadProblem::Damaged};
}

// The frame giflib has just described, placed on a transparent screen at its
// offset; whatever of it lies outside the screen is cut off.
DecodedPicture decodeFrame(GifFileType& gif, int transparentIndex) {
    const GifImageDesc& frame = gif.Image;
    if (frame.Width <= 0 || frame.Height <= 0) return {nullptr, LoadProblem::Damaged};
    if (!withinCaps(frame.Width, frame.Height)) return tooLarge(frame.Width, frame.Height);
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif.SColorMap;
    if (map == nullptr || map->Colors == nullptr) return {nullptr, LoadProblem::Damaged};

    // Indices past the end of the colour table draw opaque black.
    std::array<std::uint32_t, 256> colours;
    colours.fill(0xFF000000u);
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        const GifColorType& c = map->Colors[i];
        colours[std::size_t(i)] = 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    // The transparent entry keeps its colour, with alpha 0.
    if (transparentIndex >= 0) colours[std::size_t(transparentIndex)] &= 0x00FFFFFFu;

    // Rows arrive in four passes when interlaced: every 8th from 0, every
    // 8th from 4, every 4th from 2, every 2nd from 1.
    auto readRows = [&](auto&& readRow) {
        if (!frame.Interlace) {
            for (int row = 0; row < frame.Height; ++row) {
                if (!readRow(row)) return false;
            }
            return true;
        }
        static constexpr int kFirst[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = kFirst[pass]; row < frame.Height; row += kStep[pass]) {
                if (!readRow(row)) return false;
            }
        }
        return true;
    };

    // A frame that fills the screen, as every lesson picture's does, is kept
    // as giflib gives it: indices into the colour table.
    if (frame.Left == 0 && frame.Top == 0 && frame.Width == gif.SWidth && frame.Height == gif.SHeight) {
        auto out = std::make_unique<IndexedPixels>();
        out->width = frame.Width;
        out->height = frame.Height;
        out->palette = colours;
        out->indices.resize(std::size_t(frame.Width) * std::size_t(frame.Height));
        const bool read = readRows([&](int row) {
            return DGifGetLine(&gif, out->indices.data() + std::size_t(row) * std::size_t(frame.Width), frame.Width) !=
                   GIF_ERROR;
        });
        if (!read) return failure(gif.Error);
        DecodedPicture decoded;
        decoded.indexed = std::move(out);
        return decoded;
    }

    auto out = std::make_unique<Surface>(gif.SWidth, gif.SHeight, 0u);
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    const int visibleFrom = std::min(frame.Left, out->width());
    const int visibleTo = int(std::min<std::int64_t>(std::int64_t(frame.Left) + frame.Width, out->width()));
    const bool read = readRows([&](int row) {
        if (DGifGetLine(&gif, line.data(), frame.Width) == GIF_ERROR) return false;
        const std::int64_t y = std::int64_t(frame.Top) + row;
        if (y >= out->height()) return true;
        std::uint32_t* dst = out->row(int(y));
        for (int x = visibleFrom; x < visibleTo; ++x) dst[x] = colours[line[std::size_t(x - frame.Left)]];
        return true;
    });
    if (!read) return failure(gif.Error);

    bool anyAlpha = false;
    for (int y = 0; y < out->height() && !anyAlpha; ++y) {
        const std::uint32_t* row = out->row(y);
        anyAlpha = std::any_of(row, row + out->width(), [](std::uint32_t p) { return (p >> 24) != 0xFFu; });
    }
    out->setHasAlpha(anyAlpha);
    return {std::move(out), LoadProblem::None};
}

}  // namespace

DecodedPicture decodeGif(const std::uint8_t* data, std::size_t size) {
    MemoryReader reader{data, size};
    int error = 0;
    GifFile gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif) return failure(error);
    if (gif->SWidth <= 0 || gif->SHeight <= 0) return {nullptr, LoadProblem::Damaged};
    if (!withinCaps(gif->SWidth, gif->SHeight)) return tooLarge(gif->SWidth, gif->SHeight);

    // Extensions before the first frame; of them only the Graphics Control
    // Extension matters, for its transparent colour.
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return failure(gif->Error);
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return failure(gif->Error);
            return decodeFrame(*gif, transparentIndex);
        }
        if (record != EXTENSION_RECORD_TYPE) return {nullptr, LoadProblem::Damaged};  // ends without a frame
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return failure(gif->Error);
        // giflib hands out each block with its length in the first byte.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
            transparentIndex = (block[1] & 0x01) != 0 ? int(block[4]) : -1;
        }
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return failure(gif->Error);
        }
    }
}

// giflib turns the codes into indices as fast as it follows them, and an
// image keeps a sign's indices no longer than it keeps its file.
DecodedPicture checkGif(const std::uint8_t* data, std::size_t size) { return decodeGif(data, size); }

}  // namespace platform::picture
