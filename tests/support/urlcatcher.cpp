/*
 * Routes the listed schemes to open by its slot name, so the string and the slot must stay in
 * step, and releases them on destruction.
 */
#include "tests/support/urlcatcher.h"

#include <QDesktopServices>
#include <utility>

namespace qm::test {

UrlCatcher::UrlCatcher(QStringList schemes) : schemes_(std::move(schemes)) {
    for (const QString& scheme : schemes_)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher() {
    for (const QString& scheme : schemes_)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::open(const QUrl& url) {
    opened << url;
}

} // namespace qm::test
