#include "platform/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/font_face.h"
#include "tests/support/tempfolder.h"

namespace platform {
namespace {

int sumOfCharWidths(const FontMetrics& fm, std::string_view s) {
    return std::accumulate(s.begin(), s.end(), 0, [&](int w, char c) { return w + fm.charWidth(c); });
}

bool allCoverage(const GlyphMask& g, std::uint8_t value) {
    return std::all_of(g.coverage.begin(), g.coverage.end(), [&](std::uint8_t v) { return v == value; });
}

// --- The fixed test face --------------------------------------------------

TEST(FixedFont, MetricsDoNotDependOnSizeOrStyle) {
    const Font fonts[] = {
        {kFixedTestFamily, Font::PLAIN, 12},
        {kFixedTestFamily, Font::BOLD, 30},
        {kFixedTestFamily, Font::BOLD | Font::ITALIC, 1},
    };
    for (const Font& f : fonts) {
        SCOPED_TRACE(f.getSize());
        FontMetrics fm(f);
        EXPECT_EQ(fm.getAscent(), 12);
        EXPECT_EQ(fm.getDescent(), 3);
        EXPECT_EQ(fm.getLeading(), 1);
        EXPECT_EQ(fm.getHeight(), 16);
        for (int c = 0; c < 256; ++c) ASSERT_EQ(fm.charWidth(char(c)), 10) << "byte " << c;
        EXPECT_EQ(fm.stringWidth(""), 0);
        EXPECT_EQ(fm.stringWidth("Hello world"), 110);
        EXPECT_EQ(fm.stringWidth(std::string_view("a\0b", 3)), 30);
    }
}

TEST(FixedFont, GlyphMasks) {
    struct Case {
        unsigned char c;
        bool solid;
    };
    const Case cases[] = {
        {' ', false}, {'\0', false}, {'\t', false}, {'\n', false}, {0x1F, false}, {0x7F, false}, {0x85, false},
        {'A', true},  {'-', true},   {'.', true},   {'~', true},   {0xA0, true},  {0xE9, true},  {0xFF, true},
    };
    const auto face = Font(kFixedTestFamily, Font::PLAIN, 12).face();
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.c));
        const GlyphMask& g = face->glyph(k.c);
        EXPECT_EQ(g.advance, 10);
        if (k.solid) {
            EXPECT_EQ(g.left, 1);
            EXPECT_EQ(g.top, -10);
            EXPECT_EQ(g.width, 8);
            EXPECT_EQ(g.height, 10);
            ASSERT_EQ(g.coverage.size(), 80u);
            EXPECT_TRUE(allCoverage(g, 255));
        } else {
            EXPECT_EQ(g.width, 0);
            EXPECT_EQ(g.height, 0);
            EXPECT_TRUE(g.coverage.empty());
        }
    }
}

// --- System faces through fontconfig --------------------------------------

class SystemFont : public ::testing::TestWithParam<const char*> {};

TEST_P(SystemFont, ResolvesToAProportionalFace) {
    FontMetrics fm(Font(GetParam(), Font::PLAIN, 12));
    EXPECT_GT(fm.getAscent(), 0);
    EXPECT_GT(fm.getDescent(), 0);
    EXPECT_GE(fm.getLeading(), 0);
    EXPECT_EQ(fm.getHeight(), fm.getAscent() + fm.getDescent() + fm.getLeading());
    // A real text face, not the fixed fallback.
    EXPECT_LT(fm.charWidth('i'), fm.charWidth('W'));
    EXPECT_GT(fm.stringWidth("Hieroglyph"), 0);
    EXPECT_EQ(fm.stringWidth("Hieroglyph"), sumOfCharWidths(fm, "Hieroglyph"));
}

