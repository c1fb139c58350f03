#include "tools/lessonmaker/quadrat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>

namespace lessonmaker {

namespace {

constexpr std::string_view kCategories[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "K", "L", "M", "N", "O",
                                            "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "Aa"};

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A valid code cut into its parts: category index, number, variant letter (0 for none).
struct CodeParts {
    int category = -1;
    long number = 0;
    char variant = 0;
};

bool splitCode(std::string_view code, CodeParts& parts) {
    std::size_t i = 0;
    while (i < code.size() && (isUpper(code[i]) || isLower(code[i]))) ++i;
    std::string_view category = code.substr(0, i);
    auto found = std::find(std::begin(kCategories), std::end(kCategories), category);
    if (found == std::end(kCategories)) return false;
    std::size_t digits = i;
    while (i < code.size() && isDigit(code[i])) ++i;
    std::string_view number = code.substr(digits, i - digits);
    // No leading zeros: G17 and G017 must not both name the owl.
    if (number.empty() || number.size() > 6 || number.front() == '0') return false;
    char variant = 0;
    if (i < code.size() && isLower(code[i])) variant = code[i++];
    if (i != code.size()) return false;
    parts.category = int(found - std::begin(kCategories));
    parts.number = std::stol(std::string(number));
    parts.variant = variant;
    return true;
}

}  // namespace

bool isGardinerCode(std::string_view code) {
    CodeParts parts;
    return splitCode(code, parts);
}

std::string likelyGardinerCode(std::string_view text) {
    std::size_t letters = 0;
    while (letters < text.size() && (isUpper(text[letters]) || isLower(text[letters]))) ++letters;
    std::size_t digits = letters;
    while (digits < text.size() && isDigit(text[digits])) ++digits;
    if (letters == 0 || letters > 2 || digits == letters || text.size() - digits > 1) return {};
    auto upper = [](char c) { return isLower(c) ? char(c - 'a' + 'A') : c; };
    auto lower = [](char c) { return isUpper(c) ? char(c - 'A' + 'a') : c; };
    std::string code(1, upper(text[0]));
    if (letters == 2) code += lower(text[1]);
    std::string_view number = text.substr(letters, digits - letters);
    number.remove_prefix(std::min(number.find_first_not_of('0'), number.size()));
    code += number;
    if (digits < text.size()) code += lower(text[digits]);
    return isGardinerCode(code) && code != text ? code : std::string();
}

bool gardinerLess(std::string_view a, std::string_view b) {
    CodeParts pa, pb;
    splitCode(a, pa);
    splitCode(b, pb);
    return std::tie(pa.category, pa.number, pa.variant) < std::tie(pb.category, pb.number, pb.variant);
}

// Parsing.

namespace {

// Thrown inside the parser only; parseSpelling turns it into the message.
struct NotationFault {
    std::size_t at;
    std::string what;
};

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::vector<QuadratNode> word() {
        std::vector<QuadratNode> boxes;
        boxes.push_back(column());
        while (peek() == '-') {
            ++pos_;
            boxes.push_back(column());
        }
        if (pos_ < text_.size()) {
            if (peek() == ')') throw NotationFault{pos_, "')' without a matching '('"};
            throw unexpected();
        }
        return boxes;
    }

private:
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    static bool isSignChar(char c) { return isUpper(c) || isLower(c) || isDigit(c); }

    static constexpr const char* kSeparators =
        "write '-' between boxes, ':' to stack signs or '*' to set them side by side";

    // "G17D21" is two good codes with the separator left out; say so rather
    // than only that the whole is no code.
    static std::string runTogether(const std::string& code) {
        for (std::size_t cut = 2; cut + 2 <= code.size(); ++cut) {
            std::string first = code.substr(0, cut), second = code.substr(cut);
            if (isGardinerCode(first) && isGardinerCode(second)) {
                return ": " + first + " and " + second + " with no separator between them; " + kSeparators + " (" +
                       first + "-" + second + ", " + first + ":" + second + ", " + first + "*" + second + ")";
            }
        }
        return {};
    }

    // A character that is no sign and no separator. Most often a separator is
    // missing between two signs, or a space stands where one belongs.
    NotationFault unexpected() const {
        char c = text_[pos_];
        std::string what = "unexpected character '" + std::string(1, c) + "'";
        char before = pos_ > 0 ? text_[pos_ - 1] : '\0';
        std::size_t next = pos_;
        while (next < text_.size() && text_[next] == ' ') ++next;
        bool itemBefore = isSignChar(before) || before == ')';
        bool itemNext = next < text_.size() && (isSignChar(text_[next]) || text_[next] == '(');
        bool missing = itemBefore && itemNext && (c == ' ' || c == '(');
        return NotationFault{pos_, what + (missing ? ": a separator is missing; " : "; ") + kSeparators};
    }

