/*
 * Builds the script that carries the site's search index. AppendHtml5IndexEntry adds one term to
 * the strings of its page's Html5IndexPart, and WriteHtml5Index joins those strings part by part.
 * A term is found by its place alone: line n of names, keys and related speaks of the same term,
 * and ids uses that same number. So entries must be appended in site order, and the parts passed
 * in the order of pages, captions and starts.
 */
#include "html/html5index.h"

#include "html/html5assets.h"
#include "html/webtext.h"
#include "model/searchfold.h"
#include "model/term.h"

namespace qm {

namespace {

// Lines and fields are split by control characters, so none may stand in a text.
void AppendField(std::string& out, std::string_view utf8) {
    for (char c : utf8)
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}

// Folded CP932 shown as UTF-8, as the pages show the text: a reader types
// what the page shows, so a query of 纊 finds the NEC-selected code too, and
// "&" finds a name written "&amp;".
std::string FoldedField(std::string_view sjis, bool keepLongVowels = false) {
    // The buffer is kept per thread so that its memory is reused from call to call.
    // SearchFoldAppend adds to what is there, so the buffer is cleared first.
    thread_local std::string folded;
    folded.clear();
    if (sjis.find('&') == std::string_view::npos)
        SearchFoldAppend(sjis, folded, keepLongVowels);
    else
        SearchFoldAppend(DecodeReferencesCp932(sjis), folded, keepLongVowels);
    std::string out;
    AppendField(out, WebText(folded));
    return out;
}

void Write(ByteSink& out, std::string_view text) {
    out.Write(text.data(), text.size());
}

// The line ends with a comma, so another key has to follow in the object.
void WriteStringArray(ByteSink& out, std::string_view key, const std::vector<std::string>& items) {
    std::string text = "\"" + std::string(key) + "\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            text += ',';
        AppendScriptString(text, items[i]);
    }
    text += "],\n";
    Write(out, text);
}

} // namespace

std::string Html5IndexName(const TTerm& term) {
    std::string out;
    AppendField(out, ShownText(WebText(term.Name)));
    return out;
}

// One call adds exactly one line to names, keys and related, even where a value is empty. Skipping
// a line would shift the data of the terms after it.
void AppendHtml5IndexEntry(Html5IndexPart& part, const TTerm& term, size_t number,
                           std::string_view id, uint32_t relatedBy) {
    const std::string name = Html5IndexName(term);
    part.names += name;
    part.names += '\n';
    const std::string foldedName = FoldedField(term.Name);
    const std::string reading = FoldedField(term.Reading);
    const std::string spell = FoldedField(term.Spell);
    // An empty result means that keeping the long vowels made no difference to the folding.
    auto kept = [](std::string_view text, const std::string& folded) {
        std::string k = FoldedField(text, true);
        return k == folded ? std::string() : k;
    };
    const std::string fields[] = {
        foldedName,
        reading != foldedName ? reading : std::string(),
        spell,
        kept(term.Reading, reading),
        kept(term.Name, foldedName),
        kept(term.Spell, spell),
    };
    // Empty fields are cut from the end only, since a field is known by its position. Name "abc",
    // no reading and spelling "x" give "abc", U+001F, U+001F, "x". The first field stays even when
    // empty.
    size_t used = std::size(fields);
    while (used > 1 && fields[used - 1].empty())
        --used;
    for (size_t f = 0; f < used; ++f) {
        if (f)
            part.keys += '\x1f';
        part.keys += fields[f];
    }
    part.keys += '\n';
    if (relatedBy)
        part.related += std::to_string(relatedBy);
    part.related += '\n';
    // An id that follows from the name is left out, which keeps the script small. What remains are
    // ids told apart by a suffix or made from something other than the shown name.
    if (id != IdFromText(name)) {
        part.ids += '"' + std::to_string(number) + "\":";
        AppendScriptString(part.ids, id);
        part.ids += ',';
    }
}

void WriteHtml5Index(ByteSink& out, const std::vector<std::string>& pages,
                     const std::vector<std::string>& captions, const std::vector<size_t>& starts,
                     const std::vector<Html5IndexPart>& parts) {
    Write(out,
          "/* Quillmere: the search index of this site */\nquillmereIndex({\n\"version\":2,\n");
    WriteStringArray(out, "pages", pages);
    WriteStringArray(out, "captions", captions);
    std::string text = "\"starts\":[";
    for (size_t i = 0; i < starts.size(); ++i) {
        if (i)
            text += ',';
        text += std::to_string(starts[i]);
    }
    text += "],\n\"fold\":";
    text += SearchFoldTableJson();
    text += ",\n";
    Write(out, text);
    // The long fields are written part by part, each escaped on its own:
    // a part ends with a whole line, so no escape is cut in two.
    auto field = [&](std::string_view key, std::string Html5IndexPart::*member) {
        Write(out, "\"" + std::string(key) + "\":\"");
        for (const auto& part : parts) {
            std::string content;
            AppendJsonStringContent(content, part.*member, JsonForm::Script);
            Write(out, content);
        }
        Write(out, "\",\n");
    };
    field("names", &Html5IndexPart::names);
    field("keys", &Html5IndexPart::keys);
    field("related", &Html5IndexPart::related);
    Write(out, "\"ids\":{");
    bool first = true;
    // Each entry in ids ends with a comma. The last one of a part is dropped here and a comma is
    // put between parts, so parts without ids leave no stray comma.
    for (const auto& part : parts) {
        if (part.ids.empty())
            continue;
        if (!first)
            Write(out, ",");
        first = false;
        Write(out, std::string_view(part.ids).substr(0, part.ids.size() - 1));
    }
    Write(out, "}\n});\n");
}

// The folding comes before the search box's script in the same file.
std::string Html5SearchScript() {
    std::string script =
        "/* Quillmere: the program's search folding (data/search/searchfold.js) */\n";
    script += SearchFoldScript();
    script += "\n";
    script += kAssetSearchScript;
    return script;
}

} // namespace qm
