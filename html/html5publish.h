// What the window's ﾂｰﾙ → HTML5形式で出力 does around asking for a folder:
//
//   folder = ask the user, starting at Html5StartFolder(glossary, file)
//   index  = Html5IndexPath(folder)
//   VerifySave and exists(index): confirm overwriting it
//   PublishHtml5ToFolder(glossary, options, folder, file)
//   OpenBrowser: open index
//
// Html5DestinationError (html5site.h) carries the message for a folder that
// cannot take the site; other failures are the file errors of publishing.
#pragma once

#include "html/publishdate.h"
#include "settings/settingspath.h"

#include <filesystem>
#include <vector>

namespace qm {

class TTermList;
class TEnvOpt;

// The folder the chooser starts in: the one this glossary's site was last
// published to, while it exists; else the folder of its HtmlFile (the framed
// site), while that exists; else empty, for the chooser's own default.
// glossaryFile may be empty for a glossary not saved yet.
std::filesystem::path Html5StartFolder(const TTermList& glossary,
                                       const std::filesystem::path& glossaryFile,
                                       const std::filesystem::path& settings = SettingsFileName());

// The index page the site gets in a folder: index.html.
std::filesystem::path Html5IndexPath(const std::filesystem::path& folder);

// Publishes the site into the folder (SaveAsHtml5) and, once it is written,
// remembers the folder for the glossary file (not for an unsaved glossary).
// Returns the files written, the index page last.
std::vector<std::filesystem::path>
PublishHtml5ToFolder(const TTermList& glossary, const TEnvOpt& opt,
                     const std::filesystem::path& folder, const std::filesystem::path& glossaryFile,
                     const std::filesystem::path& settings = SettingsFileName(),
                     const PublishClock& clock = {});

} // namespace qm
