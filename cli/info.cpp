// quillmere-cli info FILE.qmd: the glossary's nine properties.
#include "cli/command.h"
#include "cli/fileio.h"
#include "model/atomicfile.h"
#include "model/glossaryfile.h"
#include "model/glossaryheader.h"
#include "model/properties.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/termlist.h"

#include <filesystem>
#include <ostream>

namespace qm::cli {

namespace {

// "key: first line", and every further line indented by two blanks, so that
// no line of a value can be taken for a key.
void PrintText(std::ostream& out, std::string_view key, std::string_view utf8) {
    out << key << ':';
    if (!utf8.empty())
        out << ' ';
    ForEachLineSpan(utf8, [&](const LineSpan& line) {
        out << utf8.substr(line.begin, line.end - line.begin);
        if (line.next > line.end)
            out << "\n  ";
    });
    out << '\n';
}

// The properties are all in the header: a regular file whose header a load
// takes is read that far, and its records are left unread. Anything else is
// loaded, so that what is wrong with it is said as a load says it.
bool ReadHeaderOnly(const std::filesystem::path& path, TTermList& glossary) {
    std::error_code error;
    if (IsStandardStream(path) || !std::filesystem::is_regular_file(path, error))
        return false;
    try {
        FileSource source(path);
        return ReadGlossaryHeader(source, source.Size(), glossary).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

int RunInfo(Invocation& call) {
    Arguments args = ParseArguments(call.args, {}, {"FILE.qmd"});
    TTermList header;
    TTermList loaded;
    const bool headerOnly = ReadHeaderOnly(args.operands[0], header);
    if (!headerOnly)
        LoadGlossary(call, loaded, args.operands[0]);
    const TTermList& glossary = headerOnly ? header : loaded;
    for (const GlossaryProperty& property : kGlossaryProperties) {
        if (property.kind == GlossaryProperty::Kind::Switch)
            call.out << property.Key() << ": " << (glossary.*property.flag ? "yes" : "no") << '\n';
        else
            PrintText(call.out, property.Key(), Cp932ToUtf8(glossary.*property.text));
    }
    return kExitOk;
}

} // namespace

extern const Command kInfoCommand{
    .name = "info",
    .operands = "FILE.qmd",
    .summary = "用語集のプロパティ（タイトル、HTML保存先、編集者など 9 項目）を表示します。",
    .help = "一行に一つ、「名前: 値」の形で、用語集ファイルの順に表示します。名前は set の\n"
            "オプションの名前です。複数行の値（見出し文章）の 2 行目からは、行頭に空白を二つ\n"
            "付けて表示します。yes/no の項目は yes か no です。FILE.qmd が - なら標準入力から\n"
            "読みます。\n",
    .run = RunInfo,
};

} // namespace qm::cli
