// The reading suggested in the term editor: shown selected in the reading
// field, replaced by typing, kept by Tab, following the name until the author
// changes the reading, never stored without being shown; and the program
// without the MeCab dictionary.
//
// Most names here are kana or glossary terms, whose readings need no
// analyser, so these run with or without the dictionary; the few that need
// it skip without it.
#include "model/term.h"
#include "model/termlist.h"
#include "platform/messagebox.h"
#include "tests/ui/termtest.h"
#include "ui/qmaddterm.h"
#include "ui/qmmain.h"
#include "ui/readingsuggestions.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace qm;
using namespace qm::test;

namespace {

const std::filesystem::path kNoDictionary("/nonexistent");

// Text as an input method commits it: how Japanese reaches a field.
void Commit(QWidget* field, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

QLabel* Hint(const TQMAddTermDlg& d) {
    return Child<QLabel>(d, "ReadingHint");
}

// A shown, active editor over a small glossary, asking suggestions of its own.
class Editor {
public:
    explicit Editor(const std::filesystem::path& dictionary = reading::DefaultDictionary())
        : Editor(std::make_shared<TReadingSuggestions>(dictionary)) {}
    explicit Editor(std::shared_ptr<TReadingSuggestions> shared)
        : suggestions(std::move(shared)),
          glossary(MakeGlossary({{"文字化け", "もじばけ"}, {"対策", "たいさく"}})), w(d) {
        d.Glossary = glossary.get();
        d.Suggestions = suggestions.get();
    }
    bool Show() {
        d.show();
        d.activateWindow();
        return QTest::qWaitForWindowActive(&d);
    }
    std::string Stored() const {
        TTerm term;
        d.StoreTerm(term);
        return term.Reading;
    }

    std::shared_ptr<TReadingSuggestions> suggestions;
    std::unique_ptr<TTermList> glossary;
    TQMAddTermDlg d;
    EditorWidgets w;
};

bool HasDictionary() {
    static const bool has = reading::TReadingSuggester().Available();
    return has;
}

} // namespace

class ReadingSuggestionTest : public QObject {
    Q_OBJECT
private slots:
    void shownSelected_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reading"); // empty: none suggested
        QTest::newRow("katakana") << "カタカナ"
                                  << "かたかな";
        QTest::newRow("glossary terms") << "文字化け対策"
                                        << "もじばけたいさく";
        QTest::newRow("a glossary name") << "文字化け"
                                         << "もじばけ";
        // A name beginning with a one-byte character needs no reading.
        QTest::newRow("Latin") << "Apache"
                               << "";
        QTest::newRow("Latin, then Japanese") << "Web文字化け"
                                              << "";
        QTest::newRow("half-width katakana") << "ｶﾀｶﾅ"
                                             << "";
        QTest::newRow("not Shift_JIS") << "文字化け😀"
                                       << "";
    }
    void shownSelected() {
        QFETCH(QString, name);
        QFETCH(QString, reading);
        Editor e;
        QVERIFY(e.Show());
        Commit(e.w.TermEdit, name);
        QCOMPARE(e.w.ReadingEdit->text(), reading);
        QCOMPARE(e.w.ReadingEdit->selectedText(), reading);
        QVERIFY(e.w.TermEdit->hasFocus());
        QVERIFY(Hint(e.d)->isHidden());
    }

    // The hint has a place of its own, clear of the controls around it.
    void theHintCoversNothing() {
        TQMAddTermDlg d;
        const QRect hint = Hint(d)->geometry();
        QVERIFY(d.rect().contains(hint));
        for (const QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != Hint(d))
                QVERIFY2(!w->geometry().intersects(hint), qPrintable(w->objectName()));
    }