TEST_P(SystemFont, StyleAndSizeChangeTheMetrics) {
    const std::string sample = "Hieroglyph Reading";
    FontMetrics plain(Font(GetParam(), Font::PLAIN, 14));
    FontMetrics bold(Font(GetParam(), Font::BOLD, 14));
    FontMetrics big(Font(GetParam(), Font::PLAIN, 28));
    EXPECT_GE(bold.stringWidth(sample), plain.stringWidth(sample));
    EXPECT_GT(big.getHeight(), plain.getHeight());
    EXPECT_GT(big.stringWidth(sample), plain.stringWidth(sample));
    EXPECT_EQ(bold.stringWidth(sample), sumOfCharWidths(bold, sample));
}

INSTANTIATE_TEST_SUITE_P(LogicalFamilies, SystemFont, ::testing::Values("Dialog", "Arial"));

// The mask must sit on the baseline where the toolkit draws it: letters
// without descenders end on the row above the baseline, descenders go below.
TEST(SystemFontGlyphs, MasksArePlacedOnTheBaseline) {
    const auto face = Font("Dialog", Font::PLAIN, 20).face();
    for (int c = 0; c < 256; ++c) {
        const GlyphMask& g = face->glyph(static_cast<unsigned char>(c));
        ASSERT_EQ(g.coverage.size(), std::size_t(g.width) * std::size_t(g.height)) << "byte " << c;
        ASSERT_EQ(g.advance, face->advance(static_cast<unsigned char>(c))) << "byte " << c;
    }

    const GlyphMask& h = face->glyph('H');
    EXPECT_EQ(h.top + h.height, 0);
    EXPECT_LT(h.top, -10);
    EXPECT_GE(h.top, -face->ascent());
    EXPECT_GE(h.left, 0);
    EXPECT_LE(h.left + h.width, h.advance);

    const GlyphMask& g = face->glyph('g');
    EXPECT_GT(g.top + g.height, 0);
    EXPECT_LE(g.top + g.height, face->descent());

    const GlyphMask& dash = face->glyph('-');
    EXPECT_LT(dash.top + dash.height, -2);
    EXPECT_GT(dash.top, h.top);

    EXPECT_TRUE(face->glyph(' ').coverage.empty());
    EXPECT_GT(face->advance(' '), 0);
}

// Accented capitals can rise above the font's ascent (they do in the face
// that stands in for Arial here); they must still stand on the baseline.
TEST(SystemFontGlyphs, TallGlyphsStillStandOnTheBaseline) {
    for (const char* family : {"Dialog", "Arial"}) {
        for (int size : {10, 12, 14, 20, 24}) {
            const auto face = Font(family, Font::PLAIN, size).face();
            for (unsigned char c : std::string_view("HE\xC2\xC3\xC5\xC9\xCB\xD5\xDC")) {
                SCOPED_TRACE(std::string(family) + " " + std::to_string(size) + " byte " + std::to_string(c));
                const GlyphMask& m = face->glyph(c);
                ASSERT_FALSE(m.coverage.empty());
                EXPECT_EQ(m.top + m.height, 0);
            }
        }
    }
}

// 'j' reaches left of the pen in small sizes; its dot must still line up
// with the dot of 'i', as the two letters share the stem in this face.
TEST(SystemFontGlyphs, GlyphsReachingLeftOfThePenKeepTheirPlace) {
    auto firstInkColumn = [](const GlyphMask& m) {
        for (int x = 0; x < m.width; ++x) {
            if (m.coverage[std::size_t(x)] != 0) return m.left + x;
        }
        return m.left + m.width;
    };
    for (int size : {10, 12, 14, 20, 28}) {
        SCOPED_TRACE(size);
        const auto face = Font("Dialog", Font::PLAIN, size).face();
        const GlyphMask& i = face->glyph('i');
        const GlyphMask& j = face->glyph('j');
        ASSERT_FALSE(i.coverage.empty());
        ASSERT_FALSE(j.coverage.empty());
        EXPECT_EQ(j.top, i.top);
        EXPECT_EQ(firstInkColumn(j), firstInkColumn(i));
        EXPECT_GT(j.top + j.height, 0);
    }
}

