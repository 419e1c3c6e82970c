// The glossary's nine properties on the command line: one table that `info`
// prints, `check --json` writes and `set` (and `import`, for a new glossary)
// takes as options, each under the name of its option without the dashes.
#pragma once

#include "cli/command.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
class TTermList;
}

namespace qm::cli {

struct GlossaryProperty {
    enum class Kind {
        Line,  // one line of text
        Lines, // text whose line breaks are CR LF in the glossary (Summary)
        Path,  // a file name, made absolute when given on the command line
        Switch // yes or no
    };
    std::string_view option; // "--title"
    Kind kind;
    std::string_view value;                 // what the help calls its value: "T", "yes|no"
    std::string_view caption;               // what the properties dialog calls it
    std::string TTermList::*text = nullptr; // for every kind but Switch
    bool TTermList::*flag = nullptr;        // for Switch

    std::string_view Key() const { return option.substr(2); } // "title"
};

// The nine, in the order of the glossary file.
std::span<const GlossaryProperty> GlossaryProperties();

// Their options (--title T, --show-editor yes|no ...), for ParseArguments.
std::span<const Option> PropertyOptions();

// What the options ask for, read and checked before anything is changed:
// UsageError for a switch that is not yes or no, ConversionError (exit 1,
// naming the option and the character) for text CP932 cannot hold.
struct PropertyEdit {
    const GlossaryProperty* property;
    std::string text; // CP932, line breaks as the glossary holds them
    bool flag = false;
};
std::vector<PropertyEdit> ReadPropertyOptions(const Arguments& args);

// Stores the edits; sets Modified and returns true when one of them differs
// from what the glossary held, as the properties dialog does.
bool ApplyPropertyEdits(const std::vector<PropertyEdit>& edits, TTermList& glossary);

// Lines of help that describe the options, for the commands that take them.
std::string PropertyOptionsHelp();

} // namespace qm::cli
