// publish --format docx|epub|odt|pdf: the glossary's Markdown (cli/formats.h)
// made into a document by pandoc, found at run time; PDF through pandoc's
// HTML and WeasyPrint.
#pragma once

#include "cli/command.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace qm {
class TTermList;
}

namespace qm::cli {

// Whether publish makes this format through pandoc.
bool IsDocumentFormat(std::string_view format);

// Writes the document to --to ("-": standard output) and prints its path.
int PublishDocument(Invocation& call, const Arguments& args, const TTermList& glossary,
                    std::string_view format, const std::vector<std::filesystem::path>& inputs);

} // namespace qm::cli
