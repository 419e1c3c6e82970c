// Timings of the main window, offscreen: switching to a category of 100,000
// terms, jumping to a related term in it, opening a glossary of 1,000,000
// terms, publishing it as the modern site (ﾂｰﾙ → HTML5形式で出力), and a
// keystroke in the term editor's name with the reading suggested over that
// glossary, each with the events it causes processed (layout and painting);
// and the search window on that glossary: a keystroke, fast typing, and the
// index built anew after a change; and the link report window on it: the
// report made anew after a change, a change while it is made, switching the
// kind shown, scrolling through millions of findings, and Delete pressed
// three times 50 ms apart on its dangling findings; and 全相互関連付け of that
// glossary with the event loop's gaps meanwhile; and that glossary opened
// damaged, its salvaged terms shown.
//
// Manual time: each iteration puts the window in its starting state untimed,
// then measures the one operation; the summary gives the median and the
// slowest of the iterations. Build with the GUI (QM_BUILD_GUI=ON, the default)
// and QM_BUILD_BENCH=ON; runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "bench/benchmain.h"
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "platform/filedialog.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "settings/envopt.h"
#include "ui/qmaddterm.h"
#include "ui/qmlink.h"
#include "ui/qmmain.h"
#include "ui/qmsearch.h"
#include "ui/readingsuggestions.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qm::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kCategoryTerms = 100000;
constexpr size_t kOpenTerms = 1000000;
constexpr int kOtherCategory = 1; // "A", one small category to switch away to

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::map<std::string, std::vector<double>>& Samples() { // benchmark → seconds per iteration
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// Ends one timed iteration.
void Record(benchmark::State& state, const char* name, Clock::time_point start) {
    const double seconds = Since(start);
    state.SetIterationTime(seconds);
    Samples()[name].push_back(seconds);
}

ScratchDir& Scratch() {
    static ScratchDir dir;
    return dir;
}

void Settle() {
    QCoreApplication::processEvents();
}

// One shown window for the whole run, with its own settings folder so that
// the first-start greeting does not appear. It must go before the application.
std::unique_ptr<TQMMainForm>& TheWindow() {
    static std::unique_ptr<TQMMainForm> form;
    return form;
}

TQMMainForm& Window() {
    std::unique_ptr<TQMMainForm>& form = TheWindow();
    if (!form) {
        const std::filesystem::path config = Scratch().Path() / "config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", (Scratch().Path() / "data").c_str(), 1);
        TEnvOpt().SaveToIni({0, 0}, config / "quillmere" / "quillmere.ini");
        form = std::make_unique<TQMMainForm>();
        form->show();
        Settle();
    }
    return *form;
}

// The window showing a glossary whose category さ holds 100,000 terms, and
// "A" a few; the glossary file is opened as the user would.
TQMMainForm& WindowWithBigCategory() {
    static TQMMainForm& form = []() -> TQMMainForm& {
        auto glossary = GenerateSingleBinGlossary(kCategoryTerms, kSingleBinCategory);
        for (const char* name : {"Alpha", "Apple", "Atlas"}) {
            auto term = std::make_unique<TTerm>(name, "");
            glossary->Add(term);
        }
        const auto file = Scratch().Path() / "category.qmd";
        SaveGlossaryFile(*glossary, file);
        TQMMainForm& f = Window();
        f.OpenGlossary(file);
        Settle();
        return f;
    }();
    return form;
}

// The window's widgets by the names of its form, looked up before any timing.
template <typename W> W* Named(const QWidget& form, const QString& name) {
    W* widget = form.findChild<W*>(name);
    if (!widget) {
        std::fprintf(stderr, "no widget %s in the window\n", qPrintable(name));
        std::exit(1);
    }
    return widget;
}

QToolButton* IndexButton(const TQMMainForm& form, int category) {
    return Named<QToolButton>(form, QStringLiteral("SpeedButton%1").arg(category + 1));
}

