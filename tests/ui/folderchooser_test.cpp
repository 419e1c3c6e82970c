// The real folder chooser takes a folder typed in that does not exist yet
// (ﾂｰﾙ → HTML5形式で出力 then offers to make it), and still takes one that does.
#include "platform/filedialog.h"
#include "platform/textconv.h"
#include "platform/translation.h"
#include "tests/platform/guitest.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace qm;
using qm::test::WhenModalShown;

class FolderChooserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(InstallJapaneseQtTranslation(*QCoreApplication::instance())); }

    void aTypedFolderIsTaken_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");
        QTest::newRow("a new folder") << QStringLiteral("新しいサイト") << false;
        QTest::newRow("a new folder in a new folder") << QStringLiteral("a/b") << false;
        QTest::newRow("a folder that is there") << QStringLiteral("ある") << true;
    }
    void aTypedFolderIsTaken() {
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("ある")));
        bool refused = false;
        WhenModalShown<QFileDialog>([&](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            // Typed as a user types: into the focused field, which lets go of
            // the folder the chooser started on.
            d->activateWindow();
            edit->setFocus();
            QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
            edit->setText(typed);
            // Qt's own refusal is a message box over the chooser.
            WhenModalShown<QMessageBox>([&](QMessageBox* box) {
                refused = true;
                box->accept();
                d->reject();
            });
            static_cast<QDialog*>(d)->accept(); // the Choose button
        });
        // Started on a folder, the chooser shows its parent: names are typed there.
        const auto chosen = ExecuteFolderDialog(QStringToPath(dir.filePath(QStringLiteral("ある"))),
                                                QStringLiteral("出力先"));
        QVERIFY(!refused);
        QVERIFY(chosen);
        QCOMPARE(QDir(PathToQString(*chosen)).absolutePath(),
                 QDir(dir.filePath(typed)).absolutePath());
        QCOMPARE(QFileInfo(PathToQString(*chosen)).isDir(), exists); // nothing made here
    }
};

QTEST_MAIN(FolderChooserTest)
#include "folderchooser_test.moc"
