// The link report: what keeps a glossary's related links from holding, and
// markup that breaks the published pages.
//
// A related name reaches a term as the published pages link it: by the
// glossary's FindByName, byte for byte. Beside that the report uses the
// search's folding (model/searchfold.h) to tell a likely typo from a name
// that leads nowhere, and to find names of other terms in explanations.
//
// Kinds, in the order the report gives them:
// - dangling: a related name no term bears, not even after folding nor as a
//   slip (below); also an empty line, and a name whose term FindByName cannot
//   find;
// - near-miss: a related name no term bears, though one does after folding
//   (case, width, kana, a word-end ー), or else one term alone is a slip
//   away: the same once blanks and punctuation are ignored (TCP/ IP), or, for
//   names of five or more such characters, one Latin letter or kana left out,
//   added, changed or swapped with the next (Javscript), the lister's own
//   name aside; names the term it probably means;
// - one-way: A lists B, and B does not list A (as HasRelated, without regard
//   to letter case; a near-miss of A's name in B's list counts as listing it);
// - self: a term lists its own name (also in another spelling that folds to it);
// - duplicate: a term bears the name of another that a link reaches instead
//   (one finding per term no link reaches; names the one FindByName finds);
// - unlinked-mention: what a reader sees of the explanation (outside tags)
//   holds the name of another term, folded, as a whole word
//   (model/wordclass.h), a name of at least two folded characters; and the
//   related list holds no name that folds as it does; a name of two or more
//   capitals and nothing else (ＩＮ, ITS) only where the text has it in
//   capitals too, not in "in" or "its" (which mention the first term of that
//   folded name not so named, ｉｎ, if there is one);
// - markup: see model/markupcheck.h; in explanations, the title and the
//   header's text (見出し文章); and any tag or comment in a name, reading,
//   spelling or related name (FirstMarkup), which the framed site prints as
//   they stand: one finding for each such text, before the explanation's;
// - orphan: a term no other term lists (information only).
// One finding per problem: a related name gives at most one of dangling,
// near-miss, one-way and self; a term no link can reach because another
// bears its name is a duplicate, not an orphan as well.
#pragma once

#include "model/markupcheck.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;
class TTermList;

enum class LinkFindingKind : uint8_t {
    Dangling,
    NearMiss,
    OneWay,
    Self,
    Duplicate,
    UnlinkedMention,
    Markup,
    Orphan,
};
constexpr size_t kLinkFindingKindCount = 8;

constexpr unsigned LinkKindBit(LinkFindingKind kind) {
    return 1u << static_cast<unsigned>(kind);
}
constexpr unsigned kAllLinkKinds = (1u << kLinkFindingKindCount) - 1;

// "dangling", "near-miss", "one-way", "self", "duplicate", "unlinked-mention",
// "markup", "orphan".
std::string_view LinkFindingKindName(LinkFindingKind kind);
std::optional<LinkFindingKind> LinkFindingKindFromName(std::string_view name);
// one-way, unlinked-mention and orphan tell of something to consider; the
// others of something wrong.
constexpr bool IsLinkInformation(LinkFindingKind kind) {
    return kind == LinkFindingKind::OneWay || kind == LinkFindingKind::UnlinkedMention ||
           kind == LinkFindingKind::Orphan;
}

// Where markup was found.
enum class MarkupField : uint8_t { Explanation, Title, Summary, Name, Reading, Spell, Related };

// Why a related name leads nowhere.
enum class DanglingReason : uint8_t {
    NoSuchTerm,
    EmptyLine,
    Unfindable, // a term bears it, but FindByName does not find it (a name
                // beginning with a double-byte character, a reading without)
};

struct LinkFinding {
    static constexpr uint32_t kNoEntry = UINT32_MAX;

