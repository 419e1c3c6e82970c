// Qt's own texts (the standard buttons はい, いいえ, キャンセル, the file and
// colour choosers) in Japanese, whatever the locale, as on Japanese Windows.
#pragma once

class QCoreApplication;

namespace qm {

// Loads qtbase_ja.qm from Qt's translations folder into app; false when it is
// not installed (Qt's English texts stay).
bool InstallJapaneseQtTranslation(QCoreApplication& app);

} // namespace qm
