// Pass 3 of the link report (model/linkmaker.h): the explanations scanned
// for markup and, in what a reader sees of them, for the names of other terms.
#include "model/linkmaker.h"
#include "model/searchfold.h"
#include "model/termlist.h"

namespace qm::linkdetail {

// A row of several explanations' visible text folded into symbols, a 0 after
// each part, and what it takes to make and scan it; kept from row to row.
struct ReportMaker::TextRow {
    bool wantMarkup = false;
    bool wantMentions = false;
    bool capitals = false; // some folded name's first term is named in capitals
    std::vector<MarkupIssue> issues;
    std::vector<TextSpan> spans;
    std::vector<uint16_t> codes, symbols;
    std::vector<uint32_t> origins;
    std::vector<WordClass> classes;
    std::vector<uint8_t> lowercase; // per symbol, with names of capitals only
    std::vector<uint32_t> textEnd;  // per term of the row: where its text ends
    FoldedNameMatcher::Scratch scratch;
    std::vector<Mention> hits, mentions;
    std::optional<std::string_view> alone; // a long explanation, scanned by pieces
};

// Pass 3 over terms [from, to). The visible text of several explanations
// is folded into one row of symbols, a 0 after each part, and scanned at
// once, so that the matcher has many walks to keep going.
void ReportMaker::TextsOf(Task& task, size_t from, size_t to) const {
    TextRow row;
    row.wantMarkup = Wants(LinkFindingKind::Markup);
    row.wantMentions = Wants(LinkFindingKind::UnlinkedMention) && matcher_.NameCount();
    row.capitals = anyCapitals_.load(std::memory_order_relaxed);
    task.mentionEnd.reserve(to - from);
    for (size_t group = from; group < to;) {
        const size_t groupBegin = group;
        if (!FillRow(task, group, from, to, row))
            return; // a window waits for the report to let go of the glossary
        if (!row.wantMentions) {
            task.mentionEnd.resize(task.mentionEnd.size() + row.textEnd.size(),
                                   static_cast<uint32_t>(task.mentioned.size()));
            continue;
        }
        if (row.alone) {
            row.hits.clear();
            LongTextMentions(*row.alone, row.spans, row.scratch, row.hits);
            MentionsOf(task, groupBegin, from, row.hits);
            task.mentionEnd.push_back(static_cast<uint32_t>(task.mentioned.size()));
            continue;
        }
        RowMentions(task, groupBegin, from, row);
    }
}

// The next row from term `group` on, which it leaves after the row's last
// term: each explanation's markup found, its visible text folded into the
// row; a long one is left alone (row.alone), after the row made so far. False
// when stopped.
bool ReportMaker::FillRow(Task& task, size_t& group, size_t from, size_t to, TextRow& row) const {
    row.symbols.clear();
    row.classes.clear();
    row.lowercase.clear();
    row.textEnd.clear();
    row.alone.reset();
    const size_t groupBegin = group;
    for (; group < to && group - groupBegin < kLinkTextsScannedTogether &&
           row.symbols.size() < kLinkSymbolsScannedTogether;
         ++group) {
        if ((group - from) % kStopCheckTerms == 0 && Stopped())
            return false;
        if (group + 2 < to)
            __builtin_prefetch(terms_[group + 2]);
        const std::string_view text = terms_[group]->Explanation;
        const bool longText = row.wantMentions && text.size() > kLongTextPieces * piece_;
        if (longText && group > groupBegin)
            break; // scanned alone, after the row made so far
        row.issues.clear();
        row.spans.clear();
        ScanMarkup(text, true, row.wantMarkup ? &row.issues : nullptr,
                   row.wantMentions ? &row.spans : nullptr);
        if (row.wantMarkup) {
            auto& markup = task.found[static_cast<size_t>(LinkFindingKind::Markup)];
            FieldMarkup(markup, static_cast<uint32_t>(group));
            AddMarkup(markup, static_cast<uint32_t>(group), MarkupField::Explanation, text,
                      &row.issues);
        }
        if (longText) {
            row.alone = text;
            ++group;
            break;
        }
        FoldSpans(text, row);
        row.textEnd.push_back(static_cast<uint32_t>(row.symbols.size()));
    }
    return true;
}

// The visible parts (row.spans) of an explanation folded onto the row.
void ReportMaker::FoldSpans(std::string_view text, TextRow& row) const {
    std::vector<uint16_t>& codes = row.codes;
    std::vector<uint32_t>& origins = row.origins;
    std::vector<uint16_t>& symbols = row.symbols;
    std::vector<WordClass>& classes = row.classes;
    std::vector<uint8_t>& lowercase = row.lowercase;
    for (const TextSpan& span : row.spans) {
        // The words' edges are the source's (folding makes katakana
        // hiragana), so each folded character's class is its source's.
        const std::string_view part = text.substr(span.begin, span.end - span.begin);
        codes.clear();
        origins.clear();
        SearchFoldCharacters(part, codes, origins);
        const size_t base = symbols.size();
        const size_t n = codes.size();
        symbols.resize(base + n + 1);
        classes.resize(base + n + 1);
        // Through plain pointers, as in PieceMentions.
        const uint16_t* const code = codes.data();
        const uint32_t* const origin = origins.data();
        uint16_t* const symbol = symbols.data() + base;
        WordClass* const wordClass = classes.data() + base;
        if (row.capitals) {
            lowercase.resize(base + n + 1);
            uint8_t* const lower = lowercase.data() + base;
            for (size_t c = 0; c < n; ++c) {
                symbol[c] = matcher_.SymbolOf(code[c]);
                wordClass[c] = WordClassAt(part, origin[c]);
                lower[c] = wordClass[c] == WordClass::Alnum && IsLowercaseAt(part, origin[c]);
            }
            lowercase.back() = 0;
        } else {
            for (size_t c = 0; c < n; ++c) {
                symbol[c] = matcher_.SymbolOf(code[c]);
                wordClass[c] = WordClassAt(part, origin[c]);
            }
        }
        symbols.back() = 0;
        classes.back() = WordClass::Other;
    }
}

// The row scanned at once, and each of its terms given the names it mentions.
void ReportMaker::RowMentions(Task& task, size_t groupBegin, size_t from, TextRow& row) const {
    const bool capitals = row.capitals;
    const std::vector<WordClass>& classes = row.classes;
    const std::vector<uint8_t>& lowercase = row.lowercase;
    std::vector<Mention>& hits = row.hits;
    hits.clear();
    matcher_.ScanSymbols(
        row.symbols.data(), row.symbols.size(), row.scratch,
        [&](uint32_t rep, size_t first, size_t end) {
            const uint32_t term = capitals ? Capitalised(rep, lowercase, first, end) : rep;
            if (term != kNone && IsWholeWord(classes, first, end))
                hits.push_back({static_cast<uint32_t>(first), term, rep});
        },
        [&](size_t c) { return MayBeginWord(classes, c); });
    std::sort(hits.begin(), hits.end(), [](const Mention& a, const Mention& b) {
        return a.at != b.at ? a.at < b.at : a.term < b.term;
    });
    std::vector<Mention>& mentions = row.mentions;
    size_t h = 0;
    for (size_t k = 0; k < row.textEnd.size(); ++k) {
        const size_t i = groupBegin + k;
        mentions.clear();
        for (; h < hits.size() && hits[h].at < row.textEnd[k]; ++h)
            mentions.push_back(hits[h]);
        MentionsOf(task, i, from, mentions);
        task.mentionEnd.push_back(static_cast<uint32_t>(task.mentioned.size()));
    }
}

// The names term i's explanation mentions, as found: each once, where it
// first stands, in the text's order; neither its own nor one listed.
void ReportMaker::MentionsOf(Task& task, size_t i, size_t from,
                             std::vector<Mention>& mentions) const {
    if (mentions.empty())
        return;
    std::sort(mentions.begin(), mentions.end(), [](const Mention& a, const Mention& b) {
        return a.term != b.term ? a.term < b.term : a.at < b.at;
    });
    mentions.erase(std::unique(mentions.begin(), mentions.end(),
                               [](const Mention& a, const Mention& b) { return a.term == b.term; }),
                   mentions.end());
    std::sort(mentions.begin(), mentions.end(), [](const Mention& a, const Mention& b) {
        return a.at != b.at ? a.at < b.at : a.term < b.term;
    });
    const size_t local = i - from;
    const uint32_t firstEntry = task.entryBegin[local], endEntry = task.entryBegin[local + 1];
    for (const Mention& m : mentions) {
        if (m.rep == rep_[i])
            continue; // its own name, or one that folds as it does
        bool listed = false;
        for (uint32_t e = firstEntry; e < endEntry && !listed; ++e)
            listed = task.entries[e].rep == m.rep;
        if (!listed)
            task.mentioned.push_back(m.term);
    }
}

} // namespace qm::linkdetail
