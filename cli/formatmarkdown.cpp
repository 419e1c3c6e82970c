// The glossary as pandoc's Markdown, from which `publish` makes documents:
// a title block, a heading per category and a definition list under it.
// Names, readings and spellings are text, every ASCII punctuation mark
// escaped; the explanation is the author's HTML, which pandoc passes on, its
// punctuation escaped outside tags so that no line of it becomes a list or
// emphasis.
#include "cli/formats.h"
#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <unordered_map>

namespace qm::cli {

namespace {

bool IsAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// One line of text: line breaks become spaces.
std::string Escaped(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (c == '\n' || c == '\r') {
            out += ' ';
            continue;
        }
        if (IsAsciiPunctuation(c))
            out += '\\';
        out += c;
    }
    return out;
}

// A line of the author's HTML: tags and character references pass as they
// are, leading spaces go (they would make a code block).
std::string EscapedHtmlLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    std::string out;
    bool inTag = false;
    for (const char c : line) {
        if (inTag) {
            inTag = c != '>';
        } else if (c == '<') {
            inTag = true;
        } else if (IsAsciiPunctuation(c) && c != '&' && c != ';' && c != '#' && c != '>') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

void AppendExplanation(std::string& out, std::string_view utf8) {
    std::vector<std::string> lines;
    ForEachLine(utf8, [&](std::string_view line) { lines.push_back(EscapedHtmlLine(line)); });
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    bool paragraphOpen = false;
    for (const std::string& line : lines) {
        if (line.empty()) {
            paragraphOpen = false;
            continue;
        }
        out += paragraphOpen ? "\\\n    " : "\n\n    ";
        out += line;
        paragraphOpen = true;
    }
}

} // namespace

std::string ExportMarkdown(const TTermList& glossary) {
    std::unordered_map<std::string, std::string> ids;
    int n = 0;
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
            ids.emplace(t->Name, "t" + std::to_string(++n));
    std::string out = "% " + Escaped(Cp932ToUtf8(glossary.Title)) + "\n";
    n = 0;
    for (int c = 0; c < glossary.BinCount(); ++c) {
        const TTerm* t = glossary.Bin(c).Head();
        if (!t)
            continue;
        out += "\n# " + Escaped(Cp932ToUtf8(CategoryLabel(c, LabelKind::Caption))) + " {#" +
               CategoryLabel(c, LabelKind::Name) + "}\n";
        for (; t; t = t->Next()) {
            out += "\n[" + Escaped(Cp932ToUtf8(t->Name)) + "]{#t" + std::to_string(++n) + "}\n";
            std::string first;
            if (!t->Reading.empty())
                first += "読み: " + Escaped(Cp932ToUtf8(t->Reading));
            if (!t->Spell.empty())
                first += (first.empty() ? "" : "\\\n    ") + std::string("スペル: ") +
                         Escaped(Cp932ToUtf8(t->Spell));
            out += ":   " + (first.empty() ? std::string("&nbsp;") : first);
            AppendExplanation(out, Utf8Field(t->Explanation));
            std::string related;
            ForEachLine(t->Related, [&](std::string_view name) {
                if (name.empty())
                    return;
                related += related.empty() ? "" : "、";
                const std::string text = Escaped(Cp932ToUtf8(name));
                auto it = ids.find(std::string(name));
                related += it == ids.end() ? text : "[" + text + "](#" + it->second + ")";
            });
            if (!related.empty())
                out += "\n\n    関連: " + related;
            out += "\n";
        }
    }
    return out;
}

} // namespace qm::cli
