// What the list page and the body page share: the heading of a bin's section
// and the anchor names, which must agree between the pages.
#pragma once

#include "model/termlistbin.h"
#include "settings/envopt.h"

#include <optional>
#include <string>
#include <string_view>

namespace qm {

class TTerm;

// The heading text of a bin's section: "[A-Z]" or "[あ-ん]" for a grouped
// first bin, nothing for the other bins of a group, else "[" caption "]"
// when the bin holds a term or ShowNullLabel is on. CP932.
std::optional<std::string_view> SectionHeading(const TTermListBin& bin, const TEnvOpt& opt);

// A term anchor: MakeAnchorName(spell) for number -1, else the section anchor
// followed by the number.
template <typename Out>
void AppendTermAnchor(Out& out, const TTerm& term, std::string_view sectionAnchor, int number);

// Walks a bin's terms in order and gives each its anchor number: with
// SpellNameLabel, -1 for a term with a Spell and a count of the terms without
// one for the others; else the term's position.
template <typename Fn> void ForEachNumbered(const TTermListBin& bin, bool spellNameLabel, Fn&& fn);

} // namespace qm

#include "html/htmltext.h"
#include "html/pagewriter.h"
#include "model/term.h"

#include <type_traits>

namespace qm {

template <typename Out>
void AppendTermAnchor(Out& out, const TTerm& term, std::string_view sectionAnchor, int number) {
    if (number == -1) {
        if constexpr (std::is_same_v<Out, std::string>) {
            AppendAnchorName(out, term.Spell);
        } else {
            thread_local std::string name;
            name.clear();
            AppendAnchorName(name, term.Spell);
            out.append(name);
        }
        return;
    }
    out.append(sectionAnchor);
    AppendDecimal(out, number);
}

template <typename Fn> void ForEachNumbered(const TTermListBin& bin, bool spellNameLabel, Fn&& fn) {
    int counter = 0;
    for (const TTerm* p = bin.Head(); p; p = p->Next()) {
        if (spellNameLabel && !p->Spell.empty())
            fn(*p, -1);
        else
            fn(*p, counter++);
    }
}

} // namespace qm
