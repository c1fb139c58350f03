// GIF and JPEG pictures through stb_image, for the web build, where neither
// giflib nor libjpeg exists. stb_image trusts its input more than those two
// do: it allocates whatever a header declares, decodes a GIF's LZW stream to
// its very end, draws an unfinished GIF frame as if it were finished, reads
// Huffman tables a JPEG never defined, and fills a JPEG scan that breaks off
// early with grey. So the file's structure is read here first: the caps are
// checked before stb_image sees a byte, and what the desktop decoders refuse
// for its structure is refused before stb_image is asked.
//
// Implements: picture::stb::decodeGif and decodeJpeg.
// Leaves out: what picture_stb.h lists.

#include "platform/stb/picture_stb.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"

// stb_image's own guard, behind the checks below: no side beyond what a
// JPEG's largest reduction brings within the caps is ever read.
#define STBI_MAX_DIMENSIONS 32768
#define STBI_ONLY_GIF
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// The browser has no SSE; the native tests and fuzzing run the same code.
#define STBI_NO_SIMD
// Private to this file, so no other copy of stb_image can clash with it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace platform::picture::stb {

static_assert(STBI_MAX_DIMENSIONS == kMaxPictureSide * kMaxJpegReduction);

namespace {

struct FreeStbPixels {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};
using StbPixels = std::unique_ptr<stbi_uc, FreeStbPixels>;

// stb_image only says why it failed through its message.
DecodedPicture stbFailure() {
    const char* reason = stbi_failure_reason();
    const bool outOfMemory = reason != nullptr && std::strcmp(reason, "outofmem") == 0;
    return {nullptr, outOfMemory ? LoadProblem::OutOfMemory : LoadProblem::Damaged};
}

// Reads bytes in order; past the end it reads nothing and remembers that.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ >= size_; }
    std::uint8_t byte() {
        if (at_ >= size_) {
            ok_ = false;
            return 0;
        }
        return data_[at_++];
    }
    unsigned le16() {
        unsigned low = byte();
        return low | unsigned(byte()) << 8;
    }
    unsigned be16() {
        unsigned high = byte();
        return high << 8 | byte();
    }
    const std::uint8_t* take(std::size_t n) {
        if (n > size_ - std::min(at_, size_)) {
            ok_ = false;
            at_ = size_;
            return nullptr;
        }
        const std::uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

struct ColourTable {
    const std::uint8_t* rgb = nullptr;  // count triples
    int count = 0;
};

// The first frame as the file describes it, with its LZW data gathered from
// the sub-blocks.
struct GifFrame {
    int screenWidth = 0, screenHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    ColourTable colours;
    int transparentIndex = -1;
    int minCodeSize = 0;
    std::vector<std::uint8_t> lzw;
};

// Reads a colour table of 2 << (flags & 7) entries if flags say there is one.
bool readColourTable(Reader& in, unsigned flags, ColourTable& table) {
    if ((flags & 0x80u) == 0) return true;
    const int count = 2 << (flags & 7u);
    const std::uint8_t* rgb = in.take(std::size_t(count) * 3);
    if (rgb == nullptr) return false;
    table = {rgb, count};
    return true;
}

// Sub-blocks up to their empty terminator, appended to out when out is given.
bool readSubBlocks(Reader& in, std::vector<std::uint8_t>* out) {
    for (;;) {
        const unsigned length = in.byte();
        if (!in.ok()) return false;
        if (length == 0) return true;
        const std::uint8_t* block = in.take(length);
        if (block == nullptr) return false;
        if (out != nullptr) out->insert(out->end(), block, block + length);
    }
}

// Reads the records up to the first frame and that frame's data, checking
// the sizes in the order giflib does: the screen, then the frame.
DecodedPicture readFirstFrame(const std::uint8_t* data, std::size_t size, GifFrame& frame) {
    Reader in(data, size);
    in.take(6);  // the signature, which chose this decoder
    frame.screenWidth = int(in.le16());
    frame.screenHeight = int(in.le16());
    const unsigned screenFlags = in.byte();
    in.take(2);  // background colour and aspect ratio, which the tutor ignores
    ColourTable global;
    if (!in.ok() || !readColourTable(in, screenFlags, global)) return {nullptr, LoadProblem::Damaged};
    if (frame.screenWidth <= 0 || frame.screenHeight <= 0) return {nullptr, LoadProblem::Damaged};
    if (!withinCaps(frame.screenWidth, frame.screenHeight)) return tooLarge(frame.screenWidth, frame.screenHeight);

    for (;;) {
        const unsigned record = in.byte();
        if (!in.ok()) return {nullptr, LoadProblem::Damaged};
        if (record == ',') break;
        if (record != '!') return {nullptr, LoadProblem::Damaged};  // ends, or junk, before a frame
        const unsigned label = in.byte();
        // Of the extensions only the Graphic Control Extension matters, for
        // its transparent colour; the last one before the frame counts.
        const unsigned length = in.byte();
        if (!in.ok()) return {nullptr, LoadProblem::Damaged};
        if (length > 0) {
            const std::uint8_t* block = in.take(length);
            if (block == nullptr) return {nullptr, LoadProblem::Damaged};
            if (label == 0xF9 && length >= 4) frame.transparentIndex = (block[0] & 0x01) != 0 ? block[3] : -1;
            if (!readSubBlocks(in, nullptr)) return {nullptr, LoadProblem::Damaged};
        }
    }

    frame.left = int(in.le16());
    frame.top = int(in.le16());
    frame.width = int(in.le16());
    frame.height = int(in.le16());
    const unsigned frameFlags = in.byte();
    frame.interlaced = (frameFlags & 0x40u) != 0;
    ColourTable local;
    if (!in.ok() || !readColourTable(in, frameFlags, local)) return {nullptr, LoadProblem::Damaged};
    frame.minCodeSize = in.byte();
    // giflib refuses codes of more than 8 bits per pixel.
    if (!in.ok() || frame.minCodeSize > 8) return {nullptr, LoadProblem::Damaged};
    if (frame.width <= 0 || frame.height <= 0) return {nullptr, LoadProblem::Damaged};
    if (!withinCaps(frame.width, frame.height)) return tooLarge(frame.width, frame.height);
    frame.colours = local.rgb != nullptr ? local : global;
    if (frame.colours.rgb == nullptr) return {nullptr, LoadProblem::Damaged};
    if (!readSubBlocks(in, &frame.lzw)) return {nullptr, LoadProblem::Damaged};
    return {nullptr, LoadProblem::None};
}

class BitWriter {
public:
    explicit BitWriter(std::size_t capacity) { bytes_.reserve(capacity); }
    void put(unsigned value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (used_ == 0) bytes_.push_back(0);
            bytes_.back() |= std::uint8_t(((value >> i) & 1u) << used_);
            used_ = (used_ + 1) & 7;
        }
    }
    // The first count bits of a stream, a byte at a time where they line up.
    void putBits(const std::vector<std::uint8_t>& stream, std::size_t count) {
        std::size_t b = 0;
        if (used_ == 0) {
            bytes_.insert(bytes_.end(), stream.begin(), stream.begin() + std::ptrdiff_t(count / 8));
            b = count / 8 * 8;
        }
        for (; b < count; ++b) put((stream[b >> 3] >> (b & 7)) & 1u, 1);
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;
};

// The frame's LZW stream as stb_image will decode it: it must start with a
// clear code, which giflib does not ask for, and it ends with an end code
// right after the code that completes the frame. giflib stops decoding there
// too; stb_image would go on to the last byte, and a stream of codes that
// each repeat a 4096-pixel string costs it thousands of steps per byte long
// after the frame is full. The codes are followed as stb_image follows them,
// counting pixels only. Empty when the stream ends, breaks off or goes
// wrong before the frame is full: the desktop calls such a frame damaged.
// stb_image draws a string by recursing once per pixel of it. A code makes a
// string at most one pixel longer than the one before it, so a frame within
// the caps holds none longer than 2896 pixels, and stb_image's table none
// longer than 4093 whatever the caps. A browser worker's stack (about 500 KB
// in Chromium) holds some 7000 of those calls before they are optimised.
// Codes are at most 12 bits, so at most three bytes hold one.
int lzwCodeAt(const std::vector<std::uint8_t>& lzw, std::size_t bit, int size) {
    const std::size_t first = bit >> 3;
    std::uint32_t window = 0;
    for (std::size_t i = 0; i < 3 && first + i < lzw.size(); ++i) window |= std::uint32_t(lzw[first + i]) << (8 * i);
    return int((window >> (bit & 7)) & ((1u << size) - 1));
}

// Where in the frame's LZW stream the code that completes the frame ends, in
// bits, with the size of the code after it; {0, 0} when the stream ends,
// breaks off or goes wrong before the frame is full.
struct LzwEnd {
    std::size_t bit = 0;
    int codeSize = 0;
};
LzwEnd lzwFrameEnd(const GifFrame& frame) {
    const int clear = 1 << frame.minCodeSize;
    const std::int64_t pixels = std::int64_t(frame.width) * frame.height;
    const std::size_t totalBits = frame.lzw.size() * 8;

    // stb_image keeps adding table entries after the 4096 a code can name,
    // and gives up past 8192.
    std::vector<std::uint32_t> length(8193, 1);
    int codeSize = frame.minCodeSize + 1;
    int available = clear + 2;
    int previous = -1;
    std::int64_t drawn = 0;
    std::size_t bit = 0;
    while (bit + std::size_t(codeSize) <= totalBits) {
        const int code = lzwCodeAt(frame.lzw, bit, codeSize);
        bit += std::size_t(codeSize);
        if (code == clear) {
            codeSize = frame.minCodeSize + 1;
            available = clear + 2;
            previous = -1;
            continue;
        }
        if (code == clear + 1 || code > available) return {};  // ends early, or a code with no meaning
        if (previous >= 0) {
            length[std::size_t(available)] = length[std::size_t(previous)] + 1;
            if (++available > 8192) return {};
        } else if (code == available) {
            return {};
        }
        drawn += length[std::size_t(code)];
        if ((available & ((1 << codeSize) - 1)) == 0 && available <= 0x0FFF) ++codeSize;
        previous = code;
        if (drawn >= pixels) return {bit, codeSize};
    }
    return {};
}

std::vector<std::uint8_t> completeLzwStream(const GifFrame& frame) {
    const LzwEnd end = lzwFrameEnd(frame);
    if (end.bit == 0) return {};
    const int clear = 1 << frame.minCodeSize;
    BitWriter out(end.bit / 8 + 6);
    const bool startsWithClear = lzwCodeAt(frame.lzw, 0, frame.minCodeSize + 1) == clear;
    if (!startsWithClear) out.put(unsigned(clear), frame.minCodeSize + 1);
    out.putBits(frame.lzw, end.bit);
    out.put(unsigned(clear + 1), end.codeSize);
    return std::move(out.bytes());
}

// A GIF of the frame alone, at (0,0) of a screen its own size, whose colour
// table maps every index i to the colour (i,0,0) and which has no transparent
// colour: stb_image then draws every pixel opaque with its index in the red
// byte, the frame's colours are applied exactly as giflib's, and a pixel it
// never drew (alpha 0) shows a frame left unfinished.
std::vector<std::uint8_t> indexedGif(const GifFrame& frame, const std::vector<std::uint8_t>& lzw) {
    std::vector<std::uint8_t> gif;
    gif.reserve(800 + lzw.size() + lzw.size() / 255 + 4);
    auto put16 = [&](int v) {
        gif.push_back(std::uint8_t(v & 0xFF));
        gif.push_back(std::uint8_t(v >> 8));
    };
    for (char c : {'G', 'I', 'F', '8', '9', 'a'}) gif.push_back(std::uint8_t(c));
    put16(frame.width);
    put16(frame.height);
    gif.push_back(0xF7);  // a global table of 256 entries
    gif.push_back(0);     // background colour 0: stb_image then leaves undrawn pixels alone
    gif.push_back(0);
    for (int i = 0; i < 256; ++i) {
        gif.push_back(std::uint8_t(i));
        gif.push_back(0);
        gif.push_back(0);
    }
    gif.push_back(',');
    put16(0);
    put16(0);
    put16(frame.width);
    put16(frame.height);
    gif.push_back(frame.interlaced ? 0x40 : 0x00);
    gif.push_back(std::uint8_t(frame.minCodeSize));
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, lzw.size() - at);
        gif.push_back(std::uint8_t(n));
        gif.insert(gif.end(), lzw.begin() + std::ptrdiff_t(at), lzw.begin() + std::ptrdiff_t(at + n));
    }
    gif.push_back(0);
    gif.push_back(';');
    return gif;
}

