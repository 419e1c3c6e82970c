// quillmere-cli merge BASE OURS THEIRS -o OUT: a three-way merge, term by term
// and field by field, and property by property. What one side changed and the
// other did not is taken; a change made on both sides differently is a
// conflict, which --ours or --theirs settles; unsettled, nothing is written.
#include "cli/command.h"
#include "cli/fileio.h"
#include "cli/termpairs.h"
#include "model/jsonstring.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace qm::cli {

namespace {

// None means that neither --ours nor --theirs was given, so a clash is recorded instead of being
// settled.
enum class Side { None, Ours, Theirs };

// A clash that no option settled, held as UTF-8 text ready for the message. Clashes are collected
// rather than thrown one by one, so a single run shows them all.
struct Conflict {
    std::string what;         // 「X」の読み, プロパティ「タイトル」
    std::string ours, theirs; // shown
};

// Quoting as a JSON string keeps a value with line breaks on one line of the report and makes an
// empty value visible as "".
std::string Shown(std::string_view cp932) {
    return JsonString(Cp932ToUtf8(cp932));
}

// One value of three: the side that changed it, or the settled side.
template <typename T>
std::optional<T> MergeValue(const std::optional<T>& base, const std::optional<T>& ours,
                            const std::optional<T>& theirs, Side settle, bool& conflict) {
    conflict = false;
    // An empty optional counts as a value, meaning "not there", so additions and removals follow
    // the same rules as edits. With base "a", ours "b", theirs "a" the result is "b"; with ours
    // missing and theirs equal to base, the result is missing.
    if (ours == theirs || theirs == base)
        return ours;
    if (ours == base)
        return theirs;
    // Both sides differ from the base and from each other. With no side chosen the flag is raised
    // and ours is returned as a stand-by, so the caller can go on and find further clashes. The
    // result is always ours or theirs, never the base.
    if (settle == Side::None)
        conflict = true;
    return settle == Side::Theirs ? theirs : ours;
}

// Carries the chosen side and the list of clashes through both the property and the term pass, so
// RunMerge can decide once, after both.
struct Merger {
    Side settle = Side::None;
    std::vector<Conflict> conflicts;

