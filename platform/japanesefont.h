// The window's font. The forms were drawn for "ＭＳ Ｐゴシック" at 12 pixels; here
// that is the Japanese Gothic that fontconfig picks for sans-serif in Japanese.
#pragma once

#include <QFont>
#include <QString>

namespace qm {

// The family fontconfig matches for "sans-serif:lang=ja" (asked once).
QString JapaneseGothicFamily();
// That family at 12 pixels, for the main window and the dialogs.
QFont JapaneseUiFont();

} // namespace qm
