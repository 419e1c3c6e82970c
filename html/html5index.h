// The search index of the modern site: a script that hands the search box
// (quillmere-search.js) every term's name, page and id, and its name, reading
// and spelling folded by the program's own search folding (model/searchfold.h),
// with the folding's table, so that the page folds a query the way the index
// was folded. The search script carries the folding's algorithm
// (SearchFoldScript); neither side has a folding of its own.
//
// quillmere-index.js calls quillmereIndex({...}) with:
//   version  2
//   pages    the category pages in glossary order; captions: each one's
//            category as a result shows it; starts: each one's first term
//   fold     SearchFoldTableJson()
//   names    the terms' names as a reader sees them, one a line
//   keys     per term, one a line, fields split by U+001F: the folded name;
//            the folded reading (empty when it equals the folded name); the
//            folded spelling; then the reading, the name and the spelling
//            folded with their word-end ー kept (for romanisation, and for
//            ranking a match that needed no optional ー first), each empty
//            where it equals its folded form; empty fields at the end left out
//   related  per term, one a line, how many other terms list it as related
//            (empty for none): the search ranks such a term first
//   ids      term number → id, for the ids that are not the name with blanks as "_"
#pragma once

#include "model/binaryio.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;

// One page's entries, in the order of its terms.
struct Html5IndexPart {
    std::string names;
    std::string keys;
    std::string related;
    std::string ids; // "n":"id", entries, each followed by ","
};

// The name a reader sees: the name as text, its references decoded, control
// characters (line breaks) as blanks. The id of a term is this with blanks
// as "_", unless Html5IndexPart::ids says otherwise.
std::string Html5IndexName(const TTerm& term);

// Appends a term's entry; number: its place in the whole site, from 0;
// relatedBy: how many other terms list it as related (RelatedCounts).
void AppendHtml5IndexEntry(Html5IndexPart& part, const TTerm& term, size_t number,
                           std::string_view id, uint32_t relatedBy = 0);

// Writes the index script from the parts of all pages in order.
void WriteHtml5Index(ByteSink& out, const std::vector<std::string>& pages,
                     const std::vector<std::string>& captions, const std::vector<size_t>& starts,
                     const std::vector<Html5IndexPart>& parts);

// The search script: the folding's algorithm, then the search box's.
std::string Html5SearchScript();

} // namespace qm
