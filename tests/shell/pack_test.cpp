// The lesson pack the tutor ships with, started the way the program starts
// it: every drill entry must come out with its glyphs in place and its answer
// readable on its button, and the text of every screen must stay readable
// over that screen's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "korvane/label.h"
#include "korvane/panels.h"
#include "korvane/textbutton.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "screens/aboutdialog.h"
#include "tests/shell/tutorfixture.h"
#include "tests/support/strokewidth.h"
#include "tools/lessonmaker/imagewrite.h"
#include "tools/lessonmaker/pack.h"

using korvane::BackLabel;
using korvane::BackPanel;
using korvane::TextButton;
using platform::Color;
using platform::Component;
using platform::Rectangle;

namespace tutortest {
namespace {

class PackTest : public TutorTest {
protected:
    std::string folder() const override { return PELORIN_CONTENT; }
};

std::string describe(const Rectangle& r) {
    std::ostringstream s;
    s << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return s.str();
}

std::string entryName(const char* drill, int word, const VocabWords& store) {
    return std::string(drill) + " entry " + std::to_string(word) + " \"" + store.getDefinition(word).value_or("?") +
           "\"";
}

struct DrillCase {
    const char* name;
    int panel;
    std::shared_ptr<VocabWords>* store;
};

const DrillCase kDrills[] = {
    {"Vocabulary", TutorWindow::VOCAB_PANEL, &Pelorin::theVocabulary},
    {"Transliteration", TutorWindow::LITER_PANEL, &Pelorin::theTransliterate},
    {"Phonetics", TutorWindow::PHON_PANEL, &Pelorin::thePhonetics},
    {"Determinants", TutorWindow::DETER_PANEL, &Pelorin::theDeterminants},
};

// The glyphs of the entry on the screen: there is one canvas per glyph of
// the entry, each inside the glyph panel with an area, and no two share a
// pixel. Boxes stand side by side, and the pack places the glyphs within a
// box apart too; the box numbers in a failure tell which case it is.
void checkGlyphs(const char* drill, VocabPanel* d, const VocabWords& store) {
    const int word = d->getDisplayedWord();
    const std::string entry = entryName(drill, word, store);
    const std::vector<korvane::BackImage*>& canvases = d->getWordImages();

    // The box of each glyph, in the order the canvases were made.
    std::vector<int> boxOf;
    const std::vector<SingleBox>& boxes = store.words()[std::size_t(word - 1)].boxes();
    for (std::size_t b = 0; b < boxes.size(); ++b) boxOf.insert(boxOf.end(), boxes[b].glyphs().size(), int(b));

    if (canvases.empty()) {
        ADD_FAILURE() << entry << ": shows no glyph (" << boxes.size() << " boxes in the file, none with a known glyph)";
        return;
    }
    EXPECT_EQ(canvases.size(), boxOf.size()) << entry << ": one canvas per glyph of its boxes";

    const Rectangle panel{0, 0, d->getGlyphPanel()->getWidth(), d->getGlyphPanel()->getHeight()};
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        const Rectangle r = canvases[i]->getBounds();
        EXPECT_TRUE(r.width > 0 && r.height > 0) << entry << ": glyph " << i + 1 << " has no area " << describe(r);
        const bool inside = r.x >= panel.x && r.y >= panel.y && r.x + r.width <= panel.x + panel.width &&
                            r.y + r.height <= panel.y + panel.height;
        EXPECT_TRUE(inside) << entry << ": glyph " << i + 1 << " " << describe(r)
                            << " reaches outside the glyph panel " << describe(panel);
    }
    for (std::size_t i = 0; i < canvases.size() && i < boxOf.size(); ++i) {
        for (std::size_t j = i + 1; j < canvases.size() && j < boxOf.size(); ++j) {
            const Rectangle a = canvases[i]->getBounds();
            const Rectangle b = canvases[j]->getBounds();
            EXPECT_FALSE(a.intersects(b)) << entry << ": glyph " << i + 1 << " " << describe(a) << " of box "
                                          << boxOf[i] + 1 << " overlaps glyph " << j + 1 << " " << describe(b)
                                          << " of box " << boxOf[j] + 1;
        }
    }
}

TEST_F(PackTest, EveryDrillEntryShowsItsGlyphsAndFitsItsAnswers) {
    for (const DrillCase& c : kDrills) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(*c.store, nullptr) << c.name << ": the drill file was not read";
        const VocabWords& store = **c.store;
        const int stored = store.getNumStored();
        ASSERT_GT(stored, 0) << c.name << ": the drill has no entries";

        tutor().showPanel(c.panel);
        tk().flush();
        VocabPanel* d = static_cast<VocabPanel*>(tutor().getCurrentPanel());

        // The screen took the first word of a round when it was built; the
        // rest of that round shows every other entry once.
        std::vector<int> seen;
        // Answer texts too wide for their button, each reported once.
        std::map<std::string, std::string> tooWide;
        for (int step = 0; step < stored; ++step) {
            if (step > 0) {
                d->displayNewWord();
                tk().flush();
            }
            ASSERT_GE(d->getDisplayedWord(), 1);
            ASSERT_LE(d->getDisplayedWord(), stored);
            seen.push_back(d->getDisplayedWord());
            checkGlyphs(c.name, d, store);

            for (int k = 0; k < VocabPanel::MAX_CHOICES; ++k) {
                TextButton* b = d->getChoiceButton(k);
                const int width = platform::FontMetrics(b->getFont()).stringWidth(b->getText());
                if (width > b->getWidth()) {
                    tooWide.emplace(b->getText(), std::to_string(width) + " pixels wide on a button of " +
                                                      std::to_string(b->getWidth()));
                }
            }
        }
        std::sort(seen.begin(), seen.end());
        std::vector<int> all(std::size_t(stored), 0);
        for (int n = 1; n <= stored; ++n) all[std::size_t(n - 1)] = n;
        EXPECT_EQ(seen, all) << c.name << ": one round does not show every entry once";

        for (const auto& [text, why] : tooWide) {
            int owner = 0;
            for (int n = 1; n <= stored && owner == 0; ++n) {
                if (store.getDefinition(n) == text) owner = n;
            }
            ADD_FAILURE() << c.name << " entry " << owner << ": its answer \"" << text
                          << "\" does not fit an answer button: " << why;
        }
    }
}

