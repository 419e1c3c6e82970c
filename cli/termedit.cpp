// quillmere-cli add, edit and rm: one term at a time, with the term editor's
// checks and the window's mutual links, each one load, change and atomic save.
#include "cli/command.h"
#include "cli/fileio.h"
#include "model/relatededit.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/term.h"
#include "model/termedits.h"
#include "model/termentry.h"
#include "model/termlist.h"
#include "model/undo.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace qm::cli {

namespace {

constexpr Option kFieldOptions[] = {
    {"--name", true},           {"--reading", true},  {"--spell", true},
    {"--explanation", true},    {"--related", true},  {"--add-related", true},
    {"--remove-related", true}, {"--one-way", false},
};

std::string CrLfLines(std::string_view text) {
    std::string out;
    ForEachLineSpan(text, [&](const LineSpan& line) {
        out.append(text.substr(line.begin, line.end - line.begin));
        if (line.next > line.end)
            out += "\r\n";
    });
    return out;
}

// A field's text from the command line, CP932; what CP932 cannot hold is an
// error naming the field and the character.
std::string FieldText(std::string_view utf8, std::string_view label) {
    try {
        return Utf8ToCp932(utf8);
    } catch (const ConversionError& e) {
        throw ConversionError(e.CodePoint(), "「" + std::string(label) + "」の" + e.what());
    }
}

std::string RelatedName(std::string_view utf8) {
    std::string name = FieldText(utf8, kTermFieldLabels[4]);
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos)
        throw UsageError("関連用語の名前は空にも、改行を含むものにもできません");
    return name;
}

// The name an operand gives, for finding the term.
std::string OperandName(std::string_view utf8) {
    try {
        return Utf8ToCp932(utf8);
    } catch (const ConversionError&) {
        throw std::runtime_error("用語「" + std::string(utf8) + "」はありません");
    }
}

TTerm* FindTerm(const TTermList& glossary, std::string_view utf8) {
    TTerm* term = glossary.FindByName(OperandName(utf8));
    if (!term)
        throw std::runtime_error("用語「" + std::string(utf8) + "」はありません");
    return term;
}

