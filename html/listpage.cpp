/*
 * Writes the list page, whose links open headings and terms of the body page in the body frame. A
 * whole page and a single section both go through WriteListRun, which puts a heading where a
 * section opens and then one link per term. The links work only if the body page forms its anchors
 * from the same section anchor, term and number.
 */
#include "html/listpage.h"

#include "html/htmltext.h"
#include "html/pageruns.h"
#include "html/sections.h"
#include "html/sitewriter.h"
#include "model/indexcategory.h"
#include "model/term.h"
#include "model/termlist.h"

#include <optional>
#include <vector>

namespace qm {

namespace {

constexpr std::string_view kBodyFrame = "_body";

void WriteListRun(PageWriter& out, const TermRun& run, const TEnvOpt& opt,
                  std::string_view bodyFile) {
    const std::string& anchor = CategoryLabel(run.bin->Category(), LabelKind::Name);
    // A section cut into several runs gets its heading from the opening run alone. When
    // SectionHeading yields nothing, the entries follow directly.
    if (auto heading = run.opensSection ? SectionHeading(*run.bin, opt) : std::nullopt) {
        const FontTagParts font = MakeFontTagParts(-1, 1);
        out.Item("<HR>");
        out.append(font.open);
        // The heading is an anchor and a link at once: it carries the section's name in this page
        // and leads to the same name in the body page.
        out.append("<B><A NAME=\"");
        out.append(anchor);
        out.append("\" HREF=\"");
        out.append(bodyFile);
        out.append("#");
        out.append(anchor);
        out.append("\" TARGET=\"");
        out.append(kBodyFrame);
        out.append("\">");
        out.append(*heading);
        out.append("</A></B>");
        out.append(font.close);
        out.EndItem();
        out.Item("<P>");
    }
    // Numbering must follow the same SpellNameLabel choice the runs were cut with, or the numbers
    // would no longer fit the runs.
    ForEachNumberedInRun(run, opt.SpellNameLabel, [&](const TTerm& term, int number) {
        WriteListEntry(out, term, bodyFile, anchor, number);
    });
}

} // namespace

void WriteListPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head, std::string_view bodyPagePath, const PageTuning& tuning) {
    WriteListPage(out, glossary, opt, head, bodyPagePath,
                  CutIntoRuns(glossary, tuning.RunTerms, opt.SpellNameLabel, tuning), tuning);
}

void WriteListPage(PageWriter& out, const TTermList&, const TEnvOpt& opt, std::string_view head,
                   std::string_view bodyPagePath, const TermRuns& runs, const PageTuning& tuning) {
    const std::string_view bodyFile = FileNamePart(bodyPagePath);
    out.Item("<HTML>");
    out.Item(head);
    out.Item(opt.FrameColor[1].BodyTag());
    out.Item("<NOBR>");
    // Each run is written into the part it is handed, from its own terms and the shared options,
    // so no run depends on another having been written first.
    WriteRunsInOrder(out, runs.size(), tuning, [&](PageWriter& part, size_t i) {
        WriteListRun(part, runs[i], opt, bodyFile);
    });
    out.Item("</NOBR>");
    out.Item("</BODY>");
    out.Item("</HTML>");
}

void WriteListSection(PageWriter& out, const TTermListBin& bin, const TEnvOpt& opt,
                      std::string_view bodyPagePath) {
    // Treats the whole section as a single run from its head; the final true marks it as opening
    // the section, so the heading is considered.
    WriteListRun(out, TermRun{&bin, bin.Head(), bin.Count(), 0, true}, opt,
                 FileNamePart(bodyPagePath));
}

void WriteListEntry(PageWriter& out, const TTerm& term, std::string_view bodyFileName,
                    std::string_view sectionAnchor, int number) {
    out.append("<A HREF=\"");
    out.append(bodyFileName);
    out.append("#");
    AppendTermAnchor(out, term, sectionAnchor, number);
    out.append("\" TARGET=\"");
    out.append(kBodyFrame);
    out.append("\">");
    out.append(term.Name);
    out.append("</A><BR>");
    out.EndItem();
}

} // namespace qm
