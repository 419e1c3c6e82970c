// The list page: every term name under the heading of its index category,
// each a link that shows the term's entry in the body frame. Each heading is
// the anchor the header page's index row scrolls to, and a link to the same
// section of the body page.
#pragma once

#include "html/pageruns.h"
#include "html/pagewriter.h"
#include "settings/envopt.h"

#include <string_view>

namespace qm {

class TTerm;
class TTermList;
class TTermListBin;

// The whole page: <HTML>, the HEAD block, the list frame's BODY tag, and the
// 37 sections inside one <NOBR>. bodyPagePath: only its file name is used.
void WriteListPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head, std::string_view bodyPagePath,
                   const PageTuning& tuning = {});
// The same with the glossary already cut into runs.
void WriteListPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head, std::string_view bodyPagePath, const TermRuns& runs,
                   const PageTuning& tuning = {});

// One bin's heading, if it has one, and its names.
void WriteListSection(PageWriter& out, const TTermListBin& bin, const TEnvOpt& opt,
                      std::string_view bodyPagePath);

// One name line, linking to the term's anchor in the body page (number -1:
// the anchor made from the Spell; else the section anchor and the number).
void WriteListEntry(PageWriter& out, const TTerm& term, std::string_view bodyFileName,
                    std::string_view sectionAnchor, int number);

} // namespace qm
