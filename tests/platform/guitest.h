// Helpers for the Qt tests of platform/ and ui/: private XDG folders per test
// function, driving a real modal dialog, and small glossary files.
#pragma once

#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test {

// CP932 bytes of a UTF-8 literal.
inline std::string S(std::string_view utf8) {
    return Sjis(utf8);
}

// Fresh, empty HOME and XDG_CONFIG_HOME / XDG_DATA_HOME for one test, put back after.
class FreshXdg {
public:
    FreshXdg() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        QDir(root_.path()).mkpath(QStringLiteral("home"));
        QDir(root_.path()).mkpath(QStringLiteral("config"));
        QDir(root_.path()).mkpath(QStringLiteral("data"));
        qputenv("HOME", Home().toUtf8());
        qputenv("XDG_CONFIG_HOME", ConfigHome().toUtf8());
        qputenv("XDG_DATA_HOME", DataHome().toUtf8());
    }
    ~FreshXdg() {
        for (const auto& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    FreshXdg(const FreshXdg&) = delete;
    FreshXdg& operator=(const FreshXdg&) = delete;

    QString Root() const { return root_.path(); }
    QString Home() const { return root_.path() + QStringLiteral("/home"); }
    QString ConfigHome() const { return root_.path() + QStringLiteral("/config"); }
    QString DataHome() const { return root_.path() + QStringLiteral("/data"); }
    std::filesystem::path SettingsFile() const {
        return std::filesystem::path(ConfigHome().toStdString()) / "quillmere" / "quillmere.ini";
    }
    // The default settings, written where the window reads them; a window
    // that finds a settings file starts without its greeting.
    void WriteDefaultSettings() const {
        std::filesystem::create_directories(SettingsFile().parent_path());
        TEnvOpt().SaveToIni({0, 0}, SettingsFile());
    }
    std::filesystem::path File(const std::string& name) const {
        return std::filesystem::path(root_.path().toStdString()) / name;
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir root_;
    std::vector<Saved> saved_;
};

// The child of root named name, as a W; throws when there is none, so that a
// widget renamed or retyped in its form fails the tests that look for it.
template <typename W> W* Child(const QObject& root, const char* name) {
    W* child = root.findChild<W*>(QLatin1String(name));
    if (!child)
        throw std::logic_error(std::string("no ") + W::staticMetaObject.className() + " named " +
                               name + " in " + root.objectName().toStdString());
    return child;
}

// Runs act on the next modal widget of type W once it is shown (the
// zero-time timer of a modal exec() fires inside its event loop). The
// application owns the timer, so one whose widget never comes is freed with it.
template <typename W = QWidget> void WhenModalShown(std::function<void(W*)> act) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// One term of a test glossary, a row of its five texts given in UTF-8.
struct TermRow {
    std::string_view name;
    std::string_view reading = {};
    std::string_view related = {}; // names separated by "\n"
    std::string_view explanation = {};
    std::string_view spell = {};
};

inline std::string RelatedText(std::string_view lines) {
    std::string out;
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string_view::npos)
            end = lines.size();
        out += S(lines.substr(start, end - start)) + "\r\n";
        start = end + 1;
    }
    return out;
}

inline std::unique_ptr<TTermList> MakeGlossary(std::initializer_list<TermRow> terms) {
    auto glossary = std::make_unique<TTermList>();
    for (const TermRow& t : terms) {
        auto term = std::make_unique<TTerm>(S(t.name), S(t.reading), S(t.spell), S(t.explanation),
                                            RelatedText(t.related));
        if (!glossary->Add(term))
            throw std::logic_error("a test term has no category");
    }
    glossary->Modified = false;
    return glossary;
}

inline void WriteGlossary(const std::filesystem::path& path, std::initializer_list<TermRow> terms) {
    SaveGlossaryFile(*MakeGlossary(terms), path);
}

} // namespace qm::test
