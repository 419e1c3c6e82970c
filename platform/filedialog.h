// The open and save file choosers and the folder chooser, behind a seam
// (platform/seam.h).
//
// A window keeps one TFileDialog per chooser for as long as it lives, so the
// chooser proposes the last name and filter again; the choosers update both.
// The real chooser is Qt's own file dialog (in Japanese, like the rest of the
// program), not the desktop's.
#pragma once

#include "platform/seam.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

namespace qm {

// What one of a window's file dialogs remembers from one use to the next.
struct TFileDialog {
    // In the form of the Windows filter string: description|patterns|…, the
    // patterns of one entry separated by ";" ("HTMLﾌｧｲﾙ（*.html;*.htm）|*.html;*.htm").
    QString Filter;
    int FilterIndex = 1; // 1-based, the entry preselected
    QString DefaultExt;  // without the dot; appended to a name typed without one
    // The extension to append is the one of the chosen filter's first pattern
    // ("*.qmd" gives "qmd"); DefaultExt serves a filter without one.
    bool ExtensionFollowsFilter = false;
    QString FileName; // the full path proposed next time, or a bare name
    // The folder the chooser starts in unless FileName names a folder that
    // exists; empty: Qt's choice.
    QString Directory;
    bool ConfirmOverwrite = false;
};

enum class FileDialogKind { Open, Save, Folder };

// What a chooser asks. A folder chooser has no filter; its Dialog.FileName is
// the folder it starts in (empty: the chooser's own choice).
struct FileDialogCall {
    FileDialogKind Kind = FileDialogKind::Open;
    TFileDialog Dialog;
    QString Title; // empty: the chooser's own ("開く", "名前を付けて保存")
};

// What the user chose: the name as the chooser gives it, and the filter shown
// then (1-based; 0 leaves the one asked for).
struct FileDialogAnswer {
    QString FileName;
    int FilterIndex = 0;
};

using FileDialogResult = std::optional<FileDialogAnswer>; // none: cancelled

Seam<FileDialogCall, FileDialogResult>& FileDialogSeam();

// An open chooser in which the chosen file need not exist, and a save chooser
// that asks before replacing a file when ConfirmOverwrite is set. Both return
// the chosen native path, with the default extension appended to a name
// typed without one, or none when cancelled; the name and the filter are kept
// in dialog.
std::optional<std::filesystem::path> ExecuteOpenDialog(TFileDialog& dialog);
std::optional<std::filesystem::path> ExecuteSaveDialog(TFileDialog& dialog);
// A folder chooser titled title, starting in start; the chosen folder's
// native path, or none when cancelled. The real chooser also takes a folder
// typed in that does not exist yet, for the caller to offer to make.
std::optional<std::filesystem::path> ExecuteFolderDialog(const std::filesystem::path& start,
                                                         const QString& title);

// The Qt name filters of a filter string ("HTMLﾌｧｲﾙ（*.html;*.htm） (*.html *.htm)").
QStringList NameFilters(const QString& filter);
// The extension appended under the 1-based filter index.
QString DefaultExtensionFor(const TFileDialog& dialog, int filterIndex);
// name with "." + extension appended when its file name has no dot.
QString WithDefaultExtension(const QString& name, const QString& extension);

// Answers the choosers by script while it lives (a folder chooser's answer is
// the folder in FileName); an unscripted chooser is cancelled and counts as
// unexpected.
class ScriptedFileDialogs : public ScriptedSeam<FileDialogCall, FileDialogResult> {
public:
    ScriptedFileDialogs()
        : ScriptedSeam(FileDialogSeam(), [](const FileDialogCall&) { return FileDialogResult(); }) {
    }
    void Choose(const QString& fileName, int filterIndex = 0) {
        Then(FileDialogAnswer{fileName, filterIndex});
    }
    void Cancel() { Then(FileDialogResult()); }
};

} // namespace qm