    // One operand joined by op; a single operand stands for itself.
    template <typename Operand>
    QuadratNode chain(char op, QuadratNode::Kind kind, Operand operand) {
        QuadratNode first = (this->*operand)();
        if (peek() != op) return first;
        QuadratNode joined;
        joined.kind = kind;
        joined.children.push_back(std::move(first));
        while (peek() == op) {
            ++pos_;
            joined.children.push_back((this->*operand)());
        }
        return joined;
    }

    QuadratNode column() { return chain(':', QuadratNode::Kind::Column, &Parser::row); }
    QuadratNode row() { return chain('*', QuadratNode::Kind::Row, &Parser::item); }

    QuadratNode item() {
        char c = peek();
        if (isSignChar(c)) return sign();
        if (c == '(') return group();
        throw missingSign();
    }

    QuadratNode sign() {
        std::size_t start = pos_;
        while (isSignChar(peek())) ++pos_;
        std::string code(text_.substr(start, pos_ - start));
        if (!isGardinerCode(code)) {
            std::string meant = likelyGardinerCode(code);
            throw NotationFault{start, "bad sign code '" + code + "'" +
                                           (meant.empty() ? runTogether(code) : "; did you mean " + meant + "?")};
        }
        QuadratNode node;
        node.code = std::move(code);
        return node;
    }

    QuadratNode group() {
        std::size_t open = pos_;
        if (depth_ == kMaxNesting) {
            throw NotationFault{open, "parentheses nested more than " + std::to_string(kMaxNesting) + " deep"};
        }
        ++pos_;
        ++depth_;
        QuadratNode inner = column();
        --depth_;
        if (peek() == ')') {
            ++pos_;
            return inner;
        }
        if (pos_ == text_.size()) throw NotationFault{open, "'(' without a matching ')'"};
        if (peek() == '-') throw NotationFault{pos_, "'-' inside parentheses: a box cannot be split there"};
        throw unexpected();
    }

    // Where a sign should start and none does, the character before says what is missing.
    NotationFault missingSign() const {
        bool atEnd = pos_ == text_.size();
        char c = peek();
        if (!atEnd && c != '-' && c != ':' && c != '*' && c != ')') return unexpected();
        char before = pos_ > 0 ? text_[pos_ - 1] : '\0';
        std::string op(1, before);
        if (atEnd && before == '\0') return {0, "the spelling is empty"};
        if (atEnd && before == '(') return {pos_ - 1, "'(' without a matching ')'"};
        if (atEnd) return {pos_ - 1, "'" + op + "' at the end has no sign after it"};
        if (c == ')' && before == '(') return {pos_ - 1, "empty parentheses"};
        if (c == ')' && (before == '\0' || before == '-')) return {pos_, "')' without a matching '('"};
        if (before == '\0' || before == '-') return {pos_, "empty box"};
        return {pos_, "expected a sign after '" + op + "'"};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;  // parentheses open around pos_
};

}  // namespace

ParsedSpelling parseSpelling(std::string_view spelling) {
    ParsedSpelling parsed;
    try {
        parsed.boxes = Parser(spelling).word();
    } catch (const NotationFault& fault) {
        parsed.boxes.clear();
        parsed.error = std::string("\"").append(spelling).append("\" at character ");
        parsed.error += std::to_string(fault.at + 1);
        parsed.error += ": " + fault.what;
    }
    return parsed;
}

std::vector<std::string> signCodes(const QuadratNode& box) {
    if (box.kind == QuadratNode::Kind::Sign) return {box.code};
    std::vector<std::string> codes;
    for (const QuadratNode& child : box.children) {
        std::vector<std::string> inner = signCodes(child);
        codes.insert(codes.end(), inner.begin(), inner.end());
    }
    return codes;
}

// Layout.

int tutorBoxWidth(const Place& place, SignSize picture) {
    std::int64_t placeWidth = place.right - place.left;
    std::int64_t placeHeight = place.bottom - place.top;
    if (placeWidth <= 0 || picture.height <= 0) return 0;
    std::int64_t tall = kTutorBoxHeight * placeHeight / 100;
    std::int64_t wide = picture.width * tall / picture.height;
    return int(wide * 100 / placeWidth);
}

std::vector<SignSize> shownSizes(const std::vector<std::vector<PlacedGlyph>>& boxes) {
    // Each box as wide as its glyphs ask for at the full height, the word
    // shrunk as a whole when it is wider than the area; then each glyph's
    // share of its box in whole percent of the area, and of the panel.
    std::vector<std::int64_t> widths, heights;
    std::int64_t total = 0;
    for (const std::vector<PlacedGlyph>& box : boxes) {
        std::int64_t width = 0;
        for (const PlacedGlyph& g : box) width = std::max<std::int64_t>(width, tutorBoxWidth(g.place, g.picture));
        widths.push_back(width);
        heights.push_back(kTutorBoxHeight);
        total += width;
    }
    if (total > kTutorAreaWidth) {
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            widths[b] = widths[b] * kTutorAreaWidth / total;
            heights[b] = heights[b] * kTutorAreaWidth / total;
        }
    }
    auto span = [](std::int64_t share, std::int64_t area, int panel) {
        const std::int64_t percent = std::clamp<std::int64_t>(share * 100 / area, 0, 100);
        return int(panel * percent / 100);
    };
    std::vector<SignSize> shown;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        for (const PlacedGlyph& g : boxes[b]) {
            const std::int64_t w = widths[b] * (g.place.right - g.place.left) / 100;
            const std::int64_t h = heights[b] * (g.place.bottom - g.place.top) / 100;
            shown.push_back({span(w, kTutorAreaWidth, kGlyphPanelWidth), span(h, kTutorBoxHeight, kGlyphPanelHeight)});
        }
    }
    return shown;
}