// Legitimate progressive pictures have a dozen scans; a file with thousands
// of tiny ones costs a full pass over the coefficients each.
constexpr int kMaxScans = 100;

// What the markers say, read without decoding: enough to refuse a picture
// before stb_image allocates for it, and to see whether the file is whole.
struct JpegLayout {
    bool frame = false;      // a frame header (SOF) came before the first scan
    bool firstScan = false;  // the header ended in a scan, as libjpeg requires
    unsigned width = 0, height = 0, components = 0;
    int adobeTransform = -1;  // -1 without an Adobe marker
    bool progressive = false;
    int scans = 0;
    unsigned firstScanComponents = 0;
    // How many scans came before a Huffman table that libjpeg refuses, or -1.
    // stb_image 2.27 does not check that a table holds at most 256 codes,
    // and writes past its tables when it holds more.
    int badTableAfterScans = -1;
    // A scan uses a Huffman or quantisation table never defined. stb_image
    // 2.27 reads such a table from uninitialised memory, a Huffman table even
    // past its end, where libjpeg gives up. (libjpeg-turbo falls
    // back on the standard tables for slots 0 and 1, as in Motion-JPEG frames;
    // stb_image cannot, so such a file is refused here.)
    bool missingTable = false;
    std::array<bool, 4> dcTables{}, acTables{}, quantTables{};
    // The frame's components: their ids, and the quantisation table each uses.
    std::array<std::uint8_t, 4> componentIds{}, componentQuant{};
    bool ended = false;  // the end-of-image marker was reached
};

