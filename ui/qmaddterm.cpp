#include "ui/qmaddterm.h"

#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termentry.h"
#include "model/termlist.h"
#include "platform/catchpoint.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/latinonly.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "reading/suggester.h"
#include "ui/duallist.h"
#include "ui/readingsuggestions.h"
#include "ui_qmaddterm.h"

#include <QFontMetrics>
#include <stdexcept>

namespace qm {
namespace {

const QString kWarning = QStringLiteral("警告");

// A changed field holds a character that Shift_JIS cannot; the message names both.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// setText leaves the cursor at the end; moved to the start, a long text shows its beginning.
void SetEditText(QLineEdit* edit, std::string_view cp932) {
    edit->setText(ToQString(cp932));
    edit->setCursorPosition(0);
}

// The parts of a name the suggestion could not read, for the author to see.
QString UnreadList(const std::vector<std::string>& unread) {
    QString list;
    for (const std::string& part : unread)
        list += QStringLiteral("「") + ToQString(part) + QStringLiteral("」");
    return list;
}

QString ToQStringUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

int RealExec(const TermEditorCall& call) {
    return call.Dialog->exec();
}

} // namespace

QString NoCategoryMessage() {
    return ToQStringUtf8(TermEntryMessage(TermEntryProblem::NoCategory));
}

TQMAddTermDlg::TQMAddTermDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TQMAddTermDlg>()) {
    setFont(JapaneseUiFont());
    ui_->setupUi(this);
    setFixedSize(ClientWidth, ClientHeight);

    // The labels are as wide as their text in this font.
    for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label5, ui_->Label3, ui_->Label4})
        label->adjustSize();
    if (ui_->Label5->x() + ui_->Label5->width() > ui_->SpellEdit->x()) { // would run under its edit
        QFont tighter = ui_->Label5->font();
        tighter.setLetterSpacing(QFont::AbsoluteSpacing, -1);
        ui_->Label5->setFont(tighter);
        ui_->Label5->adjustSize();
    }
    // Qt has no hint for kana input: the reading keeps the input method on and
    // unrestricted, which is as near as it comes.
    ui_->ReadingEdit->setAttribute(Qt::WA_InputMethodEnabled, true);
    MakeLatinOnly(*ui_->SpellEdit);

    ui_->ReadingHint->hide();
    connect(ui_->TermEdit, &QLineEdit::textChanged, this, [this] { SuggestReading(); });
    // The author's own reading from here on; the suggestion's notes go with it.
    connect(ui_->ReadingEdit, &QLineEdit::textEdited, this, [this] {
        suggested_.clear();
        ShowReadingHint({});
    });

    connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->ClearBtn, &QPushButton::clicked, this,
            [this] { RunCommand([this] { ClearBtnClick(); }); });
    connect(ui_->HelpBtn, &QPushButton::clicked, this,
            [this] { RunCommand([this] { HelpBtnClick(); }); });
    connect(ui_->AddRlatedBtn, &QPushButton::clicked, this,
            [this] { RunCommand([this] { AddRlatedBtnClick(); }); });
    InstallHelpKey(this, HelpContext);

    RememberShown();
    CentreOnScreen(*this, parent);
}

TQMAddTermDlg::~TQMAddTermDlg() = default;

void TQMAddTermDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        CentreOnScreen(*this, parentWidget());
    }
    // SuggestReading does nothing while the dialog is hidden, so a name loaded before the showing
    // gets its suggestion here.
    SuggestReading();
}

// --- Fields ---

void TQMAddTermDlg::SetOkText(const QString& text) {
    ui_->OKBtn->setText(text);
}

void TQMAddTermDlg::LoadTerm(const TTerm& term) {
    // The name is set before the reading; without the flag its signal would start a suggestion
    // against the previous term's reading and baseline.
    loading_ = true;
    SetEditText(ui_->TermEdit, term.Name);
    SetEditText(ui_->ReadingEdit, term.Reading);
    SetEditText(ui_->SpellEdit, term.Spell);
    ui_->RelatedListBox->SetItems(ReadLines(term.Related));
    ui_->ExplanationMemo->setPlainText(ToMemoText(term.Explanation));
    AdjustListExtent(*ui_->RelatedListBox);
    name_.Bytes = term.Name;
    reading_.Bytes = term.Reading;
    spell_.Bytes = term.Spell;
    explanation_.Bytes = term.Explanation;
    related_ = term.Related;
    // Must follow the filling of all the widgets, since it reads them back.
    RememberShown();
    loading_ = false;
    // With no suggestion on record a loaded reading counts as the author's, and the call below
    // leaves it alone unless it is empty.
    suggested_.clear();
    SuggestReading(); // a name offered without its reading
}