    std::optional<TermFields> Term(const std::optional<TermFields>& base,
                                   const std::optional<TermFields>& ours,
                                   const std::optional<TermFields>& theirs) {
        bool whole = false;
        // Tries the term as a whole first, passing None even when a side is chosen. Otherwise
        // --ours would take the entire term and lose a change theirs made to a different field.
        std::optional<TermFields> merged = MergeValue(base, ours, theirs, Side::None, whole);
        if (!whole)
            return merged;
        // At most one side is missing here: had both removed the term, they would be equal and the
        // merge above would have returned.
        if (!ours || !theirs) { // removed on one side, changed on the other
            const std::string name = Cp932ToUtf8((ours ? *ours : *theirs)[0]);
            if (settle == Side::None)
                conflicts.push_back(
                    {"用語「" + name + "」", ours ? "変更" : "削除", theirs ? "変更" : "削除"});
            // A chosen side may be the one that removed the term; the empty result then makes
            // MergeTerms leave it out.
            return settle == Side::Theirs ? theirs : ours;
        }
        TermFields fields;
        for (size_t f = 0; f < fields.size(); ++f) {
            // A term that both sides added has no base, so each field starts as "not there": equal
            // fields are taken, different ones clash.
            const std::optional<std::string> was =
                base ? std::optional<std::string>((*base)[f]) : std::nullopt;
            bool clash = false;
            // Both side values are present and the result is one of them, so the dereference
            // always finds a value. For example, if ours changed only field 1 and theirs only
            // field 2, the term gets both changes and no clash.
            fields[f] = *MergeValue(was, std::optional<std::string>((*ours)[f]),
                                    std::optional<std::string>((*theirs)[f]), settle, clash);
            if (clash)
                conflicts.push_back(
                    {"用語「" + Cp932ToUtf8((*ours)[0]) + "」の" + kTermFieldLabels[f],
                     Shown((*ours)[f]), Shown((*theirs)[f])});
        }
        return fields;
    }
};

// An absent key gives an empty optional, which MergeValue reads as "this side does not have the
// term".
std::optional<TermFields> Lookup(const std::vector<KeyedTerm>& terms,
                                 const std::map<std::string, size_t, std::less<>>& index,
                                 const std::string& key) {
    const auto at = index.find(key);
    if (at == index.end())
        return std::nullopt;
    return terms[at->second].fields;
}

void MergeProperties(const TTermList& base, const TTermList& ours, const TTermList& theirs,
                     Merger& merger, TTermList& out) {
    for (const GlossaryProperty& property : kGlossaryProperties) {
        bool clash = false;
        // Properties exist in all three glossaries, so an addition or removal cannot occur and the
        // result always holds a value. An unsettled clash stores ours for now; RunMerge then
        // refuses to save.
        const std::optional<std::string> value =
            MergeValue<std::string>(PropertyText(base, property), PropertyText(ours, property),
                                    PropertyText(theirs, property), merger.settle, clash);
        if (clash)
            merger.conflicts.push_back({"プロパティ「" + std::string(property.caption) + "」",
                                        Shown(PropertyText(ours, property)),
                                        Shown(PropertyText(theirs, property))});
        SetPropertyText(out, property, *value);
    }
}

void MergeTerms(const TTermList& base, const TTermList& ours, const TTermList& theirs,
                Merger& merger, TTermList& out) {
    const std::vector<KeyedTerm> b = KeyedTerms(base), o = KeyedTerms(ours), t = KeyedTerms(theirs);
    // The indexes hold positions in the vectors, so the vectors must stay unchanged while Lookup
    // uses them.
    const auto bi = IndexByKey(b), oi = IndexByKey(o), ti = IndexByKey(t);
    // Keys are gathered from ours, then theirs, then base, each once, and the terms are added in
    // that order: ours keeps its sequence and terms new in theirs follow. Keys found only in base
    // were removed on both sides and add nothing.
    std::vector<std::string> keys;
    std::set<std::string, std::less<>> seen;
    for (const auto* terms : {&o, &t, &b})
        for (const KeyedTerm& term : *terms)
            if (seen.insert(term.key).second)
                keys.push_back(term.key);
    for (const std::string& key : keys) {
        const std::optional<TermFields> merged =
            merger.Term(Lookup(b, bi, key), Lookup(o, oi, key), Lookup(t, ti, key));
        // The term was removed, by agreement, by one side with the other unchanged, or by the
        // chosen side.
        if (!merged)
            continue;
        auto term = std::make_unique<TTerm>((*merged)[0], (*merged)[1], (*merged)[2], (*merged)[3],
                                            (*merged)[4]);
        if (!out.Add(term)) // each side filed it: cannot happen
            throw std::runtime_error("用語「" + Cp932ToUtf8((*merged)[0]) +
                                     "」はどの分類にも入りません");
    }
}

int RunMerge(Invocation& call) {
    Arguments args = ParseArguments(call.args, {{"-o", true}, {"--ours"}, {"--theirs"}},
                                    {"BASE.qmd", "OURS.qmd", "THEIRS.qmd"});
    if (!args.Has("-o"))
        throw UsageError("出力先 -o OUT.qmd が指定されていません");
    if (args.Has("--ours") && args.Has("--theirs"))
        throw UsageError("--ours と --theirs は一緒には使えません");
    int fromStdin = 0;
    for (const std::string& operand : args.operands)
        fromStdin += IsStandardStream(operand) ? 1 : 0;
    // Standard input can be read through only once, so a second "-" would find nothing left.
    if (fromStdin > 1)
        throw UsageError("標準入力 - を読めるのは 1 つのファイルだけです");
    const std::filesystem::path output(args.Value("-o", ""));
    // OUT may be OURS, as git's merge driver has it: every input is read first.
    CheckOutput({}, output);
    if (IsStandardStream(output))
        RefuseTerminalOutput();
    // The merge compares three glossaries and fills a fourth, so they must be separate objects
    // that all stay alive until the save.
    TTermList* sides[3] = {};
    for (int i = 0; i < 3; ++i) {
        sides[i] = &CommandGlossary();
        TStringList dropped;
        LoadGlossary(call, *sides[i], args.operands[static_cast<size_t>(i)], &dropped);
        WarnDropped(call, dropped);
    }
    Merger merger;
    merger.settle = args.Has("--ours")     ? Side::Ours
                    : args.Has("--theirs") ? Side::Theirs
                                           : Side::None;
    TTermList& merged = CommandGlossary();
    MergeProperties(*sides[0], *sides[1], *sides[2], merger, merged);
    MergeTerms(*sides[0], *sides[1], *sides[2], merger, merged);
    // Checked after both passes and before the save, so one unsettled clash leaves the output
    // untouched, while every clash has been reported with both values.
    if (!merger.conflicts.empty()) {
        for (const Conflict& c : merger.conflicts)
            call.Report("衝突: " + c.what + ": OURS " + c.ours + "、THEIRS " + c.theirs);
        throw std::runtime_error("衝突が " + std::to_string(merger.conflicts.size()) +
                                 " 件あるため、何も書き込みませんでした（--ours か --theirs で"
                                 "どちらを採るか決められます）");
    }
    // Reached only with all inputs read and no clash open, which is what allows the output to be
    // the same file as OURS.
    SaveGlossary(call, merged, output);
    return kExitOk;
}

} // namespace

extern const Command kMergeCommand{
    .name = "merge",
    .operands = "BASE.qmd OURS.qmd THEIRS.qmd -o OUT.qmd [--ours | --theirs]",
    .summary = "共通の元から変えた 2 つの用語集を 1 つにまとめます（3 方向マージ）。",
    .help =
        "用語は名前で対応させ、項目ごとに、プロパティはそれぞれにまとめます。片方だけが\n"
        "変えた（加えた、削除した）ものはその変更を採り、両方が同じに変えたものはそのまま\n"
        "採ります。両方が違うように変えた項目（片方が削除し、もう片方が変えた用語も）は衝突で、\n"
        "標準エラー出力に両方の値を示し、何も書き込まずに終了コード 1 で終わります。\n"
        "用語の名前を変えることは、元の名前の削除と新しい名前の追加になります。\n"
        "\n"
        "オプション:\n"
        "  -o OUT.qmd   まとめた用語集の保存先（- なら標準出力）。OURS.qmd と同じでもかまいません\n"
        "  --ours       衝突では OURS.qmd の側を採ります\n"
        "  --theirs     衝突では THEIRS.qmd の側を採ります\n"
        "\n"
        "保存は書き終えてから置き換えます。git のマージドライバーとして使えます（README）。\n",
    .run = RunMerge,
};

} // namespace qm::cli