// A DHT segment's tables as libjpeg checks them: the class and slot in
// range, at most 256 codes each, all within the segment. Marks the tables
// it defines.
bool readHuffmanTables(const std::uint8_t* body, std::size_t n, JpegLayout& layout) {
    std::size_t at = 0;
    while (at < n) {
        if (n - at < 17 || (body[at] >> 4) > 1 || (body[at] & 15) > 3) return false;
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += body[at + i];
        if (codes > 256 || codes > n - at - 17) return false;
        ((body[at] >> 4) == 0 ? layout.dcTables : layout.acTables)[body[at] & 15] = true;
        at += 17 + codes;
    }
    return true;
}

// Whether the tables a scan needs are defined: the quantisation table of each
// of its components, and Huffman tables as it decodes: a sequential scan both
// of each component's, a progressive one the DC tables in a first DC scan,
// the AC tables in an AC scan, and none when it refines DC. Header fields out
// of range are stb_image's to refuse.
bool scanTablesDefined(const std::uint8_t* body, std::size_t n, const JpegLayout& layout) {
    if (n < 1) return true;
    const std::size_t components = body[0];
    if (n < 1 + 2 * components + 3) return true;
    const unsigned spectralStart = body[1 + 2 * components];
    const unsigned approximationHigh = body[3 + 2 * components] >> 4;
    const bool dc = !layout.progressive || (spectralStart == 0 && approximationHigh == 0);
    const bool ac = !layout.progressive || spectralStart > 0;
    for (std::size_t i = 0; i < components; ++i) {
        const unsigned dcTable = body[2 + 2 * i] >> 4, acTable = body[2 + 2 * i] & 15;
        if (dc && dcTable < 4 && !layout.dcTables[dcTable]) return false;
        if (ac && acTable < 4 && !layout.acTables[acTable]) return false;
        for (std::size_t c = 0; c < std::min<std::size_t>(layout.components, 4); ++c) {
            const unsigned quant = layout.componentQuant[c];
            if (layout.componentIds[c] == body[1 + 2 * i] && quant < 4 && !layout.quantTables[quant]) return false;
        }
    }
    return true;
}

