// The header page: return link, date of publishing, title, editor, the row of
// index links that scroll the list frame, and the summary.
#pragma once

#include "html/pagewriter.h"
#include "html/publishdate.h"
#include "settings/envopt.h"

#include <string_view>

namespace qm {

class TTermList;

// listPagePath: only its file name is used.
void WriteHeaderPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                     std::string_view head, std::string_view listPagePath,
                     const PublishClock& clock = {});

} // namespace qm
