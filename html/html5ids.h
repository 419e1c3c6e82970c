// The ids that anchor the terms of the modern site. A term's id is made from
// its own text alone (see TermIdBase), so a link to it outlives every
// addition and removal of other terms; ids that come out the same are told
// apart in glossary order.
#pragma once

#include "settings/envopt.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

class TTerm;

// The id a term asks for: the plain text of its name (tags left out,
// references decoded, UTF-8) with blanks as "_"; with SpellNameLabel, that of
// its Spell when it has one. A name with no plain text at all (only markup)
// gives its markup with blanks as "_", since an id cannot be empty.
std::string TermIdBase(const TTerm& term, const TEnvOpt& opt);

// Makes ids unique in their order: the first of equal ids keeps it, each
// later one gets the first of "-2", "-3" … appended that is no id of the
// list and not given yet. An id among `reserved` (the page's own) counts as
// taken before the list. Returns the changed ones by position; threads as
// for ParallelFor (0: the machine's share).
std::unordered_map<size_t, std::string> UniqueIds(const std::vector<std::string_view>& ids,
                                                  unsigned threads = 0,
                                                  std::span<const std::string_view> reserved = {});

} // namespace qm