// The sign codes of the glyph list, glyph n at index n - 1.
std::vector<std::string> glyphCodes() {
    std::vector<std::string> codes;
    std::ifstream list("glyphs/glyphs.txt");
    for (std::string line; std::getline(list, line);) {
        const std::size_t slash = line.rfind('/'), dot = line.rfind('.');
        codes.push_back(slash != std::string::npos && dot > slash ? line.substr(slash + 1, dot - slash - 1) : line);
    }
    return codes;
}

// Where a sign is shown at its thinnest.
struct Thinnest {
    double pixels = 1e9;
    std::string where;
};

// Every glyph of every entry, measured as the learner sees it: its picture
// scaled to its canvas as the screen draws it, as ink on the papyrus. Its
// thinnest stroke must be 2 pixels or more; a sign drilled alone must fill
// the glyph panel's height, or its width when it is wide. The figures are
// printed, so the test doubles as the measurement.
TEST_F(PackTest, EverySignIsBoldEnoughAndALoneSignFillsTheGlyphArea) {
#ifdef PELORIN_SANITIZED
    // Measuring every glyph of the pack takes seconds in a plain build and
    // minutes under the sanitizers; what it measures is the pack, which the
    // plain build checks.
    GTEST_SKIP() << "the pack's pictures are measured in the plain build only";
#endif
    const std::vector<std::string> codes = glyphCodes();
    ASSERT_FALSE(codes.empty());
    std::map<std::string, double> cache;  // by sign and shown size
    std::map<std::string, Thinnest> bySign;
    double thinnest = 8.0;
    std::string thinnestWhere;
    for (const DrillCase& c : kDrills) {
        SCOPED_TRACE(c.name);
        const VocabWords& store = **c.store;
        tutor().showPanel(c.panel);
        tk().flush();
        VocabPanel* d = static_cast<VocabPanel*>(tutor().getCurrentPanel());
        const Rectangle panel{0, 0, d->getGlyphPanel()->getWidth(), d->getGlyphPanel()->getHeight()};
        std::string smallestAlone;
        double smallestShare = 2;
        int measured = 0, tooThin = 0, alone = 0, notFilling = 0;
        for (int step = 0; step < store.getNumStored(); ++step) {
            if (step > 0) {
                d->displayNewWord();
                tk().flush();
            }
            const int word = d->getDisplayedWord();
            std::vector<int> glyphs;
            for (const SingleBox& box : store.words()[std::size_t(word - 1)].boxes()) {
                glyphs.insert(glyphs.end(), box.glyphs().begin(), box.glyphs().end());
            }
            const std::vector<korvane::BackImage*>& canvases = d->getWordImages();
            if (canvases.size() != glyphs.size()) continue;  // the test above reports it
            for (std::size_t i = 0; i < canvases.size(); ++i) {
                const Rectangle r = canvases[i]->getBounds();
                const std::string code = codes.at(std::size_t(glyphs[i] - 1));
                const std::string where = code + " in " + entryName(c.name, word, store) + ", " + std::to_string(r.width) +
                                          "x" + std::to_string(r.height);
                const std::string key = code + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
                auto known = cache.find(key);
                if (known == cache.end()) {
                    const std::shared_ptr<platform::Image>& image = canvases[i]->getImage()->getImage();
                    const std::shared_ptr<const platform::Surface> colours = image->pixels();
                    const platform::Surface* pixels = colours.get();
                    ASSERT_NE(pixels, nullptr) << where;
                    std::shared_ptr<const platform::Surface> scaled;
                    if (pixels->width() != r.width || pixels->height() != r.height) {
                        scaled = image->scaledPixels(r.width, r.height);
                        ASSERT_NE(scaled, nullptr) << where;
                        pixels = scaled.get();
                    }
                    const strokewidth::Coverage ink = strokewidth::inkCoverage(*pixels, lessonmaker::kSignInk, lessonmaker::kPapyrus);
                    // Measured exactly up to the thinnest found so far (and 2 pixels);
                    // above that only the bound is known, which is all the test needs.
                    known = cache.emplace(key, strokewidth::Strokes(ink).thinnest(std::max(2.0, thinnest))).first;
                }
                const double stroke = known->second;
                if (stroke < thinnest) thinnest = stroke, thinnestWhere = where;
                if (stroke < bySign[code].pixels) bySign[code] = {stroke, where};
                ++measured;
                tooThin += stroke < 2.0;

                if (glyphs.size() == 1) {
                    ++alone;
                    const double share = std::max(double(r.height) / panel.height, double(r.width) / panel.width);
                    if (share < smallestShare) smallestShare = share, smallestAlone = where;
                    if (share < 0.95) {
                        ++notFilling;
                        ADD_FAILURE() << where << ": a sign alone should fill the glyph area " << describe(panel);
                    }
                }
            }
        }
        std::printf("[ strokes  ] %-16s %d glyphs shown, %d with a stroke under 2 px\n", c.name, measured, tooThin);
        if (alone > 0) {
            std::printf("[ alone    ] %-16s %d signs alone, %d not filling the glyph area; least filled %s (%.0f%%)\n",
                        c.name, alone, notFilling, smallestAlone.c_str(), smallestShare * 100);
        }
    }
    int thinSigns = 0;
    for (const auto& [code, worst] : bySign) thinSigns += worst.pixels < 2.0;
    std::printf("[ strokes  ] thinnest stroke %.2f px (%s); %d of %zu pictures under 2 px somewhere\n", thinnest,
                thinnestWhere.c_str(), thinSigns, bySign.size());
    for (const auto& [code, worst] : bySign) {
        EXPECT_GE(worst.pixels, 2.0) << worst.where << ": its thinnest stroke is only " << worst.pixels << " px";
    }
}

