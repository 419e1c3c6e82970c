// quillmere-cli diff A.qmd B.qmd: what B has that A has not, term by term and
// field by field, and the properties; the exit status of diff(1).
#include "cli/command.h"
#include "cli/fileio.h"
#include "cli/json.h"
#include "cli/termpairs.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <new>
#include <ostream>

namespace qm::cli {

namespace {

// The same value as kExitError, so a failure must not leave this command as 1; WithTroubleAs2
// turns it into 2.
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

// The JSON form escapes line breaks, so a value of several lines still takes one line of output.
std::string Shown(std::string_view cp932) {
    return JsonString(Cp932ToUtf8(cp932));
}

// Relies on kTermFieldKeys having the order of TermFields. Empty fields are written too, whereas
// ListTerm leaves them out.
std::string TermJson(const TermFields& fields) {
    JsonObject object;
    for (size_t f = 0; f < fields.size(); ++f)
        object.String(kTermFieldKeys[f], Cp932ToUtf8(fields[f]));
    return object.Text();
}

// Items must be finished JSON, as nothing is escaped here. A length above 1 means an item already
// follows the bracket: no items give [], two give [x,y].
std::string Joined(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items)
        out.append(out.size() > 1 ? "," : "").append(item);
    return out + "]";
}

// Both forms of the result are gathered side by side, and Compare prints one of them. Any looks at
// text alone, so code that adds a JSON entry must add a text line too, or --json would say "same"
// and the exit status would be 0.
struct Differences {
    std::vector<std::string> text;                                // lines for people
    std::vector<std::string> properties, removed, added, changed; // JSON
    bool Any() const { return !text.empty(); }
};

void CompareProperties(const TTermList& a, const TTermList& b, Differences& d) {
    for (const GlossaryProperty& property : kGlossaryProperties) {
        const std::string before = PropertyText(a, property), after = PropertyText(b, property);
        // Compared as the CP932 text; the conversion to UTF-8 is for the output only.
        if (before == after)
            continue;
        d.text.push_back("プロパティ「" + std::string(property.caption) + "」: " + Shown(before) +
                         " → " + Shown(after));
        d.properties.push_back(JsonObject()
                                   .String("property", property.Key())
                                   .String("old", Cp932ToUtf8(before))
                                   .String("new", Cp932ToUtf8(after))
                                   .Text());
    }
}

// fields[0] is the name and goes into the heading, so the loop starts at 1. The sign brings its
// own space ("- ", "+ ") and is empty when TextOf lists a glossary without comparing.
void ListTerm(std::string_view sign, const TermFields& fields, Differences& d) {
    d.text.push_back(std::string(sign) + "用語「" + Cp932ToUtf8(fields[0]) + "」");
    for (size_t f = 1; f < fields.size(); ++f)
        if (!fields[f].empty())
            d.text.push_back("    " + std::string(kTermFieldLabels[f]) + ": " + Shown(fields[f]));
}

// Three passes give the order removed, added, changed. With x and y in A, and z and an altered y
// in B, the headings are - x, + z, ~ y. Removed terms follow A's order, the other two B's.
void CompareTerms(const TTermList& a, const TTermList& b, Differences& d) {
    const std::vector<KeyedTerm> before = KeyedTerms(a), after = KeyedTerms(b);
    // The values in inBefore are positions in before, so that vector must keep its order while the
    // index is in use.
    const auto inBefore = IndexByKey(before), inAfter = IndexByKey(after);
    for (const KeyedTerm& term : before) {
        if (inAfter.find(term.key) == inAfter.end()) {
            ListTerm("- ", term.fields, d);
            d.removed.push_back(TermJson(term.fields));
        }
    }
    for (const KeyedTerm& term : after) {
        if (inBefore.find(term.key) == inBefore.end()) {
            ListTerm("+ ", term.fields, d);
            d.added.push_back(TermJson(term.fields));
        }
    }
    for (const KeyedTerm& term : after) {
        const auto was = inBefore.find(term.key);
        // Terms found only in B were listed by the second pass. The end test must come first, as
        // was->second does not exist for them.
        if (was == inBefore.end() || before[was->second].fields == term.fields)
            continue;
        const TermFields& old = before[was->second].fields;
        d.text.push_back("~ 用語「" + Cp932ToUtf8(term.fields[0]) + "」");
        std::vector<std::string> fields;
        for (size_t f = 1; f < old.size(); ++f) {
            if (old[f] == term.fields[f])
                continue;
            d.text.push_back("    " + std::string(kTermFieldLabels[f]) + ": " + Shown(old[f]) +
                             " → " + Shown(term.fields[f]));
            fields.push_back(JsonObject()
                                 .String("field", kTermFieldKeys[f])
                                 .String("old", Cp932ToUtf8(old[f]))
                                 .String("new", Cp932ToUtf8(term.fields[f]))
                                 .Text());
        }
        d.changed.push_back(JsonObject()
                                .String("name", Cp932ToUtf8(term.fields[0]))
                                .Json("fields", Joined(fields))
                                .Text());
    }
}

// Both glossaries are loaded and compared before anything goes to call.out, so a load that throws
// leaves no partial result there.
int Compare(Invocation& call, const Arguments& args) {
    TTermList& a = CommandGlossary();
    TTermList& b = CommandGlossary();
    TStringList dropped;
    LoadGlossary(call, a, args.operands[0], &dropped);
    WarnDropped(call, dropped);
    // Emptied so that the second warning is about B alone.
    dropped.clear();
    LoadGlossary(call, b, args.operands[1], &dropped);
    WarnDropped(call, dropped);
    Differences d;
    CompareProperties(a, b, d);
    CompareTerms(a, b, d);
    if (args.Has("--json")) {
        call.out << JsonObject()
                        .Bool("same", !d.Any())
                        .Json("properties", Joined(d.properties))
                        .Json("removed", Joined(d.removed))
                        .Json("added", Joined(d.added))
                        .Json("changed", Joined(d.changed))
                        .Text()
                 << '\n';
    } else {
        for (const std::string& line : d.text)
            call.out << line << '\n';
    }
    // The status is the same with and without --json.
    return d.Any() ? kExitDiffer : kExitOk;
}

// The glossary as lines of text, for git's line diff: every property, then
// every term with its fields below it.
int TextOf(Invocation& call, const std::filesystem::path& file) {
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    LoadGlossary(call, glossary, file, &dropped);
    WarnDropped(call, dropped);
    // Serves only as the list of lines that ListTerm appends to. Nothing is compared, so Any is
    // not asked and success is 0 whatever the glossary holds.
    Differences d;
    for (const GlossaryProperty& property : kGlossaryProperties)
        d.text.push_back("プロパティ「" + std::string(property.caption) +
                         "」: " + Shown(PropertyText(glossary, property)));
    for (const KeyedTerm& term : KeyedTerms(glossary))
        ListTerm("", term.fields, d);
    for (const std::string& line : d.text)
        call.out << line << '\n';
    return kExitOk;
}

// Picks the mode before parsing, because the two modes take different options and numbers of
// operands. After "--" the word is an operand: "-- --textconv B.qmd" gives false.
bool AsksForText(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--textconv")
            return true;
    }
    return false;
}

