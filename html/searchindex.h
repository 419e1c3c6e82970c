// The search index of the modern site: a script that hands the search box
// (quillmere-search.js) every term's name, page and id, and its name, reading
// and spelling folded as the program's own search folds them, with the
// reading's romanisation units and the folding tables themselves, so that
// the page folds a query exactly as the index was folded.
//
// quillmere-index.js calls quillmereIndex({...}) with:
//   version  1
//   pages    the category pages in glossary order; starts: each one's first
//            term; captions: each one's category, as a result shows it
//   fold     the folding as data (SearchFoldTableJson)
//   names    the terms' names as a reader sees them, one a line
//   keys     per term, one a line: folded name, reading and spelling, split by U+001F
//            (the reading left empty when it folds like the name)
//   romaji   per term, one a line: the reading's romanisation units, each unit a character
//   ids      term number → id, for the ids that are not the name with blanks as "_"
#pragma once

#include "model/binaryio.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;

// One page's entries, in the order of its terms.
struct SearchIndexPart {
    std::string names;
    std::string keys;
    std::string romaji;
    std::string ids; // "n":"id", entries, each followed by ","
};

// Appends a term's entry; number: its place in the whole site, from 0.
void AppendSearchEntry(SearchIndexPart& part, const TTerm& term, size_t number,
                       std::string_view id);

// The name a reader sees (tags left out, references decoded, line breaks as blanks).
std::string SearchName(const TTerm& term);

// Writes the index script from the parts of all pages in order.
void WriteSearchIndex(ByteSink& out, const std::vector<std::string>& pages,
                      const std::vector<std::string>& captions, const std::vector<size_t>& starts,
                      const std::vector<SearchIndexPart>& parts);

} // namespace qm
