// JPEG pictures on the desktop, through libjpeg-turbo's libjpeg API. libjpeg
// reports errors by calling error_exit, which must not return (the default
// one ends the process); ours jumps back to the decoder with longjmp.
//
// Implements: picture::decodeJpeg.
// Leaves out: colour profiles embedded in a file, which are not applied.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: which messages exist depends on its configuration.
#include <jerror.h>

#include "platform/picture_decode.h"

namespace platform::picture {

namespace {

// Legitimate progressive pictures have a dozen scans; a file with thousands
// of tiny ones costs a full pass over the coefficients each.
constexpr int kMaxScans = 100;

struct ErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to us
    std::jmp_buf escape;
    LoadProblem problem;
};

[[noreturn]] void giveUp(j_common_ptr cinfo, LoadProblem problem) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    errors->problem = problem;
    std::longjmp(errors->escape, 1);
}

[[noreturn]] void onError(j_common_ptr cinfo) {
    giveUp(cinfo, cinfo->err->msg_code == JERR_OUT_OF_MEMORY ? LoadProblem::OutOfMemory : LoadProblem::Damaged);
}

// libjpeg carries on past missing or corrupt scan data, filling the rest of
// the picture with grey; such a picture is damaged. Warnings about harmless
// oddities (an unknown JFIF version, stray bytes between markers) are not.
void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE: giveUp(cinfo, LoadProblem::Damaged);
        default: break;
    }
}

void discardMessage(j_common_ptr) {}

void limitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        giveUp(cinfo, LoadProblem::Damaged);
    }
}

// Everything libjpeg touches, kept outside the function that calls setjmp:
// after a longjmp that function's own locals would be indeterminate.
struct JpegJob {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    std::unique_ptr<Surface> pixels;
    std::vector<JSAMPLE> row;
    LoadProblem problem = LoadProblem::Damaged;
    int reduction = 1;

    JpegJob() = default;
    JpegJob(const JpegJob&) = delete;
    JpegJob& operator=(const JpegJob&) = delete;
    ~JpegJob() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

std::uint8_t scale(unsigned a, unsigned b) { return std::uint8_t((a * b + 127) / 255); }

// Runs libjpeg; holds nothing with a destructor, so a longjmp back to its
// setjmp skips no clean-up. Returns true with job.pixels filled.
bool runLibjpeg(JpegJob& job, const std::uint8_t* data, std::size_t size) {
    job.cinfo.err = jpeg_std_error(&job.errors.base);
    job.errors.base.error_exit = onError;
    job.errors.base.emit_message = onMessage;
    job.errors.base.output_message = discardMessage;
    if (setjmp(job.errors.escape) != 0) {
        job.problem = job.errors.problem;
        return false;
    }
    jpeg_create_decompress(&job.cinfo);
    job.created = true;
    job.progress.progress_monitor = limitScans;
    job.cinfo.progress = &job.progress;
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.cinfo, TRUE);
    const int reduction = jpegReduction(job.cinfo.image_width, job.cinfo.image_height);
    if (reduction == 0 || (reduction > 1 && jpeg_has_multiple_scans(&job.cinfo))) {
        job.problem = LoadProblem::PictureTooLarge;
        return false;
    }
    // libjpeg-turbo's DCT scaling: each 8 x 8 block is transformed straight
    // to its reduced size, so no row of the full picture is ever held.
    job.cinfo.scale_num = 1;
    job.cinfo.scale_denom = unsigned(reduction);
    job.reduction = reduction;
    switch (job.cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB: job.cinfo.out_color_space = JCS_RGB; break;
        case JCS_CMYK:
        case JCS_YCCK: job.cinfo.out_color_space = JCS_CMYK; break;
        default: return false;  // Damaged: no colour model we can show
    }
    jpeg_start_decompress(&job.cinfo);
    const int width = int(job.cinfo.output_width), height = int(job.cinfo.output_height);
    const int channels = job.cinfo.output_components;
    const bool cmyk = job.cinfo.out_color_space == JCS_CMYK;
    // Adobe's programs store CMYK inverted (0 is full ink); they mark such
    // files, and other writers of CMYK JPEG follow them.
    const bool inverted = job.cinfo.saw_Adobe_marker;
    if (!withinCaps(width, height) || channels != (cmyk ? 4 : 3)) return false;
    job.pixels = std::make_unique<Surface>(width, height);
    job.row.resize(std::size_t(width) * std::size_t(channels));
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        const int y = int(job.cinfo.output_scanline);
        JSAMPROW rows[1] = {job.row.data()};
        if (jpeg_read_scanlines(&job.cinfo, rows, 1) != 1) return false;
        std::uint32_t* dst = job.pixels->row(y);
        const JSAMPLE* src = job.row.data();
        for (int x = 0; x < width; ++x, src += channels) {
            unsigned r = src[0], g = src[1], b = src[2];
            if (cmyk) {
                unsigned c = src[0], m = src[1], ye = src[2], k = src[3];
                if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
                r = scale(c, k), g = scale(m, k), b = scale(ye, k);
            }
            dst[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    jpeg_finish_decompress(&job.cinfo);
    job.problem = LoadProblem::None;
    return true;
}

}  // namespace

DecodedPicture decodeJpeg(const std::uint8_t* data, std::size_t size) {
    JpegJob job;
    if (!runLibjpeg(job, data, size)) {
        if (job.problem == LoadProblem::PictureTooLarge) return tooLarge(job.cinfo.image_width, job.cinfo.image_height);
        return {nullptr, job.problem};
    }
    job.pixels->setHasAlpha(false);
    DecodedPicture decoded{std::move(job.pixels), LoadProblem::None};
    if (job.reduction > 1) {
        decoded.fullWidth = int(job.cinfo.image_width);
        decoded.fullHeight = int(job.cinfo.image_height);
    }
    return decoded;
}

}  // namespace platform::picture
