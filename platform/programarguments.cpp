/*
 * Turns argv into one of four outcomes through a QCommandLineParser that knows this program's own
 * two options and the Qt ones in kQtOptions. A parse failure wins over help, help over version,
 * and a plain run comes last, so qtArguments and glossary are filled for Run alone. The takesValue
 * map, built while the options are registered, later serves both the error text and the rebuilding
 * of Qt's arguments, so an option must be entered in parser and map together.
 */
#include "platform/programarguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <array>
#include <map>

namespace qm {

namespace {

// takesValue must match how Qt reads the option. Were "style" marked false, "-style fusion" would
// leave "fusion" behind as the first operand, and so as the glossary.
struct QtOption {
    const char* name;
    bool takesValue;
};

// The options QGuiApplication, its X11 platform and QApplication take for
// themselves; every Qt program accepts them, so this one must not refuse them.
constexpr std::array kQtOptions{
    QtOption{"platform", true},
    QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},
    QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true},
    QtOption{"geometry", true},
    QtOption{"qwindowtitle", true},
    QtOption{"title", true},
    QtOption{"qwindowicon", true},
    QtOption{"icon", true},
    QtOption{"session", true},
    QtOption{"display", true},
    QtOption{"name", true},
    QtOption{"style", true},
    QtOption{"stylesheet", true},
    QtOption{"qmljsdebugger", true},
    QtOption{"reverse", false},
    QtOption{"widgetcount", false},
    QtOption{"nograb", false},
    QtOption{"dograb", false},
    QtOption{"sync", false},
};

// Arguments travel through Qt as Latin-1, one character per byte, so that a
// file name comes back with its exact bytes whatever its encoding.
QString FromBytes(const char* bytes) {
    return QString::fromLatin1(bytes);
}
// Meant for text that came from FromBytes: byte 0xE3 went in as U+00E3 and leaves as 0xE3, but a
// character above U+00FF has no Latin-1 byte and would be lost.
std::string ToBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// "--name=value" → "name".
QString OptionName(const QString& arg) {
    // The argument must begin with a dash, as one or two characters are cut off unseen.
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    // Without "=" indexOf gives -1, and left(-1) keeps the whole name.
    return name.left(name.indexOf(QLatin1Char('=')));
}

// The arguments that stand where options count: after argv[0], before "--".
QStringList OptionPart(const QStringList& args) {
    QStringList part;
    for (qsizetype i = 1; i < args.size() && args[i] != QLatin1String("--"); ++i)
        part << args[i];
    return part;
}

// Call it only after parse() has failed. It walks the arguments in typed order to name the first
// culprit: an unknown option, or a flag given a value, as in "--help=1". If neither is found, the
// one failure left is a missing value.
std::string ErrorMessage(const QCommandLineParser& parser, const QStringList& args,
                         const std::map<QString, bool>& takesValue) {
    const QStringList part = OptionPart(args);
    const QStringList unknown = parser.unknownOptionNames();
    for (const QString& arg : part) {
        // Operands and a lone "-" are not options.
        if (!arg.startsWith(QLatin1Char('-')) || arg.size() < 2)
            continue;
        const QString name = OptionName(arg);
        // Keeps the dashes for the message: "--foo=1" is shown as "--foo", while name is "foo".
        const QString typed = arg.left(arg.indexOf(QLatin1Char('=')));
        if (unknown.contains(name))
            return "不明なオプション「" + ToBytes(typed) + "」です";
        auto known = takesValue.find(name);
        if (known != takesValue.end() && !known->second && arg.contains(QLatin1Char('=')))
            return "オプション " + ToBytes(typed) + " は値を取りません";
    }
    // What remains is an option that wants a value standing last.
    return "オプション " + ToBytes(part.isEmpty() ? QString() : part.back()) + " の値がありません";
}

} // namespace

ProgramArguments ParseProgramArguments(int argc, const char* const* argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << FromBytes(argv[i]);
    // The parser skips the first entry as the program name, and args.front() is read below, so the
    // list must not be empty.
    if (args.isEmpty())
        args << QStringLiteral("quillmere");

    QCommandLineParser parser;
    // Without this "-style" would be read as the bundled letters -s -t -y -l -e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    std::map<QString, bool> takesValue{{QStringLiteral("h"), false},
                                       {QStringLiteral("help"), false},
                                       {QStringLiteral("V"), false},
                                       {QStringLiteral("version"), false}};
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        // A value name is what makes the parser expect a value; an option without one is a flag.
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
        takesValue[option.names().front()] = qt.takesValue;
    }

    ProgramArguments result;
    // parse() only reports failure, where process() would print and end the program itself.
    if (!parser.parse(args)) {
        result.action = ProgramArguments::Action::Fail;
        result.message = ErrorMessage(parser, args, takesValue);
        return result;
    }
    if (parser.isSet(help)) {
        result.action = ProgramArguments::Action::ShowHelp;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = ProgramArguments::Action::ShowVersion;
        return result;
    }

    result.qtArguments.push_back(ToBytes(args.front()));
    std::map<QString, qsizetype> used; // how many values of each option were passed on
    for (const QString& name : parser.optionNames()) {
        // at() finds every name here: the parse succeeded, so each is registered, and the help and
        // version options have already returned.
        const bool hasValue = takesValue.at(name);
        const std::string flag = "-" + ToBytes(name);
        if (!hasValue) {
            result.qtArguments.push_back(flag);
            continue;
        }
        // optionNames() lists a repeated option once per use. For "-style a -style b" the first
        // round takes value 0, "a", and the second value 1, "b", so order and repeats survive.
        const QString value = parser.values(name).value(used[name]++);
        if (name == QLatin1String("qmljsdebugger")) { // Qt reads it only as one word
            result.qtArguments.push_back(flag + "=" + ToBytes(value));
        } else {
            result.qtArguments.push_back(flag);
            result.qtArguments.push_back(ToBytes(value));
        }
    }
    // Options and the "--" are already gone from this list, so "-- -a.qmd" gives "-a.qmd".
    const QStringList operands = parser.positionalArguments();
    if (!operands.isEmpty())
        result.glossary = ToBytes(operands.front());
    return result;
}

// Written by hand, not generated by the parser, so an option added above must be added here too.
std::string ProgramHelpText() {
    return "使い方: quillmere [オプション] [FILE.qmd]\n"
           "\n"
           "Quillmere の画面を開きます。用語集ファイル (.qmd) を指定すると、\n"
           "そのファイルを開いた状態で始まります。\n"
           "\n"
           "オプション:\n"
           "  -h, --help     この説明を表示します\n"
           "  -V, --version  バージョンを表示します\n"
           "  --             これより後の引数はファイル名です（「-」で始まる名前のファイルに）\n"
           "\n"
           "Qt の標準のオプション（-style、-platform、-reverse など）も使えます。\n"
           "画面を使わない操作は quillmere-cli で行えます（quillmere-cli --help）。\n"
           "終了コード: 0 正常終了、2 使い方の誤り\n";
}

} // namespace qm