// Marks the quantisation tables a DQT segment defines.
void readQuantisationTables(const std::uint8_t* body, std::size_t n, JpegLayout& layout) {
    std::size_t at = 0;
    while (at < n) {
        const std::size_t size = 1 + ((body[at] >> 4) != 0 ? 128 : 64);
        if (size > n - at) return;
        if ((body[at] & 15) < 4) layout.quantTables[body[at] & 15] = true;
        at += size;
    }
}

// The next marker, skipping what libjpeg skips on its way there: stray bytes,
// fill bytes, stuffed zeros and, inside entropy-coded data, restart markers.
// -1 at the end of the file.
int nextMarker(Reader& in, bool inScan) {
    for (;;) {
        while (!in.atEnd() && in.byte() != 0xFF) {
        }
        unsigned marker = 0xFF;
        while (!in.atEnd() && marker == 0xFF) marker = in.byte();
        if (marker == 0xFF) return -1;
        if (marker == 0x00 || (inScan && marker >= 0xD0 && marker <= 0xD7)) continue;
        return int(marker);
    }
}

JpegLayout readJpegLayout(const std::uint8_t* data, std::size_t size) {
    JpegLayout layout;
    Reader in(data, size);
    in.take(2);  // start of image, which chose this decoder
    int marker = nextMarker(in, false);
    while (marker >= 0) {
        if (marker == 0xD9) {
            layout.ended = true;
            break;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            marker = nextMarker(in, false);
            continue;
        }
        const unsigned length = in.be16();
        const std::uint8_t* body = length >= 2 ? in.take(length - 2) : nullptr;
        if (body == nullptr) break;
        const std::size_t n = length - 2;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && !layout.frame && n >= 6) {
            layout.frame = true;
            layout.height = unsigned(body[1]) << 8 | body[2];
            layout.width = unsigned(body[3]) << 8 | body[4];
            layout.components = body[5];
            layout.progressive = marker == 0xC2;
            for (std::size_t c = 0; c < std::min<std::size_t>(layout.components, 4) && 8 + 3 * c < n; ++c) {
                layout.componentIds[c] = body[6 + 3 * c];
                layout.componentQuant[c] = body[8 + 3 * c];
            }
        } else if (marker == 0xC4 && !readHuffmanTables(body, n, layout) && layout.badTableAfterScans < 0) {
            layout.badTableAfterScans = layout.scans;
        } else if (marker == 0xDB) {
            readQuantisationTables(body, n, layout);
        } else if (marker == 0xEE && n >= 12 && std::memcmp(body, "Adobe", 5) == 0) {
            layout.adobeTransform = body[11];
        } else if (marker == 0xDA) {
            if (!layout.frame) break;
            if (!layout.firstScan && n >= 1) layout.firstScanComponents = body[0];
            layout.firstScan = true;
            ++layout.scans;
            if (!scanTablesDefined(body, n, layout)) layout.missingTable = true;
            marker = nextMarker(in, true);
            continue;
        }
        marker = nextMarker(in, false);
    }
    return layout;
}