// 1 says "they differ", so trouble is 2, as diff(1) has it.
template <typename Work> int WithTroubleAs2(const Invocation& call, Work work) {
    // bad_alloc derives from std::exception, so its handler has to stand first to give its own
    // message.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        call.Report("メモリが足りません");
    } catch (const std::exception& e) {
        call.Report(e.what());
    }
    return kExitTrouble;
}

int RunDiff(Invocation& call) {
    if (AsksForText(call.args)) {
        // Parsed outside WithTroubleAs2, so that a UsageError reaches the dispatcher, which adds
        // the pointer to --help. That status is 2 as well.
        Arguments args = ParseArguments(call.args, {{"--textconv"}}, {"FILE.qmd"});
        return WithTroubleAs2(call, [&] { return TextOf(call, args.operands[0]); });
    }
    Arguments args = ParseArguments(call.args, {{"--json"}}, {"A.qmd", "B.qmd"});
    // The first load would use up standard input and leave nothing for the second.
    if (IsStandardStream(args.operands[0]) && IsStandardStream(args.operands[1]))
        throw UsageError("標準入力 - を読めるのは A.qmd か B.qmd のどちらか一方だけです");
    return WithTroubleAs2(call, [&] { return Compare(call, args); });
}

} // namespace

// A const at namespace scope is local to its source file unless declared extern, and a command
// table elsewhere could not point to it.
extern const Command kDiffCommand{
    .name = "diff",
    .operands = "A.qmd B.qmd [--json] | --textconv FILE.qmd",
    .summary = "2 つの用語集の違い（用語の追加・削除・変更とプロパティ）を表示します。",
    .help =
        "用語は名前で対応させます（同じ名前が 2 つ以上あるときは、並びの順に対応させます）。\n"
        "A.qmd になく B.qmd にある用語を「+」、その逆を「-」、両方にあって項目の違う用語を\n"
        "「~」で示し、その下に違う項目を「読み: \"旧\" → \"新\"」の形で続けます。値は JSON の\n"
        "文字列の形で書きます（改行は \\r\\n）。違うプロパティは「プロパティ「タイトル」: …」。\n"
        "並びは プロパティ、削除、追加、変更 の順で、用語はそれぞれ用語集の並びの順です。\n"
        "\n"
        "オプション:\n"
        "  --json   1 行の JSON で表示します。キーは same（違いがないとき true）、\n"
        "           properties（property, old, new の配列）、removed と added（name, reading,\n"
        "           spell, explanation, related の配列）、changed（name と fields: field, old,\n"
        "           new の配列）\n"
        "  --textconv FILE.qmd\n"
        "           1 つの用語集を、プロパティと用語の項目を 1 行ずつの文字で表示します。git\n"
        "           の diff の textconv に使います（README）\n"
        "\n"
        "A.qmd か B.qmd の一方が - なら標準入力から読みます。\n"
        "終了コード: 0 違いがない、1 違いがある、2 使い方の誤りか、ファイルが読めない（diff\n"
        "と同じです）。\n",
    .run = RunDiff,
};

} // namespace qm::cli
