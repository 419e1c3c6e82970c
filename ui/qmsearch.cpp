/*
 * Finds terms as the user types and lists the hits with the match marked. Search hands the text to
 * a background query over the index, which makes finished rows for ShowResults to put into the
 * model. The index is built in the background too, and its arrival repeats the waiting query.
 * generation_ counts glossary changes and queryNumber_ counts queries; an answer with an older
 * number is dropped. GlossaryAboutToChange has to be called before the terms change, since the
 * jobs and the rows point at them.
 */
#include "ui/qmsearch.h"

#include "model/searchfold.h"
#include "model/searchindex.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "platform/contrast.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/textconv.h"
#include "ui/windowplace.h"
#include "ui_qmsearch.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

namespace {

enum Column { NameColumn, ReadingColumn, MatchColumn, ColumnCount };

// The characters of context shown before and after a match in a longer field.
constexpr int kContextBefore = 8;
constexpr int kContextAfter = 40;
// The main window's menu key for the search.
const QKeySequence kSearchKey(Qt::CTRL | Qt::Key_K);

const QString kEllipsis = QStringLiteral("…");

// Where the context before a match begins: at most `chars` characters back.
size_t ContextStart(std::string_view text, size_t first, int chars) {
    // Double-byte text can only be walked forward, as a trail byte may look like a lead byte. The
    // queue keeps the starts of the last `chars` characters passed: with ten single-byte
    // characters before the match and chars = 8 it ends as 2 to 9, and the context begins at 2.
    std::deque<size_t> starts;
    for (size_t at = 0; at < first; at += CharLength(text, at)) {
        starts.push_back(at);
        if (starts.size() > static_cast<size_t>(chars))
            starts.pop_front();
    }
    return starts.empty() ? first : starts.front();
}

// Where the context after a match ends: at most `chars` characters on.
size_t ContextEnd(std::string_view text, size_t last, int chars) {
    size_t at = last;
    for (int n = 0; n < chars && at < text.size(); ++n)
        at += CharLength(text, at);
    return at;
}

QString FieldLabel(SearchField field) {
    switch (field) {
    case SearchField::Name:
        return QStringLiteral("用語");
    case SearchField::Reading:
        return QStringLiteral("読み");
    case SearchField::Spell:
        return QStringLiteral("スペル");
    case SearchField::Explanation:
        return QStringLiteral("説明");
    case SearchField::Related:
        break;
    }
    return QStringLiteral("関連");
}

} // namespace

struct TQMSearchDlg::Results {
    // One row of the list: texts only, so that showing it never touches a term.
    struct Row {
        const TTerm* term = nullptr; // none once the glossary changed
        QString texts[ColumnCount];
        // The mark counts UTF-16 units of texts[column], not bytes of the term's field; a length
        // of 0 means no mark.
        int column = NameColumn; // the cell that shows the match
        int first = 0, length = 0;
    };
    uint64_t number = 0, generation = 0;
    bool complete = false; // every rank, not only the prefixes
    size_t total = 0;
    std::vector<Row> rows;
    QString error;
};

