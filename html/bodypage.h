// The body page: one section per index category, each a heading followed by
// the entries of its terms (name with anchor, spelling and reading,
// explanation, related links). The anchor names made here are what the list
// page and the related links point to.
#pragma once

#include "html/pagewriter.h"
#include "model/indexcategory.h"
#include "settings/envopt.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;
class TTermList;
class TTermListBin;

// The anchor number of every term of a glossary, worked out once per publish
// so that a related link finds its target's number without walking its bin.
class AnchorTable {
public:
    AnchorTable(const TTermList& glossary, const TEnvOpt& opt);
    // -1 for a term anchored by its Spell (SpellNameLabel on); else the
    // number after its section anchor. The term must be one of the glossary's.
    int NumberOf(const TTerm& term) const;

private:
    bool spellNameLabel_;
    // With SpellNameLabel, each bin's numbers by position; without, the
    // position itself is the number and nothing is kept.
    std::array<std::vector<int32_t>, CategoryCount> numbers_;
};

// The whole page: <HTML>, the HEAD block, the body frame's BODY tag and the 37 sections.
void WriteBodyPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head);

void WriteBodySection(PageWriter& out, const TTermListBin& bin, const TTermList& glossary,
                      const TEnvOpt& opt, const AnchorTable& anchors);

// One entry (number -1: anchored by the Spell; else the section anchor and the number).
void WriteBodyEntry(PageWriter& out, const TTerm& term, const TTermList& glossary,
                    const TEnvOpt& opt, const AnchorTable& anchors, std::string_view sectionAnchor,
                    int number);

// The related line: "→", then each related name, as a link to its entry when
// the glossary holds it, separated by "、" and a line break of the source.
// Empty for a term without related names. Looks each target's number up in
// its bin (IndexOf, or AnchorIndex with SpellNameLabel).
std::string RelatedLinks(const TTerm& term, const TTermList& glossary, const TEnvOpt& opt);

} // namespace qm