    LinkFindingKind kind{};
    MarkupField field = MarkupField::Explanation; // markup
    MarkupProblem problem{};                      // markup
    HtmlElement element = HtmlElement::None;      // markup
    DanglingReason reason{};                      // dangling
    // The related name's position in the term's list (dangling, near-miss,
    // one-way, self), counting lines as ForEachLine cuts them.
    uint32_t entry = kNoEntry;
    uint32_t offset = 0; // markup: where it begins in the text (the related
                         // name's, for MarkupField::Related, whose entry is set)
    // The term the finding is in; none for markup in the title or summary.
    // A repair finds it in its glossary to change it (model/linkrepair.h).
    const TTerm* term = nullptr;
    // near-miss: the term meant; one-way: the term listed; duplicate: the term
    // a link reaches (none when FindByName finds none of them);
    // unlinked-mention: the term mentioned.
    TTerm* target = nullptr;
};

struct LinkReportOptions {
    unsigned kinds = kAllLinkKinds; // LinkKindBit of the kinds wanted
    unsigned threads = 0;           // 0: MachineThreads(kLinkMaxThreads)
    size_t termsPerTask = 0;        // 0: a size that suits large glossaries
    // An explanation longer than 16 pieces of this many bytes is scanned for
    // names a piece at a time, so that the scan's memory does not grow with
    // it; 0: 64 KiB.
    size_t textPiece = 0;
    // Set to give up early, as a stop requested of the report's stop token.
    const std::atomic<bool>* stop = nullptr;
};

struct LinkReport {
    // By kind in the order above; within a kind in glossary order (category
    // 0..36, list order; the title and the summary before the terms), and
    // within a term in the order of its related list or explanation.
    std::vector<LinkFinding> findings;
    std::array<size_t, kLinkFindingKindCount> counts{};
    bool stopped = false; // stop was requested (or the stop flag set): no findings

    // Whether a finding of a kind other than the information ones is left.
    bool HasProblems() const;
};

// The report of a glossary. Reads the glossary only; the glossary must not
// change while it runs (it may run on a thread of its own). Once stop is
// requested it gives up early (stopped, no findings).
LinkReport MakeLinkReport(const TTermList& glossary, const LinkReportOptions& options = {},
                          std::stop_token stop = {});

// The same report written out without holding all of it: format(finding,
// out) appends a finding's text to out, on worker threads, several pieces of
// the report at once; write(text) takes the pieces' texts in report order on
// the calling thread. Returns the counts (and no findings).
LinkReport WriteLinkReport(const TTermList& glossary, const LinkReportOptions& options,
                           const std::function<void(const LinkFinding&, std::string&)>& format,
                           const std::function<void(std::string_view)>& write,
                           std::stop_token stop = {});

// The report as the command line writes it (quillmere-cli lint): one line a
// finding, UTF-8, in the order above. Lines: kind, tab, the term's name
// (nothing for the title and the summary), tab, the message. JsonLines: a
// JSON object a line with the keys kind, term (null for the title and the
// summary), name (FindingName, or null) and message. The same text as
// AppendFindingLine or AppendFindingJsonLine of every finding of
// MakeLinkReport, made faster: every name is converted once. Returns the
// counts (and no findings).
enum class LinkReportStyle : uint8_t { Lines, JsonLines };
LinkReport WriteLinkReport(const TTermList& glossary, const LinkReportOptions& options,
                           LinkReportStyle style,
                           const std::function<void(std::string_view)>& write,
                           std::stop_token stop = {});

// A finding as a line of each style, newline included.
void AppendFindingLine(const LinkFinding& finding, std::string& out);
void AppendFindingJsonLine(const LinkFinding& finding, std::string& out);

// The related name the finding is about, its bytes as listed (dangling,
// near-miss, one-way, self); empty otherwise.
std::string FindingRelatedName(const LinkFinding& finding);

// The name a finding names: the related name (dangling, one-way, self), the
// term meant (near-miss), the shared name (duplicate), the term mentioned
// (unlinked-mention); nullopt for markup and orphan. CP932.
std::optional<std::string> FindingName(const LinkFinding& finding);

// The finding told in Japanese, CP932, without the term it is in ("「サーバ」
// という用語はありません。「サーバー」のことでしょうか"). Safe on several
// threads at once while the glossary does not change.
std::string FindingMessage(const LinkFinding& finding);
void AppendFindingMessage(const LinkFinding& finding, std::string& out);
// The same words in UTF-8, for the command line.
void AppendFindingMessageUtf8(const LinkFinding& finding, std::string& out);

} // namespace qm
