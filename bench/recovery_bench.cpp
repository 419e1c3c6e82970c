// The recovery journal's cost in the main window, offscreen, at 100,000 and
// 1,000,000 terms: an edit of one term's explanation through the window's
// PushChange, and an undo of it, each with the journal and without it (the
// undo stack's observer taken away); the wait until the change is on the
// disk (the journal's flushing thread); the base file's identity (a hash of
// its bytes, made at open and at save); and a start that restores a journal
// of 100 changes beside a plain start on the same file.
//
// Build with QM_BUILD_BENCH=ON (the GUI on); prints a table. Uses a scratch
// folder for the glossary, the settings and the journal.
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "model/glossaryfile.h"
#include "model/recovery.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "platform/messagebox.h"
#include "settings/envopt.h"
#include "settings/settingspath.h"
#include "ui/qmmain.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace qm;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    std::vector<double> times;
    void Add(Clock::duration d) { times.push_back(Ms(d)); }
    double Median() {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0 : times[times.size() / 2];
    }
    double Max() { return times.empty() ? 0 : *std::max_element(times.begin(), times.end()); }
};

void Print(const char* what, size_t terms, Figures f) {
    std::printf("%-44s %9zu  median %8.3f ms  max %8.3f ms\n", what, terms, f.Median(), f.Max());
}

TTerm* Pick(TTermList& g, std::mt19937& rng) {
    for (;;) {
        const int c = std::uniform_int_distribution<int>(0, g.BinCount() - 1)(rng);
        const int n = g.Bin(c).Count();
        if (n > 0)
            return g.Bin(c).At(std::uniform_int_distribution<int>(0, n - 1)(rng));
    }
}

void Edit(TQMMainForm& form, TTerm* term) {
    TQMMainForm::GlossaryChange changing(form);
    TChangeRecorder rec(*form.TermList, Sjis("用語の編集"), form.TermNotifier());
    rec.Touch(term);
    term->Explanation += "x";
    form.TermList->Modified = true;
    form.PushChange(rec.Finish());
}

void Measure(size_t terms, const std::filesystem::path& scratch) {
    const std::filesystem::path file = scratch / ("g" + std::to_string(terms) + ".qmd");
    {
        auto g = bench::GenerateGlossary(terms);
        SaveGlossaryFile(*g, file);
    }
    Figures identity;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        (void)TBaseIdentity::OfFile(file);
        identity.Add(Clock::now() - t0);
    }
    Print("base identity (hash of the file)", terms, identity);

    Figures plain, restoring;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        auto form = std::make_unique<TQMMainForm>(file);
        plain.Add(Clock::now() - t0);
        form.reset(); // untimed, as below
    }

    constexpr int kChanges = 100;
    std::mt19937 rng(7);
    {
        auto form = std::make_unique<TQMMainForm>(file);
        // Without the journal first, then with it (the observer back).
        for (const bool journal : {false, true}) {
            if (!journal)
                form->Undo.SetObserver({});
            else
                form = std::make_unique<TQMMainForm>(file); // a fresh window, journalling
            Figures change, undo, durable;
            for (int i = 0; i < kChanges; ++i) {
                TTerm* term = Pick(*form->TermList, rng);
                auto t0 = Clock::now();
                Edit(*form, term);
                change.Add(Clock::now() - t0);
                t0 = Clock::now();
                form->SyncRecovery();
                durable.Add(Clock::now() - t0);
                if (i % 4 == 3) {
                    t0 = Clock::now();
                    form->UndoMenuClick();
                    undo.Add(Clock::now() - t0);
                }
            }
            Print(journal ? "edit, journalled (PushChange and command)" : "edit, no journal", terms,
                  change);
            Print(journal ? "undo, journalled" : "undo, no journal", terms, undo);
            if (journal)
                Print("… until the change is on the disk (after it)", terms, durable);
        }
        // What a crash leaves: the journal of those changes, held by nobody.
        const std::filesystem::path live = form->SyncRecovery();
        std::filesystem::copy_file(live, live.parent_path() / "recovery-benchcrash.qmj");
        form->TermList->Modified = false;
    }
    {
        const auto t0 = Clock::now();
        TQMMainForm form(file); // answers はい
        restoring.Add(Clock::now() - t0);
        if (!form.TermList->Modified)
            std::printf("the journal was not restored\n");
    }
    Print("start on the file", terms, plain);
    Print("start restoring 100 changes", terms, restoring);
    std::filesystem::remove(file);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    bench::ScratchDir scratch;
    for (const char* name : {"XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        ::setenv(name, (scratch.Path() / name).c_str(), 1);
    QApplication app(argc, argv);
    std::filesystem::create_directories(SettingsFileName().parent_path());
    TEnvOpt().SaveToIni({0, 0}, SettingsFileName());
    SetMessageBoxHandler([](const MessageBoxCall& call) {
        return call.Flags == MB_YESNO ? IDYES : call.Flags == MB_YESNOCANCEL ? IDNO : IDOK;
    });
    for (const size_t terms : {size_t{100000}, size_t{1000000}})
        Measure(terms, scratch.Path());
    return 0;
}