    void itFollowsTheNameAsItIsTyped() {
        Editor e;
        QVERIFY(e.Show());
        Commit(e.w.TermEdit, QStringLiteral("カタ"));
        QCOMPARE(e.w.ReadingEdit->text(), QStringLiteral("かた"));
        Commit(e.w.TermEdit, QStringLiteral("カナ"));
        QCOMPARE(e.w.ReadingEdit->text(), QStringLiteral("かたかな"));
        // Seen with the focus in it, but not changed: it still follows.
        QTest::keyClick(e.w.TermEdit, Qt::Key_Tab);
        QTest::keyClick(e.w.ReadingEdit, Qt::Key_Backtab);
        QVERIFY(e.w.TermEdit->hasFocus());
        QTest::keyClick(e.w.TermEdit, Qt::Key_End);
        QTest::keyClick(e.w.TermEdit, Qt::Key_Backspace);
        QCOMPARE(e.w.ReadingEdit->text(), QStringLiteral("かたか"));
        QCOMPARE(e.w.ReadingEdit->selectedText(), QStringLiteral("かたか"));
        // A name with nothing to suggest takes the suggestion away.
        e.w.TermEdit->clear();
        QCOMPARE(e.w.ReadingEdit->text(), QString());
        e.w.TermEdit->setText(QStringLiteral("Apache"));
        QCOMPARE(e.w.ReadingEdit->text(), QString());
    }

    void typingReplacesIt_data() {
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("keys") << false;
        QTest::newRow("input method") << true;
    }
    void typingReplacesIt() {
        QFETCH(bool, inputMethod);
        Editor e;
        QVERIFY(e.Show());
        Commit(e.w.TermEdit, QStringLiteral("カタカナ"));
        QTest::keyClick(e.w.TermEdit, Qt::Key_Tab);
        QVERIFY(e.w.ReadingEdit->hasFocus());
        QCOMPARE(e.w.ReadingEdit->selectedText(), QStringLiteral("かたかな"));
        const QString typed = inputMethod ? QStringLiteral("かな") : QStringLiteral("kana");
        if (inputMethod)
            Commit(e.w.ReadingEdit, typed);
        else
            QTest::keyClicks(e.w.ReadingEdit, typed);
        QCOMPARE(e.w.ReadingEdit->text(), typed);
    }

    void tabAcceptsIt() {
        Editor e;
        QVERIFY(e.Show());
        Commit(e.w.TermEdit, QStringLiteral("文字化け対策"));
        QTest::keyClick(e.w.TermEdit, Qt::Key_Tab);
        QTest::keyClick(e.w.ReadingEdit, Qt::Key_Tab);
        QVERIFY(e.w.SpellEdit->hasFocus());
        QCOMPARE(e.w.ReadingEdit->text(), QStringLiteral("もじばけたいさく"));
        ScriptedMessageBoxes boxes;
        QCOMPARE(Press(e.d, e.w.OKBtn), int(QDialog::Accepted));
        QVERIFY(boxes.Calls().empty());
        QCOMPARE(e.Stored(), S("もじばけたいさく"));
    }