TEST(SystemFontGlyphs, BytesAreLatin1AndControlsDrawNothing) {
    const auto face = Font("Dialog", Font::PLAIN, 16).face();
    const GlyphMask& e = face->glyph('e');
    const GlyphMask& eAcute = face->glyph(0xE9);  // U+00E9, the accent rises above the plain e
    EXPECT_GT(eAcute.advance, 0);
    EXPECT_FALSE(eAcute.coverage.empty());
    EXPECT_LT(eAcute.top, e.top);
    EXPECT_EQ(eAcute.top + eAcute.height, e.top + e.height);

    const GlyphMask& uUml = face->glyph(0xDC);  // U+00DC, capital U with diaeresis
    EXPECT_LT(uUml.top, face->glyph('U').top);

    // Control characters and the soft hyphen take no room and draw nothing.
    for (unsigned char c : std::string_view("\0\t\n\r\x1B\x7F\x85\xAD", 8)) {
        SCOPED_TRACE(int(c));
        EXPECT_EQ(face->advance(c), 0);
        EXPECT_TRUE(face->glyph(c).coverage.empty());
    }
    FontMetrics fm(Font("Dialog", Font::PLAIN, 16));
    EXPECT_EQ(fm.stringWidth("line\r\n"), fm.stringWidth("line"));
}

// --- The tutor's face ------------------------------------------------------

const char* const kNotoFolder = "/usr/share/fonts/truetype/noto";

struct StyleFile {
    int style;
    const char* file;
};
const StyleFile kStyleFiles[] = {{Font::PLAIN, "NotoSans-Regular.ttf"},
                                 {Font::BOLD, "NotoSans-Bold.ttf"},
                                 {Font::ITALIC, "NotoSans-Italic.ttf"},
                                 {Font::BOLD | Font::ITALIC, "NotoSans-BoldItalic.ttf"}};

// "Dialog" and "Arial" are Noto Sans in every style, whatever fontconfig
// calls sans-serif, and the faces the toolkit gets are drawn from those files.
TEST(TutorFace, DialogAndArialAreNotoSansInEveryStyle) {
    for (const char* family : {"Dialog", "Arial", "dialog", "ARIAL"}) {
        for (const StyleFile& k : kStyleFiles) {
            SCOPED_TRACE(std::string(family) + " " + k.file);
            const std::vector<FaceFile> candidates = faceFileCandidates(family, k.style, 12);
            ASSERT_EQ(candidates.size(), 1u);
            EXPECT_EQ(candidates[0].path, std::string(kNotoFolder) + "/" + k.file);
            EXPECT_FALSE(candidates[0].synthesiseBold);
            EXPECT_FALSE(candidates[0].synthesiseItalic);

            const auto face = Font(family, k.style, 14).face();
            const auto noto = openFaceFile(FaceFile{candidates[0].path}, 14);
            ASSERT_NE(noto, nullptr);
            EXPECT_EQ(face->ascent(), noto->ascent());
            for (int c = 0; c < 256; ++c) {
                ASSERT_EQ(face->advance((unsigned char)c), noto->advance((unsigned char)c)) << "byte " << c;
            }
        }
    }
    // Other families are left to fontconfig.
    FaceFile mono;
    ASSERT_TRUE(findSystemFaceFile("monospace", Font::PLAIN, 12, mono));
    const std::vector<FaceFile> candidates = faceFileCandidates("monospace", Font::PLAIN, 12);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].path, mono.path);
}

