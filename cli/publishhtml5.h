// publish --format html5: the modern site, to the index page --to names.
#pragma once

#include "cli/command.h"

namespace qm {
class TTermList;
class TEnvOpt;
} // namespace qm

namespace qm::cli {

// Publishes and prints the files written, the index page last.
int PublishHtml5(Invocation& call, const Arguments& args, const TTermList& glossary,
                 const TEnvOpt& opt);

// The part of publish --help about the formats.
extern const std::string_view kPublishFormatHelp;

} // namespace qm::cli
