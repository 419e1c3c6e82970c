/*
 * Turns a glossary into the HTML body page, where related names link to the anchors of the terms
 * they name. The glossary is cut into runs, an AnchorTable is built from those runs, and each run
 * is written term by term into a part of the page. Within a run, related names are hashed some
 * terms ahead and the hashes wait in a small ring until their entry is written. RelatedLinks
 * formats the same line through FindByName instead of the table. Runs, table and options must
 * agree on SpellNameLabel, or links and anchors no longer meet.
 */
#include "html/bodypage.h"

#include "html/htmltext.h"
#include "html/pageruns.h"
#include "html/sections.h"
#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <array>
#include <optional>

namespace qm {

namespace {

struct BodyText {
    std::string arrow = Sjis("→");
    std::string comma = Sjis("、") + "\r\n";
    std::string colon = Sjis("：");
};

// The Sjis conversions run once, on first use; a function-local static is built only once even
// when several threads arrive together.
const BodyText& Text() {
    static const BodyText text;
    return text;
}

// resolve(name, k) gives the k-th related name's target, or nullopt.
template <typename Out, typename Resolve>
void AppendRelatedLinks(Out& out, const TTerm& term, Resolve&& resolve) {
    std::string_view rest = term.Related;
    bool first = true;
    int k = 0;
    // Only names followed by CR LF count; text after the last one is not a name.
    for (size_t cut = rest.find("\r\n"); cut != std::string_view::npos; cut = rest.find("\r\n")) {
        std::string_view name = rest.substr(0, cut);
        rest.remove_prefix(cut + 2);
        if (first) {
            out.append(Text().arrow);
            first = false;
        }
        // k rises for every name, found or not, so that it stays in step with the order in which
        // ForEachRelatedName hands names to HashAhead. Skipping one here would pair later names
        // with the wrong hash.
        if (std::optional<AnchorTable::Anchor> target = resolve(name, k++)) {
            out.append("<A HREF=\"#");
            if (target->number == -1) {
                out.append(target->spellAnchor);
            } else {
                // A numbered target is the section's label followed directly by the number, and
                // has to equal what AppendTermAnchor writes at the term itself.
                out.append(CategoryLabel(target->category, LabelKind::Name));
                AppendDecimal(out, target->number);
            }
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

// Calls fn(name) for the related names of a term, as AppendRelatedLinks takes them.
template <typename Fn> void ForEachRelatedName(const TTerm& term, Fn&& fn) {
    // Cuts at CR LF exactly as AppendRelatedLinks does, empty names included; the two loops must
    // change together.
    std::string_view rest = term.Related;
    for (size_t cut = rest.find("\r\n"); cut != std::string_view::npos; cut = rest.find("\r\n")) {
        fn(rest.substr(0, cut));
        rest.remove_prefix(cut + 2);
    }
}

// The hashes of a term's first related names, taken some terms ahead of the
// writing so that their look-ups find the table and the targets in the cache.
struct AheadHashes {
    static constexpr int kMax = 8;
    // Only the first count elements are set; the rest hold no defined value.
    uint64_t hash[kMax];
    int count = 0;
};
constexpr int kFarAhead = 12; // hash the names and fetch their slots
constexpr int kNearAhead = 5; // fetch the terms the slots point to
constexpr int kRing = 16;     // > kFarAhead

// What every entry of a page shares.
struct BodyContext {
    // The references are not owned: glossary, options and table must outlive the context.
    const TTermList& glossary;
    const TEnvOpt& opt;
    const AnchorTable& anchors;
    FontTagParts nameFont;
};

BodyContext MakeContext(const TTermList& glossary, const TEnvOpt& opt, const AnchorTable& anchors) {
    return {glossary, opt, anchors, MakeFontTagParts(opt.FrameColor[2].Strong, 1)};
}

void WriteReadingLine(PageWriter& out, const TTerm& term, const TEnvOpt& opt) {
    const bool spell = !opt.NotShowSpell && !term.Spell.empty();
    const bool reading = !opt.NotShowReading && !term.Reading.empty();
    // With neither part to show, not even empty parentheses are written. With both, spell "abc"
    // and reading "x" give "(abc：x)<BR>".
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

void WriteEntry(PageWriter& out, const BodyContext& ctx, const TTerm& term,
                std::string_view sectionAnchor, int number, const AheadHashes& ahead) {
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
    AppendRelatedLinks(out, term, [&](std::string_view name, int k) {
        // Names past the eighth have no stored hash and are hashed here. Find trusts a stored hash
        // to belong to the name: a wrong one would search the wrong place and turn the link into
        // plain text.
        return ctx.anchors.Find(name, k < ahead.count ? ahead.hash[k] : AnchorTable::Hash(name));
    });
    out.EndItem();
    out.Item("</BLOCKQUOTE>\r\n");
}

void HashAhead(const AnchorTable& anchors, const TTerm& term, AheadHashes& ahead) {
    // The ring reuses its elements, so the count of an earlier term has to go first.
    ahead.count = 0;
    ForEachRelatedName(term, [&](std::string_view name) {
        // This leaves only the callback; the remaining names are still walked but ignored.
        if (ahead.count == AheadHashes::kMax)
            return;
        const uint64_t hash = AnchorTable::Hash(name);
        anchors.PrefetchSlot(hash);
        ahead.hash[ahead.count++] = hash;
    });
}

void FetchAhead(const AnchorTable& anchors, const AheadHashes& ahead) {
    // PrefetchName reads the slot itself, so it pays off only some terms after HashAhead asked for
    // that slot.
    for (int k = 0; k < ahead.count; ++k)
        anchors.PrefetchName(ahead.hash[k]);
}

void WriteHeading(PageWriter& out, const TTermListBin& bin, const TEnvOpt& opt) {
    // A section without a heading gets no rule and no section anchor, but its terms are still
    // written.
    auto heading = SectionHeading(bin, opt);
    if (!heading)
        return;
    const FontTagParts font = MakeFontTagParts(-1, 1);
    out.Item("<HR>");
    out.append(font.open);
    out.append("<B><A NAME=\"");
    out.append(CategoryLabel(bin.Category(), LabelKind::Name));
    out.append("\">");
    out.append(*heading);
    out.append("</A></B>");
    out.append(font.close);
    out.EndItem();
    out.Item("<P>\r\n");
}

void WriteRun(PageWriter& out, const BodyContext& ctx, const TermRun& run) {
    if (run.opensSection)
        WriteHeading(out, *run.bin, ctx.opt);
    const std::string& anchor = CategoryLabel(run.bin->Category(), LabelKind::Name);
    // The related look-ups land all over memory; start them a few entries early.
    std::array<AheadHashes, kRing> ring;
    const TTerm* far = run.first;
    int farAt = 0;
    int nearAt = 0;
    auto hashFar = [&] {
        // The count, not a null pointer, ends the walk: a run may stop in the middle of its bin,
        // and after the bin's last term far is no longer read.
        if (farAt < run.count) {
            HashAhead(ctx.anchors, *far, ring[static_cast<size_t>(farAt++ % kRing)]);
            far = far->Next();
        }
    };
    auto fetchNear = [&] {
        if (nearAt < run.count)
            FetchAhead(ctx.anchors, ring[static_cast<size_t>(nearAt++ % kRing)]);
    };
    // Before the first entry, terms 0 to 11 are hashed and 0 to 4 fetched. Each entry then adds
    // one of each, so while term q is written the ring holds q to q + 12, 13 elements of 16. Term
    // 16 takes element 0 while term 4 is written, long after term 0 is done.
    for (int q = 0; q < kFarAhead; ++q)
        hashFar();
    for (int q = 0; q < kNearAhead; ++q)
        fetchNear();
    int at = 0;
    ForEachNumberedInRun(run, ctx.opt.SpellNameLabel, [&](const TTerm& term, int number) {
        hashFar();
        fetchNear();
        // at counts the terms visited, which must come in the same Next() order as far, or an
        // entry gets another term's hashes.
        WriteEntry(out, ctx, term, anchor, number, ring[static_cast<size_t>(at++ % kRing)]);
    });
}

TermRun WholeBin(const TTermListBin& bin) {
    // The whole bin as a single run, marked as opening its section so that WriteRun writes the
    // heading too.
    return {&bin, bin.Head(), bin.Count(), 0, true};
}

} // namespace

void WriteBodyPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head, const PageTuning& tuning) {
    const TermRuns runs = CutIntoRuns(glossary, tuning.RunTerms, opt.SpellNameLabel, tuning);
    // The temporary table lives until the call returns, so the context may refer to it throughout.
    WriteBodyPage(out, glossary, opt, head, AnchorTable(glossary, opt, runs, tuning), runs, tuning);
}

void WriteBodyPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                   std::string_view head, const AnchorTable& anchors, const TermRuns& runs,
                   const PageTuning& tuning, const Progress& progress) {
    const BodyContext ctx = MakeContext(glossary, opt, anchors);
    out.Item("<HTML>");
    out.Item(head);
    out.Item(opt.FrameColor[2].BodyTag());
    const auto total = static_cast<uint64_t>(glossary.Count());
    uint64_t done = 0;
    ReportProgress(progress, 0, total);
    // Without a progress callback an empty function is passed. With one, done grows by the terms
    // of each run reported; it is a plain integer, so these calls must not overlap.
    WriteRunsInOrder(
        out, runs.size(), tuning, [&](PageWriter& part, size_t i) { WriteRun(part, ctx, runs[i]); },
        progress ? [&](size_t i) {
            done += static_cast<uint64_t>(runs[i].count);
            progress(done, total);
        } : std::function<void(size_t)>());
    out.Item("</BODY>");
    out.Item("</HTML>");
}

void WriteBodySection(PageWriter& out, const TTermListBin& bin, const TTermList& glossary,
                      const TEnvOpt& opt, const AnchorTable& anchors) {
    WriteRun(out, MakeContext(glossary, opt, anchors), WholeBin(bin));
}

void WriteBodyEntry(PageWriter& out, const TTerm& term, const TTermList& glossary,
                    const TEnvOpt& opt, const AnchorTable& anchors, std::string_view sectionAnchor,
                    int number) {
    // A count of 0 makes WriteEntry hash every related name itself; for a single entry there is
    // nothing to fetch ahead.
    const AheadHashes none{};
    WriteEntry(out, MakeContext(glossary, opt, anchors), term, sectionAnchor, number, none);
}

std::string RelatedLinks(const TTerm& term, const TTermList& glossary, const TEnvOpt& opt) {
    std::string out;
    std::string spellAnchor;
    AppendRelatedLinks(
        out, term, [&](std::string_view name, int) -> std::optional<AnchorTable::Anchor> {
            const TTerm* target = glossary.FindByName(name);
            if (!target)
                return std::nullopt;
            const int category = target->IndexCategory();
            const TTermListBin& bin = glossary.Bin(category);
            // As in the table, -1 stands for an anchor made from the Spell; without SpellNameLabel
            // the position in the bin is used.
            AnchorTable::Anchor anchor{
                category, opt.SpellNameLabel ? bin.AnchorIndex(target) : bin.IndexOf(target), {}};
            if (anchor.number == -1) {
                // The anchor only views this string, so it is declared outside the lambda.
                // Overwriting it for the next name is fine, as AppendRelatedLinks has written the
                // previous link by then.
                spellAnchor = MakeAnchorName(target->Spell);
                anchor.spellAnchor = spellAnchor;
            }
            return anchor;
        });
    return out;
}

} // namespace qm