// WCAG 2 relative luminance and contrast ratio.
double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(Color c) {
    return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
}
double contrast(Color a, Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where c lies in top's coordinates; the About box is measured without being shown.
platform::Point offsetWithin(const Component* c, const Component* top) {
    platform::Point p{0, 0};
    for (; c != nullptr && c != top; c = c->getParent()) p = p.translated(c->getX(), c->getY());
    return p;
}

struct Readability {
    double ratio = 1e9;
    std::string component;
};

// Paints the screen's picture as the screen stretches it over itself, then
// takes, for every label and button on it, the ratio of the text colour to
// the background pixel that comes closest to it. The pack's pictures are all
// lighter than the text, so that pixel is the darkest one behind the component.
Readability checkReadable(const char* screen, BackPanel* panel, Color text) {
    Readability lowest;
    const std::shared_ptr<korvane::LoadImage>& back = panel->getBackImage();
    if (back == nullptr || !back->isLoaded(nullptr)) {
        ADD_FAILURE() << screen << ": its background picture is not loaded";
        return lowest;
    }
    std::shared_ptr<platform::Image> ground = platform::Image::createOffscreen(panel->getWidth(), panel->getHeight());
    if (ground == nullptr) {
        ADD_FAILURE() << screen << ": has no area";
        return lowest;
    }
    {
        std::unique_ptr<platform::Graphics> g = ground->getGraphics();
        BackPanel::stretchPaint(*g, back->getImage().get(), panel, panel->insets(), nullptr);
    }
    const std::shared_ptr<const platform::Surface> drawn = ground->pixels();
    const platform::Surface& pixels = *drawn;

    std::vector<Component*> pending{panel};
    int measured = 0;
    while (!pending.empty()) {
        Component* c = pending.back();
        pending.pop_back();
        if (platform::Container* box = c->asContainer()) {
            for (int i = 0; i < box->countComponents(); ++i) pending.push_back(box->getComponent(i));
        }
        std::string name;
        if (auto* label = dynamic_cast<BackLabel*>(c)) {
            const std::string& t = label->getText();
            name = "label \"" + t.substr(0, std::min(t.find('\n'), std::size_t(40))) + "\"";
        } else if (auto* button = dynamic_cast<TextButton*>(c)) {
            name = "button \"" + button->getText() + "\"";
        } else {
            continue;
        }
        const platform::Point at = offsetWithin(c, panel);
        const Rectangle area = Rectangle{at.x, at.y, c->getWidth(), c->getHeight()}.intersected(pixels.bounds());
        if (area.isEmpty()) {
            ADD_FAILURE() << screen << ": " << name << " lies outside the screen";
            continue;
        }
        double worst = 1e9;
        Color worstPixel;
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                const Color p = Color::fromArgb(pixels.pixel(x, y));
                const double r = contrast(text, p);
                if (r < worst) {
                    worst = r;
                    worstPixel = p;
                }
            }
        }
        ++measured;
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f", worst);
        EXPECT_GE(worst, 3.0) << screen << ": " << name << " at " << describe(area) << " reads at only " << ratio
                              << ":1 against the background pixel (" << worstPixel.getRed() << ","
                              << worstPixel.getGreen() << "," << worstPixel.getBlue() << ") behind it";
        if (worst < lowest.ratio) lowest = {worst, name};
    }
    EXPECT_GT(measured, 0) << screen << ": no label or button found";
    return lowest;
}

