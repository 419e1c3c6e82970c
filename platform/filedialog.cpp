/*
 * Asks the user for a file or folder and turns the answer into a path, with filters and extensions
 * handled in the Windows manner. The Execute functions pack the request into a FileDialogCall and
 * pass it to FileDialogSeam, which starts out with RealFileDialog, so the widget code is reached
 * through that one point. For files the answer is written back into the caller's TFileDialog; a
 * cancelled dialog leaves it unchanged. Filter positions are 1-based throughout, with 0 for none.
 */
#include "platform/filedialog.h"

#include "platform/textconv.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

namespace qm {
namespace {

// The entries of a filter string as (description, patterns) pairs.
QList<std::pair<QString, QStringList>> FilterEntries(const QString& filter) {
    // "Text|*.txt;*.md|All|*" gives (Text, [*.txt, *.md]) and (All, [*]). A last part without a
    // partner is dropped, and an empty filter gives no entries.
    QList<std::pair<QString, QStringList>> entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries.append({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    return entries;
}

// The 1-based index of the filter the dialog shows, which without its
// patterns is only the description; 0 for none.
int ShownFilterIndex(const QStringList& filters, const QString& shown) {
    // For "Text (*.txt *.md)" the dialog may report just "Text"; the added " (" keeps it from
    // matching a longer description such as "Text files". Of two equal descriptions the first is
    // taken.
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (filters[i] == shown || filters[i].startsWith(shown + QStringLiteral(" (")))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Returns 1 even when there are no entries, so the result may be used as a list position only
// after checking that the list is not empty; DefaultExtensionFor makes its own range check.
int ClampedIndex(const TFileDialog& dialog) {
    const int count = static_cast<int>(FilterEntries(dialog.Filter).size());
    // Windows takes an index out of range as the first entry.
    return dialog.FilterIndex >= 1 && dialog.FilterIndex <= count ? dialog.FilterIndex : 1;
}

// Qt's folder chooser refuses a folder typed in that does not exist yet; this
// one takes it, so that its caller can offer to make it.
class FolderChooser : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        // Applies to a single path that does not exist. An existing path still goes through Qt's
        // own checks.
        if (files.size() == 1 && !files.constFirst().isEmpty() &&
            !QFileInfo::exists(files.constFirst())) {
            done(QDialog::Accepted); // without QFileDialog::accept, which refuses it
            return;
        }
        QFileDialog::accept();
    }
};

FileDialogResult RealFolderDialog(const FileDialogCall& call) {
    FolderChooser dialog(QApplication::activeWindow(), call.Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!call.Dialog.FileName.isEmpty()) {
        // Opened in the folder's parent with the folder selected, so that
        // accepting at once takes the folder itself.
        dialog.setDirectory(call.Dialog.FileName);
        dialog.selectFile(call.Dialog.FileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return FileDialogAnswer{dialog.selectedFiles().constFirst(), 0};
}

FileDialogResult RealFileDialog(const FileDialogCall& call) {
    if (call.Kind == FileDialogKind::Folder)
        return RealFolderDialog(call);
    const TFileDialog& asked = call.Dialog;
    QFileDialog dialog(QApplication::activeWindow());
    if (!call.Title.isEmpty())
        dialog.setWindowTitle(call.Title);
    // Qt's own dialog speaks the program's Japanese and behaves alike everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The descriptions already show their patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Accepts names of files that do not exist, for opening as well, so the caller has to deal
    // with a missing file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(call.Kind == FileDialogKind::Save ? QFileDialog::AcceptSave
                                                           : QFileDialog::AcceptOpen);
    // The question about overwriting is asked only when saving, and then only if the caller wants
    // it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     call.Kind != FileDialogKind::Save || !asked.ConfirmOverwrite);
    const QStringList filters = NameFilters(asked.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = ClampedIndex(asked);
        dialog.selectNameFilter(filters[index - 1]);
        dialog.setDefaultSuffix(DefaultExtensionFor(asked, index));
    } else {
        dialog.setDefaultSuffix(asked.DefaultExt);
    }
    if (asked.ExtensionFollowsFilter) {
        // Keeps the suffix in step when the user picks another filter. The references captured
        // stay valid because the dialog runs and ends within this function. A filter that is not
        // found gives index 0 and so the plain default extension.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&](const QString& chosen) {
                             dialog.setDefaultSuffix(
                                 DefaultExtensionFor(asked, ShownFilterIndex(filters, chosen)));
                         });
    }
    QString name = asked.FileName;
    QString folder = asked.Directory;
    // A folder in the name wins over Directory, but only if it exists. For "/gone/a.qmd" the
    // dialog opens in Directory with "a.qmd" filled in.
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        if (info.dir().exists())
            folder = info.absolutePath();
        name = info.fileName();
    }
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!name.isEmpty())
        dialog.selectFile(name);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return FileDialogAnswer{dialog.selectedFiles().constFirst(),
                            ShownFilterIndex(filters, dialog.selectedNameFilter())};
}

