// What diff and merge compare: a glossary's terms keyed by name (the nth term
// of a name pairs with the nth of that name in the other glossary), their five
// fields, and the properties as texts.
#pragma once

#include "model/properties.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
class TTerm;
class TTermList;
} // namespace qm

namespace qm::cli {

inline constexpr std::array<std::string_view, 5> kTermFieldKeys = {"name", "reading", "spell",
                                                                   "explanation", "related"};

using TermFields = std::array<std::string, 5>; // CP932, in file order

TermFields FieldsOf(const TTerm& term);

struct KeyedTerm {
    std::string key; // the name, and for a name met before, "\0" and its count
    TermFields fields;
};

// In the glossary's order: category by category, each in its sorted order.
std::vector<KeyedTerm> KeyedTerms(const TTermList& glossary);

// key → index into the vector.
std::map<std::string, size_t, std::less<>> IndexByKey(const std::vector<KeyedTerm>& terms);

// A property's value as text: a switch as "yes" or "no".
std::string PropertyText(const TTermList& glossary, const GlossaryProperty& property);
void SetPropertyText(TTermList& glossary, const GlossaryProperty& property,
                     const std::string& text);

} // namespace qm::cli
