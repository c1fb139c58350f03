#include "tools/lessonmaker/pack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "lesson/vocabwords.h"
#include "platform/image.h"
#include "platform/lessonpack.h"
#include "shell/pelorin.h"
#include "tools/lessonmaker/artwork.h"
#include "tools/lessonmaker/checks.h"
#include "tools/lessonmaker/imagewrite.h"
#include "tools/lessonmaker/quadrat.h"
#include "tools/lessonmaker/show.h"
#include "tools/lessonmaker/wordlist.h"
#include "tools/pack/lessonfiles.h"

namespace lessonmaker {

namespace fs = std::filesystem;

// The font licence.

namespace {

// One paragraph of a Debian copyright file: field name -> its lines, the first
// line's value first, continuation lines without their leading blank and
// " ." turned into an empty line.
using Dep5Paragraph = std::map<std::string, std::vector<std::string>>;

std::vector<Dep5Paragraph> readDep5(const std::string& path) {
    std::vector<Dep5Paragraph> paragraphs(1);
    std::ifstream in(path);
    std::string line;
    std::vector<std::string>* field = nullptr;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!paragraphs.back().empty()) paragraphs.emplace_back();
            field = nullptr;
        } else if (line.front() == ' ' || line.front() == '\t') {
            if (field != nullptr) field->push_back(line == " ." ? std::string() : line.substr(1));
        } else if (std::size_t colon = line.find(':'); colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            field = &paragraphs.back()[line.substr(0, colon)];
            field->push_back(value);
        }
    }
    return paragraphs;
}

std::string trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string joinLines(const std::vector<std::string>& lines, std::size_t from, const std::string& separator) {
    std::string text;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].empty() && separator != "\n") continue;
        if (!text.empty()) text += separator;
        text += lines[i];
    }
    return text;
}

constexpr const char* kLicenceName = "SIL Open Font License, Version 1.1";
constexpr const char* kLicenceAddress = "https://openfontlicense.org";

}  // namespace

std::string fontLicence(const std::string& copyrightFile) {
    std::string copyright, licence;
    for (const Dep5Paragraph& paragraph : readDep5(copyrightFile)) {
        auto files = paragraph.find("Files");
        auto lines = paragraph.find("Copyright");
        if (files != paragraph.end() && files->second.front() == "*" && lines != paragraph.end()) {
            std::vector<std::string> holders;
            for (const std::string& holder : lines->second) holders.push_back(trimmed(holder));
            copyright = joinLines(holders, 0, "; ");
        }
        // The licence's own text stands in a paragraph of its own.
        auto text = paragraph.find("License");
        if (files == paragraph.end() && text != paragraph.end() && text->second.front() == "OFL-1.1") {
            licence = joinLines(text->second, 1, "\n");
        }
    }
    bool whole = licence.find("PREAMBLE") != std::string::npos &&
                 licence.find("PERMISSION & CONDITIONS") != std::string::npos &&
                 licence.find("DISCLAIMER") != std::string::npos;

    std::string out = "The sign pictures in this folder are drawn from the font Noto Sans Egyptian Hieroglyphs";
    out += copyright.empty() ? ", by Google and the Noto project authors.\n" : " (Copyright " + copyright + ").\n";
    out += "The font is licensed under the " + std::string(kLicenceName) + ", " + kLicenceAddress + "\n";
    if (whole) out += "\nThe licence follows.\n\n" + licence + "\n";
    return out;
}

// The pack.