std::optional<std::filesystem::path> Execute(FileDialogKind kind, TFileDialog& dialog) {
    const FileDialogResult answer = FileDialogSeam()({kind, dialog, QString()});
    if (!answer || answer->FileName.isEmpty())
        return std::nullopt;
    // Set before the extension is worked out, which depends on the filter the user chose. An
    // answer with index 0 keeps the previous one.
    if (answer->FilterIndex > 0)
        dialog.FilterIndex = answer->FilterIndex;
    // The seam's answer may come without an extension. One that already has it is unchanged, since
    // a name with a dot is left as it is.
    dialog.FileName =
        WithDefaultExtension(answer->FileName, DefaultExtensionFor(dialog, ClampedIndex(dialog)));
    return QStringToPath(dialog.FileName);
}

} // namespace

Seam<FileDialogCall, FileDialogResult>& FileDialogSeam() {
    // Created at the first call and shared by the open, save and folder dialogs, so whatever
    // handles the seam's calls serves all three.
    static Seam<FileDialogCall, FileDialogResult> seam(&RealFileDialog);
    return seam;
}

std::optional<std::filesystem::path> ExecuteOpenDialog(TFileDialog& dialog) {
    return Execute(FileDialogKind::Open, dialog);
}

std::optional<std::filesystem::path> ExecuteSaveDialog(TFileDialog& dialog) {
    return Execute(FileDialogKind::Save, dialog);
}

// The returned folder may not exist yet, so the caller has to check and create it. An empty start
// leaves the choice of the first folder to the dialog.
std::optional<std::filesystem::path> ExecuteFolderDialog(const std::filesystem::path& start,
                                                         const QString& title) {
    FileDialogCall call{FileDialogKind::Folder, TFileDialog{}, title};
    call.Dialog.FileName = start.empty() ? QString() : PathToQString(start);
    const FileDialogResult answer = FileDialogSeam()(call);
    if (!answer || answer->FileName.isEmpty())
        return std::nullopt;
    return QStringToPath(answer->FileName);
}

QStringList NameFilters(const QString& filter) {
    QStringList out;
    // Gives one string per entry in the same order, "Text|*.txt;*.md" becoming "Text (*.txt
    // *.md)", so position i here is filter index i + 1.
    for (const auto& [description, patterns] : FilterEntries(filter))
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
    return out;
}

QString DefaultExtensionFor(const TFileDialog& dialog, int filterIndex) {
    if (!dialog.ExtensionFollowsFilter)
        return dialog.DefaultExt;
    const auto entries = FilterEntries(dialog.Filter);
    if (filterIndex < 1 || filterIndex > entries.size() ||
        entries[filterIndex - 1].second.isEmpty())
        return dialog.DefaultExt;
    // Only the first pattern counts: "*.qmd" gives "qmd" and "*.tar.gz" gives "tar.gz", while "*"
    // and "*.*" name no extension and fall back to DefaultExt.
    const QString& pattern = entries[filterIndex - 1].second.constFirst();
    const bool concrete = pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2 &&
                          !pattern.mid(2).contains(QLatin1Char('*')) &&
                          !pattern.mid(2).contains(QLatin1Char('?'));
    return concrete ? pattern.mid(2) : dialog.DefaultExt;
}

QString WithDefaultExtension(const QString& name, const QString& extension) {
    // Looks at the last part of the path alone, so a dot in a folder does not count: "/a.b/notes"
    // with "txt" becomes "/a.b/notes.txt". "notes.old" stays, as does a path that ends in a slash.
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (extension.isEmpty() || fileName.isEmpty() || fileName.contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + extension;
}

} // namespace qm
