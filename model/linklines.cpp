// The link report's findings as the command line's lines (model/linkmaker.h),
// from the names converted beforehand.
#include "model/linkmaker.h"
#include "model/linkmessages.h"

namespace qm::linkdetail {

namespace {

// The term's name from the names converted beforehand. Only the lines of
// duplicates and markup are made with these, which tell no target's nor
// related name (a duplicate's message reads its target term itself), so
// PlainNames' Target and Related are never reached here.
template <Encoding kEnc> struct CachedNames : PlainNames<kEnc> {
    const ReportMaker& maker;
    uint32_t term;
    void Term(const LinkFinding&, std::string& out) const {
        if (term != kNone)
            out += maker.CachedName(term);
    }
};

// A term's lines of one kind differ only in the names of the target and
// the related name: its line is made once without them, the places where
// they go noted in cuts, and each finding's line filled in from it.
struct Cut {
    size_t at;
    bool related; // the related name, else the target's
};
template <Encoding kEnc> struct LineTemplate {
    const ReportMaker& maker;
    uint32_t term;
    std::vector<Cut>& cuts;
    void Term(const LinkFinding&, std::string& out) const { out += maker.CachedName(term); }
    void Target(const LinkFinding&, std::string& out) const { cuts.push_back({out.size(), false}); }
    void Related(const LinkFinding&, std::string& out) const { cuts.push_back({out.size(), true}); }
};
void FillIn(const std::string& line, const std::vector<Cut>& cuts, std::string_view target,
            std::string_view related, std::string& out) {
    size_t done = 0;
    for (const Cut& cut : cuts) {
        out.append(line, done, cut.at - done).append(cut.related ? related : target);
        done = cut.at;
    }
    out.append(line, done);
}

} // namespace

template <Encoding kEnc>
void ReportMaker::AppendLines(size_t t, LinkFindingKind kind, std::string& out) {
    Task& task = tasks_[t];
    if (kind == LinkFindingKind::UnlinkedMention) {
        const size_t from = t * perTask_;
        const std::vector<uint32_t>& mentioned = task.mentioned;
        // The names mentioned lie anywhere: ask for them some lines ahead.
        constexpr size_t kFar = 16, kNear = 8;
        for (size_t m = 0; m < std::min(kFar, mentioned.size()); ++m)
            __builtin_prefetch(&nameEnd_[mentioned[m]]);
        LinkFinding f;
        f.kind = kind;
        std::string line;
        std::vector<Cut> cuts;
        for (size_t local = 0, m = 0; local < task.mentionEnd.size(); ++local) {
            if (m == task.mentionEnd[local])
                continue;
            const auto term = static_cast<uint32_t>(from + local);
            f.term = terms_[term];
            line.clear();
            cuts.clear();
            AppendLine<kEnc>(f, LineTemplate<kEnc>{*this, term, cuts}, line);
            for (; m < task.mentionEnd[local]; ++m) {
                if (m + kFar < mentioned.size())
                    __builtin_prefetch(&nameEnd_[mentioned[m + kFar]]);
                if (m + kNear < mentioned.size())
                    __builtin_prefetch(CachedName(mentioned[m + kNear]).data());
                FillIn(line, cuts, CachedName(mentioned[m]), {}, out);
            }
        }
        std::vector<uint32_t>().swap(task.mentioned);
        std::vector<uint32_t>().swap(task.mentionEnd);
        return;
    }
    std::vector<Found>& found = task.found[static_cast<size_t>(kind)];
    AppendLines<kEnc>(found, out);
    std::vector<Found>().swap(found);
}

template <Encoding kEnc>
void ReportMaker::AppendLines(const std::vector<Found>& found, std::string& out) const {
    constexpr size_t kAhead = 8;
    std::string line, related;
    std::vector<Cut> cuts;
    const Found* made = nullptr; // the finding whose line `line` is
    for (size_t k = 0; k < found.size(); ++k) {
        if (k + kAhead < found.size() && found[k + kAhead].target != kNone)
            __builtin_prefetch(&nameEnd_[found[k + kAhead].target]);
        const Found& r = found[k];
        // Only a duplicate's message reads its target term.
        const LinkFinding f = ToFinding(r, r.kind == LinkFindingKind::Duplicate);
        // A duplicate's and markup's messages tell more than names.
        if (r.kind == LinkFindingKind::Duplicate || r.kind == LinkFindingKind::Markup ||
            r.term == kNone) {
            AppendLine<kEnc>(f, CachedNames<kEnc>{{}, *this, r.term}, out);
            continue;
        }
        if (!made || made->term != r.term || made->kind != r.kind || made->reason != r.reason) {
            line.clear();
            cuts.clear();
            AppendLine<kEnc>(f, LineTemplate<kEnc>{*this, r.term, cuts}, line);
            made = &r;
        }
        const std::string_view target = r.target != kNone ? CachedName(r.target) : "";
        related.clear();
        if (r.kind != LinkFindingKind::OneWay || r.target == kNone)
            for (const Cut& cut : cuts)
                if (cut.related) {
                    AppendText<kEnc>(related, RelatedNameIn(f));
                    break;
                }
        FillIn(line, cuts, target,
               r.kind == LinkFindingKind::OneWay && r.target != kNone ? target : related, out);
    }
}

template void ReportMaker::AppendLines<Encoding::Utf8>(size_t, LinkFindingKind, std::string&);
template void ReportMaker::AppendLines<Encoding::Json>(size_t, LinkFindingKind, std::string&);
template void ReportMaker::AppendLines<Encoding::Utf8>(const std::vector<Found>&,
                                                       std::string&) const;
template void ReportMaker::AppendLines<Encoding::Json>(const std::vector<Found>&,
                                                       std::string&) const;

} // namespace qm::linkdetail