namespace {

// The codes of the signs some spelling uses.
std::set<std::string> usedSigns(const std::vector<Drill>& drills) {
    std::set<std::string> used;
    for (const Drill& drill : drills) {
        for (const DrillEntry& entry : drill.entries) {
            for (const QuadratNode& box : entry.boxes) {
                for (std::string& code : signCodes(box)) used.insert(std::move(code));
            }
        }
    }
    return used;
}

// Every sign a spelling uses at the em where its proportions are measured, by
// code: a lesson made from a whole sign table carries, and a web page
// downloads, only the signs it shows. A sign the font cannot draw is a problem.
std::map<std::string, platform::Surface> measureSigns(const std::vector<Sign>& signs, const std::set<std::string>& used,
                                                      const SignRenderer& renderer, Diagnostics& problems) {
    std::map<std::string, platform::Surface> measured;
    for (const Sign& sign : signs) {
        if (!used.contains(sign.code)) continue;
        platform::Surface picture = renderer.render(sign.codePoint, kSignInk);
        if (picture.isEmpty()) {
            char point[16];
            std::snprintf(point, sizeof point, "U+%05X", unsigned(sign.codePoint));
            problems.push_back(sign.where + ": the font has no picture for " + sign.code + " (" + point + ")");
            continue;
        }
        measured[sign.code] = std::move(picture);
    }
    return measured;
}

// Sizes handed to the layout are in this many units to the pixel at kSignEm:
// the pictures are drawn at scales of their own, and their proportions must
// survive being brought to one scale.
constexpr int kLayoutUnits = 10;
constexpr int kLayoutEm = kSignEm * kLayoutUnits;

// One picture of a sign. The drills show a sign at many sizes: alone it
// fills the glyph area, in a long word the tutor shrinks it. One picture
// serves the sizes down to kSignSizeRange times smaller than the largest;
// below that the sign has another picture, drawn for the smaller sizes, so
// that no picture must be so bold for its smallest showing that it is
// coarse at its largest. The first picture is the largest.
struct Drawing {
    const Sign* sign = nullptr;
    int band = 0;  // 0 for the first picture, then 1, 2... for smaller ones
    double pixelsPerEm = kSignEm;
    double stroke = 0;  // the least stroke width, in ems
    platform::Surface picture;
    SignSize size;   // in layout units
    int number = 0;  // in the glyph list

    std::string file() const {
        return std::string(kGlyphFolder) + "/" + sign->code + (band > 0 ? "-" + std::to_string(band + 1) : "") + ".gif";
    }
    // Width and height in ems.
    double emsAcross() const { return picture.width() / pixelsPerEm; }
    double emsDown() const { return picture.height() / pixelsPerEm; }
};

// The pictures of the pack, every sign's first picture in the order of the
// sign list, then the others, and which picture each sign of each drill
// entry is shown with.
struct Drawings {
    std::vector<Drawing> all;
    std::vector<std::vector<std::map<std::string, std::size_t>>> shownWith;  // drill, entry, code: into all

    const Drawing& of(std::size_t drill, std::size_t entry, const std::string& code) const {
        return all[shownWith[drill][entry].at(code)];
    }
};

using SizeOf = std::function<SignSize(const std::string&)>;

bool isAlone(const DrillEntry& entry) {
    return entry.boxes.size() == 1 && entry.boxes[0].kind == QuadratNode::Kind::Sign;
}

// The places of an entry's signs, box by box, and their codes in the same
// order; false, with the problem told, when a box cannot be laid out. A
// spelling of a single sign is a word of its own: the sign fills its box,
// and the tutor then fits the box to the glyph area, so that the sign is
// shown as large as the area allows.
bool placeEntry(const DrillEntry& entry, const SizeOf& sizeOf, std::vector<std::vector<Place>>& places,
                std::vector<std::vector<std::string>>& codes, Diagnostics& problems) {
    places.clear();
    codes.clear();
    if (isAlone(entry)) {
        places.push_back({{0, 0, 100, 100}});
        codes.push_back({entry.boxes[0].code});
        return true;
    }
    bool ok = true;
    for (std::size_t b = 0; b < entry.boxes.size(); ++b) {
        BoxLayout layout = layoutBox(entry.boxes[b], kLayoutEm, sizeOf);
        if (!layout.ok()) {
            problems.push_back(entry.where + ": box " + std::to_string(b + 1) + ": " + layout.error);
            ok = false;
            continue;
        }
        places.push_back(std::move(layout.places));
        codes.push_back(signCodes(entry.boxes[b]));
    }
    return ok;
}

// The smallest and largest pixels to the em at which the drills show a picture.
struct Scales {
    double smallest = 0, largest = 0;
    void add(double small, double large) {
        smallest = smallest == 0 ? small : std::min(smallest, small);
        largest = std::max(largest, large);
    }
};

// How large the drills show each sign of each entry with the pictures as
// they are now: for each drill, entry and code.
using Showings = std::vector<std::vector<std::map<std::string, Scales>>>;

Showings measureShowings(const std::vector<Drill>& drills, const Drawings& drawings) {
    Showings showings(drills.size());
    for (std::size_t k = 0; k < drills.size(); ++k) {
        showings[k].resize(drills[k].entries.size());
        for (std::size_t e = 0; e < drills[k].entries.size(); ++e) {
            const SizeOf sizeOf = [&](const std::string& code) { return drawings.of(k, e, code).size; };
            std::vector<std::vector<Place>> places;
            std::vector<std::vector<std::string>> codes;
            Diagnostics ignored;  // drillText reports them
            if (!placeEntry(drills[k].entries[e], sizeOf, places, codes, ignored)) continue;
            std::vector<std::vector<PlacedGlyph>> word;
            std::vector<std::string> order;
            for (std::size_t b = 0; b < places.size(); ++b) {
                word.emplace_back();
                for (std::size_t g = 0; g < places[b].size(); ++g) {
                    const Drawing& d = drawings.of(k, e, codes[b][g]);
                    word.back().push_back({places[b][g], {d.picture.width(), d.picture.height()}});
                    order.push_back(codes[b][g]);
                }
            }
            const std::vector<SignSize> shown = shownSizes(word);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                // The tutor stretches a picture over its place, a little more
                // one way than the other: the thinner way decides the strokes,
                // the other how large the picture is drawn, with a pixel to
                // spare for the rounding of the picture's size and the place.
                const Drawing& d = drawings.of(k, e, order[i]);
                const double across = shown[i].width / d.emsAcross(), down = shown[i].height / d.emsDown();
                const double largest = std::max((shown[i].width + 1) / d.emsAcross(), (shown[i].height + 1) / d.emsDown());
                showings[k][e][order[i]].add(std::max(1.0, std::min(across, down)), largest);
            }
        }
    }
    return showings;
}