namespace {

using Row = TQMSearchDlg::Results::Row;

// The row of a hit: the name and the reading, and the field that matched;
// the match marked in whichever cell shows it.
Row MakeRow(const SearchHit& hit, const SearchQuery& query) {
    const TTerm& term = *hit.term;
    const SearchField field = hit.Field();
    Row row;
    row.term = hit.term;
    row.texts[NameColumn] = ToOneLineText(term.Name, QStringLiteral(" "));
    row.texts[ReadingColumn] = ToOneLineText(term.Reading, QStringLiteral(" "));
    QString label = FieldLabel(field);
    const std::string& text = FieldText(term, field);
    const auto span = LocateMatch(term, field, query);
    // The folded query is not in the reading as written, so the match came by way of romaji, and
    // the label says so.
    if (field == SearchField::Reading && query.romaji &&
        FindFolded(SearchFold(text), query.folded) == std::string::npos)
        label += QStringLiteral("（ローマ字）");
    row.texts[MatchColumn] = label;
    if (!span)
        return row;
    const auto [first, last] = *span;
    const std::string_view all(text);
    if (field == SearchField::Name || field == SearchField::Reading) {
        row.column = field == SearchField::Name ? NameColumn : ReadingColumn;
        // Byte offsets become display offsets by converting the part before the match and taking
        // its length: two double-byte characters give first = 4 in the field and 2 in the cell.
        row.first =
            static_cast<int>(ToOneLineText(all.substr(0, first), QStringLiteral(" ")).size());
        row.length = static_cast<int>(
            ToOneLineText(all.substr(first, last - first), QStringLiteral(" ")).size());
        return row;
    }
    const QString separator =
        field == SearchField::Related ? QStringLiteral("、") : QStringLiteral(" ");
    const size_t from = ContextStart(all, first, kContextBefore);
    const size_t to = ContextEnd(all, last, kContextAfter);
    QString shown = label + QStringLiteral("：");
    if (from > 0)
        shown += kEllipsis;
    shown += ToOneLineText(all.substr(from, first - from), separator);
    const QString match = ToOneLineText(all.substr(first, last - first), separator);
    row.column = MatchColumn;
    // Taken once the label, the ellipsis and the context are in and the match is not: with nothing
    // cut off, 説明 and its colon make 3, and five characters of context put the mark at 8.
    row.first = static_cast<int>(shown.size());
    row.length = static_cast<int>(match.size());
    shown += match;
    QString after = ToOneLineText(all.substr(last, to - last), separator);
    // A separator at the end is dropped only when the excerpt reaches the end of the list; before
    // an ellipsis it still divides two names.
    if (field == SearchField::Related && to == all.size() && after.endsWith(separator))
        after.chop(separator.size()); // the list's last line break
    shown += after;
    if (to < all.size())
        shown += kEllipsis;
    row.texts[MatchColumn] = shown;
    return row;
}

// Draws a cell's text with its match marked: the cheap way, a few runs of
// plain text, since a row is painted at every scroll.
class HighlightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant mark = index.data(TQMSearchDlg::HighlightRole);
        if (!mark.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text taken out, the style draws just the background, the selection and the
        // focus; the pieces go on top.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QPoint span = mark.toPoint();
        // Keeps the mark inside the text, whatever the model gave: with 10 units, a first of 8 and
        // a length of 5 leave a length of 2.
        const int first = std::clamp(span.x(), 0, static_cast<int>(text.size()));
        const int length = std::clamp(span.y(), 0, static_cast<int>(text.size()) - first);
        // The margin Qt's common style puts beside item text, so that marked cells line up with
        // those the base class draws.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                        .adjusted(margin, 0, -margin, 0);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const QColor ink =
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        const MarkColors colors = MatchMarkColors(opt.palette, group);

        painter->save();
        painter->setClipRect(box);
        QFont bold = opt.font;
        bold.setBold(true);
        const QFontMetrics plainMetrics(opt.font), boldMetrics(bold);
        int x = box.left();
        // Draws one piece at x and moves x on, so the three calls below must keep the order of the
        // text. A piece too wide is cut with an ellipsis at the box's right edge, and once x
        // reaches that edge the rest is skipped.
        const auto run = [&](const QString& piece, bool marked) {
            if (piece.isEmpty() || x >= box.right())
                return;
            const QFontMetrics& fm = marked ? boldMetrics : plainMetrics;
            const QString shown = fm.elidedText(piece, Qt::ElideRight, box.right() - x + 1);
            const int width = fm.horizontalAdvance(shown);
            const QRect cell(x, box.top(), width, box.height());
            const bool onMark = marked && !selected;
            if (onMark)
                painter->fillRect(cell.adjusted(-1, 1, 1, -1), colors.Background);
            painter->setFont(marked ? bold : opt.font);
            painter->setPen(onMark ? colors.Ink : ink);
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            if (marked && selected)
                painter->drawLine(cell.left(), cell.bottom() - 2, cell.right(), cell.bottom() - 2);
            x += width;
        };
        run(text.left(first), false);
        run(text.mid(first, length), true);
        run(text.mid(first + length), false);
        painter->restore();
    }
};

} // namespace