void BM_SwitchCategory(benchmark::State& state) {
    TQMMainForm& form = WindowWithBigCategory();
    QToolButton* other = IndexButton(form, kOtherCategory);
    QToolButton* big = IndexButton(form, kSingleBinCategory);
    const TListBox* names = Named<TListBox>(form, QStringLiteral("TermNameList"));
    for (auto _ : state) {
        other->click();
        Settle();
        const auto start = Clock::now();
        big->click();
        Settle();
        Record(state, "Window/SwitchCategory/100000", start);
    }
    if (names->Count() != static_cast<int>(kCategoryTerms))
        state.SkipWithError("the category was not listed");
    state.counters["terms"] = names->Count();
}

void BM_RelatedJump(benchmark::State& state) {
    TQMMainForm& form = WindowWithBigCategory();
    TTermListBin& bin = form.TermList->Bin(kSingleBinCategory);
    QToolButton* big = IndexButton(form, kSingleBinCategory);
    TListBox* related = Named<TListBox>(form, QStringLiteral("RelatedListBox"));
    SplitMix64 rng(11);
    for (auto _ : state) {
        // A term of the big category names another one far from it.
        const int from = static_cast<int>(rng.Below(kCategoryTerms));
        TTerm* target = bin.At(static_cast<int>(rng.Below(kCategoryTerms)));
        TTerm* source = bin.At(from);
        source->Related = target->Name + "\r\n";
        big->click();
        form.SelectTermName(from);
        form.TermNameListClick();
        related->SetItemIndex(0);
        Settle();
        const auto start = Clock::now();
        form.RelatedListBoxClick();
        Settle();
        Record(state, "Window/RelatedJump/100000", start);
        if (form.TermList->FindAnywhere(target->Name) != form.SelectedTerm())
            state.SkipWithError("the jump did not reach the term");
    }
}

const std::filesystem::path& MillionFile() {
    static const std::filesystem::path file = [] {
        auto path = Scratch().Path() / "open.qmd";
        SaveGlossaryFile(*GenerateGlossary(kOpenTerms), path);
        return path;
    }();
    return file;
}

void BM_OpenGlossary(benchmark::State& state) {
    const std::filesystem::path& file = MillionFile();
    TQMMainForm& form = Window();
    for (auto _ : state) {
        form.SetGlossary(std::make_unique<TTermList>()); // the previous one freed untimed
        form.HistoryList->Clear();
        Settle();
        const auto start = Clock::now();
        form.OpenGlossary(file);
        Settle();
        Record(state, "Window/OpenGlossary/1000000", start);
    }
    if (form.TermList->Count() != static_cast<int>(kOpenTerms))
        state.SkipWithError("the glossary was not opened");
}

// The command as the user gives it, the folder chooser answered by script;
// the site is written over the previous iteration's, as a republish is.
void BM_PublishHtml5(benchmark::State& state) {
    TQMMainForm& form = Window();
    if (form.TermList->Count() != static_cast<int>(kOpenTerms)) {
        const auto file = Scratch().Path() / "open.qmd";
        if (!std::filesystem::exists(file))
            SaveGlossaryFile(*GenerateGlossary(kOpenTerms), file);
        form.OpenGlossary(file);
    }
    form.EnvOpt->VerifySave = false;
    form.EnvOpt->OpenBrowser = false;
    const auto site = Scratch().Path() / "site";
    std::filesystem::create_directories(site);
    QAction* command = Named<QAction>(form, QStringLiteral("SaveHtml5Menu"));
    for (auto _ : state) {
        ScriptedFileDialogs chooser;
        chooser.Choose(QString::fromStdString(site.string()));
        Settle();
        const auto start = Clock::now();
        command->trigger();
        Settle();
        Record(state, "Window/PublishHtml5/1000000", start);
    }
    if (!std::filesystem::exists(site / "index.html"))
        state.SkipWithError("the site was not written");
}

// A name typed one character at a time, as an input method commits it.
const QStringList& TypedName() {
    static const QStringList chars =
        QStringLiteral("文字化け対策の手順とUTF8変換").split(QString(), Qt::SkipEmptyParts);
    return chars;
}

