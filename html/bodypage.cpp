#include "html/bodypage.h"

#include "html/htmltext.h"
#include "html/sections.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

namespace qm {

namespace {

struct BodyText {
    std::string arrow = Sjis("→");
    std::string comma = Sjis("、") + "\r\n";
    std::string colon = Sjis("：");
};

const BodyText& Text() {
    static const BodyText text;
    return text;
}

template <typename Out, typename NumberOf>
void AppendRelatedLinks(Out& out, const TTerm& term, const TTermList& glossary,
                        NumberOf&& numberOf) {
    std::string_view rest = term.Related;
    bool first = true;
    // Only names followed by CR LF count; text after the last one is not a name.
    for (size_t cut = rest.find("\r\n"); cut != std::string_view::npos; cut = rest.find("\r\n")) {
        std::string_view name = rest.substr(0, cut);
        rest.remove_prefix(cut + 2);
        if (first) {
            out.append(Text().arrow);
            first = false;
        }
        if (const TTerm* target = glossary.FindByName(name)) {
            out.append("<A HREF=\"#");
            AppendTermAnchor(out, *target,
                             CategoryLabel(target->Bin()->Category(), LabelKind::Name),
                             numberOf(*target));
            out.append("\">");
            out.append(name);
            out.append("</A>");
        } else {
            out.append(name);
        }
        if (!rest.empty())
            out.append(Text().comma);
    }
}

// What every entry of a page shares.
struct BodyContext {
    PageWriter& out;
    const TTermList& glossary;
    const TEnvOpt& opt;
    const AnchorTable& anchors;
    FontTagParts nameFont;
};

BodyContext MakeContext(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                        const AnchorTable& anchors) {
    return {out, glossary, opt, anchors, MakeFontTagParts(opt.FrameColor[2].Strong, 1)};
}

void WriteReadingLine(PageWriter& out, const TTerm& term, const TEnvOpt& opt) {
    const bool spell = !opt.NotShowSpell && !term.Spell.empty();
    const bool reading = !opt.NotShowReading && !term.Reading.empty();
    if (!spell && !reading)
        return;
    out.append("(");
    if (spell)
        out.append(term.Spell);
    if (spell && reading)
        out.append(Text().colon);
    if (reading)
        out.append(term.Reading);
    out.append(")<BR>");
    out.EndItem();
}

void WriteEntry(BodyContext& ctx, const TTerm& term, std::string_view sectionAnchor, int number) {
    PageWriter& out = ctx.out;
    out.append(ctx.nameFont.open);
    out.append("<B><A NAME=\"");
    AppendTermAnchor(out, term, sectionAnchor, number);
    out.append("\">");
    out.append(term.Name);
    out.append("</A></B>");
    out.append(ctx.nameFont.close);
    out.EndItem();
    WriteReadingLine(out, term, ctx.opt);
    out.Item("<BLOCKQUOTE>");
    if (!term.Explanation.empty()) {
        AppendCrLfToBr(out, term.Explanation);
        out.append("<BR>\r\n<BR>");
        out.EndItem();
    }
    AppendRelatedLinks(out, term, ctx.glossary,
                       [&](const TTerm& target) { return ctx.anchors.NumberOf(target); });
    out.EndItem();
    out.Item("</BLOCKQUOTE>\r\n");
}

void WriteSection(BodyContext& ctx, const TTermListBin& bin) {
    PageWriter& out = ctx.out;
    const std::string& anchor = CategoryLabel(bin.Category(), LabelKind::Name);
    if (auto heading = SectionHeading(bin, ctx.opt)) {
        const FontTagParts font = MakeFontTagParts(-1, 1);
        out.Item("<HR>");
        out.append(font.open);
        out.append("<B><A NAME=\"");
        out.append(anchor);
        out.append("\">");
        out.append(*heading);
        out.append("</A></B>");
        out.append(font.close);
        out.EndItem();
        out.Item("<P>\r\n");
    }
    ForEachNumbered(bin, ctx.opt.SpellNameLabel,
                    [&](const TTerm& term, int number) { WriteEntry(ctx, term, anchor, number); });
}

} // namespace

AnchorTable::AnchorTable(const TTermList& glossary, const TEnvOpt& opt)
    : spellNameLabel_(opt.SpellNameLabel) {
    if (!spellNameLabel_)
        return;
    for (int c = 0; c < glossary.BinCount(); ++c) {
        const TTermListBin& bin = glossary.Bin(c);
        auto& numbers = numbers_[static_cast<size_t>(c)];
        numbers.reserve(static_cast<size_t>(bin.Count()));
        ForEachNumbered(bin, true, [&](const TTerm&, int number) { numbers.push_back(number); });
    }
}

int AnchorTable::NumberOf(const TTerm& term) const {
    const TTermListBin* bin = term.Bin();
    const int position = bin->IndexOf(&term);
    if (!spellNameLabel_)
        return position;
    return numbers_[static_cast<size_t>(bin->Category())][static_cast<size_t>(position)];
}

void WriteBodyPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head) {
    const AnchorTable anchors(glossary, opt);
    BodyContext ctx = MakeContext(out, glossary, opt, anchors);
    out.Item("<HTML>");
    out.Item(head);
    out.Item(opt.FrameColor[2].BodyTag());
    for (int c = 0; c < glossary.BinCount(); ++c)
        WriteSection(ctx, glossary.Bin(c));
    out.Item("</BODY>");
    out.Item("</HTML>");
}

void WriteBodySection(PageWriter& out, const TTermListBin& bin, const TTermList& glossary,
                      const TEnvOpt& opt, const AnchorTable& anchors) {
    BodyContext ctx = MakeContext(out, glossary, opt, anchors);
    WriteSection(ctx, bin);
}

void WriteBodyEntry(PageWriter& out, const TTerm& term, const TTermList& glossary,
                    const TEnvOpt& opt, const AnchorTable& anchors, std::string_view sectionAnchor,
                    int number) {
    BodyContext ctx = MakeContext(out, glossary, opt, anchors);
    WriteEntry(ctx, term, sectionAnchor, number);
}

std::string RelatedLinks(const TTerm& term, const TTermList& glossary, const TEnvOpt& opt) {
    std::string out;
    AppendRelatedLinks(out, term, glossary, [&](const TTerm& target) {
        const TTermListBin& bin = *target.Bin();
        return opt.SpellNameLabel ? bin.AnchorIndex(&target) : bin.IndexOf(&target);
    });
    return out;
}

} // namespace qm
