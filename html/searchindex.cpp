/*
 * Builds the search index script in two stages. AppendSearchEntry adds one term to its page's
 * part, and WriteSearchIndex later joins the parts field by field and writes them as the argument
 * of one quillmereIndex call. Names, keys and romaji gain exactly one line per term, so a line's
 * position is the term's number in the site; parts must therefore be passed in page order.
 */
#include "html/searchindex.h"

#include "html/webtext.h"
#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/term.h"

namespace qm {

namespace {

// Lines and fields are split by control characters, so none stands in a text.
void AppendField(std::string& out, std::string_view utf8) {
    // Compared as unsigned, since the bytes of a multibyte UTF-8 character may be negative as
    // plain char and would be blanked.
    for (char c : utf8)
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}

// Case and kana are folded while the text is still CP932; only the result goes through WebText.
std::string Folded(std::string_view sjis) {
    return WebText(KatakanaToHiragana(FoldCase(sjis)));
}

void AppendTextField(ByteSink& out, std::string_view name, std::string_view text, bool last = false) {
    std::string head = "\"" + std::string(name) + "\":";
    out.Write(head.data(), head.size());
    std::string quoted;
    AppendScriptString(quoted, text);
    out.Write(quoted.data(), quoted.size());
    if (!last)
        out.Write(",\n", 2);
}

} // namespace

std::string SearchName(const TTerm& term) {
    std::string out;
    AppendField(out, PlainText(WebText(term.Name)));
    return out;
}

void AppendSearchEntry(SearchIndexPart& part, const TTerm& term, size_t number,
                       std::string_view id) {
    const std::string name = SearchName(term);
    part.names += name;
    part.names += '\n';
    const std::string foldedName = Folded(term.Name);
    AppendField(part.keys, foldedName);
    part.keys += '\x1f';
    const std::string foldedReading = Folded(term.Reading);
    // The separator follows either way, so the spelling stays the third field even when the
    // reading is left empty.
    if (foldedReading != foldedName)
        AppendField(part.keys, foldedReading);
    part.keys += '\x1f';
    AppendField(part.keys, Folded(term.Spell));
    part.keys += '\n';
    // Keeps the line count equal to that of names and keys.
    part.romaji += '\n';
    // Compared with the id made from the visible name; only a differing id is stored, as with term
    // 12 becoming "12":"id", in the object.
    if (id != IdFromText(name)) {
        part.ids += '"' + std::to_string(number) + "\":";
        AppendScriptString(part.ids, id);
        part.ids += ',';
    }
}

void WriteSearchIndex(ByteSink& out, const std::vector<std::string>& pages,
                      const std::vector<std::string>& captions, const std::vector<size_t>& starts,
                      const std::vector<SearchIndexPart>& parts) {
    std::string head = "/* Quillmere: the search index of this site */\nquillmereIndex({\n"
                       "\"version\":1,\n\"pages\":[";
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i)
            head += ',';
        AppendScriptString(head, pages[i]);
    }
    head += "],\n\"captions\":[";
    for (size_t i = 0; i < captions.size(); ++i) {
        if (i)
            head += ',';
        AppendScriptString(head, captions[i]);
    }
    head += "],\n\"starts\":[";
    for (size_t i = 0; i < starts.size(); ++i) {
        if (i)
            head += ',';
        head += std::to_string(starts[i]);
    }
    head += "],\n\"fold\":{},\n";
    out.Write(head.data(), head.size());
    // Joins one field over the parts without adding separators, as each entry already ends with
    // its own newline or comma.
    auto joined = [&](std::string SearchIndexPart::*field) {
        std::string all;
        for (const auto& part : parts)
            all += part.*field;
        return all;
    };
    AppendTextField(out, "names", joined(&SearchIndexPart::names));
    AppendTextField(out, "keys", joined(&SearchIndexPart::keys));
    AppendTextField(out, "romaji", joined(&SearchIndexPart::romaji));
    std::string ids = "\"ids\":{";
    std::string all = joined(&SearchIndexPart::ids);
    // Drops the comma after the last entry; with no ids at all there is nothing to drop and the
    // object stays empty.
    if (!all.empty())
        all.pop_back();
    ids += all + "}\n});\n";
    out.Write(ids.data(), ids.size());
}

} // namespace qm
