#include "ui/busynotice.h"

#include "platform/busycursor.h"
#include "ui/backgroundjob.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stop_token>

namespace qm {
namespace {

// The notice over work that holds the glossary: modal, so that nothing can
// change the glossary meanwhile, and not to be closed, for the work cannot stop.
class TBusyNotice : public QDialog {
public:
    TBusyNotice(QWidget* owner, const QString& text)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName(QStringLiteral("BusyNotice"));
        setWindowTitle(QStringLiteral("Quillmere"));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("BusyLabel"));
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("BusyBar"));
        bar->setRange(0, 0); // busy until the work tells how far it is
        bar->setTextVisible(false);
        bar->setAccessibleName(text);
        layout->addWidget(label);
        layout->addWidget(bar);
        setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    }
    void reject() override {} // Esc

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

void RunUnderBusyNotice(QWidget* owner, const QString& text,
                        const std::function<void(const Progress&)>& work) {
    TBusyNotice notice(owner, text);
    notice.show();
    TBusyCursor busy;
    QEventLoop loop;
    std::exception_ptr failed;
    // The bar outlives the work (the job joins first); what is posted to it
    // after it is gone is dropped with it.
    auto* bar = notice.findChild<QProgressBar*>(QStringLiteral("BusyBar"));
    const Progress progress = [bar](uint64_t done, uint64_t total) {
        if (total == 0)
            return;
        const int permille = static_cast<int>(std::min<uint64_t>(done, total) * 1000 / total);
        QMetaObject::invokeMethod(
            bar,
            [bar, permille] {
                bar->setRange(0, 1000);
                bar->setValue(permille);
            },
            Qt::QueuedConnection);
    };
    TBackgroundJob job;
    job.Start([&work, &progress](const std::stop_token&) { work(progress); },
              [&loop] { loop.quit(); },
              [&](const std::exception_ptr& error) {
                  failed = error;
                  loop.quit();
              });
    loop.exec();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace qm
