#include "html/listpage.h"

#include "html/htmltext.h"
#include "html/sections.h"
#include "html/sitewriter.h"
#include "model/indexcategory.h"
#include "model/term.h"
#include "model/termlist.h"

namespace qm {

namespace {

constexpr std::string_view kBodyFrame = "_body";

} // namespace

void WriteListPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head, std::string_view bodyPagePath) {
    out.Item("<HTML>");
    out.Item(head);
    out.Item(opt.FrameColor[1].BodyTag());
    out.Item("<NOBR>");
    for (int c = 0; c < glossary.BinCount(); ++c)
        WriteListSection(out, glossary.Bin(c), opt, bodyPagePath);
    out.Item("</NOBR>");
    out.Item("</BODY>");
    out.Item("</HTML>");
}

void WriteListSection(PageWriter& out, const TTermListBin& bin, const TEnvOpt& opt,
                      std::string_view bodyPagePath) {
    const std::string_view bodyFile = FileNamePart(bodyPagePath);
    const std::string& anchor = CategoryLabel(bin.Category(), LabelKind::Name);
    if (auto heading = SectionHeading(bin, opt)) {
        const FontTagParts font = MakeFontTagParts(-1, 1);
        out.Item("<HR>");
        out.append(font.open);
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
    ForEachNumbered(bin, opt.SpellNameLabel, [&](const TTerm& term, int number) {
        WriteListEntry(out, term, bodyFile, anchor, number);
    });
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
