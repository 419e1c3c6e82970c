/*
 * Turns a command line into one command's run and an exit status, and gives the commands their
 * shared tools. Dispatch answers the help and version requests itself, otherwise finds the
 * command, wraps arguments, streams and progress display in an Invocation and calls run. Commands
 * signal failure by throwing, and Dispatch turns that into a message and a status, while Finish
 * checks that the output was really written. LoadGlossary and SaveGlossary treat a file and a
 * standard stream alike for the caller, and close their progress step only after success.
 */
#include "cli/command.h"

#include "cli/fileio.h"
#include "generated/version.h"
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/termlist.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace qm::cli {

namespace {

constexpr std::string_view kProgram = "quillmere-cli";

// Matches the whole name, letter case included, and gives null when there is none.
const Command* FindCommand(std::span<const Command* const> commands, std::string_view name) {
    for (const Command* command : commands)
        if (command->name == name)
            return command;
    return nullptr;
}

// Edits (insert, delete or replace a byte, swap two neighbours) that make a into b.
size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the cost of turning the first i bytes of a into the first j bytes of b. Row 0 and
    // column 0 are pure insertions and deletions. It counts bytes, so one replaced kana in UTF-8
    // can cost up to three.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            // Two neighbours in swapped order cost one edit instead of two replacements: "fidn" to
            // "find" takes d[2][2], which is 0, plus 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The command a mistyped name most likely meant: the nearest within a third
// of its length (one edit at least), or one that begins with the name.
const Command* NearestCommand(std::span<const Command* const> commands, std::string_view name) {
    const Command* nearest = nullptr;
    // A name of five letters gives 2, so one edit is accepted; six letters give 3, so two edits
    // are.
    size_t best = std::max<size_t>(1, name.size() / 3) + 1; // one more than allowed
    for (const Command* command : commands) {
        // An abbreviation would be far off by plain distance: "c" is four insertions away from
        // "check". Counting it as 1 keeps it within the limit for a name of any length.
        const size_t distance =
            command->name.starts_with(name) ? 1 : EditDistance(name, command->name);
        // Strictly less, so of equally near commands the first in the table wins.
        if (distance < best) {
            best = distance;
            nearest = command;
        }
    }
    return nearest;
}

int UnknownCommand(std::span<const Command* const> commands, std::ostream& err,
                   std::string_view name);

bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

bool IsVersion(std::string_view arg) {
    return arg == "--version" || arg == "-V";
}

// --help counts only where options count, before a "--".
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--")
            return false;
        if (IsHelp(arg))
            return true;
    }
    return false;
}

void PrintOverview(std::span<const Command* const> commands, std::ostream& out) {
    size_t width = 0;
    for (const Command* command : commands)
        width = std::max(width, command->name.size());
    out << "使い方: " << kProgram << " コマンド [引数...]\n\n"
        << "Quillmere の用語集ファイル (.qmd) を、画面を使わずに調べ、作り、書き出します。\n\n"
        << "コマンド:\n";
    for (const Command* command : commands) {
        // width is the longest name, so the subtraction cannot wrap below zero. If the longest has
        // six letters, "check" is followed by three spaces and the summaries line up.
        out << "  " << command->name << std::string(width + 2 - command->name.size(), ' ')
            << command->summary << '\n';
    }
    out << "\nオプション:\n"
        << "  -h, --help     この説明を表示します\n"
        << "  -V, --version  バージョンを表示します\n"
        << "\n各コマンドの説明は「" << kProgram << " コマンド --help」か「" << kProgram
        << " help コマンド」で表示します。\n"
        << "ファイルの代わりの - は、どのコマンドでも、読むファイルなら標準入力、書くファイル\n"
        << "なら標準出力です（set - は標準入力の用語集を変えて標準出力に書きます）。\n"
        << "用語集を標準出力に書くのは、それが端末でないときだけです。\n"
        << "出力先が入力と同じファイルのときは、resave と merge（-o OURS）のほかは何も書かずに\n"
        << "エラーで終わります。\n"
        << "1 秒を超える仕事は、標準エラー出力が端末のときだけ進み具合を表示します\n"
        << "（表示するまでの秒数は環境変数 QUILLMERE_PROGRESS_DELAY、既定は 1）。\n"
        << "終了コード: 0 成功、1 エラー、2 使い方の誤り、3 lint が問題を見つけた。\n"
        << "diff は違いがあれば 1、読めないときは 2 で、diff(1) と同じです。merge は衝突が\n"
        << "あれば 1 です。\n";
}

