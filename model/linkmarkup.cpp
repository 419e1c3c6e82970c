// Markup that breaks the published pages, as the link report finds it
// (model/linkmaker.h): in the title, the summary, explanations and the
// fields printed as they stand.
#include "model/linkmaker.h"
#include "model/stringlist.h"
#include "model/termlist.h"

namespace qm::linkdetail {

// Turns markup problems into Found records of kind Markup by two routes: AddMarkup copies every
// issue from the scan of a whole text, while FieldMarkup records the first tag in each one-line
// field. Neither of those two asks Wants, so their callers must. PropertyMarkup does so for the
// title and the summary, which belong to no term and therefore carry kNone.
std::vector<Found> ReportMaker::PropertyMarkup() const {
    std::vector<Found> found;
    if (Wants(LinkFindingKind::Markup)) {
        AddMarkup(found, kNone, MarkupField::Title, glossary_.Title);
        AddMarkup(found, kNone, MarkupField::Summary, glossary_.Summary);
    }
    return found;
}

void ReportMaker::AddMarkup(std::vector<Found>& out, uint32_t term, MarkupField field,
                            std::string_view text, const std::vector<MarkupIssue>* scanned) const {
    std::vector<MarkupIssue> issues;
    // TextsOf has already scanned an explanation for its visible spans and passes the issues in,
    // which saves a second scan.
    if (!scanned) {
        ScanMarkup(text, field != MarkupField::Title, &issues, nullptr);
        scanned = &issues;
    }
    for (const MarkupIssue& issue : *scanned) {
        Found f;
        f.kind = LinkFindingKind::Markup;
        f.field = field;
        f.problem = issue.problem;
        f.element = issue.element;
        f.offset = issue.offset;
        f.term = term;
        out.push_back(f);
    }
}

// Tags in term i's name, reading, spelling and related names.
void ReportMaker::FieldMarkup(std::vector<Found>& out, uint32_t i) const {
    const TTerm& term = *terms_[i];
    auto look = [&](MarkupField field, std::string_view text, uint32_t entry) {
        const int64_t at = FirstMarkup(text);
        if (at < 0)
            return;
        Found f;
        f.kind = LinkFindingKind::Markup;
        f.field = field;
        f.problem = MarkupProblem::TagInField;
        f.offset = static_cast<uint32_t>(at);
        f.entry = entry;
        f.term = i;
        out.push_back(f);
    };
    look(MarkupField::Name, term.Name, LinkFinding::kNoEntry);
    look(MarkupField::Reading, term.Reading, LinkFinding::kNoEntry);
    look(MarkupField::Spell, term.Spell, LinkFinding::kNoEntry);
    // Spares splitting a list without '<', relying on FirstMarkup finding nothing there.
    if (term.Related.find('<') == std::string::npos)
        return;
    uint32_t k = 0;
    // k advances on lines without a tag too, because RelatedNameIn counts the same way: a tag in
    // the third line alone gives entry 2.
    ForEachLine(term.Related,
                [&](std::string_view line) { look(MarkupField::Related, line, k++); });
}

} // namespace qm::linkdetail
