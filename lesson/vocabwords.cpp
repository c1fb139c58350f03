#include "lesson/vocabwords.h"

#include <algorithm>
#include <exception>

#include "lesson/drillfile.h"
#include "lesson/fields.h"
#include "lesson/randomorder.h"

using platform::Rectangle;

void SingleBox::addGlyph(int glyph, const Rectangle& place, int numGlyphs) {
    if (glyph < 1 || glyph > numGlyphs) return;
    theImages.push_back(glyph);
    thePlaces.push_back(place);
}

void SingleWord::newBox() {
    theBoxes.emplace_back();
    currBox = &theBoxes.back();
}

void SingleWord::addGlyph(int glyph, const Rectangle& place, int numGlyphs) {
    if (currBox != nullptr) currBox->addGlyph(glyph, place, numGlyphs);
}

VocabWords::VocabWords(const std::string& fileName, int numGlyphs, const platform::Applet* host)
    : storedWords(readSource(fileName, numGlyphs, host)) {
    numStored = static_cast<int>(storedWords.size());
}

namespace {

// The store's side of the drill file grammar: words, hints, boxes and the
// glyphs kept.
class StoreBuilder : public DrillFileSink {
public:
    explicit StoreBuilder(int numGlyphs) : numGlyphs_(numGlyphs) {}

    void word(std::string_view definition) override { words.emplace_back(std::string(definition)); }
    void hint(std::string_view text) override { words.back().addHint(std::string(text)); }
    void box() override { words.back().newBox(); }
    void group(const Group& g) override {
        const Rectangle place(g.values[1], g.values[2], int32::sub(g.values[3], g.values[1]),
                              int32::sub(g.values[4], g.values[2]));
        words.back().addGlyph(g.values[0], place, numGlyphs_);
    }

    std::vector<SingleWord> words;

private:
    const int numGlyphs_;
};

}  // namespace

std::vector<SingleWord> VocabWords::readSource(const std::string& fileName, int numGlyphs,
                                               const platform::Applet* host) {
    StoreBuilder builder(numGlyphs);
    try {
        std::optional<platform::LineReader> reader = platform::openContentText(host, fileName);
        if (reader) readDrillFile(*reader, numGlyphs, builder);
    } catch (const std::exception&) {
        // Running out of memory on a huge file ends the reading like a read
        // error: what was read stays.
    }
    return std::move(builder.words);
}

const SingleWord* VocabWords::wordAt(int word) const {
    if (word < 1 || word > numStored) return nullptr;
    return &storedWords[std::size_t(word - 1)];
}

std::vector<std::shared_ptr<korvane::LoadImage>> VocabWords::fetchImages(int word, const ImageTable& images) const {
    std::vector<std::shared_ptr<korvane::LoadImage>> out;
    const SingleWord* w = wordAt(word);
    if (w == nullptr) return out;
    for (const SingleBox& box : w->boxes()) {
        for (int glyph : box.glyphs()) {
            std::size_t index = std::size_t(glyph - 1);
            out.push_back(index < images.size() ? images[index] : nullptr);
        }
    }
    return out;
}

std::vector<Rectangle> VocabWords::fetchPlaces(int word, const ImageTable& images) const {
    std::vector<Rectangle> out;
    const SingleWord* w = wordAt(word);
    if (w == nullptr) return out;
    const std::vector<SingleBox>& boxes = w->boxes();

    // 1. The width each box needs so that every glyph keeps its proportions
    // at the box's full height.
    std::vector<Rectangle> laid;
    laid.reserve(boxes.size());
    for (const SingleBox& box : boxes) {
        std::int32_t width = 0;
        for (std::size_t g = 0; g < box.glyphs().size(); ++g) {
            const Rectangle& p = box.places()[g];
            std::size_t index = std::size_t(box.glyphs()[g] - 1);
            platform::Dimension size{-1, -1};
            if (index < images.size() && images[index]) size = images[index]->getSize();
            std::int32_t need = 0;
            // A glyph with no width in its box cannot say how wide the box
            // must be; like a glyph of unknown size it asks for nothing.
            if (size.width > 0 && size.height > 0 && p.width != 0) {
                std::int32_t t = int32::div(int32::mul(IDEAL_HEIGHT, p.height), 100);
                std::int32_t s = int32::div(int32::mul(size.width, t), size.height);
                need = int32::div(int32::mul(s, 100), p.width);
            }
            width = std::max(width, need);
        }
        laid.emplace_back(0, 0, width, IDEAL_HEIGHT);
    }

    // 2. and 3. Shrink the whole word if it is wider than the ideal area.
    std::int32_t total = 0;
    for (const Rectangle& r : laid) total = int32::add(total, r.width);
    std::int32_t tallest = IDEAL_HEIGHT;
    if (total > IDEAL_WIDTH) {
        std::int32_t oldTotal = total;
        total = 0;
        tallest = 0;
        for (Rectangle& r : laid) {
            r.width = int32::div(int32::mul(r.width, IDEAL_WIDTH), oldTotal);
            r.height = int32::div(int32::mul(r.height, IDEAL_WIDTH), oldTotal);
            total = int32::add(total, r.width);
            tallest = std::max(tallest, r.height);
        }
    }

    // 4. Centre, boxes side by side.
    std::int32_t x = int32::div(int32::sub(IDEAL_WIDTH, total), 2);
    std::int32_t y = int32::div(int32::sub(IDEAL_HEIGHT, tallest), 2);
    for (Rectangle& r : laid) {
        r.x = x;
        r.y = y;
        x = int32::add(x, r.width);
    }

    // 5. and 6. Each glyph in pixels, then in percent of the ideal area.
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const Rectangle& box = laid[b];
        for (const Rectangle& p : boxes[b].places()) {
            std::int32_t px = int32::add(box.x, int32::div(int32::mul(p.x, box.width), 100));
            std::int32_t py = int32::add(box.y, int32::div(int32::mul(p.y, box.height), 100));
            std::int32_t pw = int32::div(int32::mul(box.width, p.width), 100);
            std::int32_t ph = int32::div(int32::mul(box.height, p.height), 100);

            std::int32_t left = std::clamp(int32::div(int32::mul(px, 100), IDEAL_WIDTH), 0, 100);
            std::int32_t top = std::clamp(int32::div(int32::mul(py, 100), IDEAL_HEIGHT), 0, 100);
            std::int32_t width = std::clamp(int32::div(int32::mul(pw, 100), IDEAL_WIDTH), 0, 100 - left);
            std::int32_t height = std::clamp(int32::div(int32::mul(ph, 100), IDEAL_HEIGHT), 0, 100 - top);
            out.emplace_back(left, top, width, height);
        }
    }
    return out;
}

