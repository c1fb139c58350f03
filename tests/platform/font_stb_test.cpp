// The browser's font face (stb_truetype) against the desktop's (FreeType
// through SDL2_ttf): text must measure the same to the pixel, or lines and
// pages break in different places in the browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/desktop/font_ttf.h"
#include "platform/font_face.h"
#include "platform/stb/font_stb.h"
#include "tests/support/tempfolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const std::string kNotoFolder = "/usr/share/fonts/truetype/noto";
const char* const kFaces[] = {"NotoSans-Regular", "NotoSans-Bold", "NotoSans-Italic", "NotoSans-BoldItalic"};
// The sizes the screens use: titles 16; buttons and the loading window 14;
// tips, instructions, the introduction's pages, the About text and the
// decorations' labels 12.
const int kTutorSizes[] = {12, 14, 16};
// Every character that shows ink.
std::vector<unsigned char> inkedCharacters() {
    std::vector<unsigned char> out;
    for (int c = 0x21; c < 256; ++c) {
        if (!isInvisible(static_cast<unsigned char>(c)) && c != 0xA0) out.push_back(static_cast<unsigned char>(c));
    }
    return out;
}

std::string notoFile(const char* face) { return kNotoFolder + "/" + face + ".ttf"; }

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

FontBytes share(std::vector<unsigned char> bytes) {
    return std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
}

void expectSameMetrics(const FontFace& stb, const FontFace& ttf) {
    EXPECT_EQ(stb.ascent(), ttf.ascent());
    EXPECT_EQ(stb.descent(), ttf.descent());
    EXPECT_EQ(stb.leading(), ttf.leading());
    int differing = 0;
    for (int c = 0; c < 256; ++c) {
        const auto ch = static_cast<unsigned char>(c);
        if (stb.advance(ch) == ttf.advance(ch)) continue;
        if (++differing <= 5) ADD_FAILURE() << "byte " << c << ": stb " << stb.advance(ch) << ", SDL_ttf " << ttf.advance(ch);
    }
    EXPECT_EQ(differing, 0);
}

// The inked box, relative to the pen on the baseline, must agree within a
// pixel on every side: hinting may move an edge, never a letter.
void expectInkInPlace(const FontFace& stb, const FontFace& ttf, unsigned char c) {
    SCOPED_TRACE("byte " + std::to_string(c));
    const GlyphMask& s = stb.glyph(c);
    const GlyphMask& t = ttf.glyph(c);
    ASSERT_FALSE(t.coverage.empty());
    ASSERT_FALSE(s.coverage.empty());
    ASSERT_EQ(s.coverage.size(), std::size_t(s.width) * std::size_t(s.height));
    EXPECT_EQ(s.advance, t.advance);
    EXPECT_NEAR(s.left, t.left, 1);
    EXPECT_NEAR(s.top, t.top, 1);
    EXPECT_NEAR(s.left + s.width, t.left + t.width, 1);
    EXPECT_NEAR(s.top + s.height, t.top + t.height, 1);
    // Cropped to the ink, like the desktop's masks.
    EXPECT_TRUE(std::any_of(s.coverage.begin(), s.coverage.begin() + s.width, [](auto v) { return v != 0; }));
    EXPECT_TRUE(std::any_of(s.coverage.end() - s.width, s.coverage.end(), [](auto v) { return v != 0; }));
}

// The four files over the sizes the tutor uses and a sweep around them:
// FreeType's rounding shows at some sizes only.
TEST(StbFace, MetricsEqualSdlTtfsForTheTutorFace) {
    for (const char* face : kFaces) {
        for (int size = 6; size <= 48; ++size) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(size));
            const FaceFile file{notoFile(face)};
            const auto stb = openStbFace(file, size);
            const auto ttf = openTtfFace(file, size);
            ASSERT_NE(stb, nullptr);
            ASSERT_NE(ttf, nullptr);
            expectSameMetrics(*stb, *ttf);
        }
    }
}

TEST(StbFace, InkLandsWhereSdlTtfPutsIt) {
    for (const char* face : kFaces) {
        for (int size : kTutorSizes) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(size));
            const FaceFile file{notoFile(face)};
            const auto stb = openStbFace(file, size);
            const auto ttf = openTtfFace(file, size);
            ASSERT_NE(stb, nullptr);
            ASSERT_NE(ttf, nullptr);
            for (unsigned char c : inkedCharacters()) expectInkInPlace(*stb, *ttf, c);
            // What shows as nothing on the desktop shows as nothing here.
            for (unsigned char c : {0x00, 0x09, 0x0D, 0x7F, 0x85, 0xAD, 0x20, 0xA0}) {
                EXPECT_TRUE(stb->glyph(c).coverage.empty()) << "byte " << int(c);
                EXPECT_EQ(stb->glyph(c).advance, ttf->advance(c)) << "byte " << int(c);
            }
        }
    }
}

