// The names a long explanation mentions, for the link report's pass 3
// (model/linkmaker.h), found a piece at a time.
#include "model/linkmaker.h"
#include "model/searchfold.h"

namespace qm::linkdetail {

// A long explanation's scan: what each piece is folded into, and the terms
// found so far.
struct ReportMaker::LongText {
    explicit LongText(FoldedNameMatcher::Scratch& given) : scratch(given) {}

    FoldedNameMatcher::Scratch& scratch;
    bool capitals = false;
    std::vector<uint16_t> codes, symbols;
    std::vector<uint32_t> origins;
    std::vector<WordClass> classes;
    std::vector<uint8_t> lowercase;
    std::vector<uint32_t> first; // per term, where it is first found, or kNone
    std::vector<uint32_t> named; // the terms in `first`, in the order met
    uint32_t position = 0;       // where the piece begins in that row
};

namespace {

size_t NextCharacter(std::string_view s, size_t at) {
    return at + CharLength(s, at);
}

} // namespace

// The names a long explanation mentions (its visible parts: spans), for
// MentionsOf: its text is folded and scanned a piece at a time, not
// whole, which took several times its size. Each piece is folded with
// some characters around it, so that words and names across its edges
// are seen as in the whole; only names beginning inside it count, placed
// as a row of this text alone would place them. Each name is kept once,
// at its first place, as it goes.
void ReportMaker::LongTextMentions(std::string_view text, const std::vector<TextSpan>& spans,
                                   FoldedNameMatcher::Scratch& scratch,
                                   std::vector<Mention>& out) const {
    constexpr size_t kBefore = 16; // characters folded before a piece
    const size_t after = 2 * longestName_ + 16;
    LongText scan(scratch);
    scan.capitals = anyCapitals_.load(std::memory_order_relaxed);
    scan.first.assign(matcher_.NameCount() ? terms_.size() : 0, kNone);
    for (const TextSpan& span : spans) {
        const std::string_view part = text.substr(span.begin, span.end - span.begin);
        std::array<size_t, kBefore> back{}; // the last characters' starts, round
        size_t seen = 0;                    // characters walked
        for (size_t a = 0; a < part.size();) {
            const size_t from = seen >= kBefore ? back[seen % kBefore] : 0;
            size_t z = a;
            while (z < part.size() && z - a < piece_) {
                back[seen++ % kBefore] = z;
                z = NextCharacter(part, z);
            }
            size_t w = z;
            for (size_t k = 0; k < after && w < part.size(); ++k)
                w = NextCharacter(part, w);
            PieceMentions(scan, part.substr(from, w - from), from, a, z);
            a = z;
        }
        ++scan.position; // the 0 after a part
    }
    for (uint32_t term : scan.named)
        out.push_back({scan.first[term], term, rep_[term]});
}

// The piece [a, z) of a part, folded as `window`, which begins at `from` in
// the part: the names beginning inside the piece.
void ReportMaker::PieceMentions(LongText& scan, std::string_view window, size_t from, size_t a,
                                size_t z) const {
    std::vector<uint16_t>& codes = scan.codes;
    std::vector<uint32_t>& origins = scan.origins;
    std::vector<uint16_t>& symbols = scan.symbols;
    std::vector<WordClass>& classes = scan.classes;
    std::vector<uint8_t>& lowercase = scan.lowercase;
    const bool capitals = scan.capitals;
    codes.clear();
    origins.clear();
    SearchFoldCharacters(window, codes, origins);
    symbols.resize(codes.size() + 1);
    classes.resize(codes.size() + 1);
    lowercase.assign(capitals ? codes.size() + 1 : 0, 0);
    // Through plain pointers: the vectors lie in `scan`, whose members a
    // store of a byte might alias, which cost a reload of each every character.
    const size_t n = codes.size();
    const uint16_t* const code = codes.data();
    const uint32_t* const origin = origins.data();
    uint16_t* const symbol = symbols.data();
    WordClass* const wordClass = classes.data();
    uint8_t* const lower = lowercase.data();
    size_t sa = n, sz = n; // the piece's symbols
    for (size_t c = 0; c < n; ++c) {
        symbol[c] = matcher_.SymbolOf(code[c]);
        wordClass[c] = WordClassAt(window, origin[c]);
        if (capitals)
            lower[c] = IsLowercaseAt(window, origin[c]);
        const size_t at = from + origin[c];
        if (at >= a && sa == n)
            sa = c;
        if (at >= z && sz == n)
            sz = c;
    }
    if (sz < sa)
        sz = sa;
    symbols.back() = 0;
    classes.back() = WordClass::Other;
    std::vector<uint32_t>& first = scan.first;
    const uint32_t position = scan.position;
    matcher_.ScanSymbols(
        symbols.data(), symbols.size(), scan.scratch,
        [&](uint32_t rep, size_t f, size_t end) {
            if (f < sa || f >= sz)
                return;
            const uint32_t term = capitals ? Capitalised(rep, lowercase, f, end) : rep;
            if (term == kNone || !IsWholeWord(classes, f, end))
                return;
            const auto at = static_cast<uint32_t>(position + (f - sa));
            if (first[term] == kNone)
                scan.named.push_back(term);
            first[term] = std::min(first[term], at);
        },
        [&](size_t c) { return c >= sa && c < sz && MayBeginWord(classes, c); });
    scan.position += static_cast<uint32_t>(sz - sa);
}

} // namespace qm::linkdetail
