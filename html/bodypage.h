// The body page: one section per index category, each a heading followed by
// the entries of its terms (name with anchor, spelling and reading,
// explanation, related links). The anchor names made here are what the list
// page and the related links point to.
#pragma once

#include "html/anchortable.h"
#include "html/pageruns.h"
#include "html/pagewriter.h"
#include "model/indexcategory.h"
#include "model/progress.h"
#include "settings/envopt.h"

#include <string>
#include <string_view>

namespace qm {

class TTerm;
class TTermList;
class TTermListBin;

// The whole page: <HTML>, the HEAD block, the body frame's BODY tag and the 37 sections.
void WriteBodyPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head, const PageTuning& tuning = {});
// The same with the glossary already cut into runs and their link targets
// worked out; progress counts the terms written.
void WriteBodyPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head, const AnchorTable& anchors, const TermRuns& runs,
                   const PageTuning& tuning = {}, const Progress& progress = {});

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