// The web build's fonts, made by the same script: the browser measures with
// these what the desktop measures with the full files.
TEST(WebFonts, LatinSubsetsMeasureLikeTheDesktopFace) {
    const pelorintest::TempFolder out("pelorin-fonts");
    const std::string command = std::string("bash ") + PELORIN_WEB_FONTS_SCRIPT + " '" + out.string() + "/fonts'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(fs::is_regular_file(out.string() + "/fonts/NotoSans-LICENSE.txt"));

    for (const char* face : kFaces) {
        const std::string subset = out.string() + "/fonts/" + face + ".ttf";
        ASSERT_TRUE(fs::is_regular_file(subset)) << subset;
        // A Latin-1 subset, not a copy: a tenth of the full file is plenty.
        EXPECT_LT(fs::file_size(subset), fs::file_size(notoFile(face)) / 10) << subset;
        for (int size : {10, 12, 13, 14, 16, 18, 20, 24}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(size));
            const auto web = openStbFace(FaceFile{subset}, size);
            const auto desktop = openTtfFace(FaceFile{notoFile(face)}, size);
            ASSERT_NE(web, nullptr);
            ASSERT_NE(desktop, nullptr);
            expectSameMetrics(*web, *desktop);
            // At some other sizes FreeType's hinting lifts an accent or a
            // stem by two pixels; at the tutor's, all ink lands within one.
            if (std::find(std::begin(kTutorSizes), std::end(kTutorSizes), size) == std::end(kTutorSizes)) continue;
            for (unsigned char c : inkedCharacters()) expectInkInPlace(*web, *desktop, c);
        }
    }
}

// --- Fonts changed byte by byte ---------------------------------------------

std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
unsigned be16(const std::vector<unsigned char>& b, std::size_t at) { return unsigned(b[at]) << 8 | b[at + 1]; }
void put16(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

// Where a table's directory record is, and where the table itself is.
struct TableRef {
    std::size_t record = 0;
    std::size_t offset = 0;
};
TableRef table(const std::vector<unsigned char>& font, const char* tag) {
    const unsigned count = be16(font, 4);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * std::size_t(i);
        if (std::equal(tag, tag + 4, font.begin() + std::ptrdiff_t(record))) return {record, be32(font, record + 8)};
    }
    ADD_FAILURE() << "no table " << tag;
    return {};
}

// Where glyph 0 (the missing glyph, which every face draws) starts in `glyf`.
std::size_t firstGlyph(const std::vector<unsigned char>& font) {
    const std::size_t loca = table(font, "loca").offset;
    const bool longLoca = be16(font, table(font, "head").offset + 50) == 1;
    return table(font, "glyf").offset + (longLoca ? be32(font, loca) : 2 * be16(font, loca));
}

// FreeType takes the vertical metrics from `hhea`, from OS/2's typographic
// values when the font asks for them or `hhea` is empty, and from OS/2's
// Windows values when both are empty; the line skip includes the line gap.
TEST(StbFace, VerticalMetricsComeFromTheTableFreeTypeChooses) {
    const std::vector<unsigned char> noto = readBytes(notoFile("NotoSans-Regular"));
    ASSERT_FALSE(noto.empty());
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&, std::size_t hhea, std::size_t os2)> patch;
    };
    auto typo = [](std::vector<unsigned char>& f, std::size_t os2) {
        put16(f, os2 + 68, 900);
        put16(f, os2 + 70, std::uint16_t(-250));
        put16(f, os2 + 72, 100);
    };
    const Case cases[] = {
        {"a line gap in hhea", [](auto& f, auto hhea, auto) { put16(f, hhea + 8, 200); }},
        {"typographic metrics asked for",
         [&](auto& f, auto, auto os2) {
             typo(f, os2);
             put16(f, os2 + 62, be16(f, os2 + 62) | 0x80);
         }},
        {"hhea empty",
         [&](auto& f, auto hhea, auto os2) {
             typo(f, os2);
             put16(f, hhea + 4, 0);
             put16(f, hhea + 6, 0);
         }},
        {"hhea and typographic metrics empty",
         [](auto& f, auto hhea, auto os2) {
             put16(f, hhea + 4, 0);
             put16(f, hhea + 6, 0);
             put16(f, os2 + 68, 0);
             put16(f, os2 + 70, 0);
             put16(f, os2 + 74, 1000);
             put16(f, os2 + 76, 300);
         }},
    };
    const pelorintest::TempFolder folder("pelorin-fonts");
    for (const Case& k : cases) {
        std::vector<unsigned char> font = noto;
        k.patch(font, table(font, "hhea").offset, table(font, "OS/2").offset);
        const std::string path = folder.string() + "/" + std::to_string(&k - cases) + ".ttf";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()),
                                                    std::streamsize(font.size()));
        for (int size : {7, 12, 13, 16, 23}) {
            SCOPED_TRACE(std::string(k.what) + " " + std::to_string(size));
            const auto stb = openStbFace(FaceFile{path}, size);
            const auto ttf = openTtfFace(FaceFile{path}, size);
            ASSERT_NE(stb, nullptr);
            ASSERT_NE(ttf, nullptr);
            EXPECT_EQ(stb->ascent(), ttf->ascent());
            EXPECT_EQ(stb->descent(), ttf->descent());
            EXPECT_EQ(stb->leading(), ttf->leading());
        }
    }
}

