#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/loadimage.h"
#include "platform/applet.h"
#include "platform/geometry.h"

// The program's pictures as the registry holds them: glyph n at index n - 1,
// the fixed pictures after the glyphs.
using ImageTable = std::vector<std::shared_ptr<korvane::LoadImage>>;

// One box of glyphs of a word: glyph numbers and, at the same index, each
// glyph's place in the box in percent (x = left, y = top, width, height).
class SingleBox {
public:
    SingleBox() = default;

    // Keeps the glyph only if its number names one of the numGlyphs glyphs.
    void addGlyph(int glyph, const platform::Rectangle& place, int numGlyphs);

    const std::vector<int>& glyphs() const { return theImages; }
    const std::vector<platform::Rectangle>& places() const { return thePlaces; }

private:
    std::vector<int> theImages;
    std::vector<platform::Rectangle> thePlaces;
};

// One entry of a drill file.
class SingleWord {
public:
    explicit SingleWord(std::string define) : theDefine(std::move(define)) {}
    // currBox points into theBoxes: moving keeps it valid, copying would not.
    SingleWord(SingleWord&&) noexcept = default;
    SingleWord& operator=(SingleWord&&) noexcept = default;
    SingleWord(const SingleWord&) = delete;
    SingleWord& operator=(const SingleWord&) = delete;

    void addHint(std::string hint) { theHints.push_back(std::move(hint)); }
    void newBox();
    // Adds to the box made last; without a box there is nowhere to put it.
    void addGlyph(int glyph, const platform::Rectangle& place, int numGlyphs);

    const std::string& definition() const { return theDefine; }
    const std::vector<std::string>& hints() const { return theHints; }
    const std::vector<SingleBox>& boxes() const { return theBoxes; }

private:
    std::string theDefine;
    SingleBox* currBox = nullptr;
    std::vector<std::string> theHints;
    std::vector<SingleBox> theBoxes;
};

// The entries of one drill file, addressed by word number 1 to numStored;
// any other number means no word. Also hands out the random order of the
// entries and the answer choices (randomorder.h draws the numbers).
class VocabWords {
public:
    static constexpr int IDEAL_WIDTH = 330;
    static constexpr int IDEAL_HEIGHT = 75;

    // Reads the drill file, opened by the content rule of the host (null:
    // stand-alone, the working directory). Glyph numbers outside 1 to
    // numGlyphs are dropped while reading. A file that cannot be read gives an
    // empty store.
    VocabWords(const std::string& fileName, int numGlyphs, const platform::Applet* host = nullptr);

    int getNumStored() const { return numStored; }

    // The pictures of the word's glyphs, boxes in order: glyph n is images[n - 1]
    // (null where the table has no such entry). Empty for no word.
    std::vector<std::shared_ptr<korvane::LoadImage>> fetchImages(int word, const ImageTable& images) const;
    // Each glyph's rectangle in percent of the ideal glyph area, in the order
    // of fetchImages. Empty for no word or a word without glyphs.
    std::vector<platform::Rectangle> fetchPlaces(int word, const ImageTable& images) const;

    // Null for no word.
    std::optional<std::string> getDefinition(int word) const;
    int getNumHints(int word) const;
    // Null for no word, and for an index outside the word's hints.
    std::optional<std::string> getHint(int word, int index) const;

    // The next word of the current random cycle; 0 for an empty store.
    int getNewWord();
    // count answer texts for the word: its own definition at a random
    // position and definitions of other entries, different where possible.
    std::vector<std::string> getChoices(int word, int count);

    const std::vector<SingleWord>& words() const { return storedWords; }

private:
    static std::vector<SingleWord> readSource(const std::string& fileName, int numGlyphs,
                                              const platform::Applet* host);
    const SingleWord* wordAt(int word) const;

    std::vector<int> getWordOrder() const;
    int pickRandomWord(int avoid) const;
    static int getRandomInt(int low, int high);

    // The current permutation of 1 to numStored; empty until the first word is asked for.
    std::vector<int> wordOrder;
    int numStored = 0;
    int currOrder = 0;
    std::vector<SingleWord> storedWords;
};