class TQMSearchDlg::ResultModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Row& row = rows_[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return row.texts[index.column()];
        // The delegate reads this as x = first unit, y = length; the cells without the match give
        // an invalid value and are drawn the plain way.
        case HighlightRole:
            if (index.column() == row.column && row.length > 0)
                return QPoint(row.first, row.length);
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const kHeaders[] = {"用語", "読み", "一致した箇所"};
        return QString::fromUtf8(kHeaders[section]);
    }

    void SetRows(std::vector<Row> rows) {
        // The reset also clears the view's current index, so ShowResults notes the current term
        // before it calls this.
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // The terms may be gone: the rows stay on show, but lead nowhere.
    void ForgetTerms() {
        for (Row& row : rows_)
            row.term = nullptr;
    }
    const TTerm* TermAt(int row) const {
        // A row of -1, as an invalid index gives, yields null like any other row out of range.
        return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].term : nullptr;
    }
    int RowOf(const TTerm* term) const {
        for (size_t i = 0; term && i < rows_.size(); ++i)
            if (rows_[i].term == term)
                return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<Row> rows_;
};

TQMSearchDlg::TQMSearchDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TQMSearchDlg>()) {
    // A dialog does not take its owner's font by itself.
    setFont(parent ? parent->font() : JapaneseUiFont());
    ui_->setupUi(this);
    InstallHelpKey(this, HelpContext);

    model_ = new ResultModel(this);
    QTreeView* list = ui_->ResultList;
    list->setModel(model_);
    list->setItemDelegate(new HighlightDelegate(list));
    list->header()->setStretchLastSection(true);
    list->header()->setSectionsMovable(false);
    // Ten kanji and eight kana wide in the dialog's font, which is why the font is set first.
    const QFontMetrics metrics(font());
    list->header()->resizeSection(NameColumn,
                                  metrics.horizontalAdvance(QString(10, QChar(0x5B57))));
    list->header()->resizeSection(ReadingColumn,
                                  metrics.horizontalAdvance(QString(8, QChar(0x3042))));
    list->installEventFilter(this);
    connect(list, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Choose(index.row()); });

    QLineEdit* edit = ui_->SearchEdit;
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this] { Search(false); });
    // The menu's key here too: the query selected, to type a new one.
    auto* again = new QShortcut(kSearchKey, this);
    connect(again, &QShortcut::activated, this, [edit] {
        edit->setFocus(Qt::ShortcutFocusReason);
        edit->selectAll();
    });
}

TQMSearchDlg::~TQMSearchDlg() {
    // The jobs' callbacks use this dialog, so they are stopped while its members still exist.
    StopThreads();
}

// --- The glossary ---

void TQMSearchDlg::GlossaryAboutToChange() {
    // Moved on before the jobs are stopped: an answer already on its way then carries the old
    // number and is dropped on arrival.
    ++generation_;
    StopThreads();
    index_.reset();
    // IndexReady ignores the stopped build, so the flag is cleared here; left set, it would keep
    // StartBuild from ever building again.
    building_ = false;
    searching_ = false;
    glossary_ = nullptr;
    model_->ForgetTerms();
}

void TQMSearchDlg::SetGlossary(const TTermList* glossary) {
    GlossaryAboutToChange();
    glossary_ = glossary;
    if (isVisible())
        StartBuild();
}

void TQMSearchDlg::StartBuild() {
    // Makes the call harmless to repeat: showing, a new glossary and a query without an index all
    // come here.
    if (!glossary_ || index_ || building_)
        return;
    building_ = true;
    if (!QueryText().trimmed().isEmpty())
        ui_->CountLabel->setText(QStringLiteral("索引を作成しています…"));
    const uint64_t generation = generation_;
    builder_.Start(
        [glossary = glossary_](const std::stop_token& stop) {
            return std::make_shared<const SearchIndex>(*glossary, SearchIndexTuning{}, stop);
        },
        [this, generation](std::shared_ptr<const SearchIndex> index) {
            IndexReady(std::move(index), generation, {});
        },
        [this, generation](const std::exception_ptr& error) {
            IndexReady(nullptr, generation, FailureMessage(error));
        });
}

void TQMSearchDlg::IndexReady(std::shared_ptr<const SearchIndex> index, uint64_t generation,
                              const QString& error) {
    // An older build's answer; building_ may by now belong to a newer one and is left alone.
    if (generation != generation_)
        return;
    building_ = false;
    // building_ is down and index_ still null, so the next change of the query tries the build
    // again.
    if (!index) {
        ui_->CountLabel->setText(QStringLiteral("検索の準備ができませんでした：") + error);
        return;
    }
    index_ = std::move(index);
    // The text is the one already in searched_, so without `true` the waiting query would be taken
    // for a repeat and skipped.
    Search(true);
}