// Read back from the widgets, not taken from what was put in: a widget may
// show a text a little differently from how it was given.
void TQMAddTermDlg::RememberShown() {
    name_.Shown = ui_->TermEdit->text();
    reading_.Shown = ui_->ReadingEdit->text();
    spell_.Shown = ui_->SpellEdit->text();
    explanation_.Shown = ui_->ExplanationMemo->toPlainText();
    relatedRows_ = ui_->RelatedListBox->Items();
}

std::string TQMAddTermDlg::FieldBytes(const QString& now, const Loaded& loaded,
                                      const QString& field) const {
    // Only the text counts: a field edited and then typed back to what it was still returns its
    // loaded bytes.
    if (now == loaded.Shown)
        return loaded.Bytes;
    try {
        return FromQString(now);
    } catch (const ConversionError& e) {
        const QString message = QStringLiteral("「") + field + QStringLiteral("」の") +
                                QString::fromUtf8(e.what()) + QStringLiteral("。");
        // The message travels as UTF-8, which FormCloseQuery turns back with fromStdString.
        throw FieldError(message.toStdString());
    }
}

std::string TQMAddTermDlg::ExplanationBytes() const {
    QString text = ui_->ExplanationMemo->toPlainText();
    // Compared before the line ends are changed, because Shown holds the bare line feeds that
    // toPlainText returns. The stored form has a carriage return before each.
    if (text == explanation_.Shown)
        return explanation_.Bytes;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The memo has changed, so an empty baseline is passed: text is converted, and an emptied memo
    // gives empty bytes.
    return FieldBytes(text, {}, QStringLiteral("説明"));
}

// Unchanged rows return the loaded text itself, as splitting it into lines and joining them again
// need not reproduce it.
std::string TQMAddTermDlg::RelatedBytes() const {
    const TStringList& rows = ui_->RelatedListBox->Items();
    return rows == relatedRows_ ? related_ : WriteLines(rows);
}

// The four fields that can throw FieldError are converted before the first assignment, so a failed
// conversion leaves term untouched.
void TQMAddTermDlg::StoreTerm(TTerm& term) const {
    std::string name = FieldBytes(ui_->TermEdit->text(), name_, QStringLiteral("用語"));
    std::string reading = FieldBytes(ui_->ReadingEdit->text(), reading_, QStringLiteral("読み"));
    std::string spell = FieldBytes(ui_->SpellEdit->text(), spell_, QStringLiteral("スペル"));
    std::string explanation = ExplanationBytes();
    term.Name = std::move(name);
    term.Reading = std::move(reading);
    term.Spell = std::move(spell);
    term.Explanation = std::move(explanation);
    term.Related = RelatedBytes();
}

void TQMAddTermDlg::ClearFields() {
    loading_ = true;
    ui_->TermEdit->clear();
    ui_->ReadingEdit->clear();
    ui_->SpellEdit->clear();
    ui_->ExplanationMemo->clear();
    ui_->RelatedListBox->Clear();
    AdjustListExtent(*ui_->RelatedListBox);
    // The old bytes have to go as well: RememberShown makes the empty texts the baseline, and an
    // empty field would otherwise return the bytes of the term loaded before.
    name_ = reading_ = spell_ = explanation_ = Loaded();
    related_.clear();
    RememberShown();
    loading_ = false;
    suggested_.clear();
    ShowReadingHint({});
}

// --- The suggested reading ---

void TQMAddTermDlg::SuggestReading() {
    if (loading_ || !Suggestions || !isVisible())
        return;
    QLineEdit* field = ui_->ReadingEdit;
    const bool ours = !suggested_.isEmpty() && field->text() == suggested_;
    if (!field->text().isEmpty() && !ours)
        return; // the author's reading is never overwritten
    std::string name;
    try {
        name = FieldBytes(ui_->TermEdit->text(), name_, QStringLiteral("用語"));
    } catch (const FieldError&) { // told on OK; no suggestion for it meanwhile
    }
    reading::TReadingSuggestion suggestion;
    const reading::TReadingSuggester& suggester = Suggestions->Suggester();
    // Only a name in Japanese script needs a reading; others keep theirs empty.
    if (!name.empty() && IsLeadByte(name.front())) {
        if (Glossary) {
            const reading::TLiveGlossaryReadings known(*Glossary);
            suggestion = suggester.Suggest(name, &known);
        } else {
            suggestion = suggester.Suggest(name);
        }
        if (suggestion.Empty() && !suggester.Available() && !toldUnavailable_)
            toldUnavailable_ = Suggestions->TellUnavailable();
    }
    suggested_ = ToQString(suggestion.Reading);
    if (field->text() != suggested_)
        field->setText(suggested_);
    field->selectAll();
    ShowReadingHint(suggestion.Unread, !suggestion.Empty());
}

