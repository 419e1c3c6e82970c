// quillmere-cli: the glossary file without the window.
//
// Adding a command: write cli/<name>.cpp (and add its line to cli/CMakeLists.txt) that
// defines `extern const qm::cli::Command k<Name>Command{...}` with its name,
// usage, help and run function (see check.cpp), then declare it below and
// add it to kCommands. The dispatcher does --help, usage errors and exit codes.
#include "cli/command.h"

#include <clocale>
#include <iostream>
#include <unistd.h>

namespace qm::cli {
extern const Command kCheckCommand;
extern const Command kResaveCommand;
extern const Command kImportCommand;
extern const Command kExportCommand;
extern const Command kPublishCommand;
extern const Command kInfoCommand;
extern const Command kSetCommand;
extern const Command kReadingCommand;
extern const Command kFindCommand;
extern const Command kSalvageCommand;
extern const Command kLintCommand;
} // namespace qm::cli

namespace {

const qm::cli::Command* const kCommands[] = {
    &qm::cli::kCheckCommand,   &qm::cli::kResaveCommand,  &qm::cli::kImportCommand,
    &qm::cli::kExportCommand,  &qm::cli::kPublishCommand, &qm::cli::kInfoCommand,
    &qm::cli::kSetCommand,     &qm::cli::kFindCommand,    &qm::cli::kReadingCommand,
    &qm::cli::kSalvageCommand, &qm::cli::kLintCommand,
};

} // namespace

int main(int argc, char** argv) {
    // System error texts in the user's language and character set. Nothing of
    // the program's own depends on the C locale: numbers are written with
    // std::to_chars and the C++ global locale, which stays "C", the CSV and the
    // INI file are read byte by byte, and the weekday has a locale of its own.
    std::setlocale(LC_ALL, "");
    return qm::cli::Dispatch(kCommands, argc, argv, std::cout, std::cerr,
                             isatty(STDERR_FILENO) == 1);
}