void TQMSearchDlg::StopThreads() {
    builder_.Stop();
    query_.Stop();
}

// --- Queries ---

QString TQMSearchDlg::QueryText() const {
    QString text = ui_->SearchEdit->text();
    // The edit's text() leaves out a composition under way, so it is put in where it is seen: at
    // the cursor.
    if (!preedit_.isEmpty())
        text.insert(ui_->SearchEdit->cursorPosition(), preedit_);
    return text;
}

bool TQMSearchDlg::Busy() const {
    return building_ || searching_;
}

void TQMSearchDlg::Search(bool again) {
    const QString text = QueryText();
    if (!again && text == searched_)
        return;
    searched_ = text;
    query_.Retire();
    // Goes up even when the text turns out empty or hopeless: an answer to the previous text can
    // then no longer fill the cleared list.
    const uint64_t number = ++queryNumber_;
    searching_ = false;
    auto clear = [this](const QString& status) {
        model_->SetRows({});
        ui_->CountLabel->setText(status);
    };
    if (text.trimmed().isEmpty()) {
        clear({});
        return;
    }
    std::optional<SearchQuery> query;
    try {
        query = SearchQuery::FromUtf8(text.toStdString());
    } catch (const ConversionError&) {
    }
    if (!query || query->Empty() || !glossary_) {
        // A character no glossary text can hold: nothing can match.
        clear(QStringLiteral("見つかりません"));
        return;
    }
    if (!index_) {
        StartBuild(); // it searches once ready
        return;
    }
    searching_ = true;
    const bool quickPass = index_->Size() >= quickPassTerms_;
    const uint64_t generation = generation_;
    // Number and generation are copied at the start, so the job stamps its answers without reading
    // the dialog's counters from its own thread.
    auto make = [number, generation](bool complete) {
        auto results = std::make_shared<Results>();
        results->number = number;
        results->generation = generation;
        results->complete = complete;
        return results;
    };
    // The prefix ranks go out as a partial answer; every rank is the outcome.
    query_.Start(
        [this, index = index_, query = *std::move(query), quickPass,
         make](const std::stop_token& stop, const TBackgroundJob::Partial& partial) {
            auto answer = [&](bool prefixesOnly) -> std::shared_ptr<Results> {
                auto results = make(!prefixesOnly);
                SearchOptions options;
                options.limit = ShownResults;
                options.prefixesOnly = prefixesOnly;
                const SearchResult found = index->Search(query, options, stop);
                // An incomplete search has no usable rows; the null goes back as the outcome, and
                // the callback below ignores it.
                if (!found.complete)
                    return nullptr; // stopped
                results->total = found.total;
                results->rows.reserve(found.hits.size());
                for (const SearchHit& hit : found.hits)
                    results->rows.push_back(MakeRow(hit, query));
                return results;
            };
            if (quickPass) {
                auto first = answer(true);
                if (!first)
                    return first;
                partial([this, first] { ShowResults(first); });
            }
            return answer(false);
        },
        [this](const std::shared_ptr<Results>& results) {
            if (results)
                ShowResults(results);
        },
        [this, make](const std::exception_ptr& error) {
            // Marked complete, so that ShowResults ends the search and puts the message in place
            // of a count.
            auto results = make(true);
            results->error = FailureMessage(error);
            ShowResults(results);
        },
        [this, number] {
            if (searching_ && number == queryNumber_)
                ui_->CountLabel->setText(QStringLiteral("検索中…"));
        });
}