// Draws the picture, bold and smooth on papyrus; false when it comes out empty.
bool draw(Drawing& d, const SignRenderer& renderer) {
    d.picture = croppedToInk(matted(renderer.renderBold(d.sign->codePoint, kSignInk, d.pixelsPerEm, d.stroke), kSignEdgeAlpha));
    const double units = kLayoutEm / d.pixelsPerEm;
    d.size = {std::max(1, int(std::lround(d.picture.width() * units))), std::max(1, int(std::lround(d.picture.height() * units)))};
    return !d.picture.isEmpty();
}

// Each picture is drawn as large as a drill shows it, so that the tutor
// never enlarges it, with strokes kSignStrokePixels wide there and never
// under kSignThinnest pixels where a drill shows it smallest, even where the
// tutor's scaling drops a pixel of the picture across a stroke. How large the
// tutor shows a sign depends on its proportions and its neighbours', which
// depend on the pictures, so the sizes are first measured on the signs'
// plain proportions, which decide how many pictures each sign needs; then
// every picture is drawn bold, and drawn again wherever that changed its
// scale or strokes by more than a hundredth. A third round would still move
// a few pictures, by up to a few hundredths of their scale and half a pixel
// of stroke: the pixel spared for rounding and the one allowed for dropping
// take that up.
Drawings drawAll(const LessonSources& sources, const std::map<std::string, platform::Surface>& measured,
                 const SignRenderer& renderer, Diagnostics& problems) {
    Drawings drawings;
    std::map<std::string, std::size_t> first;
    for (const Sign& sign : sources.signs) {
        auto plain = measured.find(sign.code);
        if (plain == measured.end()) continue;
        Drawing d;
        d.sign = &sign;
        d.picture = plain->second;
        d.size = {d.picture.width() * kLayoutUnits, d.picture.height() * kLayoutUnits};
        first[sign.code] = drawings.all.size();
        drawings.all.push_back(std::move(d));
    }
    drawings.shownWith.resize(sources.drills.size());
    for (std::size_t k = 0; k < sources.drills.size(); ++k) {
        for (const DrillEntry& entry : sources.drills[k].entries) {
            drawings.shownWith[k].emplace_back();
            for (const QuadratNode& box : entry.boxes) {
                for (const std::string& code : signCodes(box)) drawings.shownWith[k].back()[code] = first.at(code);
            }
        }
    }

    // Each sign's showings from the largest down, cut into runs that one
    // picture can serve; the further pictures follow all first ones, in the
    // order of the sign list.
    Showings showings = measureShowings(sources.drills, drawings);
    struct Showing {
        double largest;
        std::size_t drill, entry;
    };
    std::map<std::string, std::vector<Showing>> bySign;
    for (std::size_t k = 0; k < showings.size(); ++k) {
        for (std::size_t e = 0; e < showings[k].size(); ++e) {
            for (const auto& [code, scales] : showings[k][e]) bySign[code].push_back({scales.largest, k, e});
        }
    }
    for (const Sign& sign : sources.signs) {
        auto found = bySign.find(sign.code);
        if (found == bySign.end()) continue;
        std::vector<Showing>& list = found->second;
        std::stable_sort(list.begin(), list.end(), [](const Showing& a, const Showing& b) { return a.largest > b.largest; });
        double top = list.front().largest;
        int band = 0;
        for (const Showing& s : list) {
            if (s.largest * kSignSizeRange < top) {
                top = s.largest;
                Drawing d = drawings.all[first.at(sign.code)];
                d.band = ++band;
                drawings.all.push_back(std::move(d));
            }
            if (band > 0) drawings.shownWith[s.drill][s.entry][sign.code] = drawings.all.size() - 1;
        }
    }

    auto restyle = [&](Drawing& d, const Scales& s) {
        const double before = d.pixelsPerEm, stroke = d.stroke;
        if (s.largest > 0) {
            d.pixelsPerEm = std::clamp(s.largest, 1.0, kSignMostPixelsPerEm);
            d.stroke = std::max(kSignStrokePixels / d.pixelsPerEm, kSignThinnest / s.smallest + 1 / d.pixelsPerEm);
        } else {
            // A sign no drill shows, drawn as a full box shows a sign of an em.
            d.pixelsPerEm = kGlyphPanelHeight;
            d.stroke = kSignStrokePixels / d.pixelsPerEm;
        }
        return std::abs(d.pixelsPerEm / before - 1) > 0.01 || stroke == 0 || std::abs(d.stroke / stroke - 1) > 0.01;
    };
    for (int round = 0; round < 2; ++round) {
        if (round > 0) showings = measureShowings(sources.drills, drawings);
        std::vector<Scales> scales(drawings.all.size());
        for (std::size_t k = 0; k < showings.size(); ++k) {
            for (std::size_t e = 0; e < showings[k].size(); ++e) {
                for (const auto& [code, s] : showings[k][e]) {
                    scales[drawings.shownWith[k][e].at(code)].add(s.smallest, s.largest);
                }
            }
        }
        for (std::size_t i = 0; i < drawings.all.size(); ++i) {
            Drawing& d = drawings.all[i];
            if (restyle(d, scales[i]) && !draw(d, renderer)) {
                problems.push_back(d.sign->where + ": " + d.sign->code + " comes out empty when drawn");
                return drawings;
            }
        }
    }
    for (std::size_t i = 0; i < drawings.all.size(); ++i) drawings.all[i].number = int(i + 1);
    return drawings;
}