// A JPEG over the caps, decoded at 1/reduction of its size. stb_image has no
// scaled decoding: it keeps every component of the whole picture, then the
// whole picture in colours, some 4.5 bytes a pixel, 55 MB for a phone's
// photo. So its pieces are run here in its own order, except that each 8 x 8
// block, once transformed, is averaged down straight away: only the reduced
// components are ever held, and the colours go into the kept surface a row
// at a time. As libjpeg does when it scales, a component stored at less
// than full resolution (the colour of a photo, at half) is reduced less, so
// that it needs no upsampling where the reduction makes up for it. A box
// average of the transformed block is close to what libjpeg's scaled
// transform gives the desktop (the low frequencies of the block).
// Sequential files in one scan only (see jpegReduction); the caller has
// checked the markers as for any JPEG.
class ReducedJpeg {
public:
    ReducedJpeg(const std::uint8_t* data, int size, int reduction) : reduction_(reduction) {
        stbi__start_mem(&context_, data, size);
        jpeg_ = std::make_unique<stbi__jpeg>();
        jpeg_->s = &context_;
        stbi__setup_jpeg(jpeg_.get());
    }

    DecodedPicture decode() {
        stbi__jpeg& z = *jpeg_;
        for (auto& c : z.img_comp) c.raw_data = c.raw_coeff = nullptr;
        z.restart_interval = 0;
        // SCAN_header reads the frame header without allocating its planes.
        if (!stbi__decode_jpeg_header(&z, STBI__SCAN_header) || z.progressive) return stbFailure();
        if (!layOutPlanes()) return stbFailure();
        int m = stbi__get_marker(&z);
        while (!stbi__EOI(m)) {
            if (stbi__SOS(m)) {
                if (!stbi__process_scan_header(&z) || !decodeScan()) return stbFailure();
                if (z.marker == STBI__MARKER_none) {
                    // As stb_image: zeros after the scan, up to the next marker.
                    while (!stbi__at_eof(z.s)) {
                        if (stbi__get8(z.s) == 255) {
                            z.marker = stbi__get8(z.s);
                            break;
                        }
                    }
                }
            } else if (stbi__DNL(m)) {
                const int length = stbi__get16be(z.s);
                const stbi__uint32 lines = stbi__get16be(z.s);
                if (length != 4 || lines != z.s->img_y) return {nullptr, LoadProblem::Damaged};
            } else if (!stbi__process_marker(&z, m)) {
                return stbFailure();
            }
            m = stbi__get_marker(&z);
        }
        return inColours();
    }

private:
    // stbi__process_frame_header's sizes, with planes 1/reduction as wide
    // and as high.
    bool layOutPlanes() {
        stbi__jpeg& z = *jpeg_;
        const int components = z.s->img_n;
        int hMax = 1, vMax = 1;
        for (int i = 0; i < components; ++i) {
            hMax = std::max(hMax, z.img_comp[i].h);
            vMax = std::max(vMax, z.img_comp[i].v);
        }
        for (int i = 0; i < components; ++i) {
            if (hMax % z.img_comp[i].h != 0 || vMax % z.img_comp[i].v != 0) return stbi__err("bad H", "Corrupt JPEG");
        }
        z.img_h_max = hMax;
        z.img_v_max = vMax;
        z.img_mcu_w = hMax * 8;
        z.img_mcu_h = vMax * 8;
        z.img_mcu_x = int((z.s->img_x + unsigned(z.img_mcu_w) - 1) / unsigned(z.img_mcu_w));
        z.img_mcu_y = int((z.s->img_y + unsigned(z.img_mcu_h) - 1) / unsigned(z.img_mcu_h));
        for (int i = 0; i < components; ++i) {
            auto& c = z.img_comp[i];
            c.x = int((z.s->img_x * unsigned(c.h) + unsigned(hMax) - 1) / unsigned(hMax));
            c.y = int((z.s->img_y * unsigned(c.v) + unsigned(vMax) - 1) / unsigned(vMax));
            c.w2 = z.img_mcu_x * c.h * 8;
            c.h2 = z.img_mcu_y * c.v * 8;
            reduceX_[i] = std::max(1, reduction_ / (hMax / c.h));
            reduceY_[i] = std::max(1, reduction_ / (vMax / c.v));
            planeWidth_[i] = c.w2 / reduceX_[i];
            planes_[i].assign(std::size_t(planeWidth_[i]) * std::size_t(c.h2 / reduceY_[i]), 0);
        }
        return true;
    }

    // The 8 x 8 block at (x, y) of component n, transformed and averaged
    // into its plane.
    void putBlock(int n, int x, int y, short coefficients[64]) {
        stbi_uc block[64];
        jpeg_->idct_block_kernel(block, 8, coefficients);
        const int rx = reduceX_[n], ry = reduceY_[n], area = rx * ry;
        stbi_uc* out = planes_[n].data() + std::size_t(y / ry) * std::size_t(planeWidth_[n]) + std::size_t(x / rx);
        for (int by = 0; by < 8 / ry; ++by, out += planeWidth_[n]) {
            for (int bx = 0; bx < 8 / rx; ++bx) {
                int sum = area / 2;
                for (int dy = 0; dy < ry; ++dy) {
                    for (int dx = 0; dx < rx; ++dx) sum += block[(by * ry + dy) * 8 + bx * rx + dx];
                }
                out[bx] = stbi_uc(sum / area);
            }
        }
    }

