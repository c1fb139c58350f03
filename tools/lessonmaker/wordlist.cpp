/*
 * Builds a word list as one HTML string in memory: a head with the style sheet, a heading, an
 * optional line below it, then a table for each section that has entries. Text from the caller
 * goes through escaped just before it joins the page, which turns it from Latin-1 into UTF-8 and
 * must happen exactly once. Sign pictures are placed in percent of a box whose proportions
 * styleSheet sets, so the class names in writeEntry, wordListHtml and styleSheet have to agree.
 */
#include "tools/lessonmaker/wordlist.h"

#include "tools/lessonmaker/quadrat.h"

namespace lessonmaker {

namespace {

// Latin-1 text as UTF-8, with the characters HTML gives a meaning escaped, so
// that a meaning such as `bread & beer` or `"the <great> one"` stays text, in
// an element and in a quoted attribute alike.
std::string escaped(const std::string& latin1) {
    std::string out;
    for (char byte : latin1) {
        // Where char is signed, a byte from 0x80 up is negative and would pass the test for ASCII
        // below; as unsigned it keeps its value of 0 to 255.
        const unsigned char c = static_cast<unsigned char>(byte);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                if (c < 0x80) {
                    out += byte;
                } else {
                    // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough: 0xE9
                    // gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
                    out += char(0xC0 | (c >> 6));
                    out += char(0x80 | (c & 0x3F));
                }
        }
    }
    return out;
}

std::string percent(int value) { return std::to_string(value) + "%"; }

// Black on white, so that it prints as well on a black-and-white printer;
// the glyph area keeps the proportions of the drill's, and its pictures the
// places the drill gives them.
std::string styleSheet() {
    const std::string area = std::to_string(kGlyphPanelWidth) + " / " + std::to_string(kGlyphPanelHeight);
    // The table-header-group rule lets a table's header row repeat on each page it runs over. The
    // break rules stand in both their newer and older spellings, for browsers that know just one.
    return "@page { size: A4; margin: 15mm 15mm 18mm; }\n"
           "html { color: #000; background: #fff; }\n"
           "body { font-family: \"DejaVu Serif\", \"Noto Serif\", Georgia, serif; font-size: 11pt; margin: 0 auto; "
           "max-width: 180mm; }\n"
           "h1 { font-size: 18pt; margin: 0 0 1mm; }\n"
           "p.about { margin: 0 0 5mm; }\n"
           "h2 { font-size: 14pt; margin: 7mm 0 2mm; break-after: avoid; page-break-after: avoid; }\n"
           "table { width: 100%; border-collapse: collapse; }\n"
           "thead { display: table-header-group; }\n"
           "th { text-align: left; border-bottom: 1.5pt solid #000; padding: 1mm 2mm; }\n"
           "td { border-bottom: 0.5pt solid #000; padding: 1.5mm 2mm; vertical-align: middle; }\n"
           "tr { break-inside: avoid; page-break-inside: avoid; }\n"
           "th.number, td.number { width: 8mm; text-align: right; }\n"
           "td.signs { width: 62mm; }\n"
           "div.signs { position: relative; width: 60mm; aspect-ratio: " + area + "; }\n"
           "div.signs img { position: absolute; }\n"
           "th.reading, td.reading { width: 45mm; }\n"
           "td.reading { font-style: italic; }\n"
           "@media screen { body { margin: 10mm auto; } }\n";
}

// Appends one table row. The percentages count from the inner div, which the style sheet makes the
// positioned parent of its pictures: a place with x 25 and width 50 covers the middle half of it.
void writeEntry(std::string& html, std::size_t number, const WordListEntry& entry) {
    html += "<tr><td class=\"number\">" + std::to_string(number) + "</td><td class=\"signs\"><div class=\"signs\">";
    for (const WordListSign& sign : entry.signs) {
        const platform::Rectangle& p = sign.place;
        html += "<img src=\"" + escaped(sign.file) + "\" alt=\"" + escaped(sign.code) + "\" style=\"left: " + percent(p.x) +
                "; top: " + percent(p.y) + "; width: " + percent(p.width) + "; height: " + percent(p.height) + "\">";
    }
    html += "</div></td><td class=\"reading\">" + escaped(entry.transliteration) + "</td><td>" + escaped(entry.meaning) +
            "</td></tr>\n";
}

}  // namespace

std::string wordListHtml(const std::string& lessonName, const std::string& subtitle,
                         const std::vector<WordListSection>& sections) {
    // Already escaped here, as it is used twice below as it stands; escaping it again would show
    // "&amp;" for an ampersand.
    const std::string title = "Word list: " + escaped(lessonName);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                       "</title>\n<style>\n" + styleSheet() + "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
    if (!subtitle.empty()) html += "<p class=\"about\">" + escaped(subtitle) + "</p>\n";
    bool any = false;
    for (const WordListSection& section : sections) {
        // A section without entries gets no heading either, and does not count as something
        // listed.
        if (section.entries.empty()) continue;
        any = true;
        html += "<h2>" + escaped(section.title) + "</h2>\n<table>\n<thead><tr><th class=\"number\">#</th><th>Signs</th>"
                "<th class=\"reading\">Transliteration</th><th>Meaning</th></tr></thead>\n<tbody>\n";
        // Numbers start again at 1 in each section.
        for (std::size_t i = 0; i < section.entries.size(); ++i) writeEntry(html, i + 1, section.entries[i]);
        html += "</tbody>\n</table>\n";
    }
    if (!any) html += "<p>This lesson has no words to list.</p>\n";
    return html + "</body>\n</html>\n";
}

}  // namespace lessonmaker