std::string glyphList(const Drawings& drawings) {
    std::string text;
    for (const Drawing& d : drawings.all) text += d.file() + "\n";
    return text;
}

std::string drillText(const Drill& drill, std::size_t k, const Drawings& drawings, Diagnostics& problems) {
    std::string text;
    for (std::size_t e = 0; e < drill.entries.size(); ++e) {
        const DrillEntry& entry = drill.entries[e];
        const SizeOf sizeOf = [&](const std::string& code) { return drawings.of(k, e, code).size; };
        if (!text.empty()) text += "\n";
        text += "W:" + entry.answer + "\n";
        for (const std::string& hint : entry.hints) text += "H:" + hint + "\n";
        std::vector<std::vector<Place>> places;
        std::vector<std::vector<std::string>> codes;
        placeEntry(entry, sizeOf, places, codes, problems);
        for (std::size_t b = 0; b < places.size(); ++b) {
            text += "B";
            for (std::size_t s = 0; s < places[b].size(); ++s) {
                const Place& p = places[b][s];
                for (int v : {drawings.of(k, e, codes[b][s]).number, p.left, p.top, p.right, p.bottom}) {
                    text += ':';
                    text += std::to_string(v);
                }
            }
            text += "\n";
        }
    }
    return text;
}

std::string introductionText(const std::vector<std::string>& sentences) {
    std::string text;
    for (const std::string& s : sentences) text += s.empty() ? "B\n" : "L:" + s + "\n";
    return text;
}

