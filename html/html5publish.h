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
#include <string>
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

// Throws Html5DestinationError, before anything is written, when a file of
// the site with its index page at indexPath (the index, the category pages
// numbered or not, the stylesheet and scripts, the forwarding pages) already
// is one of the inputs (through links, hard or symbolic), or is a symbolic
// link that leads out of the site's folder; the message names that file.
// Inputs that are empty or do not exist are skipped.
struct Html5Input {
    std::filesystem::path path;
    std::string shown; // how the message names it
};
void CheckHtml5Inputs(const std::filesystem::path& indexPath,
                      const std::vector<Html5Input>& inputs);

// Publishes the site into the folder (SaveAsHtml5) and, once it is written,
// remembers the folder for the glossary file (not for an unsaved glossary).
// The glossary file and the settings file are its inputs (CheckHtml5Inputs).
// Returns the files written, the index page last.
std::vector<std::filesystem::path>
PublishHtml5ToFolder(const TTermList& glossary, const TEnvOpt& opt,
                     const std::filesystem::path& folder, const std::filesystem::path& glossaryFile,
                     const std::filesystem::path& settings = SettingsFileName(),
                     const PublishClock& clock = {});

} // namespace qm
