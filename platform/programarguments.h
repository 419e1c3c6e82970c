// The window program's command line, read before any window or display is
// needed, so that --help, --version and a mistyped option work on a bare
// terminal. The first operand stays what it always was: a glossary to open.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm {

struct ProgramArguments {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    std::filesystem::path glossary; // the first operand, exact bytes; empty: none
    // argv[0] and the Qt options given (-style, -platform ...), for QApplication,
    // so that Qt never takes an operand after "--" for one of its own.
    std::vector<std::string> qtArguments;
    std::string message; // for Fail: what was wrong, UTF-8
};

ProgramArguments ParseProgramArguments(int argc, const char* const* argv);

// The text of --help, UTF-8.
std::string ProgramHelpText();

} // namespace qm