bool writeFile(const fs::path& path, const std::string& bytes, Diagnostics& problems) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) problems.push_back(path.string() + ": cannot be written");
    return bool(out);
}

// Sign pictures left from signs that were renamed or dropped would only confuse.
void removeStalePictures(const fs::path& folder, const Drawings& drawings, Diagnostics& problems) {
    std::set<std::string> wanted;
    for (const Drawing& d : drawings.all) wanted.insert(fs::path(d.file()).filename().string());
    std::error_code error;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.ends_with(".gif") && !wanted.contains(name)) stale.push_back(entry.path());
    }
    for (const fs::path& path : stale) {
        if (!fs::remove(path, error)) problems.push_back(path.string() + ": cannot be removed: " + error.message());
    }
}

// The lesson in one file beside its files, made from what was just written,
// so that a served lesson is never an older one. Where no pack can be made,
// an old one is removed rather than left to be served.
void writeLessonPack(const fs::path& folder, Diagnostics& problems, Diagnostics& notes) {
    const fs::path path = folder / platform::kLessonPackFile;
    const lessonpack::Packed packed = lessonpack::packLesson(folder.string(), kLessonPackTime);
    for (const lessonpack::LeftOut& out : packed.leftOut) {
        notes.push_back(path.string() + ": note: left out " + out.name + ": " + out.reason);
    }
    std::string error;
    if (packed.archive.empty()) {
        std::error_code ec;
        const bool removed = fs::remove(path, ec);
        notes.push_back(path.string() + ": note: not written: " + packed.failure + (removed ? "; the old one is removed" : ""));
        if (ec) problems.push_back(path.string() + ": the old pack cannot be removed: " + ec.message());
    } else if (!lessonpack::writeAtomically(path.string(), packed.archive, error)) {
        problems.push_back(path.string() + ": " + error);
    }
}

}  // namespace

const DrillKind* tutorDrill(const std::string& packFile) {
    for (const DrillKind& d : Pelorin::builtInDrills()) {
        if (packFile == d.dataFile) return &d;
    }
    return nullptr;
}

namespace {

// The drills the word list shows, and where each of their entries keeps
// the transliteration and the meaning.
struct ListedDrill {
    const char* packFile;
    std::string (*transliteration)(const SingleWord&);
    std::string (*meaning)(const SingleWord&);
};

// A Vocabulary entry's answer is its meaning, and its hint "Read v" its
// reading; a Transliteration entry's answer is the reading, and its first
// hint the meaning.
std::string readingHint(const SingleWord& word) {
    for (const std::string& hint : word.hints()) {
        if (std::string_view reading = hintReading(hint); !reading.empty()) return std::string(reading);
    }
    return {};
}
std::string answerOf(const SingleWord& word) { return word.definition(); }
std::string firstHint(const SingleWord& word) { return word.hints().empty() ? std::string() : word.hints().front(); }

constexpr ListedDrill kListedDrills[] = {
    {"vocabulary.txt", readingHint, answerOf},
    {"transliterate.txt", answerOf, firstHint},
};

// The name of the folder a path names, with or without a closing "/".
std::string folderName(const std::string& dir) {
    fs::path path = fs::path(dir).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();
    if (path.filename().empty() || path.filename() == ".") path = fs::absolute(path).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();
    return path.filename().string();
}

// The word list of the lesson just written into out. The drill files are
// read back as the tutor reads them, and the tutor's own word layout places
// the signs, from the sizes of the pictures just drawn.
std::string wordListOf(const LessonSources& sources, const Drawings& drawings, const fs::path& out) {
    ImageTable images;
    for (const Drawing& d : drawings.all) {
        images.push_back(std::make_shared<korvane::LoadImage>(platform::Image::fromSurface(d.picture)));
    }
    std::vector<WordListSection> sections;
    for (const ListedDrill& listed : kListedDrills) {
        const DrillKind* kind = tutorDrill(listed.packFile);
        WordListSection section;
        section.title = kind == nullptr ? listed.packFile : kind->title;
        const VocabWords words((out / listed.packFile).string(), int(drawings.all.size()));
        for (int w = 1; w <= words.getNumStored(); ++w) {
            const SingleWord& word = words.words()[std::size_t(w - 1)];
            WordListEntry entry;
            entry.transliteration = listed.transliteration(word);
            entry.meaning = listed.meaning(word);
            const std::vector<platform::Rectangle> places = words.fetchPlaces(w, images);
            std::size_t i = 0;
            for (const SingleBox& box : word.boxes()) {
                for (int glyph : box.glyphs()) {
                    const Drawing& d = drawings.all[std::size_t(glyph - 1)];
                    if (i < places.size()) entry.signs.push_back({d.file(), d.sign->code, places[i]});
                    ++i;
                }
            }
            section.entries.push_back(std::move(entry));
        }
        sections.push_back(std::move(section));
    }
    const std::string subtitle = sources.introduction.empty() ? std::string() : sources.introduction.front();
    return wordListHtml(folderName(out.string()), subtitle, sections);
}

}  // namespace