// The web build ships the files in a folder of its own; the first folder that
// holds the style's file wins, and without it the system's sans-serif face
// stands in so the program still runs.
TEST(TutorFace, TakenFromTheFirstFolderHoldingIt) {
    namespace fs = std::filesystem;
    const pelorintest::TempFolder folder("pelorin-folders");
    const std::string root = folder.string();
    fs::create_directories(root + "/empty");
    fs::create_directories(root + "/fonts");
    fs::copy_file(std::string(kNotoFolder) + "/NotoSans-Bold.ttf", root + "/fonts/NotoSans-Bold.ttf");
    const std::vector<std::string> folders = {root + "/missing", root + "/empty", root + "/fonts"};

    const auto bold = faceFileCandidates("Dialog", Font::BOLD, 12, folders);
    ASSERT_EQ(bold.size(), 1u);
    EXPECT_EQ(bold[0].path, root + "/fonts/NotoSans-Bold.ttf");

    FaceFile sans;
    ASSERT_TRUE(findSystemFaceFile("sans-serif", Font::ITALIC, 12, sans));
    const auto italic = faceFileCandidates("Arial", Font::ITALIC, 12, folders);
    ASSERT_EQ(italic.size(), 1u);
    EXPECT_EQ(italic[0].path, sans.path);

    // A file that is there but broken gives the fixed face, never a crash.
    {
        std::ofstream(root + "/fonts/NotoSans-Regular.ttf") << "not a font";
    }
    const auto plain = faceFileCandidates("Dialog", Font::PLAIN, 12, folders);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(openFirstFace(plain, 12, openFaceFile), fixedFace());
}

TEST(SystemFont, UnusualRequestsStillGiveUsableFaces) {
    const Font fonts[] = {
        {"No Such Family Pelorin", Font::PLAIN, 12},
        {"No Such Family Pelorin", Font::BOLD | Font::ITALIC, 12},
        {"", Font::PLAIN, 12},
        {"Dialog", Font::PLAIN, 0},
        {"Dialog", Font::ITALIC, -5},
        {"Dialog", Font::PLAIN, 1000000},
        {"Dialog", 0x7F0, 12},
    };
    for (const Font& f : fonts) {
        SCOPED_TRACE("'" + f.getFamily() + "' " + std::to_string(f.getStyle()) + " " + std::to_string(f.getSize()));
        const auto face = f.face();
        ASSERT_NE(face, nullptr);
        FontMetrics fm(f);
        EXPECT_GT(fm.getAscent(), 0);
        EXPECT_EQ(fm.getHeight(), fm.getAscent() + fm.getDescent() + fm.getLeading());
        EXPECT_GT(fm.stringWidth("abc"), 0);
        EXPECT_FALSE(face->glyph('a').coverage.empty());
    }
}

TEST(FontCache, EqualFontsShareOneFace) {
    EXPECT_EQ(Font("Dialog", Font::BOLD, 14).face(), Font("Dialog", Font::BOLD, 14).face());
    EXPECT_EQ(Font().face(), Font("Dialog", Font::PLAIN, 12).face());
    EXPECT_NE(Font("Dialog", Font::BOLD, 14).face(), Font("Dialog", Font::BOLD, 15).face());
    EXPECT_NE(Font("Dialog", Font::BOLD, 14).face(), Font("Dialog", Font::PLAIN, 14).face());
    EXPECT_NE(Font("Dialog", Font::PLAIN, 14).face(), Font("Arial", Font::PLAIN, 14).face());
}

// Several threads resolve fresh fonts and render glyphs at the same time.
TEST(FontCache, ConcurrentUseIsSafe) {
    const Font fonts[] = {{"Dialog", Font::PLAIN, 17}, {"Arial", Font::BOLD, 19}, {"Dialog", Font::ITALIC, 21}};
    std::vector<std::thread> threads;
    std::vector<int> widths(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const Font& f = fonts[std::size_t(t + round) % std::size(fonts)];
                const auto face = f.face();
                for (int c = 0; c < 256; ++c) {
                    const unsigned char ch = static_cast<unsigned char>((c + 37 * t) % 256);
                    if (face->glyph(ch).advance != face->advance(ch)) return;
                }
            }
            widths[std::size_t(t)] = FontMetrics(fonts[0]).stringWidth("Hieroglyph");
        });
    }
    for (auto& th : threads) th.join();
    const int expected = FontMetrics(fonts[0]).stringWidth("Hieroglyph");
    EXPECT_GT(expected, 0);
    for (int w : widths) EXPECT_EQ(w, expected);
}

}  // namespace
}  // namespace platform
