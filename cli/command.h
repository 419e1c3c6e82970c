// The frame every quillmere-cli command runs in: its table row, what it is
// given, its argument parser, and the dispatcher that main() hands argv to.
//
// A command reports trouble by throwing: UsageError for arguments it cannot
// take (exit 2, with a pointer to its --help), anything else derived from
// std::exception for a failure (exit 1). All text on the streams is UTF-8.
#pragma once

#include "cli/progress.h"
#include "model/stringlist.h"

#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
class TTermList;
}

namespace qm::cli {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command;

struct Invocation {
    const Command& command;
    std::vector<std::string> args; // after the command's name, --help already taken out
    std::ostream& out;
    std::ostream& err;
    ProgressDisplay* progress = nullptr; // none: nothing shown

    // "quillmere-cli <command>: <message>" on err.
    void Report(std::string_view message) const;
    void Warn(std::string_view message) const;

    // A step of long work on the progress line: the callback for the core,
    // and the step's end once the work is through.
    Progress Step(std::string title, ProgressUnit unit = ProgressUnit::Count) const;
    void StepDone() const;
};

struct Command {
    std::string_view name;
    std::string_view operands; // the usage line after the name: "FILE.qmd"
    std::string_view summary;  // one line for `quillmere-cli --help`
    std::string_view help;     // the rest of `quillmere-cli <name> --help`
    int (*run)(Invocation& call);
};

struct Option {
    std::string_view name; // "--encoding"
    bool takesValue = false;
};

struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> options; // name → value ("" for a flag)

    // Every option as given, in order, for options that may be repeated.
    std::vector<std::pair<std::string, std::string>> given;

    bool Has(std::string_view option) const { return options.find(option) != options.end(); }
    std::string_view Value(std::string_view option, std::string_view fallback) const;
    // The values of an option given several times, in order.
    std::vector<std::string> Values(std::string_view option) const;
};

// Options may stand anywhere, as "--name value" or "--name=value"; "--" ends
// them; given twice, Value has the last and Values all. Throws UsageError for an unknown option, a
// missing value, or a number of operands other than operandNames.size() (whose names the message
// uses).
Arguments ParseArguments(const std::vector<std::string>& args,
                         std::initializer_list<Option> options,
                         std::initializer_list<std::string_view> operandNames);
// The same with an option table made of parts that commands share
// (PropertyOptions(), kEncodingOption ...).
Arguments ParseArguments(const std::vector<std::string>& args, std::span<const Option> options,
                         std::initializer_list<std::string_view> operandNames);

// Runs argv against the table; returns the exit status. Progress is shown
// on err when it is a terminal (see cli/progress.h).
int Dispatch(std::span<const Command* const> commands, int argc, char** argv, std::ostream& out,
             std::ostream& err, bool errIsTerminal = false);

// A new, empty glossary for a command to fill. It lives until the process
// ends and is never destroyed: the system takes a process's memory back at
// once, where freeing a million terms one by one takes a second or more.
TTermList& CommandGlossary();

// How many of the names of dropped records a command shows; the rest are counted.
inline constexpr size_t kDroppedNamesShown = 10;

// Tells on err which records a load left out, since a later save loses them.
void WarnDropped(const Invocation& call, const TStringList& dropped);

// The glossary file (or standard input, for "-") read, and written (to
// standard output for "-"), with their steps on the progress line.
void LoadGlossary(const Invocation& call, TTermList& glossary, const std::filesystem::path& path,
                  TStringList* dropped = nullptr);
void SaveGlossary(const Invocation& call, TTermList& glossary, const std::filesystem::path& path);

// A glossary's bytes are not for a terminal: throws when standard output is one.
void RefuseTerminalOutput();

} // namespace qm::cli
