// The glossary's terms as CSV, one record per term under the header row
// name,reading,spell,explanation,related.
//
// Inside a field a line break is LF, where the glossary holds CR LF; the
// related names stand one per line, each followed by LF. In UTF-8 the texts
// go out through Cp932ToUtf8 and come back through Utf8ToCp932, which undo
// each other, so a glossary exported and imported again is the same glossary
// byte for byte (its properties aside: the CSV holds terms only).
#pragma once

#include "cli/csv.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
class TTerm;
class TTermList;
} // namespace qm

namespace qm::cli {

enum class CsvEncoding {
    Utf8,  // UTF-8; a byte order mark is accepted on import, none is written
    Cp932, // the glossary's own bytes, unconverted
};

// "utf-8" or "cp932" in any letter case.
std::optional<CsvEncoding> EncodingNamed(std::string_view name);

// The header row and one record per term, bin 0 to 36, each bin in list order.
std::string ExportCsv(const TTermList& glossary, CsvEncoding encoding);

// Fills `glossary` with a new glossary (default properties) holding the CSV's
// terms, but only if every record can be held. Otherwise `glossary` is left
// alone and every problem is returned, in line order. `complete`, when given,
// sees each record's term (and the record's line) before it is filed, and may
// fill in what it lacks (import --guess-readings).
using CompleteTerm = std::function<void(int line, TTerm& term)>;
std::vector<CsvProblem> ImportCsv(std::string_view csv, CsvEncoding encoding, TTermList& glossary,
                                  const CompleteTerm& complete = {});

} // namespace qm::cli
