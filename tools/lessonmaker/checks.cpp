#include "tools/lessonmaker/checks.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "tools/lessonmaker/quadrat.h"

namespace lessonmaker {

namespace {

std::string letterList() {
    std::string list;
    for (char c : kSchemeLetters) {
        if (!list.empty()) list += ' ';
        list += c;
    }
    return list;
}

// The whole UTF-8 sequence that starts at text[i], to name it in a message.
std::string characterAt(std::string_view text, std::size_t i) {
    std::size_t end = i + 1;
    if (static_cast<unsigned char>(text[i]) >= 0xC0) {
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(text.substr(i, end - i));
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// text cut at every separator; pieces keep their blanks.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    for (;;) {
        std::size_t at = text.find(separator);
        pieces.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + separator.size());
    }
}

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> codesOf(const DrillEntry& entry) {
    std::vector<std::string> codes;
    for (const QuadratNode& box : entry.boxes) {
        for (std::string& code : signCodes(box)) codes.push_back(std::move(code));
    }
    return codes;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string hintName(std::size_t h) { return "hint " + std::to_string(h + 1); }

// The word at the start of text, up to a blank or a comma.
std::string_view firstWord(std::string_view text) { return text.substr(0, text.find_first_of(" ,")); }

std::string valueList(const std::vector<std::string>& values) {
    return values.empty() ? "no sound value" : joined(values, ", ");
}

// What a determinative is taught to mean: its one entry in the Determinants drill.
struct Meaning {
    const DrillEntry* entry;
    std::vector<std::string> parts;  // the answer cut at ", ", lower case
};

// A hint's "for ..." part: what it says the determinative marks, cut into
// the things it names; empty when the hint says nothing of it.
std::vector<std::string> statedMeaning(const std::string& hint) {
    std::size_t at = hint.starts_with("for ") ? 0 : hint.find(", for ");
    if (at == std::string::npos) return {};
    std::string rest = hint.substr(at == 0 ? 4 : at + 6);
    std::vector<std::string> things;
    for (const std::string& comma : split(rest, ", ")) {
        for (const std::string& andPart : split(comma, " and ")) {
            for (const std::string& orPart : split(andPart, " or ")) {
                std::string thing = lowered(trimmed(orPart));
                if (!thing.empty()) things.push_back(std::move(thing));
            }
        }
    }
    return things;
}

// A thing a hint names is one of the meanings when it is the same word or its plural.
bool oneOf(const std::string& thing, const std::vector<std::string>& meanings) {
    return std::any_of(meanings.begin(), meanings.end(), [&](const std::string& m) {
        return thing == m || thing == m + "s" || thing == m + "es";
    });
}

// An answer of the Vocabulary or Determinants drill as meanings: its glosses
// (cut at ", "), each in lower case without a leading "the", "a", "an", "be"
// or "to", and the note in parentheses that ends the answer, if any. A note
// says which sense or use the whole answer means ("you (masc., independent)"),
// so answers with different notes are told apart by them.
struct Glosses {
    std::vector<std::string> glosses;
    std::string note;
};

Glosses glossesOf(const std::string& answer) {
    Glosses out;
    std::string body = answer;
    std::size_t open = body.rfind('(');
    if (!body.empty() && body.back() == ')' && open != std::string::npos) {
        out.note = lowered(body.substr(open));
        body = trimmed(body.substr(0, open));
    }
    for (const std::string& part : split(body, ", ")) {
        std::string gloss = lowered(trimmed(part));
        // Leading words can come in a row ("to be great"), so strip until none is left.
        for (bool stripped = true; stripped;) {
            stripped = false;
            for (std::string_view lead : {"the ", "a ", "an ", "be ", "to "}) {
                if (gloss.starts_with(lead) && gloss.size() > lead.size()) {
                    gloss.erase(0, lead.size());
                    stripped = true;
                    break;
                }
            }
        }
        if (!gloss.empty()) out.glosses.push_back(std::move(gloss));
    }
    return out;
}

class Checker {
public:
    Checker(const LessonSources& sources, Diagnostics& problems) : sources_(sources), problems_(problems) {
        for (const Sign& sign : sources.signs) signs_[sign.code] = &sign;
    }

    void run() {
        // The Determinants drill first: the other drills' hints are held to it.
        for (const Drill& drill : sources_.drills) {
            if (drill.table == kDeterminants) determinantsTaught_ = !drill.absent;
            if (drill.table == kDeterminants) determinants(drill);
        }
        for (const Drill& drill : sources_.drills) {
            bool transliterated = drill.table == kPhonetics || drill.table == kTransliteration;
            for (const DrillEntry& entry : drill.entries) {
                if (transliterated) scheme(entry, "the answer " + quoted(entry.answer), entry.answer);
                if (drill.table == kPhonetics) phonetics(entry);
                for (std::size_t h = 0; h < entry.hints.size(); ++h) {
                    readHint(entry, h);
                    readsHint(entry, h);
                    if (drill.table != kDeterminants) namedDeterminative(drill, entry, h);
                }
            }
            if (drill.table == kPhonetics) otherValues(drill);
            if (drill.table == kVocabulary || drill.table == kDeterminants) sharedMeanings(drill);
        }
    }

private:
    static constexpr std::string_view kPhonetics = "phonetics.tsv";
    static constexpr std::string_view kDeterminants = "determinants.tsv";
    static constexpr std::string_view kTransliteration = "transliteration.tsv";
    static constexpr std::string_view kVocabulary = "vocabulary.tsv";

    void problem(const DrillEntry& entry, const std::string& what) { problems_.push_back(entry.where + ": " + what); }

    const Sign* sign(const std::string& code) const {
        auto found = signs_.find(code);
        return found == signs_.end() ? nullptr : found->second;
    }

    void scheme(const DrillEntry& entry, const std::string& what, std::string_view text) {
        std::string why = outsideScheme(text, ".- ");
        if (!why.empty()) problem(entry, what + " " + why);
    }

    // The one sign a Phonetics or Determinants entry drills, or null with a problem.
    const Sign* onlySign(const DrillEntry& entry, std::string_view drill) {
        std::vector<std::string> codes = codesOf(entry);
        if (codes.size() != 1) {
            problem(entry, "a " + std::string(drill) + " entry drills one sign, but this spelling has " +
                               std::to_string(codes.size()));
            return nullptr;
        }
        return sign(codes.front());
    }

    // "Read v, gloss" or "Read v (note)": the reading of the whole entry.
    void readHint(const DrillEntry& entry, std::size_t h) {
        if (!entry.hints[h].starts_with("Read ")) return;
        std::string_view value = hintReading(entry.hints[h]);
        scheme(entry, hintName(h) + " reads " + quoted(value) + " and", value);
    }

    // "CODE, picture, reads v": a sign's value, which the sign tables must list.
    void readsHint(const DrillEntry& entry, std::size_t h) {
        const std::string& hint = entry.hints[h];
        std::string code(firstWord(hint));
        std::size_t reads = hint.find(" reads ");
        if (!isGardinerCode(code) || reads == std::string::npos) return;
        std::string value(firstWord(std::string_view(hint).substr(reads + 7)));
        if (!contains(codesOf(entry), code)) {
            problem(entry, hintName(h) + " says what " + code + " reads, but the spelling does not use " + code);
            return;
        }
        const Sign* s = sign(code);
        if (s == nullptr) return;  // an unknown sign is reported with the spelling
        std::vector<std::string> values = soundValues(*s);
        if (!contains(values, value)) {
            problem(entry, hintName(h) + " says " + code + " reads " + quoted(value) + ", but the sign tables give " +
                               code + " " + valueList(values) + " (" + s->where + ")");
        }
    }

    // The Phonetics drill asks for a value of its sign; "Also read v and w" names more.
    void phonetics(const DrillEntry& entry) {
        const Sign* s = onlySign(entry, "Phonetics");
        if (s == nullptr) return;
        std::vector<std::string> values = soundValues(*s);
        if (!contains(values, entry.answer)) {
            problem(entry, "the answer " + quoted(entry.answer) + " is not a value of " + s->code +
                               "; the sign tables give " + valueList(values) + " (" + s->where + ")");
        }
        for (std::size_t h = 0; h < entry.hints.size(); ++h) {
            const std::string& hint = entry.hints[h];
            if (!hint.starts_with("Also read ")) continue;
            std::string named = split(std::string_view(hint).substr(10), ", ").front();
            for (const std::string& value : split(named, " and ")) {
                if (!contains(values, value)) {
                    problem(entry, hintName(h) + " says " + s->code + " also reads " + quoted(value) +
                                       ", but the sign tables give " + valueList(values) + " (" + s->where + ")");
                }
            }
        }
    }

    // A drill offers the answers of other entries as the wrong choices (the
    // tutor draws them at random from the whole file). In Phonetics one would
    // also be right when it is another value of the sign shown: W24 reads nw
    // and in, so "in" must not be another entry's answer.
    void otherValues(const Drill& drill) {
        std::map<std::string, const DrillEntry*> answers;
        for (const DrillEntry& entry : drill.entries) answers.emplace(entry.answer, &entry);
        for (const DrillEntry& entry : drill.entries) {
            std::vector<std::string> codes = codesOf(entry);
            const Sign* s = codes.size() == 1 ? sign(codes.front()) : nullptr;
            if (s == nullptr) continue;  // reported with the answer
            for (const std::string& value : soundValues(*s)) {
                auto other = answers.find(value);
                if (value == entry.answer || other == answers.end()) continue;
                problem(entry, s->code + " also reads " + quoted(value) + ", the answer of " + other->second->where +
                                   ", so that wrong choice would be right here; drill only one of the two");
            }
        }
    }

    // The same for meanings: two answers that give one gloss (the same word,
    // its plural, or with "be", "to", "the" or "a" in front) are each a right
    // answer for the other's entry. Answers with different notes are told
    // apart by them; an answer without a note is compared with every other,
    // since "you" is right wherever "you (masc.)" is. Near-synonyms in
    // different words ("dog" and "mammal") are beyond a check and left to the
    // reader of the table.
    void sharedMeanings(const Drill& drill) {
        struct Seen {
            std::string note;
            const DrillEntry* entry;
        };
        std::map<std::string, std::vector<Seen>> seen;  // gloss: the answers that gave it
        for (const DrillEntry& entry : drill.entries) {
            Glosses meanings = glossesOf(entry.answer);
            std::vector<std::string> reported;
            for (const std::string& gloss : meanings.glosses) {
                std::vector<std::string> forms{gloss, gloss + "s", gloss + "es"};
                if (gloss.ends_with("s")) forms.push_back(gloss.substr(0, gloss.size() - 1));
                if (gloss.ends_with("es")) forms.push_back(gloss.substr(0, gloss.size() - 2));
                for (const std::string& form : forms) {
                    auto found = seen.find(form);
                    if (found == seen.end()) continue;
                    for (const Seen& other : found->second) {
                        bool comparable = other.note == meanings.note || other.note.empty() || meanings.note.empty();
                        if (!comparable || other.entry == &entry || contains(reported, other.entry->where)) continue;
                        reported.push_back(other.entry->where);
                        problem(entry, "the answer " + quoted(entry.answer) + " shares the meaning " + quoted(gloss) +
                                           " with " + quoted(other.entry->answer) + " (" + other.entry->where +
                                           "), so either would be right for the other; narrow one of them");
                    }
                }
            }
            for (const std::string& gloss : meanings.glosses) seen[gloss].push_back({meanings.note, &entry});
        }
    }

    void determinants(const Drill& drill) {
        for (const DrillEntry& entry : drill.entries) {
            const Sign* s = onlySign(entry, "Determinants");
            if (s == nullptr) continue;
            auto [first, fresh] = meanings_.emplace(s->code, Meaning{&entry, {}});
            if (!fresh) {
                problem(entry, s->code + " is drilled a second time (first at " + first->second.entry->where +
                                   "); a determinative has one meaning, so give it one entry");
                continue;
            }
            for (const std::string& part : split(entry.answer, ", ")) first->second.parts.push_back(lowered(trimmed(part)));
        }
    }

    // A hint names a determinative by beginning "Determinative CODE"; in the
    // Phonetics drill, by speaking of "determinative" at all, for the entry's sign.
    void namedDeterminative(const Drill& drill, const DrillEntry& entry, std::size_t h) {
        const std::string& hint = entry.hints[h];
        std::string code;
        if (hint.starts_with("Determinative ")) {
            code = std::string(firstWord(std::string_view(hint).substr(14)));
            if (!isGardinerCode(code)) return;
            if (!contains(codesOf(entry), code)) {
                problem(entry, hintName(h) + " names " + code + " as the determinative, but the spelling does not use " +
                                   code);
                return;
            }
        } else if (drill.table == kPhonetics && lowered(hint).find("determinative") != std::string::npos) {
            std::vector<std::string> codes = codesOf(entry);
            if (codes.size() != 1) return;  // reported with the answer
            code = codes.front();
        } else {
            return;
        }
        auto meaning = meanings_.find(code);
        if (meaning == meanings_.end() && !determinantsTaught_) return;  // a lesson without that drill
        if (meaning == meanings_.end()) {
            problem(entry, hintName(h) + " names " + code +
                               " as a determinative, but the Determinants drill does not teach what it means; add it there");
            return;
        }
        for (const std::string& thing : statedMeaning(hint)) {
            if (!oneOf(thing, meaning->second.parts)) {
                problem(entry, hintName(h) + " gives " + code + " as the determinative for " + quoted(thing) +
                                   ", but the Determinants drill teaches " + code + " as " +
                                   quoted(meaning->second.entry->answer) + " (" + meaning->second.entry->where + ")");
            }
        }
    }

    const LessonSources& sources_;
    Diagnostics& problems_;
    bool determinantsTaught_ = false;
    std::map<std::string, const Sign*> signs_;
    std::map<std::string, Meaning> meanings_;
};

}  // namespace

std::string outsideScheme(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (kSchemeLetters.find(c) != std::string_view::npos || extra.find(c) != std::string_view::npos) continue;
        std::string why = "holds " + quoted(characterAt(text, i)) + ", which is not a letter of the transliteration scheme (" +
                          letterList() + ")";
        char lower = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower != c && kSchemeLetters.find(lower) != std::string_view::npos) {
            why += "; a capital is a sound of its own, so names are written in lower case";
        }
        return why;
    }
    return {};
}

std::string_view hintReading(std::string_view hint) {
    if (!hint.starts_with("Read ")) return {};
    std::string_view value = hint.substr(5);
    return value.substr(0, std::min(value.find(", "), value.find(" (")));
}

std::vector<std::string> soundValues(const Sign& sign) {
    if (sign.values == "-") return {};
    std::vector<std::string> values;
    for (const std::string& value : split(sign.values, ",")) values.push_back(trimmed(value));
    return values;
}

void checkLessonSources(const LessonSources& sources, Diagnostics& problems) { Checker(sources, problems).run(); }

}  // namespace lessonmaker