void TQMSearchDlg::ShowResults(const std::shared_ptr<Results>& results) {
    if (results->number != queryNumber_ || results->generation != generation_)
        return; // an older query's, or of a glossary since changed
    if (results->complete)
        searching_ = false;
    QTreeView* list = ui_->ResultList;
    // The current term is followed by its pointer into the new rows: at row 2 of the partial
    // answer and row 5 of the full one, it stays current at 5. If it is gone, row 0 becomes
    // current.
    const TTerm* current = model_->TermAt(list->currentIndex().row());
    model_->SetRows(std::move(results->rows));
    const int row = std::max(model_->RowOf(current), 0);
    if (model_->rowCount() > 0)
        list->setCurrentIndex(model_->index(row, 0));
    if (row == 0)
        list->scrollToTop();

    // 500 hits with 200 rows read as 200 shown of 500; as many rows as hits give the plain count.
    const size_t shown = static_cast<size_t>(model_->rowCount());
    QString count;
    if (!results->error.isEmpty())
        count = QStringLiteral("検索できませんでした：") + results->error;
    else if (!results->complete)
        count = QStringLiteral("検索中…");
    else if (results->total == 0)
        count = QStringLiteral("見つかりません");
    else if (results->total <= shown)
        count = GroupedCount(results->total) + QStringLiteral("件");
    else
        count = GroupedCount(results->total) + QStringLiteral("件中 ") + GroupedCount(shown) +
                QStringLiteral("件を表示");
    ui_->CountLabel->setText(count);
}

// --- The window ---

void TQMSearchDlg::Present() {
    if (!placed_) {
        PlaceBesideOwner(*this);
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    ui_->SearchEdit->setFocus(Qt::ShortcutFocusReason);
    ui_->SearchEdit->selectAll();
}

void TQMSearchDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    StartBuild();
}

void TQMSearchDlg::Choose(int row) {
    // Null for an empty list and for rows whose terms were forgotten, so nothing is emitted.
    if (const TTerm* term = model_->TermAt(row))
        emit TermChosen(term);
}

namespace {

bool IsLatinLetter(QChar c) {
    const char16_t u = c.unicode();
    // Full-width letters count too, since an input method can show the letters it has not
    // converted yet in that form.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'ａ' && u <= u'ｚ') ||
           (u >= u'Ａ' && u <= u'Ｚ');
}

bool IsKana(QChar c) {
    const char16_t u = c.unicode();
    // Hiragana, katakana and half-width katakana; the long vowel marks ー and ｰ lie within the last
    // two ranges.
    return (u >= u'ぁ' && u <= u'ゟ') || (u >= u'゠' && u <= u'ヿ') || (u >= u'ｦ' && u <= u'ﾟ');
}

// A composition as searched: without the Latin letters after its last kana,
// which the input method has not made kana yet ("ちょs" is searched as "ちょ").
// Latin letters after anything else were typed as Latin ("Html" in an input
// method's Latin mode, "HTMLｆ") and are searched as they stand.
QString SearchablePreedit(QString preedit) {
    // `end` stops after the last character that is not a Latin letter: 2 for "ちょs", where a kana
    // stands before it and the s goes, 0 for "HTMLｆ", which stays whole. Kanji before the letters
    // keeps them as well.
    qsizetype end = preedit.size();
    while (end > 0 && IsLatinLetter(preedit[end - 1]))
        --end;
    if (end > 0 && end < preedit.size() && IsKana(preedit[end - 1]))
        preedit.truncate(end);
    return preedit;
}

} // namespace

bool TQMSearchDlg::eventFilter(QObject* watched, QEvent* event) {
    QTreeView* list = ui_->ResultList;
    if (watched == ui_->SearchEdit && event->type() == QEvent::InputMethod) {
        // The edit takes the committed text after this; the composition is
        // searched once it has (textChanged covers a commit).
        preedit_ = SearchablePreedit(static_cast<QInputMethodEvent*>(event)->preeditString());
        // Queued, because QueryText needs the edit's text and cursor as they are after this event;
        // false lets the event go on to the edit.
        QMetaObject::invokeMethod(
            this, [this] { Search(false); }, Qt::QueuedConnection);
        return false;
    }
    // A widget that accepts ShortcutOverride gets the key as an ordinary press and the shortcut
    // does not run, so the edit must not see this one.
    if (event->type() == QEvent::ShortcutOverride && watched == ui_->SearchEdit &&
        QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()) == kSearchKey) {
        event->ignore(); // the search's key, not the edit's delete-to-end
        return true;
    }
    if (event->type() != QEvent::KeyPress || (watched != ui_->SearchEdit && watched != list))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a current row the first is meant. The key ends here, so Enter does not also
        // press a default button of the dialog.
        Choose(list->currentIndex().isValid() ? list->currentIndex().row() : 0);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched == ui_->SearchEdit) {
            // The list moves while the focus stays in the edit. The event comes through this
            // filter again with the list as `watched`, and then goes on to the list itself.
            QCoreApplication::sendEvent(list, event);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qm
