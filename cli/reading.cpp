// quillmere-cli reading NAME…: the suggested kana reading of each name.
#include "cli/command.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/termlist.h"
#include "reading/suggester.h"

#include <optional>
#include <ostream>

namespace qm::cli {

namespace {

// names keeps the command line's order and its duplicates. glossary is empty when the option is
// absent, which differs from an option given with an empty value.
struct ReadingArguments {
    std::vector<std::string> names;
    std::optional<std::string> glossary;
};

// Like ParseArguments, but for any number of names.
ReadingArguments ParseReadingArguments(const std::vector<std::string>& args) {
    ReadingArguments parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters, so it is a name here and not standard input;
        // an empty argument is a name too. After "--" everything is a name: "-- -x" gives the name
        // "-x".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.names.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--glossary") {
            if (i + 1 >= args.size())
                throw UsageError("オプション --glossary の値がありません");
            // The next argument is taken whatever it looks like, even one starting with "-", and
            // ++i keeps it from being read again as a name. When the option is repeated, the last
            // value wins.
            parsed.glossary = args[++i];
        } else if (arg.starts_with("--glossary=")) {
            // Cut at the first "=", so "--glossary=a=b.qmd" gives "a=b.qmd".
            parsed.glossary = arg.substr(arg.find('=') + 1);
        } else {
            // Names the option without its value: "--foo=1" is reported as "--foo". Without a "=",
            // find gives npos and the whole argument is shown.
            throw UsageError("不明なオプション「" + arg.substr(0, arg.find('=')) + "」です");
        }
    }
    if (parsed.names.empty())
        throw UsageError("NAME が指定されていません");
    return parsed;
}

int RunReading(Invocation& call) {
    const ReadingArguments args = ParseReadingArguments(call.args);
    // Stays default-constructed without --glossary; Suggest gets its address either way.
    reading::TGlossaryReadings known;
    if (args.glossary) {
        // Left to the end of the process, as the other commands leave theirs.
        TTermList& glossary = CommandGlossary();
        LoadGlossary(call, glossary, *args.glossary);
        known = reading::TGlossaryReadings(glossary);
    }
    const reading::TReadingSuggester suggester;
    bool reasonTold = false;
    bool allRead = true;
    for (const auto& name : args.names) {
        std::string cp932;
        try {
            cp932 = Utf8ToCp932(name);
        } catch (const ConversionError& e) {
            call.Warn("「" + name + "」: " + e.what());
            // The row is written even for a name CP932 cannot hold, with an empty reading, so that
            // the output keeps one line per name in the order given.
            call.out << name << "\t\n";
            allRead = false;
            continue;
        }
        const reading::TReadingSuggestion s = suggester.Suggest(cp932, &known);
        call.out << name << '\t' << Cp932ToUtf8(s.Reading) << '\n';
        if (s.Complete())
            continue;
        // From here on the name counts against the exit code, whether or not a warning follows.
        // With no dictionary, the second and later names without a reading get no message, since
        // the reason was told once.
        allRead = false;
        if (s.Partial()) {
            std::string parts;
            // Two unread pieces A and B come out as 「A」、「B」; the separator is left off only before
            // the first.
            for (const auto& piece : s.Unread)
                parts += (parts.empty() ? "「" : "、「") + Cp932ToUtf8(piece) + "」";
            call.Warn("「" + name + "」の読みは一部だけです（読めなかった部分: " + parts + "）");
        } else if (!suggester.Available() && !reasonTold) {
            call.Warn(suggester.UnavailableReason());
            reasonTold = true;
        } else if (suggester.Available()) {
            call.Warn("「" + name + "」の読みは候補がありません");
        }
    }
    // One incomplete name among many is enough for kExitError, though every name has had its row
    // by then.
    return allRead ? kExitOk : kExitError;
}

} // namespace

extern const Command kReadingCommand{
    .name = "reading",
    .operands = "NAME… [--glossary FILE.qmd]",
    .summary = "用語名の読み（ひらがな）の候補を表示します。",
    .help = "名前ごとに 1 行、「名前<タブ>読みの候補」を表示します（候補がなければ読みは空）。\n"
            "かなの名前はそのまま、漢字を含む名前は MeCab（辞書 UniDic、Debian の "
            "unidic-mecab）で読み、\n"
            "数はまとめて読みます。\n"
            "辞書が知らない英単語は書かれたまま残し、標準エラーに「一部だけ」と伝えます。\n"
            "辞書がないときは、かなの名前だけに候補を出し、その理由を一度だけ伝えます。\n"
            "すべての名前に完全な候補が出たときだけ終了コード 0、そうでなければ 1 です。\n"
            "\n"
            "オプション:\n"
            "  --glossary FILE.qmd  用語集の用語の読みを先に使います（「文字化け対策」は\n"
            "                       用語「文字化け」の読みを使い、残りを MeCab で読みます）\n",
    .run = RunReading,
};

} // namespace qm::cli
