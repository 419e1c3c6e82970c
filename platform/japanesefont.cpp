/*
 * Asks fontconfig for the Japanese sans-serif family and builds the interface font from it. The
 * answer is kept for the life of the process, so fonts installed later are not noticed.
 */
#include "platform/japanesefont.h"

#include <fontconfig/fontconfig.h>

namespace qm {
namespace {

QString MatchFamily(const char* pattern) {
    FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!query)
        return {};
    // Fontconfig needs both substitutions done before matching, or the result may be wrong.
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, query, &result);
    QString family;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
        // The name belongs to match, so it is copied before match is destroyed.
        family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(query);
    return family;
}

} // namespace

QString JapaneseGothicFamily() {
    static const QString family = [] {
        QString f = MatchFamily("sans-serif:lang=ja");
        // If no match is found, the generic name leaves the choice to Qt.
        return f.isEmpty() ? QStringLiteral("sans-serif") : f;
    }();
    return family;
}

QFont JapaneseUiFont() {
    QFont font(JapaneseGothicFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

} // namespace qm