    // Counts down the restart interval after an MCU; false when the scan ends.
    bool afterMcu() {
        stbi__jpeg& z = *jpeg_;
        if (--z.todo > 0) return true;
        if (z.code_bits < 24) stbi__grow_buffer_unsafe(&z);
        if (!STBI__RESTART(z.marker)) return false;
        stbi__jpeg_reset(&z);
        return true;
    }

    // Past a marker stb_image decodes zeros to the end of the scan, where
    // libjpeg calls the file damaged; with up to 64 times the blocks of a
    // picture within the caps, a few bytes declaring a large picture would
    // cost seconds. stb_image reads up to three bytes ahead, so the marker
    // may come a few blocks before the scan's (or restart interval's) end;
    // more than a row of MCUs before it, the data was cut short.
    bool cutShort(std::int64_t mcusLeftInScan, int mcusPerRow) const {
        const stbi__jpeg& z = *jpeg_;
        return z.nomore && std::min<std::int64_t>(mcusLeftInScan, z.todo) > mcusPerRow;
    }

    // stbi__parse_entropy_coded_data for a sequential scan, each block put
    // into the reduced planes.
    bool decodeScan() {
        stbi__jpeg& z = *jpeg_;
        stbi__jpeg_reset(&z);
        short data[64];
        auto decodeBlock = [&](int n) {
            const int ha = z.img_comp[n].ha;
            return stbi__jpeg_decode_block(&z, data, z.huff_dc + z.img_comp[n].hd, z.huff_ac + ha, z.fast_ac[ha], n,
                                           z.dequant[z.img_comp[n].tq]) != 0;
        };
        if (z.scan_n == 1) {
            const int n = z.order[0];
            const int w = (z.img_comp[n].x + 7) >> 3, h = (z.img_comp[n].y + 7) >> 3;
            for (int j = 0; j < h; ++j) {
                for (int i = 0; i < w; ++i) {
                    if (!decodeBlock(n) || cutShort(std::int64_t(h - j) * w - i, w)) return false;
                    putBlock(n, i * 8, j * 8, data);
                    if (!afterMcu()) return true;
                }
            }
            return true;
        }
        for (int j = 0; j < z.img_mcu_y; ++j) {
            for (int i = 0; i < z.img_mcu_x; ++i) {
                for (int k = 0; k < z.scan_n; ++k) {
                    const int n = z.order[k];
                    for (int y = 0; y < z.img_comp[n].v; ++y) {
                        for (int x = 0; x < z.img_comp[n].h; ++x) {
                            if (!decodeBlock(n)) return false;
                            putBlock(n, (i * z.img_comp[n].h + x) * 8, (j * z.img_comp[n].v + y) * 8, data);
                        }
                    }
                }
                if (cutShort(std::int64_t(z.img_mcu_y - j) * z.img_mcu_x - i, z.img_mcu_x)) return false;
                if (!afterMcu()) return true;
            }
        }
        return true;
    }

