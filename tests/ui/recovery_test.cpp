// The window's recovery journal: a journal from the first change, gone at a
// save, New, Open and a clean exit; one per window; the work left by a run
// that did not end cleanly offered at the next start or opening of its
// glossary, restored (はい) with its undo steps or discarded (いいえ); a
// journal that cannot be read, or whose glossary changed since, told and kept.
// A crash is played by copying a live journal: the copy is held by nobody.
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/recovery.h"
#include "model/term.h"
#include "model/termedits.h"
#include "model/termlist.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "tests/support/filebytes.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmmain.h"

#include <QTest>
#include <fstream>

using namespace qm;
using namespace qm::test;

namespace {

namespace fs = std::filesystem;

class Fixture : public WindowFixture {
public:
    Fixture() {
        state = xdg.File("state");
        saved_ = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(state.native()));
        folder = state / "quillmere";
        file = xdg.File("用語集.qmd");
        other = xdg.File("other.qmd");
        WriteGlossary(file, {{"Alpha", "", "Beta"}, {"Beta", "", "Alpha"}, {"漢字", "かんじ"}});
        WriteGlossary(other, {{"Other"}});
    }
    ~Fixture() { qputenv("XDG_STATE_HOME", saved_); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Shown, as every test here wants it.
    static std::unique_ptr<TQMMainForm> Start(const fs::path& argument = {}) {
        return StartShown(argument);
    }
    std::vector<fs::path> Journals() const {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            found.push_back(e.path());
        return found;
    }
    // What a crash of the window leaves: its journal, held by nobody.
    fs::path Crash(TQMMainForm& form, const char* name = "recovery-crashed.qmj") const {
        const fs::path live = form.SyncRecovery();
        if (live.empty())
            throw std::runtime_error("no journal");
        fs::copy_file(live, folder / name);
        return folder / name;
    }

    fs::path state, folder, file, other;

private:
    QByteArray saved_;
};

// One command's change, as the term commands make it.
void AddTerm(TQMMainForm& form, const std::string& name, const std::string& related = {}) {
    TQMMainForm::GlossaryChange changing(form);
    TChangeRecorder rec(*form.TermList, S("追加"), form.TermNotifier());
    auto term = std::make_unique<TTerm>(S(name), "", "", S("説明"), RelatedText(related));
    FileTerm(rec, term, nullptr, true);
    form.TermList->Modified = true;
    form.PushChange(rec.Finish());
    form.UpdateTitle(true);
}

bool TitleMarked(const TQMMainForm& form) {
    return form.windowTitle().endsWith(QStringLiteral(" (更新)"));
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void aJournalLastsFromAChangeToTheSaveNewOrExit() {
        Fixture f;
        auto form = f.Start(f.file);
        QVERIFY(f.Journals().empty()); // nothing written before a change
        AddTerm(*form, "Gamma");
        QCOMPARE(f.Journals().size(), size_t(1));
        QVERIFY(form->SaveGlossary());
        QVERIFY(f.Journals().empty());
        AddTerm(*form, "Delta");
        form->UndoMenuClick(); // a step too: the journal stays
        QCOMPARE(f.Journals().size(), size_t(1));
        AddTerm(*form, "Delta");
        {
            ScriptedMessageBoxes boxes;
            boxes.Then(IDNO); // the save question
            form->NewGlossary();
            QCOMPARE(boxes.Calls().size(), size_t(1));
        }
        QVERIFY(f.Journals().empty());
        AddTerm(*form, "Epsilon");
        form->OpenGlossary(f.other); // after the save question, which is the caller's
        QVERIFY(f.Journals().empty());
        // Two windows, two journals; neither is offered to a third.
        AddTerm(*form, "Zeta");
        auto second = f.Start();
        AddTerm(*second, "Eta");
        QCOMPARE(f.Journals().size(), size_t(2));
        QVERIFY(form->SyncRecovery() != second->SyncRecovery());
        {
            ScriptedMessageBoxes boxes;
            auto third = f.Start();
            QCOMPARE(boxes.Calls().size(), size_t(0));
        }
        form.reset();
        second.reset();
        QVERIFY(f.Journals().empty()); // a clean exit
    }

    void theWorkOfACrashedRunIsRestoredWithItsUndoSteps() {
        Fixture f;
        std::string expected;
        {
            auto form = f.Start(f.file);
            AddTerm(*form, "Gamma", "Alpha");
            form->SelectCategory(form->TermList->FindByName("Beta")->IndexCategory());
            AddTerm(*form, "Delta");
            form->UndoMenuClick();
            AddTerm(*form, "Theta");
            expected = GlossaryFileBytes(*form->TermList);
            f.Crash(*form);
        }
        ScriptedMessageBoxes boxes;
        boxes.Then(IDYES);
        auto form = f.Start(f.file);
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("確認"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_YESNO);
        QVERIFY(boxes.Calls()[0].Text.contains(PathToQString(fs::canonical(f.file))));
        QVERIFY(GlossaryFileBytes(*form->TermList) == expected);
        QVERIFY(form->TermList->Modified);
        QVERIFY(TitleMarked(*form));
        QCOMPARE(form->FileName, f.file);
        QCOMPARE(MainWidgets(*form).StatusPanel0->text(), QStringLiteral("総用語数： 5"));
        QCOMPARE(MainWidgets(*form).TermEdit->text(), QStringLiteral("Theta")); // the last change
        // Back to the file's bytes by undo, and forth again.
        form->UndoMenuClick();
        form->UndoMenuClick();
        QVERIFY(!form->Undo.CanUndo());
        QVERIFY(GlossaryFileBytes(*form->TermList) == FileBytes(f.file));
        QVERIFY(!form->TermList->Modified);
        form->RedoMenuClick();
        form->RedoMenuClick();
        QVERIFY(GlossaryFileBytes(*form->TermList) == expected);
        // The restored journal goes on, and a save ends it.
        QCOMPARE(f.Journals().size(), size_t(1));
        QVERIFY(form->SaveGlossary());
        QVERIFY(f.Journals().empty());
        QVERIFY(FileBytes(f.file) == expected);
        QCOMPARE(boxes.Unexpected(), size_t(0));
    }

    void noDiscardsTheWorkForGood() {
        Fixture f;
        {
            auto form = f.Start(f.file);
            AddTerm(*form, "Gamma");
            f.Crash(*form);
        }
        {
            ScriptedMessageBoxes boxes;
            boxes.Then(IDNO);
            auto form = f.Start(f.file);
            QCOMPARE(boxes.Calls().size(), size_t(1));
            QVERIFY(GlossaryFileBytes(*form->TermList) == FileBytes(f.file));
            QVERIFY(!TitleMarked(*form));
        }
        QVERIFY(f.Journals().empty());
        ScriptedMessageBoxes boxes;
        auto form = f.Start(f.file);
        QCOMPARE(boxes.Calls().size(), size_t(0));
    }

    void anUntitledGlossaryIsRestoredAtStart() {
        Fixture f;
        std::string expected;
        {
            auto form = f.Start();
            AddTerm(*form, "Gamma");
            AddTerm(*form, "Alpha", "Gamma");
            expected = GlossaryFileBytes(*form->TermList);
            f.Crash(*form);
        }
        {
            // Not offered with another glossary named at start.
            ScriptedMessageBoxes boxes;
            auto form = f.Start(f.other);
            QCOMPARE(boxes.Calls().size(), size_t(0));
        }
        ScriptedMessageBoxes boxes;
        boxes.Then(IDYES);
        auto form = f.Start();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("無題の用語集")));
        QVERIFY(GlossaryFileBytes(*form->TermList) == expected);
        QVERIFY(form->FileName.empty());
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - (無題) (更新)"));
    }

    void theWorkIsOfferedWhenItsGlossaryIsOpened() {
        Fixture f;
        std::string expected;
        {
            auto form = f.Start(f.file);
            AddTerm(*form, "Gamma");
            expected = GlossaryFileBytes(*form->TermList);
            f.Crash(*form);
        }
        ScriptedMessageBoxes boxes;
        auto form = f.Start(f.other);
        QCOMPARE(boxes.Calls().size(), size_t(0));
        boxes.Then(IDYES);
        form->OpenGlossary(f.xdg.File(".") / "用語集.qmd"); // another spelling of its path
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QVERIFY(GlossaryFileBytes(*form->TermList) == expected);
        QVERIFY(TitleMarked(*form));
    }

    void aJournalThatCannotBeUsedIsToldAndKept() {
        Fixture f;
        fs::path changed;
        {
            auto form = f.Start(f.file);
            AddTerm(*form, "Gamma");
            changed = f.Crash(*form);
        }
        WriteGlossary(f.file, {{"Rewritten"}}); // by someone else since
        fs::create_directories(f.folder);
        const fs::path bad = f.folder / "recovery-damaged.qmj";
        {
            std::ofstream out(bad, std::ios::binary);
            out << "QMRECOV1 broken";
        }
        for (int start = 0; start < 2; ++start) {
            ScriptedMessageBoxes boxes;
            auto form = f.Start();
            QCOMPARE(boxes.Calls().size(), size_t(2));
            QStringList texts;
            for (const MessageBoxCall& c : boxes.Calls()) {
                QCOMPARE(c.Caption, QStringLiteral("警告"));
                texts << c.Text;
            }
            const QString all = texts.join(QLatin1Char('\n'));
            QVERIFY(all.contains(PathToQString(bad)));
            QVERIFY(all.contains(PathToQString(changed)));
            QVERIFY(all.contains(PathToQString(fs::canonical(f.file))));
            QVERIFY(fs::exists(bad));
            QVERIFY(fs::exists(changed));
            QCOMPARE(form->TermList->Count(), 0);
        }
    }

    void aJournalThatCannotBeWrittenIsToldOnceUntilTheNextSave() {
        Fixture f;
        const fs::path blocker = f.xdg.File("blocker"); // a file where the folder would be
        std::ofstream(blocker) << "x";
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(blocker.native()));
        auto form = f.Start(f.file);
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        AddTerm(*form, "Gamma");
        QCOMPARE(boxes.Calls().size(), size_t(0)); // not inside the command
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        AddTerm(*form, "Delta");
        form->UndoMenuClick();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("復元用の記録に書けません")));
        QVERIFY(form->SyncRecovery().empty());
        QVERIFY(form->TermList->FindByName(S("Gamma"))); // the change itself is made
        QVERIFY(form->SaveGlossary());
        boxes.Then(IDOK);
        AddTerm(*form, "Eta");
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Calls().size(), size_t(2));
        QCOMPARE(boxes.Unexpected(), size_t(0));
    }
};

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