namespace {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

struct Extent {
    double w = 0, h = 0;
};

using SizeOf = std::function<SignSize(const std::string&)>;

// Appends the rectangles of the node's signs, in reading order, relative to
// the node's own top left corner, and returns the node's size.
Extent arrange(const QuadratNode& node, double gap, const SizeOf& sizeOf, std::vector<Rect>& out) {
    if (node.kind == QuadratNode::Kind::Sign) {
        SignSize size = sizeOf(node.code);
        out.push_back({0, 0, double(size.width), double(size.height)});
        return {double(size.width), double(size.height)};
    }
    bool across = node.kind == QuadratNode::Kind::Row;
    struct Span {
        std::size_t first;
        Extent size;
    };
    std::vector<Span> spans;
    Extent total;
    for (const QuadratNode& child : node.children) {
        std::size_t first = out.size();
        Extent size = arrange(child, gap, sizeOf, out);
        double along = spans.empty() ? 0 : gap;
        if (across) {
            total.w += along + size.w;
            total.h = std::max(total.h, size.h);
        } else {
            total.h += along + size.h;
            total.w = std::max(total.w, size.w);
        }
        spans.push_back({first, size});
    }
    // Now that the node's size is known, move each child to its place: one
    // after the other along, centred across.
    double along = 0;
    for (std::size_t c = 0; c < spans.size(); ++c) {
        std::size_t end = c + 1 < spans.size() ? spans[c + 1].first : out.size();
        double dx = across ? along : (total.w - spans[c].size.w) / 2;
        double dy = across ? (total.h - spans[c].size.h) / 2 : along;
        for (std::size_t r = spans[c].first; r < end; ++r) {
            out[r].x += dx;
            out[r].y += dy;
        }
        along += (across ? spans[c].size.w : spans[c].size.h) + gap;
    }
    return total;
}

bool overlap(const Place& a, const Place& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int roundPercent(double v) { return std::clamp(int(std::lround(v)), 0, 100); }

// A sign's wished place in percent, in fractions.
struct Wish {
    double left, top, right, bottom;
    SignSize picture;
};

// How far a glyph's place strays, in a box the tutor makes boxWidth wide:
// first how much the tutor would distort its picture, then how far the place
// is from the wished size and, last, from the wished position.
double placeCost(const Place& p, const Wish& wish, int boxWidth) {
    int width = p.right - p.left, height = p.bottom - p.top;
    int drawnHeight = kTutorBoxHeight * height / 100;
    double trueWidth = double(wish.picture.width) * drawnHeight / wish.picture.height;
    // Less than a pixel high in the tutor: the glyph would vanish.
    if (trueWidth <= 0) return 1e6;
    // Relative to the glyph's width, but a pixel counts for less on the
    // smallest glyphs, which whole pixels cannot draw truly anyway.
    double distortion = std::abs(double(boxWidth) * width / 100 - trueWidth) / (trueWidth + 10);
    double wishWidth = wish.right - wish.left, wishHeight = wish.bottom - wish.top;
    double size = std::abs(width - wishWidth) / wishWidth + std::abs(height - wishHeight) / wishHeight;
    double shift = std::abs(p.left - wish.left) + std::abs(p.top - wish.top);
    return distortion + 0.1 * size + 0.001 * shift;
}

// How well the places serve the whole box. The tutor makes the box as wide
// as the widest of its glyphs asks for and draws every glyph in that width,
// so that width should be the one intended, and no glyph should ask for
// more: each ask above it counts on its own as well, or two glyphs asking
// too much would each see no gain in giving way alone.
double boxCost(const std::vector<Place>& places, const std::vector<Wish>& wishes, double intendedWidth) {
    std::vector<int> asks;
    for (std::size_t i = 0; i < places.size(); ++i) asks.push_back(tutorBoxWidth(places[i], wishes[i].picture));
    int boxWidth = *std::max_element(asks.begin(), asks.end());
    double cost = 2 * std::abs(boxWidth - intendedWidth) / intendedWidth;
    for (std::size_t i = 0; i < places.size(); ++i) {
        cost += placeCost(places[i], wishes[i], boxWidth);
        cost += 0.5 * std::max(0.0, asks[i] / intendedWidth - 1);
    }
    return cost;
}

bool isEmpty(const Place& p) { return p.right <= p.left || p.bottom <= p.top; }

// Moves one place to the whole percents near its wish that serve the box best
// and overlap none of the other places. False when the place is empty and
// nothing fits.
bool improve(std::size_t index, const std::vector<Wish>& wishes, double intendedWidth, std::vector<Place>& places) {
    auto fits = [&](const Place& p) {
        for (std::size_t o = 0; o < places.size(); ++o) {
            if (o != index && overlap(p, places[o])) return false;
        }
        return true;
    };
    const Wish& wish = wishes[index];
    Place best = places[index];
    bool found = !isEmpty(best);
    double bestCost = found ? boxCost(places, wishes, intendedWidth) : std::numeric_limits<double>::infinity();

    double centreX = (wish.left + wish.right) / 2, centreY = (wish.top + wish.bottom) / 2;
    double wishWidth = wish.right - wish.left, wishHeight = wish.bottom - wish.top;
    int minWidth = std::max(1, int(std::floor(wishWidth)) - 1), maxWidth = std::min(100, int(std::ceil(wishWidth)) + 1);
    int minHeight = std::max(1, int(std::floor(wishHeight)) - 1),
        maxHeight = std::min(100, int(std::ceil(wishHeight)) + 1);
    for (int w = minWidth; w <= maxWidth; ++w) {
        for (int h = minHeight; h <= maxHeight; ++h) {
            Place p;
            p.left = std::clamp(int(std::lround(centreX - w / 2.0)), 0, 100 - w);
            p.top = std::clamp(int(std::lround(centreY - h / 2.0)), 0, 100 - h);
            p.right = p.left + w;
            p.bottom = p.top + h;
            if (!fits(p)) continue;
            places[index] = p;
            double c = boxCost(places, wishes, intendedWidth);
            if (c < bestCost) {
                bestCost = c;
                best = p;
                found = true;
            }
        }
    }
    places[index] = best;
    return found;
}

}  // namespace

BoxLayout layoutBox(const QuadratNode& box, int em, const SizeOf& sizeOf) {
    BoxLayout layout;
    std::vector<Rect> rects;
    Extent content = arrange(box, em / 16.0, sizeOf, rects);
    double scale = content.h > em ? em / content.h : 1.0;
    layout.width = content.w * scale;
    double top = (em - content.h * scale) / 2;

    std::vector<std::string> codes = signCodes(box);
    std::vector<Wish> wishes;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        Wish wish;
        wish.left = r.x * scale / layout.width * 100;
        wish.right = (r.x + r.w) * scale / layout.width * 100;
        wish.top = (top + r.y * scale) / em * 100;
        wish.bottom = (top + (r.y + r.h) * scale) / em * 100;
        wish.picture = sizeOf(codes[i]);
        wishes.push_back(wish);
    }

    // Rounding each edge keeps the order of edges, so signs kept apart in
    // fractions stay apart; each place is then moved to the best nearby
    // whole percents, one at a time, never onto another.
    for (const Wish& wish : wishes) {
        layout.places.push_back(
            {roundPercent(wish.left), roundPercent(wish.top), roundPercent(wish.right), roundPercent(wish.bottom)});
    }
    double intendedWidth = layout.width * kTutorBoxHeight / em;
    // Each move changes what the others should do; a second round settles them.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < wishes.size(); ++i) {
            if (!improve(i, wishes, intendedWidth, layout.places)) {
                layout.error = "the box is too crowded to give sign " + codes[i] + " a whole percent of it";
                return layout;
            }
        }
    }
    return layout;
}

}  // namespace lessonmaker
