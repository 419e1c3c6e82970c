// The glossary in the formats of other tools, beside the CSV
// (model/glossarycsv.h): JSON for scripts, TBX for translation tools, and
// Markdown for pandoc. Texts go out through Cp932ToUtf8 with LF line breaks
// and come back as a UTF-8 CSV record does, so an exported glossary imported
// again is the same glossary.
#pragma once

#include "model/glossarycsv.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {
class TTermList;
}

namespace qm::cli {

// Tsv is the CSV with tabs between fields (the same header, quoting and encodings).
enum class GlossaryFormat { Csv, Tsv, Json, Tbx, Markdown };

// "csv", "tsv", "json", "tbx", "md" (the names --format takes); nothing for others.
std::optional<GlossaryFormat> FormatNamed(std::string_view name);
// The format a file's extension names (.csv, .tsv, .json, .tbx, .md), else CSV.
GlossaryFormat FormatOfPath(std::string_view path);

// A problem of a file being imported: its line (0 when not known) and what,
// in UTF-8, with the term it is in.
struct ImportProblem {
    int line = 0;
    std::string message;
};
using ImportProblemSink = std::function<void(const ImportProblem&)>;

// One object: "properties" (the keys of `info`) and "terms", an array of
// objects with name, reading, spell, explanation (strings) and related (an
// array of names); one term per line.
std::string ExportJson(const TTermList& glossary);
// Fills glossary (properties and terms) only when every term can be held;
// returns how many problems went to onProblem. name and reading are needed;
// the other members and any property may be left out.
size_t ImportJson(std::string_view json, TTermList& glossary, const ImportProblemSink& onProblem,
                  const CsvTextOptions& text = {});

// TBX-Basic (TermBase eXchange, ISO 30042:2019): a concept entry per term;
// in its Japanese section the definition and the term with its reading, in
// an English one the Latin spelling; related terms as cross-references. The
// title is the file's title; the other properties are not held.
std::string ExportTbx(const TTermList& glossary);
size_t ImportTbx(std::string_view tbx, TTermList& glossary, const ImportProblemSink& onProblem,
                 const CsvTextOptions& text = {});

// Markdown for pandoc: the title, then a definition list per category, each
// term with its reading and spelling, its explanation (the author's HTML) and
// links to the related terms the glossary holds.
std::string ExportMarkdown(const TTermList& glossary);

} // namespace qm::cli