TEST(StbFace, BrokenFontsAreRefusedWithoutHarm) {
    const std::vector<unsigned char> good = readBytes(notoFile("NotoSans-Regular"));
    ASSERT_GT(good.size(), 100000u);
    ASSERT_NE(openStbFace(share(good), 0, 12), nullptr) << "the unbroken font must open";

    using Damage = std::function<void(std::vector<unsigned char>&)>;
    struct Case {
        const char* what;
        Damage damage;
    };
    std::mt19937 random(1234);
    const Case cases[] = {
        {"empty", [](auto& f) { f.clear(); }},
        {"three bytes", [](auto& f) { f.resize(3); }},
        {"only the header", [](auto& f) { f.resize(12); }},
        {"cut in the table directory", [](auto& f) { f.resize(100); }},
        {"cut after the directory", [](auto& f) { f.resize(1000); }},
        {"cut in half", [](auto& f) { f.resize(f.size() / 2); }},
        {"one byte short", [](auto& f) { f.pop_back(); }},
        {"garbage behind the magic number",
         [&](auto& f) {
             f.resize(4096);
             for (std::size_t i = 4; i < f.size(); ++i) f[i] = static_cast<unsigned char>(random());
         }},
        {"not a font at all", [](auto& f) { std::fill(f.begin(), f.begin() + 4, 'X'); }},
        {"a collection claiming two billion faces",
         [](auto& f) {
             std::copy_n("ttcf", 4, f.begin());
             put32(f, 4, 0x00010000);
             put32(f, 8, 0x7FFFFFFF);
         }},
        {"more tables than the file holds", [](auto& f) { put16(f, 4, 0xFFFF); }},
        {"glyf past the end", [](auto& f) { put32(f, table(f, "glyf").record + 8, std::uint32_t(f.size() - 16)); }},
        {"head lost", [](auto& f) { std::copy_n("xxxx", 4, f.begin() + std::ptrdiff_t(table(f, "head").record)); }},
        {"character map subtable far away", [](auto& f) { put32(f, table(f, "cmap").offset + 8, 0x7FFFFFF0); }},
        {"character map of a kind stb asserts on",
         [](auto& f) {
             const std::size_t cmap = table(f, "cmap").offset;
             for (unsigned i = 0; i < be16(f, cmap + 2); ++i) put16(f, cmap + be32(f, cmap + 8 + 8 * i), 2);
         }},
        {"units per em of zero", [](auto& f) { put16(f, table(f, "head").offset + 18, 0); }},
        {"unknown glyph location format", [](auto& f) { put16(f, table(f, "head").offset + 50, 5); }},
        {"more glyphs than locations", [](auto& f) { put16(f, table(f, "maxp").offset + 4, 0xFFFF); }},
        {"no long horizontal metrics", [](auto& f) { put16(f, table(f, "hhea").offset + 34, 0); }},
        {"glyph locations past glyf",
         [](auto& f) {
             const std::size_t loca = table(f, "loca").offset;
             const bool longLoca = be16(f, table(f, "head").offset + 50) == 1;
             if (longLoca) put32(f, loca + 4, 0x7FFFFFF0);
             else put16(f, loca + 2, 0xFFF0);
         }},
        {"outline claiming more points than the glyph holds", [](auto& f) { put16(f, firstGlyph(f), 0x7FFF); }},
        {"contour ends that fall",
         [](auto& f) {
             const std::size_t g = firstGlyph(f);
             put16(f, g, 2);
             put16(f, g + 10, 5);
             put16(f, g + 12, 2);
         }},
        {"composite glyph made of itself",
         [](auto& f) {
             const std::size_t g = firstGlyph(f);
             put16(f, g, 0xFFFF);       // composite
             put16(f, g + 10, 0x0002);  // offsets as x and y bytes, last component
             put16(f, g + 12, 0);       // glyph 0 itself
         }},
        {"composite placed by matching points",
         [](auto& f) {
             const std::size_t g = firstGlyph(f);
             put16(f, g, 0xFFFF);
             put16(f, g + 10, 0x0000);
             put16(f, g + 12, 3);
         }},
    };
    const pelorintest::TempFolder folder("pelorin-fonts");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<unsigned char> broken = good;
        k.damage(broken);
        EXPECT_EQ(openStbFace(share(broken), 0, 12), nullptr);
        // Through a file, the face falls back to the fixed one.
        const std::string path = folder.string() + "/" + std::to_string(&k - cases) + ".ttf";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(broken.data()),
                                                    std::streamsize(broken.size()));
        EXPECT_EQ(openFirstFace({FaceFile{path}}, 12, openStbFace), fixedFace());
    }
    EXPECT_EQ(openStbFace(share(good), 1, 12), nullptr) << "a plain font has one face";
    EXPECT_EQ(openStbFace(nullptr, 0, 12), nullptr);
    EXPECT_EQ(openFirstFace({FaceFile{folder.string() + "/missing.ttf"}, FaceFile{notoFile("NotoSans-Bold")}}, 12,
                            openStbFace)
                  ->advance('W'),
              openTtfFace(FaceFile{notoFile("NotoSans-Bold")}, 12)->advance('W'));
}

}  // namespace
}  // namespace platform
