// Related lists edited in place. A list is names in text form (each followed
// by CR LF, read back at CR LF, a lone CR or a lone LF); these edits change
// the one entry they are about and keep every other entry's bytes and line
// end as they were, so a list from elsewhere (lone LF, no line end at the
// last name) is not rewritten into the CR LF form.
#pragma once

#include "model/stringlist.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The entries, each a LineSpan of model/stringlist.h: its name [begin, end),
// its line end [end, next), cut as ForEachLine cuts them.
std::vector<LineSpan> LineSpans(std::string_view text);

// The names given must be neither empty nor hold a CR or an LF; the index
// must be one of an entry.

// The list with name added at the end, followed by CR LF; a last name without
// a line end gets CR LF first.
std::string WithLineAppended(std::string_view text, std::string_view name);
// The list with entry `index` holding `name` instead, its line end kept.
std::string WithLineReplaced(std::string_view text, size_t index, std::string_view name);
// The list without entry `index` and its line end.
std::string WithLineRemoved(std::string_view text, size_t index);

} // namespace qm