bool writePack(const LessonSources& sources, const SignRenderer& renderer, const std::string& outDir,
               const std::string& copyrightFile, Diagnostics& problems, Diagnostics& notes, std::size_t* signsDrawn,
               WordList wordList) {
    std::size_t before = problems.size();
    const std::map<std::string, platform::Surface> measured =
        measureSigns(sources.signs, usedSigns(sources.drills), renderer, problems);
    if (problems.size() != before) return false;
    const Drawings drawings = drawAll(sources, measured, renderer, problems);
    if (problems.size() != before) return false;
    if (signsDrawn != nullptr) *signsDrawn = measured.size();

    std::vector<std::pair<std::string, std::string>> texts;  // pack file -> bytes
    texts.emplace_back(kGlyphList, glyphList(drawings));
    for (std::size_t k = 0; k < sources.drills.size(); ++k) {
        texts.emplace_back(sources.drills[k].packFile, drillText(sources.drills[k], k, drawings, problems));
    }
    texts.emplace_back(kIntroductionFile, introductionText(sources.introduction));
    texts.emplace_back(kFontLicenceFile, fontLicence(copyrightFile));
    if (problems.size() != before) return false;

    const fs::path out(outDir);
    std::error_code error;
    fs::create_directories(out / kGlyphFolder, error);
    if (error) {
        problems.push_back((out / kGlyphFolder).string() + ": cannot be made: " + error.message());
        return false;
    }
    for (const Drawing& d : drawings.all) {
        fs::path path = out / d.file();
        if (!writeGif(d.picture, path.string())) problems.push_back(path.string() + ": cannot be written");
    }
    for (const auto& [name, bytes] : texts) writeFile(out / name, bytes, problems);
    removeStalePictures(out / kGlyphFolder, drawings, problems);
    if (!writeFixedImages(renderer, outDir)) problems.push_back(outDir + ": the fixed pictures could not be written");
    if (problems.size() == before) writeLessonPack(out, problems, notes);
    if (problems.size() == before && wordList == WordList::Yes) {
        writeFile(out / kWordListFile, wordListOf(sources, drawings, out), problems);
    }
    return problems.size() == before;
}

// The program.

namespace {

constexpr const char* kUsageLines =
    "usage: pelorin-make [--font FILE] [--word-list] SOURCE_DIR OUT_DIR\n"
    "       pelorin-make [--font FILE] --show SPELLING [SOURCE_DIR] OUT.png\n";

constexpr const char* kUsageOptions =
    "  --word-list      also write OUT_DIR/word-list.html, the Vocabulary and\n"
    "                   Transliteration words with their signs, to print\n"
    "  --show SPELLING  write only OUT.png, the spelling's signs (quadrat notation, as\n"
    "                   in the tables: G17-D21, N35:X1) as the drill screen shows\n"
    "                   them, in the lesson of SOURCE_DIR when it is given, else\n"
    "                   with any sign Unicode names\n"
    "  --font FILE      the font to draw the signs from (default: ";

// Words filled into lines of at most this many characters.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out, line;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line.empty() ? out : out + line + "\n";
}

void usage(std::ostream& stream) {
    // The drill tables come from the tutor's drill table, so the paragraph is
    // filled when it is written.
    stream << kUsageLines
           << wrapped("Builds the lesson folder OUT_DIR from the lesson tables in SOURCE_DIR: the sign tables "
                      "signs*.tsv, the drill tables " + drillTableNames() +
                          " (a drill whose table is absent stays empty) and introduction.txt, drawing the signs the "
                          "spellings use from a hieroglyph font, and OUT_DIR/lessons.tar, the lesson in one file for "
                          "serving. A sign table's code point column may be left out: Unicode gives each code its "
                          "code point. Nothing is written when the tables hold a problem or no entry. Then run "
                          "pelorin-check OUT_DIR.",
                      84)
           << kUsageOptions << kDefaultSignFont << ")\n";
}

