/*
 * Makes docx, epub, odt and pdf files by exporting the glossary to Markdown and running pandoc on
 * it. PublishDocument checks the output path and the needed programs first, then works entirely in
 * a temporary folder, and copies the result to its destination only when pandoc has ended with
 * status 0. The folder is removed on every way out of the function, exceptions included, by the
 * destructor of its owner.
 */
#include "cli/publishdocument.h"

#include "cli/fileio.h"
#include "cli/formats.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; it hands our environment on to pandoc.
extern char** environ;

namespace qm::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kDocumentFormats{"docx", "epub", "odt", "pdf"};

// A program on PATH, as the shell would find it; empty when none.
fs::path OnPath(std::string_view program) {
    // With "/opt/bin::/bin" the loop tries /opt/bin, passes over the empty middle entry and tries
    // /bin. The built-in list serves only when PATH is unset, not when it is empty.
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = dirs.find(':');
        fs::path candidate = fs::path(dirs.substr(0, colon)) / program;
        if (!dirs.substr(0, colon).empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        dirs.remove_prefix(colon + 1);
    }
}

// Asked before any work starts, so the user gets the package to install instead of a bare failure
// to start a program.
void NeedProgram(std::string_view program, std::string_view package, std::string_view why) {
    if (OnPath(program).empty())
        throw std::runtime_error(std::string(program) + " が見つかりません。" + std::string(why) +
                                 "には " + std::string(program) + " が要ります（Debian では " +
                                 std::string(package) + " パッケージ: sudo apt install " +
                                 std::string(package) + "）");
}

// A folder of its own for pandoc's input and output, removed at the end.
class TempFolder {
public:
    TempFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillmere-XXXXXX";
        // mkdtemp creates the folder and writes its real name over the X's, so it needs a writable
        // buffer and the path is taken from it afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("一時フォルダーを作れません: " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code form does not report a failed removal by throwing, which in a destructor
        // during another exception would end the program.
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// pandoc's exit status; its messages go to our standard error as they come.
int RunPandoc(std::vector<std::string> args) {
    // The pointers lead into the strings of args, which is taken by value to be writable and must
    // not change until the program is started. No shell is involved, so blanks or quotes in a path
    // need no escaping.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A pandoc ended by a signal has no exit status and is reported as -1, like one that could not
    // be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool IsDocumentFormat(std::string_view format) {
    return std::ranges::find(kDocumentFormats, format) != kDocumentFormats.end();
}

int PublishDocument(Invocation& call, const Arguments& args, const TTermList& glossary,
                    std::string_view format, const std::vector<fs::path>& inputs) {
    if (!args.Has("--to"))
        throw UsageError("--format " + std::string(format) +
                         " では --to で出力先を指定してください");
    const fs::path to(args.Value("--to", ""));
    CheckOutput(inputs, to);
    NeedProgram("pandoc", "pandoc", "文書の形式（docx・epub・odt・pdf）");
    if (format == "pdf")
        NeedProgram("weasyprint", "weasyprint", "PDF");
    TempFolder temp;
    const fs::path markdown = temp.Path() / "glossary.md";
    // pandoc picks the output format from this file name's extension, so the format names double
    // as extensions.
    const fs::path document = temp.Path() / ("glossary." + std::string(format));
    ReplaceFile(markdown, ExportMarkdown(glossary));
    std::vector<std::string> command{"pandoc",  "--from",     "markdown",       "--metadata",
                                     "lang=ja", "--metadata", "toc-title=目次", "--toc",
                                     "--quiet", "--output",   document.string()};
    // Sends the PDF through HTML, the form weasyprint reads, instead of pandoc's default route
    // through LaTeX.
    if (format == "pdf")
        command.insert(command.end(), {"--to", "html5", "--pdf-engine", "weasyprint"});
    command.push_back(markdown.string());
    call.Step("pandoc で文書を作っています", ProgressUnit::None);
    const int status = RunPandoc(command);
    call.StepDone();
    if (status != 0) {
        call.Report("pandoc が文書を作れませんでした（終了コード " + std::to_string(status) +
                    "）。何も書き込んでいません");
        return kExitError;
    }
    // The document is read whole while the temporary folder still exists.
    WriteWholeFile(to, ReadWholeFile(document), call.out);
    // With "-" the document itself went to standard output, and a path printed after it would
    // damage the file.
    if (!IsStandardStream(to))
        call.out << to.string() << '\n';
    return kExitOk;
}

} // namespace qm::cli
