// Not a test: the main window driven by script, for recovery_kill.sh, which
// kills it with SIGKILL while it works and checks what the next start gives.
//
//   recovery_driver init FILE              writes the starting glossary
//   recovery_driver run FILE SEED STEPS    the window on FILE ("-": untitled)
//       makes STEPS scripted changes (adds, edits, deletes, relate all,
//       properties, undo, redo, saves), printing "step N" once each is made,
//       then "end", and waits to be killed
//   recovery_driver expect FILE SEED STEPS FOLDER
//       the same steps, writing the glossary's bytes after step N to FOLDER/N.qmd
//   recovery_driver restore FILE OUT       starts on FILE ("-": none named),
//       answers はい to the offer to restore, prints every message box, saves
//       (an untitled glossary to OUT) and exits cleanly
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termedits.h"
#include "model/termlist.h"
#include "platform/messagebox.h"
#include "settings/envopt.h"
#include "settings/settingspath.h"
#include "ui/qmmain.h"

#include <QApplication>
#include <QThread>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

using namespace qm;

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::pair<const char*, const char*> kNames[] = {
    {"Alpha", ""},      {"alpha", ""},    {"Beta", ""},         {"漢字", "かんじ"},
    {"幹事", "かんじ"}, {"桜", "さくら"}, {"データ", "でーた"}, {"Gamma", ""},
};

class Script {
public:
    Script(TQMMainForm& form, unsigned seed) : form_(form), rng_(seed) {}

    void Step(int step) {
        TTermList& g = *form_.TermList;
        const int what = Below(100);
        if (what < 14 && form_.Undo.CanUndo()) {
            form_.UndoMenuClick();
        } else if (what < 22 && form_.Undo.CanRedo()) {
            form_.RedoMenuClick();
        } else if (what < 25 && !form_.FileName.empty()) {
            form_.SaveGlossary();
        } else if (what < 27) {
            form_.RelateAllTerms();
        } else if (what < 40 && g.Count() > 0) {
            const int c = NonEmptyCategory();
            form_.SelectCategory(c);
            form_.SelectTermName(Below(static_cast<size_t>(g.Bin(c).Count())));
            form_.DeleteSelectedTerm();
        } else if (what < 45) {
            TChangeRecorder rec(g, Sjis("ﾌﾟﾛﾊﾟﾃｨの変更"));
            rec.TouchProperties();
            g.Title = Sjis("題 ") + std::to_string(step);
            g.ReturnLink = Below(2) == 0;
            g.Modified = true;
            form_.PushChange(rec.Finish());
        } else {
            TQMMainForm::GlossaryChange changing(form_);
            TChangeRecorder rec(g, Sjis("用語の追加"), form_.TermNotifier());
            TTerm* old = nullptr;
            if (what < 60 && g.Count() > 0) {
                const int c = NonEmptyCategory();
                old = g.Bin(c).At(Below(static_cast<size_t>(g.Bin(c).Count())));
            }
            const auto& [name, reading] = kNames[Below(std::size(kNames))];
            std::string related;
            for (int i = Below(3); i > 0; --i)
                related += Sjis(kNames[Below(std::size(kNames))].first) + "\r\n";
            auto fresh = std::make_unique<TTerm>(
                Sjis(name) + std::to_string(Below(20)), Sjis(reading), "",
                Sjis("説明") + std::string(static_cast<size_t>(Below(200)), 'x'), related);
            if (!reading[0] && Below(2) == 0)
                fresh->Name = Sjis(name); // equal keys now and then
            if (FileTerm(rec, fresh, old, Below(3) > 0)) {
                if (old) {
                    form_.HistoryList->Remove(old);
                    rec.Remove(old);
                }
                g.Modified = true;
            }
            form_.PushChange(rec.Finish());
        }
    }

private:
    int Below(size_t n) {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(rng_));
    }
    int NonEmptyCategory() {
        TTermList& g = *form_.TermList;
        for (;;) {
            const int c = Below(static_cast<size_t>(g.BinCount()));
            if (g.Bin(c).Count() > 0)
                return c;
        }
    }

    TQMMainForm& form_;
    std::mt19937 rng_;
};

std::filesystem::path Argument(const std::string& file) {
    return file == "-" ? std::filesystem::path() : std::filesystem::path(file);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string mode = argv[1], file = argv[2];
    if (mode == "init") {
        TTermList g;
        for (int i = 0; i < 300; ++i) {
            const auto& [name, reading] = kNames[static_cast<size_t>(i) % std::size(kNames)];
            auto t = std::make_unique<TTerm>(Sjis(name) + std::to_string(i), Sjis(reading), "",
                                             Sjis("説明"), Sjis(kNames[0].first) + "\r\n");
            g.Add(t);
        }
        g.Title = Sjis("題");
        SaveGlossaryFile(g, file);
        return 0;
    }
    // No greeting; every box answered, and told.
    std::filesystem::create_directories(SettingsFileName().parent_path());
    TEnvOpt().SaveToIni({0, 0}, SettingsFileName());
    SetMessageBoxHandler([](const MessageBoxCall& call) {
        std::cout << "box " << call.Caption.toStdString() << ": "
                  << call.Text.simplified().toStdString() << std::endl;
        return call.Flags == MB_YESNO || call.Flags == MB_YESNOCANCEL ? IDYES : IDOK;
    });
    TQMMainForm form(Argument(file));
    if (mode == "run" || mode == "expect") {
        if (argc < 5)
            return 2;
        Script script(form, static_cast<unsigned>(std::stoul(argv[3])));
        const int steps = std::stoi(argv[4]);
        if (mode == "expect")
            WriteBytes(std::string(argv[5]) + "/0.qmd", GlossaryFileBytes(*form.TermList));
        std::cout << "ready" << std::endl;
        for (int step = 1; step <= steps; ++step) {
            script.Step(step);
            if (mode == "expect") {
                WriteBytes(std::string(argv[5]) + "/" + std::to_string(step) + ".qmd",
                           GlossaryFileBytes(*form.TermList));
            } else {
                std::cout << "step " << step << std::endl;
                QCoreApplication::processEvents();
                QThread::usleep(2000);
            }
        }
        std::cout << "end" << std::endl;
        if (mode == "run")
            for (;;)
                QThread::sleep(1);
        return 0;
    }
    if (mode == "restore") {
        if (form.FileName.empty())
            SaveGlossaryFile(*form.TermList, argv[3]);
        else
            form.SaveGlossary();
        std::cout << "saved" << std::endl;
        return 0;
    }
    return 2;
}
