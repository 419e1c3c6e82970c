// Options, help, the two web pages and About.
#include "platform/textconv.h"
#include "settings/settingspath.h"
#include "ui/qmmain.h"

namespace qm {

// The help page beside the program, as the help file was.
QString TQMMainForm::HelpFileFor(const QString& program) {
    const std::string native = QStringToPath(program).native();
    return PathToQString(ReplaceExtension(native, "html"));
}

void TQMMainForm::ShowHelpContext(int /*context*/) {}

void TQMMainForm::OptionMenuClick() {}
void TQMMainForm::HelpIndexMenuClick() {}
void TQMMainForm::NewestInfoMenuClick() {}
void TQMMainForm::SupportConferenceMenuClick() {}
void TQMMainForm::AboutMenuClick() {}

} // namespace qm
