// Options, help, the two web pages and About.
#include "platform/association.h"
#include "platform/help.h"
#include "platform/shell.h"
#include "ui/about.h"
#include "ui/qmconfig.h"
#include "ui/qmmain.h"

namespace qm {

// Called before help can be opened, also from within a dialog. An empty HelpFile leaves the
// present setting alone.
void TQMMainForm::UseHelpFile() const {
    if (!HelpFile.isEmpty())
        SetHelpFile(HelpFile);
}

QString TQMMainForm::HelpFileFor(const QString& program) {
    return HelpPageFor(program);
}

void TQMMainForm::ShowHelpContext(int context) {
    UseHelpFile();
    // The qualification is needed: the bare name would find this member, which would then call
    // itself without end.
    qm::ShowHelpContext(context);
}

// Changed options take effect where they are next read; nothing is redrawn.
void TQMMainForm::OptionMenuClick() {
    TQMConfigDlg dialog(this);
    dialog.LoadFromEnvOpt(*EnvOpt);
    dialog.Associated = IsAssociated();
    // Set before the dialog runs, so that help asked for inside it finds the right file.
    UseHelpFile();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reached only on OK; a cancelled dialog changes neither EnvOpt nor the settings file.
    dialog.SaveToEnvOpt(*EnvOpt);
    EnvOpt->SaveToIni(CurrentWindowPos());
}

void TQMMainForm::HelpIndexMenuClick() {
    UseHelpFile();
    ShowHelpContents();
}

void TQMMainForm::NewestInfoMenuClick() {
    ShellOpenHidden(kNewestInfoAddress);
}

void TQMMainForm::SupportConferenceMenuClick() {
    ShellOpenHidden(kSupportConferenceAddress);
}

void TQMMainForm::AboutMenuClick() {
    TAboutBox box(this);
    box.exec();
}

} // namespace qm