void PrintUsageLine(const Command& command, std::ostream& out) {
    out << "使い方: " << kProgram << ' ' << command.name;
    if (!command.operands.empty())
        out << ' ' << command.operands;
    out << '\n';
}

void PrintHelp(const Command& command, std::ostream& out) {
    PrintUsageLine(command, out);
    out << '\n' << command.summary << '\n';
    if (!command.help.empty())
        out << '\n' << command.help;
    // Help text may come with or without a final newline; the output ends with one in both cases.
    if (!command.help.empty() && command.help.back() != '\n')
        out << '\n';
}

int UsageFailure(std::ostream& err, std::string_view message) {
    err << kProgram << ": " << message << '\n'
        << "コマンドの一覧は「" << kProgram << " --help」で表示します。\n";
    return kExitUsage;
}

int UnknownCommand(std::span<const Command* const> commands, std::ostream& err,
                   std::string_view name) {
    std::string message = "「" + std::string(name) + "」というコマンドはありません";
    if (const Command* nearest = NearestCommand(commands, name))
        message += "（「" + std::string(nearest->name) + "」のことですか？）";
    return UsageFailure(err, message);
}

// A status of 0 is only true if what was printed arrived.
int Finish(int status, std::ostream& out, std::ostream& err) {
    // Without the flush, a write error could still be hidden in the buffer when the stream is
    // tested. Only a success is changed into kExitError; a status that already tells of a failure
    // is kept.
    out.flush();
    if (status == kExitOk && !out) {
        err << kProgram << ": 標準出力に書き込めません\n";
        return kExitError;
    }
    return status;
}

} // namespace

namespace {

// One line in one piece: standard error writes at every <<, and an import may
// report a million lines.
void WriteLine(std::ostream& err, std::string_view command, std::string_view prefix,
               std::string_view message) {
    std::string line;
    // The 4 covers the space, the colon with its space, and the newline, so the line is built with
    // one allocation.
    line.reserve(kProgram.size() + command.size() + prefix.size() + message.size() + 4);
    line.append(kProgram).append(" ").append(command).append(": ").append(prefix);
    line.append(message).append("\n");
    err << line;
}

} // namespace

// Clears the progress display before writing, so that the message does not run into it. progress
// may be null, in which case there is nothing to clear.
void Invocation::Report(std::string_view message) const {
    if (progress)
        progress->Clear();
    WriteLine(err, command.name, "", message);
}

void Invocation::Warn(std::string_view message) const {
    if (progress)
        progress->Clear();
    WriteLine(err, command.name, "警告: ", message);
}

// Without a display it hands out a default Progress, so callers can pass the result on without a
// test of their own.
Progress Invocation::Step(std::string title, ProgressUnit unit) const {
    return progress ? progress->Step(std::move(title), unit) : Progress();
}

void Invocation::StepDone() const {
    if (progress)
        progress->Done();
}

// The result is a view of the stored value or of the fallback, so it must not outlive either. For
// an option given twice, this is the last value; Values has them all in the order given.
std::string_view Arguments::Value(std::string_view option, std::string_view fallback) const {
    auto it = options.find(option);
    return it == options.end() ? fallback : std::string_view(it->second);
}

std::vector<std::string> Arguments::Values(std::string_view option) const {
    std::vector<std::string> values;
    for (const auto& [name, value] : given)
        if (name == option)
            values.push_back(value);
    return values;
}