    // load_jpeg_image's upsampling and colour conversion, on the reduced
    // planes as if they were a picture of the reduced size.
    DecodedPicture inColours() {
        stbi__jpeg& z = *jpeg_;
        const int components = z.s->img_n;
        const int fullWidth = int(z.s->img_x), fullHeight = int(z.s->img_y);
        const int width = int(reducedSide(fullWidth, reduction_)), height = int(reducedSide(fullHeight, reduction_));
        z.s->img_x = stbi__uint32(width);
        z.s->img_y = stbi__uint32(height);
        const bool isRgb = components == 3 && (z.rgb == 3 || (z.app14_color_transform == 0 && !z.jfif));

        stbi__resample resample[4];
        std::vector<stbi_uc> lineBuffers[4];
        for (int k = 0; k < components; ++k) {
            auto& c = z.img_comp[k];
            c.x = int(reducedSide(c.x, reduceX_[k]));
            c.y = int(reducedSide(c.y, reduceY_[k]));
            c.w2 = planeWidth_[k];
            c.data = planes_[k].data();
            lineBuffers[k].resize(std::size_t(width) + 3);
            stbi__resample& r = resample[k];
            r.hs = std::max(1, z.img_h_max / c.h / reduction_);
            r.vs = std::max(1, z.img_v_max / c.v / reduction_);
            r.ystep = r.vs >> 1;
            r.w_lores = (width + r.hs - 1) / r.hs;
            r.ypos = 0;
            r.line0 = r.line1 = c.data;
            if (r.hs == 1 && r.vs == 1) r.resample = resample_row_1;
            else if (r.hs == 1 && r.vs == 2) r.resample = stbi__resample_row_v_2;
            else if (r.hs == 2 && r.vs == 1) r.resample = stbi__resample_row_h_2;
            else if (r.hs == 2 && r.vs == 2) r.resample = z.resample_row_hv_2_kernel;
            else r.resample = stbi__resample_row_generic;
        }

        auto out = std::make_unique<Surface>(width, height);
        std::vector<stbi_uc> rgba(std::size_t(width) * 4);
        stbi_uc* line[4] = {};
        for (int j = 0; j < height; ++j) {
            for (int k = 0; k < components; ++k) {
                stbi__resample& r = resample[k];
                const bool bottom = r.ystep >= (r.vs >> 1);
                line[k] = r.resample(lineBuffers[k].data(), bottom ? r.line1 : r.line0, bottom ? r.line0 : r.line1,
                                     r.w_lores, r.hs);
                if (++r.ystep >= r.vs) {
                    r.ystep = 0;
                    r.line0 = r.line1;
                    if (++r.ypos < z.img_comp[k].y) r.line1 += z.img_comp[k].w2;
                }
            }
            stbi_uc* px = rgba.data();
            if (components == 1) {
                for (int i = 0; i < width; ++i, px += 4) px[0] = px[1] = px[2] = line[0][i];
            } else if (isRgb) {
                for (int i = 0; i < width; ++i, px += 4) px[0] = line[0][i], px[1] = line[1][i], px[2] = line[2][i];
            } else if (components == 4 && z.app14_color_transform == 0) {  // Adobe's inverted CMYK
                for (int i = 0; i < width; ++i, px += 4) {
                    const stbi_uc k = line[3][i];
                    px[0] = stbi__blinn_8x8(line[0][i], k);
                    px[1] = stbi__blinn_8x8(line[1][i], k);
                    px[2] = stbi__blinn_8x8(line[2][i], k);
                }
            } else {
                z.YCbCr_to_RGB_kernel(px, line[0], line[1], line[2], width, 4);
                if (components == 4 && z.app14_color_transform == 2) {  // YCCK
                    for (int i = 0; i < width; ++i, px += 4) {
                        const stbi_uc k = line[3][i];
                        px[0] = stbi__blinn_8x8(stbi_uc(255 - px[0]), k);
                        px[1] = stbi__blinn_8x8(stbi_uc(255 - px[1]), k);
                        px[2] = stbi__blinn_8x8(stbi_uc(255 - px[2]), k);
                    }
                }
            }
            std::uint32_t* dst = out->row(j);
            for (int i = 0; i < width; ++i) {
                const stbi_uc* p = rgba.data() + 4 * i;
                dst[i] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
            }
        }
        out->setHasAlpha(false);
        DecodedPicture decoded{std::move(out), LoadProblem::None};
        decoded.fullWidth = fullWidth;
        decoded.fullHeight = fullHeight;
        return decoded;
    }

    int reduction_;
    stbi__context context_{};
    std::unique_ptr<stbi__jpeg> jpeg_;
    std::vector<stbi_uc> planes_[4];
    int planeWidth_[4] = {};
    int reduceX_[4] = {}, reduceY_[4] = {};  // each component's own reduction
};

}  // namespace

DecodedPicture checkGif(const std::uint8_t* data, std::size_t size) {
    GifFrame frame;
    DecodedPicture refused = readFirstFrame(data, size, frame);
    if (refused.problem != LoadProblem::None) return refused;
    // Followed as decodeGif has stb_image follow it, without drawing: a
    // picture whose frame the codes complete is one it decodes.
    if (lzwFrameEnd(frame).bit == 0) return {nullptr, LoadProblem::Damaged};
    DecodedPicture checked;
    checked.checkedWidth = frame.screenWidth;
    checked.checkedHeight = frame.screenHeight;
    return checked;
}