int IndexOf(const std::string& list, std::string_view name) {
    const TStringList names = ReadLines(list);
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

// The related list: --related gives it whole (in order), then --add-related
// and --remove-related edit it entry by entry, keeping the others' bytes.
std::string RelatedList(const Arguments& args, std::string list) {
    if (args.Has("--related")) {
        list.clear();
        for (const std::string& name : args.Values("--related"))
            if (!name.empty())
                list = WithLineAppended(list, RelatedName(name));
    }
    for (const auto& [option, value] : args.given) {
        if (option == "--add-related") {
            const std::string name = RelatedName(value);
            if (IndexOf(list, name) < 0)
                list = WithLineAppended(list, name);
        } else if (option == "--remove-related") {
            const std::string name = RelatedName(value);
            const int at = IndexOf(list, name);
            if (at < 0)
                throw std::runtime_error("関連用語に「" + value + "」はありません");
            list = WithLineRemoved(list, static_cast<size_t>(at));
        }
    }
    return list;
}

// The term the options make of base (empty for add).
std::unique_ptr<TTerm> EditedTerm(const Arguments& args, const TTerm* base) {
    auto term = std::make_unique<TTerm>();
    if (base) {
        term->Name = base->Name;
        term->Reading = base->Reading;
        term->Spell = base->Spell;
        term->Explanation = base->Explanation;
        term->Related = base->Related;
    }
    if (args.Has("--name"))
        term->Name = FieldText(args.Value("--name", ""), kTermFieldLabels[0]);
    if (args.Has("--reading"))
        term->Reading = FieldText(args.Value("--reading", ""), kTermFieldLabels[1]);
    if (args.Has("--spell"))
        term->Spell = FieldText(args.Value("--spell", ""), kTermFieldLabels[2]);
    if (args.Has("--explanation"))
        term->Explanation =
            CrLfLines(FieldText(args.Value("--explanation", ""), kTermFieldLabels[3]));
    term->Related = RelatedList(args, term->Related);
    return term;
}

void Refuse(TermEntryProblem problem) {
    std::string message(TermEntryMessage(problem));
    // The window's two lines, as one line of a message.
    if (const size_t crlf = message.find("\r\n"); crlf != std::string::npos)
        message.replace(crlf, 2, "");
    throw std::runtime_error(message + "（何も書き込みませんでした）");
}

void CheckEntry(const TTerm& term) {
    if (const TermEntryProblem problem = CheckTermEntry(term); problem != TermEntryProblem::None)
        Refuse(problem);
}

void CheckUniqueName(const TTermList& glossary, const TTerm& term, const TTerm* old) {
    const TTerm* same = glossary.FindByName(term.Name);
    if (same && same != old)
        throw std::runtime_error("用語「" + Cp932ToUtf8(term.Name) +
                                 "」はすでにあります（何も書き込みませんでした）");
}

// The glossary of FILE, whole: a save would lose what a load leaves out.
TTermList& LoadWhole(const Invocation& call, const std::filesystem::path& file) {
    if (IsStandardStream(file))
        RefuseTerminalOutput();
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    LoadGlossary(call, glossary, file, &dropped);
    if (!dropped.empty()) {
        throw std::runtime_error(
            "用語集には索引のどの分類にも入らない用語が " + std::to_string(dropped.size()) +
            " 件あり、保存するとなくなるため、書き込みませんでした（resave で保存し直すと、"
            "それらを除いた用語集になります）");
    }
    return glossary;
}

// The window's edit takes a name out of each list it names and appends it
// again, which moves it to the end of lists that keep the same names. Here
// those lists keep their bytes, so that a diff or a merge sees only what
// changed. Returns the lists of the terms named in before and after.
std::vector<std::pair<TTerm*, std::string>> ListsNamed(const TTermList& glossary,
                                                       std::string_view before,
                                                       std::string_view after, const TTerm* self) {
    std::vector<std::pair<TTerm*, std::string>> lists;
    for (const std::string_view related : {before, after}) {
        ForEachLine(related, [&](std::string_view name) {
            TTerm* other = glossary.FindByName(name);
            if (other && other != self &&
                std::none_of(lists.begin(), lists.end(),
                             [&](const auto& l) { return l.first == other; }))
                lists.emplace_back(other, other->Related);
        });
    }
    return lists;
}

// A list left with the same names keeps its bytes; one where the term's new
// name took the place of its old one gets it at the old one's place.
void KeepOrder(const std::vector<std::pair<TTerm*, std::string>>& lists, std::string_view oldName,
               std::string_view newName) {
    for (const auto& [term, before] : lists) {
        TStringList was = ReadLines(before), now = ReadLines(term->Related);
        const auto at = std::find(was.begin(), was.end(), oldName);
        const size_t place = static_cast<size_t>(at - was.begin());
        std::sort(now.begin(), now.end());
        TStringList same = was;
        std::sort(same.begin(), same.end());
        if (same == now) {
            term->Related = before;
            continue;
        }
        if (at == was.end() || oldName == newName)
            continue;
        *at = newName;
        std::sort(was.begin(), was.end());
        if (was == now)
            term->Related = WithLineReplaced(before, place, newName);
    }
}

// A name taken out of the list leaves the named term's list too: else that
// term, still naming this one, would bring it back as a referrer.
void UnlinkDropped(const TTermList& glossary, const TTerm& old, const TTerm& fresh) {
    const TStringList kept = ReadLines(fresh.Related);
    ForEachLine(old.Related, [&](std::string_view name) {
        if (std::find(kept.begin(), kept.end(), name) != kept.end())
            return;
        if (TTerm* other = glossary.FindByName(name); other && other != &old)
            other->RemoveRelated(old.Name);
    });
}

int RunAdd(Invocation& call) {
    Arguments args = ParseArguments(call.args, kFieldOptions, {"FILE.qmd"});
    if (!args.Has("--name"))
        throw UsageError("--name が指定されていません");
    if (args.Has("--remove-related"))
        throw UsageError("--remove-related は edit のオプションです");
    const std::filesystem::path file = args.operands[0];
    TTermList& glossary = LoadWhole(call, file);
    std::unique_ptr<TTerm> fresh = EditedTerm(args, nullptr);
    CheckEntry(*fresh);
    CheckUniqueName(glossary, *fresh, nullptr);
    TChangeRecorder recorder(glossary, {});
    if (!FileTerm(recorder, fresh, nullptr, !args.Has("--one-way")))
        Refuse(TermEntryProblem::NoCategory); // checked above: cannot happen
    SaveGlossary(call, glossary, file);
    return kExitOk;
}

int RunEdit(Invocation& call) {
    Arguments args = ParseArguments(call.args, kFieldOptions, {"FILE.qmd", "NAME"});
    const std::filesystem::path file = args.operands[0];
    const bool anyField = std::any_of(args.given.begin(), args.given.end(),
                                      [](const auto& g) { return g.first != "--one-way"; });
    if (!anyField)
        throw UsageError("変更する項目が指定されていません");
    TTermList& glossary = LoadWhole(call, file);
    TTerm* old = FindTerm(glossary, args.operands[1]);
    std::unique_ptr<TTerm> fresh = EditedTerm(args, old);
    CheckEntry(*fresh);
    CheckUniqueName(glossary, *fresh, old);
    if (fresh->Equals(old)) {
        if (IsStandardStream(file))
            SaveGlossary(call, glossary, file);
        return kExitOk;
    }
    const bool mutual = !args.Has("--one-way");
    const auto lists = ListsNamed(glossary, old->Related, fresh->Related, old);
    const std::string oldName = old->Name, newName = fresh->Name;
    if (mutual)
        UnlinkDropped(glossary, *old, *fresh);
    TChangeRecorder recorder(glossary, {});
    // Filed anew and the old version removed, so that it lands at its sorted
    // place, in another category if need be, as the window does it.
    if (!FileTerm(recorder, fresh, old, mutual))
        Refuse(TermEntryProblem::NoCategory);
    recorder.Remove(old);
    KeepOrder(lists, oldName, newName);
    SaveGlossary(call, glossary, file);
    return kExitOk;
}

int RunRemove(Invocation& call) {
    Arguments args = ParseArguments(call.args, {{"--one-way", false}}, {"FILE.qmd", "NAME"});
    const std::filesystem::path file = args.operands[0];
    TTermList& glossary = LoadWhole(call, file);
    TTerm* term = FindTerm(glossary, args.operands[1]);
    TChangeRecorder recorder(glossary, {});
    DeleteTerm(recorder, term, !args.Has("--one-way"));
    SaveGlossary(call, glossary, file);
    return kExitOk;
}

constexpr std::string_view kFieldsHelp =
    "項目:\n"
    "  --name N             用語名\n"
    "  --reading R          読み（全角のひらがなかカタカナ。名前が全角で始まるときは必須）\n"
    "  --spell S            スペル\n"
    "  --explanation E      説明（改行 LF は用語集では CR LF になります）\n"
    "  --related R          関連用語（繰り返して指定します。edit では一覧を置き換えます。\n"
    "                       --related \"\" で空にします）\n";

constexpr std::string_view kRulesHelp =
    "\n"
    "用語追加ダイアログと同じ規則で確かめます。名前が全角で始まる用語には読みが要り、\n"
    "読みは全角で始まり、索引のどれかの分類に入らなければなりません。同じ名前の用語が\n"
    "すでにあるときも断ります。関連用語は相互に保たれます: 関連用語に挙げた用語は、\n"
    "この用語を関連用語に持つようになり、この用語を挙げている用語は、この用語の関連用語\n"
    "に入ります（--one-way では、この用語の一覧だけを変えます）。\n"
    "Shift_JIS (CP932) で表せない文字があるときは、その文字を示します。断ったときは何も\n"
    "書き込まずに終了コード 1 で終わります。保存は書き終えてから置き換えます。失敗しても\n"
    "元のファイルはそのまま残ります。用語は保存し直したときと同じく分類ごとに並びます。\n"
    "FILE.qmd が - なら、標準入力の用語集を変えて標準出力に書きます。\n";

std::string AddHelp() {
    return std::string(kFieldsHelp) + "  --one-way            関連用語を相互にしません\n" +
           std::string(kRulesHelp);
}

std::string EditHelp() {
    return "用語 NAME の、指定した項目だけを変えます（--name で名前も変えられます）。\n\n" +
           std::string(kFieldsHelp) +
           "  --add-related R      関連用語を一覧の最後に加えます（繰り返せます）\n"
           "  --remove-related R   関連用語を一覧から除きます（繰り返せます）\n"
           "  --one-way            関連用語を相互にしません\n" +
           std::string(kRulesHelp) + "変えたあとの用語が今と同じなら、ファイルは書き込みません。\n";
}

const std::string kAddHelp = AddHelp();
const std::string kEditHelp = EditHelp();

} // namespace

extern const Command kAddCommand{
    .name = "add",
    .operands = "FILE.qmd --name N [--reading R] [--spell S] [--explanation E] [--related R]...",
    .summary = "用語を 1 つ加えて保存します。",
    .help = kAddHelp,
    .run = RunAdd,
};

extern const Command kEditCommand{
    .name = "edit",
    .operands = "FILE.qmd NAME [--name N] [--reading R] [--spell S] [--explanation E] "
                "[--related R]... [--add-related R]... [--remove-related R]...",
    .summary = "用語を 1 つ変えて保存します（指定した項目だけを変えます）。",
    .help = kEditHelp,
    .run = RunEdit,
};

extern const Command kRemoveCommand{
    .name = "rm",
    .operands = "FILE.qmd NAME [--one-way]",
    .summary = "用語を 1 つ削除して保存します。",
    .help = "用語 NAME を削除します。NAME を関連用語に挙げている用語からも、その名前を除きます\n"
            "（--one-way では除きません）。保存は書き終えてから置き換えます。失敗しても元の\n"
            "ファイルはそのまま残ります。FILE.qmd が - なら、標準入力の用語集を変えて\n"
            "標準出力に書きます。\n",
    .run = RunRemove,
};

} // namespace qm::cli