// Lets a command write its options in braces at the call. The span refers to the caller's list,
// which lasts until the call returns.
Arguments ParseArguments(const std::vector<std::string>& args,
                         std::initializer_list<Option> options,
                         std::initializer_list<std::string_view> operandNames) {
    return ParseArguments(args, std::span<const Option>(options.begin(), options.size()),
                          operandNames);
}

Arguments ParseArguments(const std::vector<std::string>& args, std::span<const Option> options,
                         std::initializer_list<std::string_view> operandNames) {
    Arguments parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is an operand, as it stands for a standard stream, and so is an empty
        // argument. After "--" everything is an operand, even with a leading dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only long options are split, at the first equals sign: "--title=a=b" gives "--title" and
        // "a=b". A short option with "=" is looked up whole.
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        auto option = std::find_if(options.begin(), options.end(),
                                   [&](const Option& o) { return o.name == name; });
        if (option == options.end())
            throw UsageError("不明なオプション「" + name + "」です");
        if (option->takesValue && !value) {
            if (i + 1 >= args.size())
                throw UsageError("オプション " + name + " の値がありません");
            // The next argument is taken as the value whatever it looks like, even with a leading
            // dash, and the increment keeps the loop from reading it again.
            value = args[++i];
        } else if (!option->takesValue && value) {
            throw UsageError("オプション " + name + " は値を取りません");
        }
        // Kept twice: options holds the last value for each name, given holds every occurrence in
        // order.
        parsed.options[name] = value.value_or("");
        parsed.given.emplace_back(name, value.value_or(""));
    }
    const size_t wanted = operandNames.size();
    // The number of operands present is also the index of the first missing one: with one of two
    // given, the message names operandNames[1]. The test for too few has to come first, as the
    // subscript is only in range then.
    if (parsed.operands.size() < wanted)
        throw UsageError(std::string(operandNames.begin()[parsed.operands.size()]) +
                         " が指定されていません");
    if (parsed.operands.size() > wanted)
        throw UsageError("余分な引数「" + parsed.operands[wanted] + "」があります");
    return parsed;
}

int Dispatch(std::span<const Command* const> commands, int argc, char** argv, std::ostream& out,
             std::ostream& err, bool errIsTerminal) {
    // The min guards against an argc of 0, where skipping the program name would start the range
    // past its end.
    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty())
        return UsageFailure(err, "コマンドが指定されていません");
    if (IsHelp(args[0])) {
        PrintOverview(commands, out);
        return Finish(kExitOk, out, err);
    }
    if (IsVersion(args[0])) {
        out << kProgram << ' ' << kVersion << '\n';
        return Finish(kExitOk, out, err);
    }
    if (args[0] == "help") {
        if (args.size() == 1 || IsHelp(args[1])) {
            PrintOverview(commands, out);
            return Finish(kExitOk, out, err);
        }
        if (args.size() > 2)
            return UsageFailure(err, "help に渡すコマンドは 1 つです");
        const Command* asked = FindCommand(commands, args[1]);
        if (!asked)
            return UnknownCommand(commands, err, args[1]);
        PrintHelp(*asked, out);
        return Finish(kExitOk, out, err);
    }
    const Command* command = FindCommand(commands, args[0]);
    if (!command) {
        if (args[0].starts_with("-"))
            return UsageFailure(err, "不明なオプション「" + args[0] + "」です");
        return UnknownCommand(commands, err, args[0]);
    }
    args.erase(args.begin());
    // Looked for before the command parses anything, so help is shown even when the other
    // arguments are wrong or missing.
    if (AsksForHelp(args)) {
        PrintHelp(*command, out);
        return Finish(kExitOk, out, err);
    }
    // Must outlive call, which holds only a pointer to it, and the handlers below still report
    // through call.
    ProgressDisplay progress(err, ProgressDisplay::FromEnvironment(errIsTerminal));
    Invocation call{*command, std::move(args), out, err, &progress};
    // The handlers go from the particular to the general, since std::exception would catch
    // std::bad_alloc too. Finish stands inside the try, after run has returned.
    try {
        return Finish(command->run(call), out, err);
    } catch (const UsageError& e) {
        call.Report(e.what());
        PrintUsageLine(*command, err);
        err << "詳しくは「" << kProgram << ' ' << command->name << " --help」で表示します。\n";
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        call.Report("メモリが足りません");
        return kExitError;
    } catch (const std::exception& e) {
        call.Report(e.what());
        return kExitError;
    }
}

