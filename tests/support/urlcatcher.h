// Stands in for the desktop in the Qt tests: while it lives, the addresses
// QDesktopServices is asked to open in its schemes are kept, not opened.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace qm::test {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(QStringList schemes);
    ~UrlCatcher() override;
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    QList<QUrl> opened; // in the order asked for

public slots:
    void open(const QUrl& url);

private:
    QStringList schemes_;
};

} // namespace qm::test
