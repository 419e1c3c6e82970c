/*
 * Writes the page from top to bottom as a fixed run of items on the PageWriter: head, body tag, a
 * table of two rows by two cells, the index links and the summary. The links open in the frame
 * named _list and name an anchor of the list page, so the CategoryLabel names used here must be
 * the ones that page anchors. Whether a category gets a link depends on its bin in the glossary
 * and on the options.
 */
#include "html/headerpage.h"

#include "html/htmltext.h"
#include "html/sitewriter.h"
#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/termlist.h"

namespace qm {

namespace {

// One link of the index row; categories first..last, or one group link.
void WriteIndexLinks(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                     std::string_view listFile, int first, int last, bool grouped,
                     std::string_view groupText) {
    // The pieces form one item, closed by the single EndItem after the last of them.
    auto link = [&](int category, std::string_view text) {
        out.append("<A HREF=\"");
        out.append(listFile);
        out.append("#");
        out.append(CategoryLabel(category, LabelKind::Name));
        out.append("\" TARGET=\"_list\">");
        out.append(text);
        out.append("</A>");
        out.EndItem();
    };
    // A grouped row is one link to the anchor of its first category. It is written even when no
    // category of the group has a term, since ShowNullLabel is not looked at here.
    if (grouped) {
        link(first, groupText);
        return;
    }
    for (int c = first; c <= last; ++c)
        if (opt.ShowNullLabel || glossary.Bin(c).Head())
            link(c, CategoryLabel(c, LabelKind::Caption));
}

} // namespace

void WriteHeaderPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                     std::string_view head, std::string_view listPagePath,
                     const PublishClock& clock) {
    // Function statics, so each text is converted once, on the first call.
    static const std::string kLastModified = Sjis("最終更新日：");
    static const std::string kEditor = Sjis("    編集者：");
    static const std::string kKanaGroup = Sjis("[あ-ん]");
    // With the folder cut off, the links are relative to the header page's own place.
    const std::string_view listFile = FileNamePart(listPagePath);

    out.Item("<HTML>");
    out.Item(head);
    out.Item(opt.FrameColor[0].BodyTag() + "\r\n");
    out.Item("<TABLE BORDER=0 WIDTH=\"100%\">");
    out.Item("<TR>");
    out.Item("  <TD>");
    // The cells around the optional parts are written in any case, so the table keeps its shape
    // when a part is left out.
    if (glossary.ReturnLink)
        out.Item("    <A HREF=\"" + glossary.ReturnURL + "\" TARGET=\"_top\">" +
                 glossary.ReturnLabel + "</A>");
    out.Item("  </TD>");
    out.Item("  <TD ALIGN=\"right\">");
    if (opt.ShowLastModified)
        out.Item("    " + FontTag(kLastModified + PublishDateText(clock), -1, -1) + "<BR>");
    out.Item("  </TD>");
    out.Item("</TR>");
    out.Item("<TR>");
    out.Item("  <TD>");
    out.Item("    " + FontTag("<B>" + glossary.Title + "</B>", opt.FrameColor[0].Strong, 3) +
             "<P>");
    out.Item("  </TD>");
    out.Item("  <TD ALIGN=\"right\">");
    if (glossary.ShowEditor && !glossary.Editor.empty()) {
        if (glossary.EMail.empty())
            out.Item(kEditor + glossary.Editor);
        else
            out.Item(kEditor + "<A HREF=\"MAILTO:" + glossary.EMail + "\">" + glossary.Editor +
                     "</A>");
    }
    out.Item("  </TD>");
    out.Item("</TR>");
    out.Item("</TABLE>");
    if (opt.TeleTypeIndex)
        out.Item("<TT>");
    WriteIndexLinks(out, glossary, opt, listFile, 0, FirstKanaCategory - 1, opt.AtoZ, "[A-Z]");
    WriteIndexLinks(out, glossary, opt, listFile, FirstKanaCategory, CategoryCount - 1, opt.AtoN,
                    kKanaGroup);
    if (opt.TeleTypeIndex)
        out.Item("</TT>");
    // AppendCrLfToBr leaves the item open, hence the EndItem before the closing tag.
    if (!glossary.Summary.empty()) {
        out.Item("<BLOCKQUOTE>");
        AppendCrLfToBr(out, glossary.Summary);
        out.EndItem();
        out.Item("</BLOCKQUOTE>");
    }
    out.Item("</BODY>");
    out.Item("</HTML>");
}

} // namespace qm