// What was made, on one line: where, the signs drawn and each drill's entries.
std::string summary(const LessonSources& sources, std::size_t signsDrawn, const std::string& outDir,
                    WordList wordList) {
    std::vector<std::string> written = {outDir};
    std::error_code error;
    if (const fs::path pack = fs::path(outDir) / platform::kLessonPackFile; fs::exists(pack, error)) {
        written.push_back(pack.string());
    }
    if (wordList == WordList::Yes) written.push_back((fs::path(outDir) / kWordListFile).string());
    std::string names;
    for (std::size_t i = 0; i < written.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == written.size() ? " and " : ", ") + written[i];
    }
    std::string line = "pelorin-make: wrote " + names + ": " + std::to_string(signsDrawn) +
                       (signsDrawn == 1 ? " sign" : " signs") + " drawn; entries:";
    for (std::size_t i = 0; i < sources.drills.size(); ++i) {
        const Drill& drill = sources.drills[i];
        std::string name = drill.table.substr(0, drill.table.rfind('.'));
        line += (i == 0 ? " " : ", ") + name + " " + std::to_string(drill.entries.size());
        if (drill.absent) line += " (no table)";
    }
    std::size_t sentences = 0;
    for (const std::string& s : sources.introduction) sentences += s.empty() ? 0 : 1;
    return line + "; " + std::to_string(sentences) + (sentences == 1 ? " introduction sentence\n" : " introduction sentences\n");
}

}  // namespace

int runMake(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string font = kDefaultSignFont;
    std::optional<std::string> show;
    WordList wordList = WordList::No;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            usage(out);
            return 0;
        }
        if (args[i] == "--font" && i + 1 < args.size()) {
            font = args[++i];
        } else if (args[i].starts_with("--font=")) {
            font = args[i].substr(7);
        } else if (args[i] == "--show" && i + 1 < args.size()) {
            show = args[++i];
        } else if (args[i].starts_with("--show=")) {
            show = args[i].substr(7);
        } else if (args[i] == "--word-list") {
            wordList = WordList::Yes;
        } else if (args[i].starts_with("-") && args[i] != "-") {
            err << "pelorin-make: unknown option " << args[i] << "\n";
            usage(err);
            return 2;
        } else {
            folders.push_back(args[i]);
        }
    }
    // --show writes one picture, not a lesson: a word list there would be a slip.
    const bool goodUsage = show ? (folders.size() == 1 || folders.size() == 2) && wordList == WordList::No
                                : folders.size() == 2;
    if (!goodUsage) {
        usage(err);
        return 2;
    }

    SignRenderer renderer(font, kSignEm);
    if (!renderer.isOpen()) {
        err << "pelorin-make: cannot open the font " << font
            << " (install Debian's fonts-noto-core, or name another font with --font)\n";
        return 2;
    }
    if (show) {
        ShowRequest request;
        request.spelling = *show;
        if (folders.size() == 2) request.tables = folders[0];
        request.picture = folders.back();
        return runShow(request, renderer, out, err);
    }
    Diagnostics problems;
    LessonSources sources = readLessonSources(folders[0], problems);
    std::size_t signsDrawn = 0;
    if (problems.empty()) {
        writePack(sources, renderer, folders[1], kFontCopyrightFile, problems, sources.notes, &signsDrawn, wordList);
    }
    if (problems.empty() && wordList == WordList::No) {
        // A word list left from an earlier build no longer matches the lesson.
        std::error_code error;
        if (const fs::path old = fs::path(folders[1]) / kWordListFile; fs::exists(old, error)) {
            sources.notes.push_back(old.string() + ": note: made by an earlier build; pelorin-make --word-list " +
                                    "writes it again for this lesson");
        }
    }
    for (const std::string& note : sources.notes) err << note << "\n";
    for (const std::string& problem : problems) err << problem << "\n";
    if (!problems.empty()) {
        err << "pelorin-make: " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
        return 1;
    }
    out << summary(sources, signsDrawn, folders[1], wordList);
    return 0;
}

}  // namespace lessonmaker