    // Only what the reading field showed is stored: nothing is suggested
    // while the dialog is hidden, and OK fills nothing in.
    void neverStoredUnseen() {
        Editor e;
        Type(e.d, QStringLiteral("カタカナ"), {});
        QCOMPARE(e.w.ReadingEdit->text(), QString());
        QCOMPARE(e.Stored(), std::string());
        e.d.LoadTerm(TTerm(S("文字化け"), ""));
        QCOMPARE(e.Stored(), std::string());

        QVERIFY(e.Show()); // a name given without its reading, now shown with one
        QCOMPARE(e.w.ReadingEdit->text(), QStringLiteral("もじばけ"));
        QCOMPARE(e.Stored(), S("もじばけ"));

        // The author deletes the suggestion; OK does not bring it back.
        QTest::keyClick(e.w.TermEdit, Qt::Key_Tab);
        QTest::keyClick(e.w.ReadingEdit, Qt::Key_Delete);
        ScriptedMessageBoxes boxes;
        QCOMPARE(Press(e.d, e.w.OKBtn), -1);
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("読みを入力してください。"));
        QCOMPARE(e.w.ReadingEdit->text(), QString());
        QCOMPARE(e.Stored(), std::string());
    }

    void anEditedReadingIsNeverOverwritten_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reading"); // after the name has changed
        QTest::newRow("typed over") << "type"
                                    << "よ";
        QTest::newRow("typed after") << "append"
                                     << "かたかなー";
        QTest::newRow("typed the same") << "same"
                                        << "かたかな";
        QTest::newRow("loaded with the term") << "load"
                                              << "かた";
        QTest::newRow("set by the program") << "set"
                                            << "べつ";
        // An empty field holds nothing of the author's: the next name is suggested.
        QTest::newRow("emptied") << "empty"
                                 << "かたかなさ";
    }
    void anEditedReadingIsNeverOverwritten() {
        QFETCH(QString, how);
        QFETCH(QString, reading);
        Editor e;
        if (how == "load")
            e.d.LoadTerm(TTerm(S("カタカナ"), S("かた")));
        QVERIFY(e.Show());
        if (how != "load")
            Commit(e.w.TermEdit, QStringLiteral("カタカナ"));
        QTest::keyClick(e.w.TermEdit, Qt::Key_Tab);
        if (how == "type") {
            Commit(e.w.ReadingEdit, QStringLiteral("よ"));
        } else if (how == "append") {
            QTest::keyClick(e.w.ReadingEdit, Qt::Key_End);
            Commit(e.w.ReadingEdit, QStringLiteral("ー"));
        } else if (how == "same") {
            Commit(e.w.ReadingEdit, QStringLiteral("かたかな"));
        } else if (how == "set") {
            e.w.ReadingEdit->setText(QStringLiteral("べつ"));
        } else if (how == "empty") {
            QTest::keyClick(e.w.ReadingEdit, Qt::Key_Delete);
        }
        QTest::keyClick(e.w.ReadingEdit, Qt::Key_Backtab);
        QTest::keyClick(e.w.TermEdit, Qt::Key_End);
        Commit(e.w.TermEdit, QStringLiteral("サ"));
        QCOMPARE(e.w.ReadingEdit->text(), reading);
    }

    // The checks on OK treat a suggestion as typed text: one that fits no
    // index category is refused, and the dialog stays open to mend it.
    void theChecksOnOkApplyToIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reading");
        QTest::newRow("long vowel mark first") << "ーカタ"
                                               << "ーかた";
        QTest::newRow("small kana first") << "ァイ"
                                          << "ぁい";
    }
    void theChecksOnOkApplyToIt() {
        QFETCH(QString, name);
        QFETCH(QString, reading);
        Editor e;
        QVERIFY(e.Show());
        Commit(e.w.TermEdit, name);
        QCOMPARE(e.w.ReadingEdit->text(), reading);
        ScriptedMessageBoxes boxes;
        QCOMPARE(Press(e.d, e.w.OKBtn), -1);
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, NoCategoryMessage());
        QCOMPARE(e.w.ReadingEdit->text(), reading);
    }

    void aPartialSuggestionSaysSo() {
        if (!HasDictionary())
            QSKIP("needs the MeCab dictionary");
        Editor e;
        QVERIFY(e.Show());
        Commit(e.w.TermEdit, QStringLiteral("全角Zyxwv対応"));
        const QString reading = e.w.ReadingEdit->text();
        QVERIFY2(reading.contains(QStringLiteral("Zyxwv")), qPrintable(reading));
        QCOMPARE(e.w.ReadingEdit->selectedText(), reading);
        QVERIFY(Hint(e.d)->isVisible());
        QCOMPARE(Hint(e.d)->text(), QStringLiteral("読めない部分：\n「Zyxwv」"));
        QVERIFY(e.w.ReadingEdit->toolTip().contains(QStringLiteral("「Zyxwv」")));
        // Completed by the author: the hint has had its say.
        QTest::keyClick(e.w.TermEdit, Qt::Key_Tab);
        Commit(e.w.ReadingEdit, QStringLiteral("ぜんかくじくすうぶたいおう"));
        QVERIFY(Hint(e.d)->isHidden());
        QCOMPARE(e.w.ReadingEdit->toolTip(), QString());
    }

    // Kana and glossary names are still read; for the rest the first editor
    // of the run says why, in the dialog, and no box interrupts the typing.
    void withoutTheDictionary() {
        auto suggestions = std::make_shared<TReadingSuggestions>(kNoDictionary);
        ScriptedMessageBoxes boxes;
        {
            Editor e(suggestions);
            QVERIFY(e.Show());
            QVERIFY(Hint(e.d)->isHidden());
            Commit(e.w.TermEdit, QStringLiteral("カタカナ"));
            QCOMPARE(e.w.ReadingEdit->text(), QStringLiteral("かたかな"));
            QVERIFY(Hint(e.d)->isHidden());
            e.w.TermEdit->setText(QStringLiteral("文字化け対策"));
            QCOMPARE(e.w.ReadingEdit->text(), QStringLiteral("もじばけたいさく"));
            e.w.TermEdit->setText(QStringLiteral("漢字変換"));
            QCOMPARE(e.w.ReadingEdit->text(), QString());
            QVERIFY(Hint(e.d)->isVisible());
            QCOMPARE(Hint(e.d)->text(), QStringLiteral("辞書がないため\n読みの候補なし"));
            const QString why = e.w.ReadingEdit->toolTip();
            QVERIFY2(why.contains(QStringLiteral("unidic-mecab")) &&
                         why.contains(QStringLiteral("/nonexistent")),
                     qPrintable(why));
            QCOMPARE(Hint(e.d)->toolTip(), why);
            // A reading in the field, from the glossary or the kana, is a
            // suggestion after all: the note goes while it is there.
            for (const QString& name : {QStringLiteral("文字化け"), QStringLiteral("カタカナ")}) {
                e.w.TermEdit->setText(name);
                QVERIFY(!e.w.ReadingEdit->text().isEmpty());
                QVERIFY2(Hint(e.d)->isHidden(), qPrintable(name));
                QVERIFY(e.w.ReadingEdit->toolTip().contains(QStringLiteral("unidic-mecab")));
            }
            e.w.TermEdit->setText(QStringLiteral("漢字変換")); // said for this dialog
            QVERIFY(Hint(e.d)->isVisible());
        }
        {
            Editor e(suggestions); // the next editor of the run says it no more
            QVERIFY(e.Show());
            e.w.TermEdit->setText(QStringLiteral("漢字変換"));
            QCOMPARE(e.w.ReadingEdit->text(), QString());
            QVERIFY(Hint(e.d)->isHidden());
            QVERIFY(e.w.ReadingEdit->toolTip().contains(QStringLiteral("unidic-mecab")));
        }
        QVERIFY(boxes.Calls().empty());
    }

    // The whole program, pointed at a missing dictionary by its environment.
    void theProgramWithoutTheDictionary() {
        FreshXdg xdg;
        xdg.WriteDefaultSettings();
        const QByteArray saved = qgetenv("QUILLMERE_MECAB_DICDIR");
        const bool wasSet = qEnvironmentVariableIsSet("QUILLMERE_MECAB_DICDIR");
        qputenv("QUILLMERE_MECAB_DICDIR", "/nonexistent");
        TQMMainForm form;
        if (wasSet)
            qputenv("QUILLMERE_MECAB_DICDIR", saved);
        else
            qunsetenv("QUILLMERE_MECAB_DICDIR");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        EditorScript editor;
        std::vector<bool> told;
        const auto add = [&](const QString& name) {
            editor.Then([&told, name](TQMAddTermDlg& d) {
                Commit(EditorWidgets(d).TermEdit, name);
                told.push_back(Hint(d)->isVisible());
                QTest::mouseClick(EditorWidgets(d).OKBtn, Qt::LeftButton);
            });
        };
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK); // 読みを入力してください。
        add(QStringLiteral("漢字"));
        add(QStringLiteral("カタカナ"));
        form.AddTermMenuClick();
        form.AddTermMenuClick();
        QCOMPARE(told, (std::vector<bool>{true, false}));
        QCOMPARE(boxes.Calls().size(), size_t(1));
        const TTerm* added = form.TermList->FindAnywhere(S("カタカナ"));
        QVERIFY(added);
        QCOMPARE(added->Reading, S("かたかな"));
    }
};

QTEST_MAIN(ReadingSuggestionTest)
#include "readingsuggestion_test.moc"
