// Not a test: shoots every window and dialog of the program, for
// scripts/screenshot.sh --all, and compares two such sets pixel by pixel.
//   quillmere_shots OUTDIR [GLOSSARY.qmd]
//   quillmere_shots --compare BEFOREDIR AFTERDIR
// Each shot is NAME.png (the window as drawn, QWidget::grab) and NAME.txt
// (its widgets: class, name, geometry, state, texts, fonts, the Tab order,
// and the main window's menu items), so that a change to how a form is built
// can be checked to leave every window as it was. The dialogs are opened the
// way the user opens them, through the main window's menu items.
#include "platform/icons.h"
#include "platform/japanesefont.h"
#include "platform/translation.h"
#include "ui/qmcsv.h"
#include "ui/qmmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

namespace {

// Filled in main before the first shot and read by Shoot. The callbacks handed to WhenModal
// capture nothing, so they reach the directory through this global.
QString outDir;

// Runs a nested event loop for ms milliseconds, so that pending layouts, paints and posted events
// are dealt with before a shot. Timers armed by WhenModal can fire in here too, as they are served
// by whichever loop is running.
void Settle(int ms = 200) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString Flags(Qt::WindowFlags flags) {
    // Unsigned and padded to eight hex digits, so the values line up: Qt::Dialog, which is 3,
    // comes out as 0x00000003.
    return QStringLiteral("0x%1").arg(static_cast<quint32>(flags.toInt()), 8, 16, QLatin1Char('0'));
}

// Writes one line for w, then calls itself for the child widgets, two spaces further in for each
// level. Positions are relative to the parent widget, so moving a container changes its own line
// and not the lines of what it holds.
void DescribeWidget(QTextStream& out, const QWidget* top, const QWidget* w, int depth) {
    // Visibility is asked relative to top, so a widget on a tab page that is not in front reads as
    // hidden. With a null ancestor the enabled state takes in the parents up to the window.
    const QRect g = w->geometry();
    out << QString(qsizetype{depth} * 2, QLatin1Char(' ')) << w->metaObject()->className() << " \""
        << w->objectName() << "\" " << g.x() << ',' << g.y() << ' ' << g.width() << 'x'
        << g.height() << (w->isVisibleTo(top) ? "" : " hidden")
        << (w->isEnabledTo(nullptr) ? "" : " disabled") << " focus=" << int(w->focusPolicy());
    // Fonts and colours where they differ from the parent's, so the lines stay short.
    const QWidget* parent = w == top ? nullptr : w->parentWidget();
    // The top widget counts as having no parent, so its line gives font and palette in full and
    // the lines below can be read against it.
    if (!parent || w->font() != parent->font())
        out << " font=[" << w->font().toString() << ']';
    if (!parent ||
        w->palette().color(QPalette::WindowText) != parent->palette().color(QPalette::WindowText) ||
        w->palette().color(QPalette::Window) != parent->palette().color(QPalette::Window))
        out << " palette=" << w->palette().color(QPalette::WindowText).name() << '/'
            << w->palette().color(QPalette::Window).name();
    // Read by name through the meta-object, so one list serves all widget classes. The order here
    // is the order in the text files; changing it makes every description differ from older sets.
    static const char* const properties[] = {
        "text",
        "title",
        "toolTip",
        "statusTip",
        "checked",
        "checkable",
        "default",
        "autoDefault",
        "readOnly",
        "value",
        "minimum",
        "maximum",
        "currentIndex",
        "alignment",
        "frameShape",
        "frameShadow",
        "lineWidth",
        "autoRaise",
        "flat",
        "inputMethodHints",
        "tabChangesFocus",
        "lineWrapMode",
        "verticalScrollBarPolicy",
        "horizontalScrollBarPolicy",
        "selectionMode",
        "iconSize",
        "autoFillBackground",
        "indent",
        "scaledContents",
        "widgetResizable",
        "exclusive",
        "itemHeight",
        "echoMode",
        "wordWrap",
        "margin",
    };
    for (const char* name : properties) {
        const int index = w->metaObject()->indexOfProperty(name);
        // A name that is neither a declared nor a dynamic property of this widget is passed over;
        // reading it would yield an invalid value and print an empty entry.
        if (index < 0 && w->dynamicPropertyNames().indexOf(name) < 0)
            continue;
        const QVariant v = w->property(name);
        // Only empty strings are dropped. Values of other types are printed even when their text
        // form is empty.
        if (v.metaType().id() == QMetaType::QString && v.toString().isEmpty())
            continue;
        out << ' ' << name << '=' << v.toString();
        // A QSize has no text form, so toString adds nothing after the equals sign and the numbers
        // are written here, as in iconSize=16x16.
        if (v.metaType().id() == QMetaType::QSize)
            out << v.toSize().width() << 'x' << v.toSize().height();
    }
    if (w->testAttribute(Qt::WA_InputMethodEnabled))
        out << " ime";
    out << '\n';
    // Children come in the order the parent holds them, so creating the same widgets in another
    // order moves lines in the text even if the picture is unchanged. Children that are windows
    // themselves, such as menus and dialogs, are left out.
    for (const QObject* child : w->children()) {
        if (const auto* cw = qobject_cast<const QWidget*>(child); cw && !cw->isWindow())
            DescribeWidget(out, top, cw, depth + 1);
    }
}

// The search goes through all levels, so submenus are listed flat beside the top menus; the parent
// name and the submenu mark tell how they nest. A window without menus adds nothing.
void DescribeActions(QTextStream& out, const QWidget* top) {
    for (const QMenu* menu : top->findChildren<QMenu*>()) {
        out << "menu \"" << menu->objectName() << "\" parent=\""
            << (menu->parent() ? menu->parent()->objectName() : QString()) << "\" title=\""
            << menu->title() << "\" action=\"" << menu->menuAction()->objectName() << "\" hint=\""
            << menu->menuAction()->statusTip() << "\" font=[" << menu->font().toString() << "]\n";
        for (const QAction* a : menu->actions()) {
            out << "  action \"" << a->objectName() << "\" text=\"" << a->text() << "\" shortcut=\""
                << a->shortcut().toString() << "\" hint=\"" << a->statusTip() << "\""
                << (a->isEnabled() ? "" : " disabled") << (a->isSeparator() ? " separator" : "")
                << (a->menu() ? " submenu" : "") << '\n';
        }
    }
}

void DescribeTabOrder(QTextStream& out, QWidget* top) {
    out << "tab order:";
    QWidget* w = top;
    // The focus chain is a ring, so the walk normally ends on coming back to top; the limit of 500
    // steps bounds it otherwise.
    for (int i = 0; i < 500; ++i) {
        w = w->nextInFocusChain();
        if (w == top)
            break;
        // The chain also holds labels, hidden widgets and disabled ones. Only those that Tab would
        // really stop at are named; one that takes focus by click alone is left out.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(top) && w->isEnabled())
            out << ' ' << w->objectName();
    }
    out << '\n';
}

// Waits first, then draws the widget into an image. Since the widget is rendered and not copied
// off the screen, windows lying over it and its own title bar do not show. A PNG that cannot be
// saved is reported and the description is still written.
void Shoot(QWidget* window, const QString& name) {
    Settle();
    const QImage image = window->grab().toImage();
    if (!image.save(outDir + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG"))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(name));
    QFile file(outDir + QLatin1Char('/') + name + QStringLiteral(".txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out << "window \"" << window->windowTitle() << "\" icon text=\"" << window->windowIconText()
        << "\" flags=" << Flags(window->windowFlags()) << " modal=" << int(window->windowModality())
        << " frame=" << window->frameGeometry().x() << ',' << window->frameGeometry().y()
        << " min=" << window->minimumWidth() << 'x' << window->minimumHeight()
        << " max=" << window->maximumWidth() << 'x' << window->maximumHeight() << '\n';
    DescribeWidget(out, window, window, 0);
    DescribeActions(out, window);
    DescribeTabOrder(out, window);
    std::printf("%s\n", qPrintable(name));
}

// Runs act on the next modal widget other than skip, once it is shown.
void WhenModal(std::function<void(QWidget*)> act, QWidget* skip = nullptr) {
    // Arm this before the call that opens the dialog: that call blocks until the dialog closes,
    // and the timer fires in the dialog's own event loop. The timer has no parent and goes on
    // polling every 20 ms until it finds a window, so arm it only for a dialog that will surely
    // come.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), skip] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != skip && w->isVisible()) {
            // Stopped before act runs, because act waits in Settle and the timer would fire again
            // there and start act a second time. Deletion is deferred, which keeps the captured
            // act alive until control is back at this loop level.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// The same for the next message box, past the busy notice of long work.
void WhenMessageBox(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        // The cast gives null for a modal widget of any other class, so polling goes on past it
        // until a message box is in front.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
}

void Trigger(QWidget& form, const char* action) {
    // For a modal dialog, trigger returns only after the dialog has closed, which is why the
    // WhenModal call stands before Trigger. An unknown name is reported and the run goes on with
    // the next window.
    if (auto* a = form.findChild<QAction*>(QLatin1String(action)))
        a->trigger();
    else
        std::fprintf(stderr, "no action %s\n", action);
}

QAbstractButton* Button(QWidget* dialog, const char* name) {
    // The callers click the result straight away, so the names they pass must match the object
    // names set in the dialogs.
    return dialog->findChild<QAbstractButton*>(QLatin1String(name));
}

void ShowPage(QWidget* dialog, int page) {
    // Pages count from 0, so page 1 is the second tab. A dialog without this tab widget is left as
    // it is.
    if (auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("PageControl")))
        pages->setCurrentIndex(page);
}

// Works from the picture names in the first directory; the text descriptions are not read. A
// picture missing from the second directory loads as a null image of size 0x0 and is therefore
// counted as a difference in size.
int Compare(const QString& before, const QString& after) {
    const QStringList names = QDir(before).entryList({QStringLiteral("*.png")}, QDir::Files);
    int differing = 0;
    for (const QString& name : names) {
        const QImage a =
            QImage(before + QLatin1Char('/') + name).convertToFormat(QImage::Format_ARGB32);
        const QImage b =
            QImage(after + QLatin1Char('/') + name).convertToFormat(QImage::Format_ARGB32);
        long long pixels = 0;
        if (a.size() != b.size()) {
            // A count can't be negative, so -1 marks unequal sizes; it is not 0 and so counts as
            // differing below.
            pixels = -1;
        } else {
            // The sizes are equal here, so the same coordinates exist in both images. Each unequal
            // pair adds 1, alpha included.
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    pixels += a.pixel(x, y) != b.pixel(x, y);
        }
        if (pixels != 0)
            ++differing;
        std::printf("%-28s %dx%d  %s\n", qPrintable(name), a.width(), a.height(),
                    pixels < 0   ? "sizes differ"
                    : pixels > 0 ? qPrintable(QStringLiteral("%1 pixels differ").arg(pixels))
                                 : "identical");
    }
    std::printf("%lld shots, %d differ\n", static_cast<long long>(names.size()), differing);
    // Finding no pictures at all also gives 1, so a mistyped directory does not pass for an
    // unchanged set.
    return differing == 0 && !names.isEmpty() ? 0 : 1;
}

// The colours of GTK's Adwaita dark, for shots of the window in a dark theme.
QPalette AdwaitaDark() {
    // The constructor derives a whole palette from this one button colour. The calls below replace
    // single roles in all colour groups at once, so disabled text gets the same colour as active
    // text.
    QPalette p(QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
    p.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::Text, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xec));
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    p.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::Link, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::ToolTipBase, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::ToolTipText, QColor(0xff, 0xff, 0xff));
    return p;
}

// The index buttons reached with Tab: the focus frame on the down one.
void ShootIndexFocus(qm::TQMMainForm& form) {
    for (QToolButton* button : form.findChildren<QToolButton*>()) {
        // The shot has one fixed name, so this relies on a single index button being checked at a
        // time.
        if (button->objectName().startsWith(QLatin1String("SpeedButton")) && button->isChecked()) {
            QWidget* before = QApplication::focusWidget();
            form.activateWindow(); // the focus is drawn in the active window only
            button->setFocus(Qt::TabFocusReason);
            // Activation is up to the window system and comes later. This waits at most 50 times
            // 200 ms, about 10 seconds, and then shoots with or without the focus.
            for (int i = 0; i < 50 && !button->hasFocus(); ++i)
                Settle();
            Shoot(&form, QStringLiteral("01-main-index-focus"));
            // Puts the focus back, so that the shots that follow are not changed by this one.
            // There is nothing to restore when no widget had it.
            if (before)
                before->setFocus(Qt::TabFocusReason);
        }
    }
}

// Every menu of the window, opened.
void ShootMenus(qm::TQMMainForm& form) {
    // Starts at 2 because 00 and 01 are used by the greeting and the main window. Padded to two
    // digits, the first menu gets a name beginning 02-menu-.
    int n = 2;
    for (QMenu* menu : form.findChildren<QMenu*>()) {
        if (menu->objectName().isEmpty())
            continue; // Qt's own, such as the menu bar's overflow
        // popup returns at once, where exec would block until the menu closes, so the shot can
        // simply follow.
        menu->popup(form.mapToGlobal(QPoint(0, 0)));
        Shoot(
            menu,
            QStringLiteral("%1-menu-%2").arg(n++, 2, 10, QLatin1Char('0')).arg(menu->objectName()));
        menu->hide();
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--compare"))
        return Compare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTDIR [GLOSSARY.qmd]\n       %s --compare DIR DIR\n",
                     argv[0], argv[0]);
        return 2;
    }
    // As the program's entry sets itself up.
    QApplication::setApplicationName(QStringLiteral("quillmere"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    qm::InstallJapaneseQtTranslation(app);
    QApplication::setWindowIcon(qm::ProgramIcon());
    QApplication::setFont(qm::JapaneseUiFont());
    QApplication::setCursorFlashTime(0); // a cursor that blinks would make shots differ
    // Set before any window exists, so that all widgets start out with these colours. Any other
    // value, or none, keeps the platform's palette.
    if (qgetenv("SHOT_PALETTE") == "dark")
        QApplication::setPalette(AdwaitaDark());
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const std::filesystem::path glossary = argc == 3 ? argv[2] : "";

    // No settings file yet: the greeting comes first; No leaves the association alone.
    WhenModal([](QWidget* box) {
        // Armed before the form is built, since the box may come up as soon as it is. The run has
        // to start without a settings file: with no greeting this callback would stay armed into
        // the next modal window.
        Shoot(box, QStringLiteral("00-greeting"));
        if (auto* b = qobject_cast<QMessageBox*>(box))
            b->button(QMessageBox::No)->click();
    });
    qm::TQMMainForm form(glossary);
    // A fixed place, as the frame position is written into the description.
    form.move(8, 8);
    form.show();
    Shoot(&form, QStringLiteral("01-main"));
    ShootIndexFocus(form);
    ShootMenus(form);

    // The pattern of the blocks below: arm the callback, then trigger the menu item. The closing
    // click inside the callback is what lets Trigger return, and Cancel leaves the options as they
    // were for the later shots.
    WhenModal([](QWidget* d) {
        Shoot(d, QStringLiteral("10-options-colours"));
        ShowPage(d, 1);
        Shoot(d, QStringLiteral("11-options-details"));
        Button(d, "CancelBtn")->click();
    });
    Trigger(form, "OptionMenu");

    WhenModal([](QWidget* d) {
        Shoot(d, QStringLiteral("20-properties-basic"));
        ShowPage(d, 1);
        Shoot(d, QStringLiteral("21-properties-info"));
        Button(d, "CancelBtn")->click();
    });
    Trigger(form, "PropertyMenu");

    WhenModal([](QWidget* d) {
        Shoot(d, QStringLiteral("30-term-add"));
        // The reading suggested as the name is typed, whole and in part.
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("TermEdit"))) {
            name->setFocus();
            name->insert(QStringLiteral("文字化け対策"));
            Shoot(d, QStringLiteral("33-term-add-suggested"));
            name->setText(QStringLiteral("全角Zyxwv対応"));
            Shoot(d, QStringLiteral("34-term-add-partial"));
        }
        Button(d, "CancelBtn")->click();
    });
    Trigger(form, "AddTermMenu");

    WhenModal([](QWidget* editor) {
        Shoot(editor, QStringLiteral("31-term-edit"));
        // The editor is still the active modal widget when this is armed, so it is passed as the
        // one to skip; without that the callback would run on the editor itself.
        WhenModal(
            [](QWidget* chooser) {
                Shoot(chooser, QStringLiteral("32-related-chooser"));
                Button(chooser, "CancelBtn")->click();
            },
            editor);
        // Returns only when the nested callback has closed the chooser. After that the editor is
        // in front again and can be cancelled.
        Button(editor, "AddRlatedBtn")->click();
        Button(editor, "CancelBtn")->click();
    });
    Trigger(form, "EditTermMenu");

    WhenModal([](QWidget* d) {
        Shoot(d, QStringLiteral("40-about"));
        Button(d, "OKButton")->click();
    });
    Trigger(form, "AboutMenu");

    // The search window is not modal: it is shot once its answers are in.
    Trigger(form, "SearchMenu");
    if (auto* search = form.findChild<QDialog*>(QStringLiteral("QMSearchDlg"))) {
        const std::pair<const char*, const char*> queries[] = {
            {"50-search", "サーバ"},
            {"51-search-romaji", "burau"},
        };
        for (const auto& [name, query] : queries) {
            if (auto* edit = search->findChild<QLineEdit*>(QStringLiteral("SearchEdit")))
                edit->setText(QString::fromUtf8(query));
            Settle(300);
            Shoot(search, QLatin1String(name));
        }
        search->close();
    }

    // The link report window, all its findings and then one kind at a time.
    Trigger(form, "LinkCheckMenu");
    if (auto* link = form.findChild<QDialog*>(QStringLiteral("QMLinkDlg"))) {
        Settle(300);
        Shoot(link, QStringLiteral("60-link"));
        // The numbers are rows of the list of kinds, counted from 0, and have to follow the order
        // in which that window lists them.
        const std::pair<const char*, int> kinds[] = {
            {"61-link-dangling", 1},
            {"62-link-mention", 6},
        };
        if (auto* list = link->findChild<QTreeWidget*>(QStringLiteral("KindList"))) {
            for (const auto& [name, row] : kinds) {
                list->setCurrentItem(list->topLevelItem(row));
                Settle(100);
                Shoot(link, QLatin1String(name));
            }
        }
        link->close();
    }

    // The CSV import's choices, then its list of refused rows (nothing is read).
    const QString csv = outDir + QStringLiteral("/refused.csv");
    // The file object lives only as long as this if statement, so the text is flushed and closed
    // before the import reads it. The last row has five commas and so six fields, one more than
    // the header names.
    if (QFile file(csv); file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("name,reading,spell,explanation,related\r\n"
                   "\xE7\x94\xA8\xE8\xAA\x9E,\xE3\x82\x88\xE3\x81\x86\xE3\x81\x94,,,\r\n"
                   "Caf\xC3\xA9 \xF0\x9F\x98\x80,,,,\r\n"
                   "x,,,,,\r\n");
    WhenModal([](QWidget* d) {
        Shoot(d, QStringLiteral("70-csv-import"));
        // The import dialog may still be the active modal widget, so it is skipped while waiting
        // for the list of refused rows. This has to be armed before the click on OK, which can
        // block until that list is closed.
        WhenModal(
            [](QWidget* problems) {
                Shoot(problems, QStringLiteral("71-csv-refused"));
                problems->close();
            },
            d);
        if (auto* ok = d->findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox")))
            ok->button(QDialogButtonBox::Ok)->click();
    });
    form.ImportCsvFile(csv.toStdString());
    // Shown without exec, so it is not waited for through WhenModal and can be shot directly.
    // Declared after the form, its parent, it is destroyed before it.
    qm::TQMCsvDlg exportDialog(qm::TQMCsvDlg::Mode::Export, QStringLiteral("~/words.csv"), &form);
    exportDialog.show();
    Shoot(&exportDialog, QStringLiteral("72-csv-export"));
    QFile::remove(csv);

    // SHOT_CSV=FILE.csv: a real CSV imported as a new glossary, the window shot after.
    if (const QString real = qEnvironmentVariable("SHOT_CSV"); !real.isEmpty()) {
        WhenModal([](QWidget* d) {
            Shoot(d, QStringLiteral("73-csv-real-import"));
            // Armed before the click on OK, since the import then runs inside that click or after
            // it and ends with a message box.
            WhenMessageBox([](QWidget* done) {
                Shoot(done, QStringLiteral("74-csv-real-done"));
                done->close();
            });
            if (auto* ok = d->findChild<QDialogButtonBox*>(QStringLiteral("ButtonBox")))
                ok->button(QDialogButtonBox::Ok)->click();
        });
        // The figure takes in the shots made meanwhile, with 200 ms for each Settle, so it
        // compares runs and is not the bare import time.
        QElapsedTimer timer;
        timer.start();
        form.ImportCsvFile(real.toStdString());
        std::printf("imported in %lld ms\n", static_cast<long long>(timer.elapsed()));
        Shoot(&form, QStringLiteral("75-csv-real-main"));
    }
    return 0;
}