std::optional<std::string> VocabWords::getDefinition(int word) const {
    const SingleWord* w = wordAt(word);
    if (w == nullptr) return std::nullopt;
    return w->definition();
}

int VocabWords::getNumHints(int word) const {
    const SingleWord* w = wordAt(word);
    return w == nullptr ? 0 : static_cast<int>(w->hints().size());
}

std::optional<std::string> VocabWords::getHint(int word, int index) const {
    const SingleWord* w = wordAt(word);
    if (w == nullptr || index < 0 || std::size_t(index) >= w->hints().size()) return std::nullopt;
    return w->hints()[std::size_t(index)];
}

// Random order and choices.

int VocabWords::getRandomInt(int low, int high) { return RandomIntGenerator(low, high).draw(); }

// Each position takes the r-th of the word numbers not yet placed, r drawn
// from 1 to how many are left. The numbers left stay in increasing order, so
// the r-th is found by counting in a Fenwick tree instead of erasing from a
// list, which would cost quadratic time on a store of a million entries.
std::vector<int> VocabWords::getWordOrder() const {
    const std::size_t n = std::size_t(std::max(numStored, 0));
    std::vector<int> order(n);
    std::vector<int> tree(n + 1, 0);  // tree[i]: how many are left in its range
    auto lowBit = [](std::size_t i) { return i & (~i + 1); };
    for (std::size_t i = 1; i <= n; ++i) {
        tree[i] += 1;
        std::size_t parent = i + lowBit(i);
        if (parent <= n) tree[parent] += tree[i];
    }
    std::size_t topStep = 1;
    while (topStep <= n / 2) topStep *= 2;
    for (std::size_t pos = 0; pos < n; ++pos) {
        int left = static_cast<int>(n - pos);
        // The last one left is placed without a draw.
        int r = left > 1 ? getRandomInt(1, left) : 1;
        std::size_t at = 0;
        for (std::size_t step = topStep; step > 0; step /= 2) {
            if (at + step <= n && tree[at + step] < r) {
                at += step;
                r -= tree[at];
            }
        }
        std::size_t chosen = at + 1;
        order[pos] = static_cast<int>(chosen);
        for (std::size_t i = chosen; i <= n; i += lowBit(i)) tree[i] -= 1;
    }
    return order;
}

int VocabWords::getNewWord() {
    if (numStored <= 0) return 0;
    if (wordOrder.empty() || currOrder == numStored) {
        currOrder = 0;
        wordOrder = getWordOrder();
    }
    ++currOrder;
    return wordOrder[std::size_t(currOrder - 1)];
}

int VocabWords::pickRandomWord(int avoid) const {
    if (numStored <= 0) return 0;
    int r = 0;
    for (int tries = 0; tries < 10; ++tries) {
        r = getRandomInt(1, numStored);
        if (r != 0 && r != avoid) return r;
    }
    return r;
}

std::vector<std::string> VocabWords::getChoices(int word, int count) {
    std::vector<std::string> result;
    const SingleWord* w = wordAt(word);
    if (w == nullptr) return result;
    int right = getRandomInt(0, int32::sub(count, 1));
    std::vector<std::string_view> used{w->definition()};
    for (int k = 0; k < count; ++k) {
        if (k == right) {
            result.push_back(w->definition());
            continue;
        }
        std::string_view candidate;
        for (int tries = 0; tries < 10; ++tries) {
            if (const SingleWord* c = wordAt(pickRandomWord(word))) candidate = c->definition();
            if (std::find(used.begin(), used.end(), candidate) == used.end()) break;
        }
        used.push_back(candidate);
        result.emplace_back(candidate);
    }
    return result;
}