// The hint beside the spelling, two short lines, each cut to fit; all of it
// as the tip of the hint and of the reading field.
void TQMAddTermDlg::ShowReadingHint(const std::vector<std::string>& unread, bool suggested) {
    QString first, second, detail;
    const reading::TReadingSuggester* suggester = Suggestions ? &Suggestions->Suggester() : nullptr;
    if (suggester && !suggester->Available()) {
        detail = QString::fromStdString(suggester->UnavailableReason());
        // "No suggestion" would be untrue beside one from the glossary or the kana.
        if (toldUnavailable_ && !suggested) {
            first = QStringLiteral("辞書がないため");
            second = QStringLiteral("読みの候補なし");
        }
    } else if (!unread.empty()) {
        const QString parts = UnreadList(unread);
        first = QStringLiteral("読めない部分：");
        second = parts;
        detail = QStringLiteral("読みの候補は一部だけです。読めなかった部分") + parts +
                 QStringLiteral("は書かれたまま残しています。");
    }
    QLabel* label = ui_->ReadingHint;
    const QFontMetrics metrics(label->font());
    const auto fit = [&](const QString& line) {
        return metrics.elidedText(line, Qt::ElideRight, label->width());
    };
    label->setText(fit(first) + QLatin1Char('\n') + fit(second));
    label->setToolTip(detail);
    label->setVisible(!first.isEmpty());
    ui_->ReadingEdit->setToolTip(detail);
}

// --- Buttons ---

void TQMAddTermDlg::ClearBtnClick() {
    ClearFields();
}

void TQMAddTermDlg::HelpBtnClick() {
    ShowHelpContext(HelpContext);
}

void TQMAddTermDlg::AddRlatedBtnClick() {
    TDualListDlg chooser(this);
    // The chooser works on a copy, so cancelling it leaves the related rows as they were.
    chooser.SetDstItems(ui_->RelatedListBox->Items());
    // Without a glossary the candidate list is empty, but names can still be typed into the
    // chooser's edit.
    TStringList names;
    if (Glossary)
        Glossary->GetAllNames(names);
    chooser.SetSrcItems(std::move(names));
    if (ExecDualList(chooser) == QDialog::Accepted) {
        // relatedRows_ still holds the loaded rows, so RelatedBytes notices a change and writes
        // new lines.
        ui_->RelatedListBox->SetItems(chooser.DstItems());
        AdjustListExtent(*ui_->RelatedListBox);
    }
}

// --- Closing ---

bool TQMAddTermDlg::FormCloseQuery() {
    const auto refuse = [](const QString& text) {
        ShowMessageBox(text, kWarning, MB_OK);
        return false;
    };
    if (ui_->TermEdit->text().isEmpty())
        return refuse(QStringLiteral("用語を入力してください。"));
    TTerm probe;
    try {
        StoreTerm(probe);
    } catch (const FieldError& e) {
        return refuse(QString::fromStdString(e.what()));
    }
    // Told here, the user can still mend the reading; the glossary would
    // refuse the term only after the dialog has gone with everything typed.
    if (const TermEntryProblem problem = CheckTermEntry(probe); problem != TermEntryProblem::None)
        return refuse(ToQStringUtf8(TermEntryMessage(problem)));
    return true;
}

// Accept and reject both arrive here; only acceptance is checked, so Cancel closes the dialog
// whatever the fields hold.
void TQMAddTermDlg::done(int result) {
    if (result == QDialog::Accepted) {
        // Starts as false, so an exception out of FormCloseQuery also leaves the dialog open with
        // its entries.
        bool canClose = false;
        RunCommand([&] { canClose = FormCloseQuery(); });
        if (!canClose)
            return;
    }
    QDialog::done(result);
}

// --- Modal use ---

Seam<TermEditorCall, int>& TermEditorSeam() {
    // A single object, built on first use with RealExec as its handler, that ExecTermEditor goes
    // through for each call.
    static Seam<TermEditorCall, int> seam(RealExec);
    return seam;
}

int ExecTermEditor(TQMAddTermDlg& dialog) {
    return TermEditorSeam()({&dialog});
}

} // namespace qm