void Commit(QWidget* field, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

// Every keystroke of the name while the reading follows it, over the glossary
// of 1,000,000 terms (its readings looked up in the glossary itself).
void BM_EditorKeystroke(benchmark::State& state) {
    TQMMainForm& form = Window();
    if (form.TermList->Count() != static_cast<int>(kOpenTerms)) {
        form.SetGlossary(GenerateGlossary(kOpenTerms));
        form.HistoryList->Clear();
    }
    if (!form.ReadingSuggestions.Suggester().Available()) {
        state.SkipWithError("no MeCab dictionary: nothing to suggest");
        return;
    }
    TQMAddTermDlg dialog(&form);
    dialog.Glossary = form.TermList.get();
    dialog.Suggestions = &form.ReadingSuggestions;
    dialog.show();
    Settle();
    QLineEdit* name = Named<QLineEdit>(dialog, QStringLiteral("TermEdit"));
    const QLineEdit* reading = Named<QLineEdit>(dialog, QStringLiteral("ReadingEdit"));
    name->setFocus();
    size_t next = 0;
    for (auto _ : state) {
        if (next == static_cast<size_t>(TypedName().size())) {
            name->clear();
            Settle();
            next = 0;
        }
        const auto start = Clock::now();
        Commit(name, TypedName()[static_cast<qsizetype>(next++)]);
        Settle();
        Record(state, "Window/EditorKeystroke/1000000", start);
    }
    if (reading->text().isEmpty())
        state.SkipWithError("no reading was suggested");
}

// The first suggestion of a run, with the dictionary opened anew: typed the
// moment the window is up (timed from the start of the opening, the editor's
// showing included), and typed once the opening is done (the keystroke alone).
void BM_EditorFirstSuggestion(benchmark::State& state) {
    const bool atOnce = state.range(0) == 0;
    const char* name = atOnce ? "Window/EditorFirstSuggestion/at-once"
                              : "Window/EditorFirstSuggestion/after-start";
    TQMMainForm& form = Window();
    for (auto _ : state) {
        auto start = Clock::now(); // at once: the opening, the editor and the keystroke
        auto suggestions = std::make_unique<TReadingSuggestions>();
        if (!atOnce)
            suggestions->Suggester(); // as if the author took a moment to open the editor
        TQMAddTermDlg dialog(&form);
        dialog.Suggestions = suggestions.get();
        dialog.show();
        Settle();
        QLineEdit* field = Named<QLineEdit>(dialog, QStringLiteral("TermEdit"));
        if (!atOnce)
            start = Clock::now();
        Commit(field, QStringLiteral("形態素解析"));
        Settle();
        Record(state, name, start);
        if (suggestions->Suggester().Available() &&
            Named<QLineEdit>(dialog, QStringLiteral("ReadingEdit"))->text().isEmpty())
            state.SkipWithError("no reading was suggested");
    }
}

// --- The search window ---

// How long the event loop was kept from running, by a precise 1 ms timer:
// the longest gap between its ticks beyond the interval (wall time, which on
// a busy machine includes the time the thread waited for a core), and the
// longest stretch of the GUI thread's own work between two ticks (its CPU
// time: what the window did without coming back to the loop).
class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const double cpu = ThreadCpu();
            longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
            busiest_ = std::max(busiest_, cpu - lastCpu_);
            last_ = now;
            lastCpu_ = cpu;
        });
        last_ = Clock::now();
        lastCpu_ = ThreadCpu();
        timer_.start();
    }
    double LongestGap() const { return std::max(0.0, longest_ - 0.001); }
    double LongestWork() const { return busiest_; }

private:
    static double ThreadCpu() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    QTimer timer_;
    Clock::time_point last_;
    double lastCpu_ = 0;
    double longest_ = 0, busiest_ = 0;
};

void RecordStalls(const char* name, const StallMeter& stalls) {
    Samples()[std::string(name) + "/Work"].push_back(stalls.LongestWork());
    Samples()[std::string(name) + "/Gap"].push_back(stalls.LongestGap());
}

