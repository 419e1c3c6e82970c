// quillmere-cli check FILE.qmd [--json]: what the glossary file holds, per category.
#include "cli/command.h"
#include "cli/fileio.h"
#include "cli/json.h"
#include "model/glossaryfile.h"
#include "model/indexcategory.h"
#include "model/properties.h"
#include "model/sjis.h"
#include "model/termlist.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace qm::cli {

namespace {

// Category labels are held in CP932, while both the JSON keys and the plain listing are written in
// UTF-8.
std::string Caption(int category) {
    return Cp932ToUtf8(CategoryLabel(category, LabelKind::Caption));
}

// One object: {"terms":N,"categories":{"数":N,…},"dropped":[…],"properties":{…}}.
std::string CheckJson(const TTermList& glossary, const TStringList& dropped) {
    JsonObject categories;
    for (int c = 0; c < CategoryCount; ++c)
        categories.Number(Caption(c), glossary.Bin(c).Count());
    // The JSON carries every dropped name, unlike the plain listing, which stops at
    // kDroppedNamesShown.
    TStringList droppedNames;
    for (const auto& name : dropped)
        droppedNames.push_back(Cp932ToUtf8(name));
    JsonObject properties;
    // The table holds pointers to members of the glossary, and kind tells which of the two to
    // follow: flag for a switch, text for the rest. A property added to the table appears here
    // without further change.
    for (const GlossaryProperty& property : kGlossaryProperties) {
        if (property.kind == GlossaryProperty::Kind::Switch)
            properties.Bool(property.Key(), glossary.*property.flag);
        else
            properties.String(property.Key(), Cp932ToUtf8(glossary.*property.text));
    }
    return JsonObject()
        .Number("terms", glossary.Count())
        .Json("categories", categories.Text())
        .Json("dropped", JsonArray(droppedNames))
        .Json("properties", properties.Text())
        .Text();
}

int RunCheck(Invocation& call) {
    Arguments args = ParseArguments(call.args, {{"--json"}}, {"FILE.qmd"});
    // The operand is sure to exist, since ParseArguments throws when the count differs from the
    // names it was given.
    const std::filesystem::path input = args.operands[0];
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    // A failed load leaves by an exception, which Dispatch reports, so nothing has been printed by
    // then. Dropped terms are not a failure: the exit status stays kExitOk.
    LoadGlossary(call, glossary, input, &dropped);
    if (args.Has("--json")) {
        call.out << CheckJson(glossary, dropped) << '\n';
        return kExitOk;
    }
    call.out << "用語数: " << glossary.Count() << '\n';
    for (int c = 0; c < CategoryCount; ++c)
        call.out << Caption(c) << ": " << glossary.Bin(c).Count() << '\n';
    call.out << "分類できずに除いた用語: " << dropped.size() << '\n';
    // With 13 dropped names and a limit of 10, ten are listed and the line after them says 3 more.
    const size_t shown = std::min(dropped.size(), kDroppedNamesShown);
    for (size_t i = 0; i < shown; ++i)
        call.out << "  「" << Cp932ToUtf8(dropped[i]) << "」\n";
    if (shown < dropped.size())
        call.out << "  …ほか " << dropped.size() - shown << " 件\n";
    return kExitOk;
}

} // namespace

extern const Command kCheckCommand{
    .name = "check",
    .operands = "FILE.qmd [--json]",
    .summary = "用語集ファイルを読み込み、用語の数を索引の分類ごとに表示します。",
    .help =
        "表示するのは、読み込んだ用語の数、37 の分類（数、Ａ～Ｚ、あ～わ）それぞれの用語の数、\n"
        "そしてどの分類にも入らないため読み込まれなかった用語の名前（多いときは初めの 10 "
        "件）です。\n"
        "FILE.qmd が - のときは標準入力から読みます。\n"
        "\n"
        "  --json  同じことを、用語集のプロパティも加えて、一つの JSON オブジェクト（UTF-8）で\n"
        "          表示します: {\"terms\": 用語の数, \"categories\": {分類の見出し: 数, …},\n"
        "          \"dropped\": [除いた用語の名前（すべて）, …], \"properties\": {\"title\": …, "
        "…}}\n"
        "          プロパティの名前は set のオプションの名前です。\n"
        "\n"
        "終了コード: 0 読み込めた、1 ファイルが読めないか壊れている（理由を表示します）。\n",
    .run = RunCheck,
};

} // namespace qm::cli