// Each call makes a fresh, empty glossary that lives until the process ends. The vector holds
// pointers, so references given out earlier stay valid when it grows.
TTermList& CommandGlossary() {
    // Reachable to the end, so a leak checker sees nothing lost.
    static auto* kept = new std::vector<std::unique_ptr<TTermList>>();
    return *kept->emplace_back(std::make_unique<TTermList>());
}

void WarnDropped(const Invocation& call, const TStringList& dropped) {
    // Returning here keeps a load that lost nothing free of warnings.
    if (dropped.empty())
        return;
    std::string names;
    const size_t shown = std::min(dropped.size(), kDroppedNamesShown);
    for (size_t i = 0; i < shown; ++i) {
        if (!names.empty())
            names += "、";
        names += "「" + Cp932ToUtf8(dropped[i]) + "」";
    }
    if (shown < dropped.size())
        names += " …ほか " + std::to_string(dropped.size() - shown) + " 件";
    call.Warn("索引のどの分類にも入らない用語 " + std::to_string(dropped.size()) +
              " 件は読み込まれず、出力に含まれません: " + names);
}

void LoadGlossary(const Invocation& call, TTermList& glossary, const std::filesystem::path& path,
                  TStringList* dropped) {
    // A standard stream is read to its end into memory before it is parsed; the bytes are released
    // when this branch ends.
    if (IsStandardStream(path)) {
        const std::string bytes = ReadWholeFile(path);
        LoadGlossaryBytes(glossary, bytes, InputName(path), dropped,
                          call.Step("用語集を読み込んでいます"));
    } else {
        LoadGlossaryFile(glossary, path, dropped, call.Step("用語集を読み込んでいます"));
    }
    // Not reached when a load throws. The step is then still open, and Report clears the display
    // before it prints the reason.
    call.StepDone();
}

namespace {

// The bytes of a save, to a stream.
class StreamSink final : public ByteSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void Write(const char* data, size_t n) override {
        out_.write(data, static_cast<std::streamsize>(n));
        // Stops the save at the first failed write, for instance into a closed pipe, instead of
        // producing the rest of a large glossary for nothing.
        if (!out_)
            throw std::runtime_error("標準出力に書き込めません");
    }

private:
    std::ostream& out_;
};

} // namespace

void SaveGlossary(const Invocation& call, TTermList& glossary, const std::filesystem::path& path) {
    if (IsStandardStream(path)) {
        // Comes before the first byte is written, so a refusal leaves the terminal untouched.
        RefuseTerminalOutput();
        StreamSink sink(call.out);
        BinaryWriter writer(sink);
        glossary.SaveToStream(writer, {}, call.Step("用語集を書き出しています"));
        // The sink sees only the errors of its own writes. Bytes still waiting in the stream's
        // buffer can fail here, so the state is tested once more.
        call.out.flush();
        if (!call.out)
            throw std::runtime_error("標準出力に書き込めません");
    } else {
        SaveGlossaryFile(glossary, path, call.Step("用語集を保存しています"));
    }
    call.StepDone();
}

void RefuseTerminalOutput() {
    // Asks about descriptor 1 itself. A file or a pipe gives 0, and so does a failed query, so
    // only a definite terminal is refused.
    if (::isatty(STDOUT_FILENO) == 1)
        throw std::runtime_error("標準出力が端末のため、用語集（バイナリー）は書き出しません。"
                                 "ファイルかパイプに出力してください");
}

} // namespace qm::cli