void printLowest(const char* screen, const Readability& r) {
    std::printf("[ contrast ] %-16s lowest %.2f:1 (%s)\n", screen, r.ratio, r.component.c_str());
}

TEST_F(PackTest, TextOfEveryScreenAndTheAboutBoxReadsAgainstItsBackground) {
    const struct {
        const char* name;
        int panel;
    } screens[] = {
        {"Main menu", TutorWindow::MAIN_PANEL},        {"Introduction", TutorWindow::INTRO_PANEL},
        {"Vocabulary", TutorWindow::VOCAB_PANEL},      {"Transliteration", TutorWindow::LITER_PANEL},
        {"Phonetics", TutorWindow::PHON_PANEL},        {"Determinants", TutorWindow::DETER_PANEL},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        tutor().showPanel(s.panel);
        tk().flush();
        BackPanel* panel = tutor().getCurrentPanel();
        ASSERT_EQ(panel->getWidth(), tutor().getWidth() - tutor().insets().left - tutor().insets().right)
            << s.name << ": the screen should cover the window";
        printLowest(s.name, checkReadable(s.name, panel, tutor().activeColor));
    }

    AboutDialog about(&tutor());
    about.validate();
    ASSERT_GT(about.countComponents(), 0);
    auto* ground = dynamic_cast<BackPanel*>(about.getComponent(0));
    ASSERT_NE(ground, nullptr) << "the About box's picture panel";
    EXPECT_EQ(ground->getWidth(), 260);
    EXPECT_EQ(ground->getHeight(), 340);
    printLowest("About box", checkReadable("About box", ground, tutor().activeColor));
}

}  // namespace
}  // namespace tutortest
