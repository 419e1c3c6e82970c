// quillmere-cli find FILE.qmd QUERY: the terms the search finds, best first.
#include "cli/command.h"
#include "cli/json.h"
#include "model/glossaryfile.h"
#include "model/indexcategory.h"
#include "model/parallel.h"
#include "model/searchindex.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>

namespace qm::cli {

namespace {

// The names of the fields, as --field takes them and the output shows them.
constexpr std::string_view kFieldNames[kSearchFieldCount] = {"name", "reading", "spell",
                                                             "explanation", "related"};

// Builds a mask in which bit i stands for kFieldNames[i], so the names must keep the order of the
// search fields; the output uses the same table the other way round. Repeated options are joined:
// name and spell give 1 | 4 = 5, and naming a field twice changes nothing.
unsigned ParseFields(const Arguments& args) {
    const std::vector<std::string> given = args.Values("--field");
    if (given.empty())
        return kAllSearchFields;
    unsigned fields = 0;
    for (const std::string& name : given) {
        const auto* found = std::find(std::begin(kFieldNames), std::end(kFieldNames), name);
        if (found == std::end(kFieldNames))
            throw UsageError(
                "--field に「" + name +
                "」は指定できません（name、reading、spell、explanation、related のどれか）");
        fields |= 1u << (found - std::begin(kFieldNames));
    }
    return fields;
}

// SIZE_MAX stands for no limit.
size_t ParseLimit(const Arguments& args) {
    if (!args.Has("--limit"))
        return SIZE_MAX;
    const std::string_view text = args.Value("--limit", "");
    size_t limit = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    // from_chars stops at the first character that is no digit, so end must be the end of the
    // text: "12x" stops after the 2 and is refused. An empty text, "-1" and a number too large for
    // size_t come back as an error; 0 needs its own test.
    if (error != std::errc() || end != text.data() + text.size() || limit == 0)
        throw UsageError("--limit には 1 以上の整数を指定してください（「" + std::string(text) +
                         "」）");
    return limit;
}

// nullopt for a query with a character no glossary text holds.
std::optional<SearchQuery> ParseQuery(const std::string& text) {
    std::optional<SearchQuery> query;
    try {
        // There are three outcomes: text that cannot be read throws, nullopt is handed on to
        // RunFind, and an empty query is refused below as a usage error.
        query = SearchQuery::FromUtf8(text);
    } catch (const ConversionError& e) {
        throw UsageError(std::string("検索する語が読めません: ") + e.what());
    }
    if (query && query->Empty())
        throw UsageError("検索する語が空です");
    return query;
}

// Texts are held as CP932 and converted on the way out. The value of rank is raised by 1 to give
// the ranks the help text lists, 1 to 10.
void PrintJson(std::ostream& out, const SearchHit& hit) {
    const TTerm& term = *hit.term;
    out << JsonObject()
               .String("name", Cp932ToUtf8(term.Name))
               .String("reading", Cp932ToUtf8(term.Reading))
               .String("category",
                       Cp932ToUtf8(CategoryLabel(term.IndexCategory(), LabelKind::Caption)))
               .String("field", kFieldNames[static_cast<int>(hit.Field())])
               .Number("rank", static_cast<int>(hit.rank) + 1)
               .Text()
        << '\n';
}

// Options and query are checked before the glossary is loaded, so a wrong command line fails
// without the cost of reading the file.
int RunFind(Invocation& call) {
    Arguments args = ParseArguments(call.args, {{"--field", true}, {"--limit", true}, {"--json"}},
                                    {"FILE.qmd", "QUERY"});
    SearchOptions options;
    options.fields = ParseFields(args);
    options.limit = ParseLimit(args);
    const std::optional<SearchQuery> query = ParseQuery(args.operands[1]);
    // Left to the end of the process: freeing a million terms one by one
    // takes about as long as the search.
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    LoadGlossary(call, glossary, args.operands[0], &dropped);
    WarnDropped(call, dropped);
    // Decided only after loading, so the file is treated the same for each query. Finding nothing
    // is no failure: the exit code is that of a search without hits.
    if (!query) {
        call.Warn("検索する語「" + args.operands[1] +
                  "」には Shift_JIS (CP932) で表せない文字があるため、一致する用語はありません");
        return kExitOk;
    }
    // The index is made on threads, each in an arena of its own (parallel.h).
    const LargeHeapSteps heapSteps;
    // The hits point to terms, so the glossary must stay as it is until the last hit is printed.
    const SearchIndex index(glossary);
    const SearchResult result = index.Search(*query, options);
    const bool json = args.Has("--json");
    // The order is the one Search returns and the limit was already given in options, so nothing
    // is sorted or cut here.
    for (const SearchHit& hit : result.hits) {
        if (json)
            PrintJson(call.out, hit);
        else
            call.out << Cp932ToUtf8(hit.term->Name) << '\t'
                     << kFieldNames[static_cast<int>(hit.Field())] << '\n';
    }
    return kExitOk;
}

} // namespace

// A const at namespace scope is visible only in its own source file unless it is declared extern.
// The options named here and in the help text have to agree with the list RunFind gives to
// ParseArguments.
extern const Command kFindCommand{
    .name = "find",
    .operands = "FILE.qmd QUERY [--field name|reading|spell|explanation|related]... [--limit N] "
                "[--json]",
    .summary = "用語名・読み・スペル・説明・関連用語から語を検索し、見つかった用語を表示します。",
    .help =
        "大文字と小文字、全角と半角（半角カナの濁点・半濁点も）、ひらがなとカタカナを区別せず、\n"
        "語の終わりの長音記号「ー」はあってもなくても一致します（ブラウザー と ブラウザ）。\n"
        "ローマ字の検索語は読みのローマ字表記とも照合します（ヘボン式・訓令式のどちらでも、\n"
        "chosakuken と tyosakuken、ん は n・nn・n'、っ は子音を重ねて、ー は母音・- ・なしで）。\n"
        "\n"
        "よく一致したものから順に、1 行に 1 つ、用語名、タブ、一致した欄を表示します。\n"
        "順位: 1 用語名が検索語と同じ、2 読み（ローマ字表記）が同じ、3 用語名が検索語で始まる、\n"
        "4 読みが始まる、5 用語名が含む、6 読みが含む、7 スペル、8 説明に一語として、\n"
        "9 説明に語の一部として、10 関連用語。一語とは、英数字なら前後が英数字でないこと、\n"
        "ほかは ; , / 、 。 と行の区切りで区切られた項目そのものであることです。\n"
        "同じ順位の中では、省ける「ー」を省かずに一致したもの、説明ではより短い説明、\n"
        "より多くの用語に関連用語として挙げられている用語、用語集の順（分類の順、\n"
        "分類の中では一覧の順）の順です。\n"
        "一致する用語がなくても終了コードは 0 です。\n"
        "\n"
        "オプション:\n"
        "  --field 欄   この欄だけを検索します（name 用語名、reading 読み、spell スペル、\n"
        "               explanation 説明、related 関連用語）。繰り返して複数指定できます\n"
        "  --limit N    はじめの N 件だけを表示します\n"
        "  --json       1 行に 1 つの JSON（JSON Lines）で表示します。キーは name、reading、\n"
        "               category（分類の見出し）、field（一致した欄）、rank（順位 1～10）\n",
    .run = RunFind,
};

} // namespace qm::cli
