// publish --format html5: the modern site, to the index page --to names.
#pragma once

#include "cli/command.h"

#include <filesystem>
#include <vector>

namespace qm {
class TTermList;
class TEnvOpt;
} // namespace qm

namespace qm::cli {

// Publishes and prints the files written, the index page last. inputs: the
// files read (the glossary, "-" for standard input, the settings file), which
// no page may be.
int PublishHtml5(Invocation& call, const Arguments& args, const TTermList& glossary,
                 const TEnvOpt& opt, const std::vector<std::filesystem::path>& inputs);

// The part of publish --help about the formats.
extern const std::string_view kPublishFormatHelp;

} // namespace qm::cli
