// The glossary's nine properties (model/properties.h) as options of `set`
// (and of `import`, for a new glossary).
#pragma once

#include "cli/command.h"
#include "model/properties.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::cli {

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