DecodedPicture decodeGif(const std::uint8_t* data, std::size_t size) {
    GifFrame frame;
    DecodedPicture refused = readFirstFrame(data, size, frame);
    if (refused.problem != LoadProblem::None) return refused;
    std::vector<std::uint8_t> gif;
    {
        const std::vector<std::uint8_t> lzw = completeLzwStream(frame);
        std::vector<std::uint8_t>().swap(frame.lzw);  // a hostile file's copies need not pile up
        if (lzw.empty()) return {nullptr, LoadProblem::Damaged};
        gif = indexedGif(frame, lzw);
    }
    if (gif.size() > std::size_t(INT32_MAX)) return {nullptr, LoadProblem::Damaged};  // more than stb_image can be told

    int width = 0, height = 0, channels = 0;
    StbPixels indices(stbi_load_from_memory(gif.data(), int(gif.size()), &width, &height, &channels, 4));
    if (!indices) return stbFailure();
    if (width != frame.width || height != frame.height) return {nullptr, LoadProblem::Damaged};

    // As giflib's decoder: indices past the end of the table draw opaque
    // black, and the transparent entry keeps its colour with alpha 0.
    std::array<std::uint32_t, 256> colours;
    colours.fill(0xFF000000u);
    for (int i = 0; i < std::min(frame.colours.count, 256); ++i) {
        const std::uint8_t* c = frame.colours.rgb + 3 * i;
        colours[std::size_t(i)] = 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    if (frame.transparentIndex >= 0) colours[std::size_t(frame.transparentIndex)] &= 0x00FFFFFFu;

    // A frame that fills the screen, as every lesson picture's does, is kept
    // as indices into the colour table.
    if (frame.left == 0 && frame.top == 0 && frame.width == frame.screenWidth && frame.height == frame.screenHeight) {
        auto out = std::make_unique<IndexedPixels>();
        out->width = frame.width;
        out->height = frame.height;
        out->palette = colours;
        out->indices.resize(std::size_t(frame.width) * std::size_t(frame.height));
        const stbi_uc* src = indices.get();
        for (std::uint8_t& index : out->indices) {
            if (src[3] == 0) return {nullptr, LoadProblem::Damaged};  // never drawn
            index = src[0];
            src += 4;
        }
        DecodedPicture decoded;
        decoded.indexed = std::move(out);
        return decoded;
    }

    auto out = std::make_unique<Surface>(frame.screenWidth, frame.screenHeight, 0u);
    bool anyAlpha = false;
    for (int y = 0; y < frame.height; ++y) {
        const stbi_uc* src = indices.get() + std::size_t(y) * std::size_t(frame.width) * 4;
        const std::int64_t screenY = std::int64_t(frame.top) + y;
        std::uint32_t* dst = screenY < out->height() ? out->row(int(screenY)) : nullptr;
        for (int x = 0; x < frame.width; ++x, src += 4) {
            if (src[3] == 0) return {nullptr, LoadProblem::Damaged};  // never drawn
            const std::int64_t screenX = std::int64_t(frame.left) + x;
            if (dst != nullptr && screenX < out->width()) dst[screenX] = colours[src[0]];
        }
    }
    for (int y = 0; y < out->height() && !anyAlpha; ++y) {
        const std::uint32_t* row = out->row(y);
        anyAlpha = std::any_of(row, row + out->width(), [](std::uint32_t p) { return (p >> 24) != 0xFFu; });
    }
    out->setHasAlpha(anyAlpha);
    return {std::move(out), LoadProblem::None};
}

DecodedPicture decodeJpeg(const std::uint8_t* data, std::size_t size) {
    const JpegLayout layout = readJpegLayout(data, size);
    if (!layout.firstScan || layout.width == 0 || layout.height == 0 || layout.badTableAfterScans == 0) {
        return {nullptr, LoadProblem::Damaged};  // libjpeg gives up while reading the header
    }
    const int reduction = jpegReduction(layout.width, layout.height);
    if (reduction == 0 || (reduction > 1 && (layout.progressive || layout.firstScanComponents != layout.components))) {
        return tooLarge(layout.width, layout.height);
    }
    // Cut short, the desktop calls the file damaged. stb_image 2.27 fails on
    // it too, but later versions fill the rest with grey, as libjpeg would
    // with only a warning.
    if (!layout.ended || layout.scans > kMaxScans || layout.badTableAfterScans > 0 || layout.missingTable) {
        return {nullptr, LoadProblem::Damaged};
    }
    // stb_image reads four components only as Adobe's inverted CMYK or YCCK;
    // other four-component files it would show in wrong colours.
    if (layout.components == 4 && layout.adobeTransform != 0 && layout.adobeTransform != 2) {
        return {nullptr, LoadProblem::Damaged};
    }

    if (size > std::size_t(INT32_MAX)) return {nullptr, LoadProblem::Damaged};  // more than stb_image can be told
    const int bytes = int(size);
    if (reduction > 1) return ReducedJpeg(data, bytes, reduction).decode();
    int width = 0, height = 0, channels = 0;
    if (stbi_info_from_memory(data, bytes, &width, &height, &channels) == 0) return {nullptr, LoadProblem::Damaged};
    if (unsigned(width) != layout.width || unsigned(height) != layout.height) return {nullptr, LoadProblem::Damaged};
    StbPixels rgb(stbi_load_from_memory(data, bytes, &width, &height, &channels, 3));
    if (!rgb) return stbFailure();
    if (unsigned(width) != layout.width || unsigned(height) != layout.height) return {nullptr, LoadProblem::Damaged};

    auto out = std::make_unique<Surface>(width, height);
    const stbi_uc* src = rgb.get();
    for (int y = 0; y < height; ++y) {
        std::uint32_t* dst = out->row(y);
        for (int x = 0; x < width; ++x, src += 3) {
            dst[x] = 0xFF000000u | std::uint32_t(src[0]) << 16 | std::uint32_t(src[1]) << 8 | src[2];
        }
    }
    out->setHasAlpha(false);
    return {std::move(out), LoadProblem::None};
}

}  // namespace platform::picture::stb
