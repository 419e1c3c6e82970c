/*
 * Flattens a glossary's bins into one list of field copies, which an index then makes searchable
 * by key, and reads or sets single properties as text through member pointers.
 */
#include "cli/termpairs.h"

#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

namespace qm::cli {

// The order must match kTermFieldKeys, since a field is known only by its position.
TermFields FieldsOf(const TTerm& term) {
    return {term.Name, term.Reading, term.Spell, term.Explanation, term.Related};
}

std::vector<KeyedTerm> KeyedTerms(const TTermList& glossary) {
    std::vector<KeyedTerm> terms;
    std::map<std::string, size_t, std::less<>> seen;
    for (int category = 0; category < glossary.BinCount(); ++category) {
        for (const TTerm* term = glossary.Bin(category).Head(); term; term = term->Next()) {
            std::string key = term->Name;
            // The count runs across all categories and is taken before the increment: three terms
            // named "A" get "A", "A\0" + "1" and "A\0" + "2".
            if (const size_t count = seen[term->Name]++; count > 0)
                key += '\0' + std::to_string(count);
            terms.push_back({std::move(key), FieldsOf(*term)});
        }
    }
    return terms;
}

// The positions hold only while the vector keeps its order.
std::map<std::string, size_t, std::less<>> IndexByKey(const std::vector<KeyedTerm>& terms) {
    std::map<std::string, size_t, std::less<>> index;
    for (size_t i = 0; i < terms.size(); ++i)
        index.emplace(terms[i].key, i);
    return index;
}

std::string PropertyText(const TTermList& glossary, const GlossaryProperty& property) {
    if (property.kind == GlossaryProperty::Kind::Switch)
        return glossary.*property.flag ? "yes" : "no";
    return glossary.*property.text;
}

void SetPropertyText(TTermList& glossary, const GlossaryProperty& property,
                     const std::string& text) {
    // Only the exact text "yes" turns a switch on; "Yes" or an empty text turns it off.
    if (property.kind == GlossaryProperty::Kind::Switch)
        glossary.*property.flag = text == "yes";
    else
        glossary.*property.text = text;
}

} // namespace qm::cli