struct SearchWindow {
    TQMMainForm* form = nullptr;
    TQMSearchDlg* dialog = nullptr;
    QLineEdit* edit = nullptr;
    // When the list last changed, and whether that was the full answer.
    Clock::time_point firstAnswer, fullAnswer;
    bool answered = false, fully = false;

    void Reset() { answered = fully = false; }
    // Runs the event loop until the full answer is shown.
    void AwaitFullAnswer() const {
        while (!fully || dialog->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // A key bringing its character, as the keyboard sends it.
    void Key(QChar c) const {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
    }
    // The query typed up to its last character, answered, untimed.
    void Prepare(const QString& text) {
        edit->clear();
        Settle();
        if (text.isEmpty())
            return;
        Reset();
        edit->setText(text);
        AwaitFullAnswer();
        Settle();
    }
};

// The window on the glossary of 1,000,000 terms opened from its file, the
// search window shown with its index built.
SearchWindow& SearchAtMillion() {
    static SearchWindow window = [] {
        SearchWindow w;
        w.form = &Window();
        w.form->OpenGlossary(MillionFile());
        Settle();
        Named<QAction>(*w.form, QStringLiteral("SearchMenu"))->trigger();
        w.dialog = w.form->findChild<TQMSearchDlg*>();
        if (!w.dialog) {
            std::fprintf(stderr, "no search window\n");
            std::exit(1);
        }
        w.edit = Named<QLineEdit>(*w.dialog, QStringLiteral("SearchEdit"));
        return w;
    }();
    static const bool connected = [] {
        QAbstractItemModel* rows =
            Named<QTreeView>(*window.dialog, QStringLiteral("ResultList"))->model();
        QObject::connect(rows, &QAbstractItemModel::modelReset, [] {
            const auto now = Clock::now();
            if (!window.answered)
                window.firstAnswer = now;
            window.answered = true;
            if (!window.dialog->Busy() && !window.fully) {
                window.fullAnswer = now;
                window.fully = true;
            }
        });
        while (window.dialog->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }();
    (void)connected;
    return window;
}

// The keystrokes timed, each after the text before it: words in kana,
// katakana, romaji and Latin, and the broadest first keystrokes.
struct Keystroke {
    const char* before;
    const char* key;
};
const Keystroke kKeystrokes[] = {
    {"", "さ"},  {"さ", "く"}, {"さく", "ら"}, {"", "s"},      {"s", "a"},
    {"sa", "k"}, {"sak", "u"}, {"saku", "r"},  {"sakur", "a"}, {"デー", "タ"},
    {"", "の"},  {"", "a"},    {"a", "p"},     {"漢", "字"},   {"ゑ", "ゑ"},
};

void BM_SearchKeystroke(benchmark::State& state) {
    SearchWindow& w = SearchAtMillion();
    size_t next = 0;
    for (auto _ : state) {
        const Keystroke& k = kKeystrokes[next++ % std::size(kKeystrokes)];
        w.Prepare(QString::fromUtf8(k.before));
        StallMeter stalls;
        w.Reset();
        const auto start = Clock::now();
        w.Key(QString::fromUtf8(k.key).front());
        Record(state, "Search/Keystroke/GuiThread", start);
        w.AwaitFullAnswer();
        Samples()["Search/Keystroke/FirstAnswer"].push_back(
            std::chrono::duration<double>(w.firstAnswer - start).count());
        Samples()["Search/Keystroke/FullAnswer"].push_back(
            std::chrono::duration<double>(w.fullAnswer - start).count());
        Settle();
        RecordStalls("Search/Keystroke/Stall", stalls);
    }
}

// A word typed faster than a full answer takes: each key stops the query
// before it; only the last is answered in full.
void BM_SearchTyping(benchmark::State& state) {
    SearchWindow& w = SearchAtMillion();
    const QString words[] = {QStringLiteral("sakura"), QStringLiteral("データベース"),
                             QStringLiteral("application")};
    size_t next = 0;
    for (auto _ : state) {
        const QString& word = words[next++ % std::size(words)];
        w.Prepare({});
        StallMeter stalls;
        const auto begin = Clock::now();
        Clock::time_point last;
        for (int i = 0; i < word.size(); ++i) {
            while (Clock::now() - begin < std::chrono::milliseconds(30 * i))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            w.Reset();
            last = Clock::now();
            w.Key(word[i]);
        }
        w.AwaitFullAnswer();
        Record(state, "Search/Typing/LastKeyToFullAnswer", last);
        Settle();
        RecordStalls("Search/Typing/Stall", stalls);
    }
}

// After a change of the glossary (the main window's notification, as an
// edit gives it) the index is built anew and the query answered again.
void BM_SearchAfterChange(benchmark::State& state) {
    SearchWindow& w = SearchAtMillion();
    for (auto _ : state) {
        w.Prepare(QStringLiteral("さく"));
        StallMeter stalls;
        w.Reset();
        const auto start = Clock::now();
        { TQMMainForm::GlossaryChange change(*w.form); }
        Samples()["Search/AfterChange/GuiThread"].push_back(Since(start));
        w.AwaitFullAnswer();
        Record(state, "Search/AfterChange/Answered", start);
        Settle();
        RecordStalls("Search/AfterChange/Stall", stalls);
    }
}

// --- The link report window ---

struct LinkWindow {
    TQMMainForm* form = nullptr;
    TQMLinkDlg* dialog = nullptr;
    QTreeWidget* kinds = nullptr;
    QTableView* findings = nullptr;

    void AwaitReport() const {
        while (dialog->Busy() || !dialog->Report())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void ShowKind(int row) const { kinds->setCurrentItem(kinds->topLevelItem(row)); }
};

// The window on the glossary of 1,000,000 terms, the link window shown with
// its report made.
LinkWindow& LinksAtMillion() {
    static LinkWindow window = [] {
        LinkWindow w;
        w.form = &Window();
        if (w.form->TermList->Count() != static_cast<int>(kOpenTerms)) {
            w.form->OpenGlossary(MillionFile());
            Settle();
        }
        Named<QAction>(*w.form, QStringLiteral("LinkCheckMenu"))->trigger();
        w.dialog = w.form->findChild<TQMLinkDlg*>();
        if (!w.dialog) {
            std::fprintf(stderr, "no link window\n");
            std::exit(1);
        }
        w.kinds = Named<QTreeWidget>(*w.dialog, QStringLiteral("KindList"));
        w.findings = Named<QTableView>(*w.dialog, QStringLiteral("FindingList"));
        w.AwaitReport();
        Settle();
        return w;
    }();
    return window;
}

// A change (the main window's notification, as an edit gives it): its GUI
// work, then the report made on its thread and shown, all findings listed.
void BM_LinkAfterChange(benchmark::State& state) {
    LinkWindow& w = LinksAtMillion();
    w.ShowKind(TQMLinkDlg::AllKindsRow);
    for (auto _ : state) {
        w.AwaitReport();
        Settle();
        StallMeter stalls;
        const auto start = Clock::now();
        { TQMMainForm::GlossaryChange change(*w.form); }
        Samples()["Link/AfterChange/GuiThread"].push_back(Since(start));
        w.AwaitReport();
        Record(state, "Link/AfterChange/Shown", start);
        Settle();
        RecordStalls("Link/AfterChange/Stall", stalls);
    }
    if (w.dialog->Report()->findings.empty())
        state.SkipWithError("no findings");
}

// A change while the report is being made: the report is stopped and its
// thread joined before the glossary may change.
void BM_LinkChangeWhileMaking(benchmark::State& state) {
    LinkWindow& w = LinksAtMillion();
    int iteration = 0;
    for (auto _ : state) {
        w.AwaitReport();
        Settle();
        { TQMMainForm::GlossaryChange change(*w.form); }
        // Into each part of the report in turn.
        const auto into = std::chrono::milliseconds(100 + 150 * (iteration++ % 12));
        const auto begun = Clock::now();
        while (Clock::now() - begun < into)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!w.dialog->Busy()) { // done already: nothing to stop
            state.SetIterationTime(0);
            continue;
        }
        const auto start = Clock::now();
        w.form->BeginGlossaryChange();
        Record(state, "Link/ChangeWhileMaking/Stopped", start);
        w.form->EndGlossaryChange();
    }
    w.AwaitReport();
}

// Another kind chosen: its findings listed (millions for some kinds).
void BM_LinkSwitchKind(benchmark::State& state) {
    LinkWindow& w = LinksAtMillion();
    w.AwaitReport();
    int next = 0;
    for (auto _ : state) {
        w.ShowKind(TQMLinkDlg::AllKindsRow);
        Settle();
        const int row = 1 + next++ % static_cast<int>(kLinkFindingKindCount);
        const auto start = Clock::now();
        w.ShowKind(row);
        Settle();
        Record(state, "Link/SwitchKind", start);
    }
}

// The findings list scrolled to its end and to its middle, painted.
void BM_LinkScroll(benchmark::State& state) {
    LinkWindow& w = LinksAtMillion();
    w.AwaitReport();
    w.ShowKind(TQMLinkDlg::AllKindsRow);
    Settle();
    QScrollBar* bar = w.findings->verticalScrollBar();
    int next = 0;
    for (auto _ : state) {
        const int to = next++ % 2 ? bar->maximum() : bar->maximum() / 2;
        const auto start = Clock::now();
        bar->setValue(to);
        w.findings->viewport()->repaint();
        Settle();
        Record(state, "Link/Scroll", start);
    }
}

// Delete pressed three times 50 ms apart on the dangling findings: the first
// removes one and the report is made anew; the two pressed meanwhile wait for
// it. Timed from the first press to the third removal's report shown.
void BM_LinkDeleteThrice(benchmark::State& state) {
    LinkWindow& w = LinksAtMillion();
    for (auto _ : state) {
        w.AwaitReport();
        w.ShowKind(TQMLinkDlg::RowOf(LinkFindingKind::Dangling));
        Settle();
        w.findings->setCurrentIndex(w.findings->model()->index(0, 1));
        const size_t before = w.form->Undo.Size();
        const auto start = Clock::now();
        for (int press = 0; press < 3; ++press) {
            const auto at = Clock::now();
            while (press > 0 && Clock::now() - at < std::chrono::milliseconds(50))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(w.findings, &down);
        }
        while ((w.form->Undo.Size() < before + 3 || w.dialog->Busy() || !w.dialog->Report()) &&
               Since(start) < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Record(state, "Link/DeleteThrice", start);
        if (w.form->Undo.Size() != before + 3) {
            state.SkipWithError("not three repairs");
            break;
        }
    }
}

// 全相互関連付け of the glossary of 1,000,000 terms from the menu, both
// questions answered at once; then undone, untimed.
void BM_RelateAll(benchmark::State& state) {
    TQMMainForm& form = Window();
    if (form.TermList->Count() != static_cast<int>(kOpenTerms)) {
        form.OpenGlossary(MillionFile());
        Settle();
    }
    QAction* relate = Named<QAction>(form, QStringLiteral("RefleshRelatedMenu"));
    QAction* undo = Named<QAction>(form, QStringLiteral("UndoMenu"));
    ScriptedMessageBoxes boxes;
    for (auto _ : state) {
        boxes.Then(IDOK);
        boxes.Then(IDOK);
        Settle();
        StallMeter stalls;
        const auto start = Clock::now();
        relate->trigger();
        Record(state, "Window/RelateAll/1000000", start);
        RecordStalls("Window/RelateAll/Stall", stalls);
        if (!form.Undo.NextUndo() || form.Undo.NextUndo()->Label != Sjis("全相互関連付け")) {
            state.SkipWithError("nothing recorded");
            break;
        }
        undo->trigger();
        Settle();
    }
}

// A damaged glossary of 1,000,000 terms (its last record cut short) opened:
// the error's question answered はい, the salvaged terms shown untitled.
void BM_OpenDamaged(benchmark::State& state) {
    const std::filesystem::path damaged = Scratch().Path() / "damaged.qmd";
    std::filesystem::copy_file(MillionFile(), damaged,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) - 3);
    TQMMainForm& form = Window();
    ScriptedMessageBoxes boxes;
    for (auto _ : state) {
        form.SetGlossary(std::make_unique<TTermList>()); // the previous one freed untimed
        form.HistoryList->Clear();
        Settle();
        boxes.Then(IDYES);
        boxes.Then(IDOK);
        const auto start = Clock::now();
        form.OpenGlossary(damaged);
        Settle();
        Record(state, "Window/OpenDamaged/1000000", start);
        if (form.TermList->Count() != static_cast<int>(kOpenTerms) - 1) {
            state.SkipWithError("not the terms expected");
            break;
        }
    }
}

// --- summary ---

// The benchmarks that ran (those --benchmark_filter left), by the first two
// parts of their names, which the summary's rows begin with.
std::set<std::string>& RanBenchmarks() {
    static std::set<std::string> ran;
    return ran;
}

std::string FirstTwoParts(const std::string& name) {
    const size_t first = name.find('/');
    const size_t second = first == std::string::npos ? first : name.find('/', first + 1);
    return name.substr(0, second);
}

class RunNoter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            RanBenchmarks().insert(FirstTwoParts(run.benchmark_name()));
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
};

bool PrintSummary() {
    struct Row {
        const char* label;
        const char* name;
        double limit; // seconds
    };
    const Row rows[] = {
        {"switch to a category of 100,000 terms", "Window/SwitchCategory/100000", 0.1},
        {"jump to a related term in it", "Window/RelatedJump/100000", 0.1},
        {"open a glossary of 1,000,000 terms", "Window/OpenGlossary/1000000", 2.0},
        {"open it damaged: salvaged and shown", "Window/OpenDamaged/1000000", 2.0},
        {"publish it as the modern site", "Window/PublishHtml5/1000000", 3.0},
        // A keystroke with no visible delay: within one frame at 60 Hz.
        {"editor keystroke, reading suggested", "Window/EditorKeystroke/1000000", 1.0 / 60},
        {"first suggestion of a run", "Window/EditorFirstSuggestion/after-start", 1.0 / 60},
        // The editor opened and typed in while the dictionary still opens.
        {"dictionary, editor, first suggestion", "Window/EditorFirstSuggestion/at-once", 0.1},
        {"search, 1,000,000 terms: a keystroke's GUI work", "Search/Keystroke/GuiThread", 0.016},
        {"... the first answer shown", "Search/Keystroke/FirstAnswer", 0.05},
        {"... the full answer shown", "Search/Keystroke/FullAnswer", 0.25},
        {"... the longest GUI work without a break", "Search/Keystroke/Stall/Work", 0.016},
        {"... the event loop's longest gap (wall)", "Search/Keystroke/Stall/Gap", 0.05},
        {"typing 30 ms a key: the longest GUI work", "Search/Typing/Stall/Work", 0.016},
        {"... the event loop's longest gap (wall)", "Search/Typing/Stall/Gap", 0.05},
        {"... the last key to its full answer", "Search/Typing/LastKeyToFullAnswer", 0.25},
        {"a change: the GUI work", "Search/AfterChange/GuiThread", 0.016},
        {"... index built, query answered again", "Search/AfterChange/Answered", 1.0},
        {"... the longest GUI work meanwhile", "Search/AfterChange/Stall/Work", 0.016},
        {"... the event loop's longest gap (wall)", "Search/AfterChange/Stall/Gap", 0.05},
        {"link report, 1,000,000 terms: a change's GUI work", "Link/AfterChange/GuiThread", 0.016},
        {"... the report made and shown", "Link/AfterChange/Shown", 5.0},
        {"... the longest GUI work meanwhile", "Link/AfterChange/Stall/Work", 0.1},
        {"... the event loop's longest gap (wall)", "Link/AfterChange/Stall/Gap", 0.15},
        {"a change while it is made: stopped", "Link/ChangeWhileMaking/Stopped", 0.05},
        {"another kind shown", "Link/SwitchKind", 0.1},
        {"the findings scrolled and painted", "Link/Scroll", 0.016},
        // Three reports made anew, each within the limit of one.
        {"Delete thrice, 50 ms apart: three removals shown", "Link/DeleteThrice", 15.0},
        // The command as the user meets it: the core's RelateAll (its own target,
        // qm_bench_glossary) and the change recorded for 元に戻す.
        {"relate all, 1,000,000 terms, recorded", "Window/RelateAll/1000000", 5.0},
        {"... the event loop's longest gap (wall)", "Window/RelateAll/Stall/Gap", 0.15},
    };
    bool allMet = true;
    size_t shown = 0;
    std::printf("\nSummary (window offscreen; median and slowest of the iterations)\n");
    for (const Row& row : rows) {
        // A row whose benchmark --benchmark_filter left out is neither met nor missed.
        if (RanBenchmarks().count(FirstTwoParts(row.name)) == 0)
            continue;
        ++shown;
        std::vector<double> v = Samples()[row.name];
        std::sort(v.begin(), v.end());
        const bool measured = !v.empty();
        const double median = !measured      ? 0
                              : v.size() % 2 ? v[v.size() / 2]
                                             : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        const bool met = measured && median <= row.limit;
        allMet = allMet && met;
        std::printf("%-48s %9.1f ms %9.1f ms  <= %.0f ms: %s\n", row.label, median * 1e3,
                    measured ? v.back() * 1e3 : 0.0, row.limit * 1e3,
                    !measured ? "not measured"
                    : met     ? "met"
                              : "MISSED");
    }
    std::printf("targets: %s\n", shown == 0 ? "none measured"
                                 : allMet   ? "all met"
                                            : "MISSED (see above)");
    return allMet;
}

void Register() {
    benchmark::RegisterBenchmark("Window/SwitchCategory/100000", BM_SwitchCategory)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("Window/RelatedJump/100000", BM_RelatedJump)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("Window/OpenGlossary/1000000", BM_OpenGlossary)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Window/OpenDamaged/1000000", BM_OpenDamaged)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Window/PublishHtml5/1000000", BM_PublishHtml5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Window/EditorKeystroke/1000000", BM_EditorKeystroke)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200);
    benchmark::RegisterBenchmark("Window/EditorFirstSuggestion", BM_EditorFirstSuggestion)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Arg(0)
        ->Arg(1)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Search/Keystroke/1000000", BM_SearchKeystroke)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3 * static_cast<benchmark::IterationCount>(std::size(kKeystrokes)));
    benchmark::RegisterBenchmark("Search/Typing/1000000", BM_SearchTyping)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(9);
    benchmark::RegisterBenchmark("Search/AfterChange/1000000", BM_SearchAfterChange)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Link/AfterChange/1000000", BM_LinkAfterChange)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Link/ChangeWhileMaking/1000000", BM_LinkChangeWhileMaking)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(12);
    benchmark::RegisterBenchmark("Link/SwitchKind/1000000", BM_LinkSwitchKind)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(16);
    benchmark::RegisterBenchmark("Link/Scroll/1000000", BM_LinkScroll)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("Link/DeleteThrice/1000000", BM_LinkDeleteThrice)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Window/RelateAll/1000000", BM_RelateAll)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

} // namespace

} // namespace qm::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qm::bench::Register();
    qm::bench::RunNoter reporter;
    return qm::bench::RunBenchmarks(
        argc, argv,
        [] {
            const bool met = qm::bench::PrintSummary();
            qm::bench::TheWindow().reset();
            return met;
        },
        &reporter);
}
