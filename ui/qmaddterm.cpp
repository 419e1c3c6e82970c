#include "ui/qmaddterm.h"

#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "platform/catchpoint.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "ui/duallist.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <stdexcept>

namespace qm {
namespace {

// As in the main window: the Gothic needs 14 pixels where the forms' font had 12.
constexpr int kListItemHeight = 14;

const QString kWarning = QStringLiteral("警告");

// A changed field holds a character that Shift_JIS cannot; the message names both.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(at);
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int top) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(52, top, 189, 20);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, 75, 25);
    return button;
}

void SetEditText(QLineEdit* edit, std::string_view cp932) {
    edit->setText(ToQString(cp932));
    edit->setCursorPosition(0);
}

int RealExec(const TermEditorCall& call) {
    return call.Dialog->exec();
}

} // namespace

QString NoCategoryMessage() {
    return QStringLiteral("用語追加エラー！\r\n"
                          "「読み」の先頭文字が全角の平仮名またはカタカナでない可能性があります。");
}

TQMAddTermDlg::TQMAddTermDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("QMAddTermDlg"));
    setWindowTitle(QStringLiteral("ダイアログ"));
    setFont(JapaneseUiFont());
    setFixedSize(ClientWidth, ClientHeight);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("用語："), {16, 16});
    TermEdit = MakeEdit(this, "TermEdit", 12);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("読み："), {16, 48});
    ReadingEdit = MakeEdit(this, "ReadingEdit", 44);
    // Qt has no hint for kana input: the reading keeps the input method on and
    // unrestricted, which is as near as it comes.
    ReadingEdit->setAttribute(Qt::WA_InputMethodEnabled, true);
    ReadingEdit->setInputMethodHints(Qt::ImhNone);
    Label5 = MakeLabel(this, "Label5", QStringLiteral("スペル："), {6, 80});
    if (Label5->x() + Label5->width() > 52) { // would run under its edit
        QFont tighter = Label5->font();
        tighter.setLetterSpacing(QFont::AbsoluteSpacing, -1);
        Label5->setFont(tighter);
        Label5->adjustSize();
    }
    SpellEdit = MakeEdit(this, "SpellEdit", 76);
    SpellEdit->setInputMethodHints(Qt::ImhLatinOnly);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("説明："), {16, 116});
    ExplanationMemo = new QPlainTextEdit(this);
    ExplanationMemo->setObjectName(QStringLiteral("ExplanationMemo"));
    ExplanationMemo->setGeometry(52, 112, 369, 117);
    ExplanationMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ExplanationMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ExplanationMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ExplanationMemo->setTabChangesFocus(true);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("関連："), {248, 16});
    RelatedListBox = new TListBox(this);
    RelatedListBox->setObjectName(QStringLiteral("RelatedListBox"));
    RelatedListBox->setGeometry(284, 12, 138, 61);
    RelatedListBox->SetItemHeight(kListItemHeight);
    AddRlatedBtn = MakeButton(this, "AddRlatedBtn", QStringLiteral("選択"), 348, 80);
    OKBtn = MakeButton(this, "OKBtn", QStringLiteral("OK"), 63, 240);
    CancelBtn = MakeButton(this, "CancelBtn", QStringLiteral("キャンセル"), 146, 240);
    ClearBtn = MakeButton(this, "ClearBtn", QStringLiteral("クリア(&C)"), 228, 240);
    HelpBtn = MakeButton(this, "HelpBtn", QStringLiteral("ヘルプ(&H)"), 312, 240);
    OKBtn->setDefault(true);

    setTabOrder(TermEdit, ReadingEdit);
    setTabOrder(ReadingEdit, SpellEdit);
    setTabOrder(SpellEdit, ExplanationMemo);
    setTabOrder(ExplanationMemo, RelatedListBox);
    setTabOrder(RelatedListBox, AddRlatedBtn);
    setTabOrder(AddRlatedBtn, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, ClearBtn);
    setTabOrder(ClearBtn, HelpBtn);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ClearBtn, &QPushButton::clicked, this,
            [this] { RunCommand([this] { ClearBtnClick(); }); });
    connect(HelpBtn, &QPushButton::clicked, this,
            [this] { RunCommand([this] { HelpBtnClick(); }); });
    connect(AddRlatedBtn, &QPushButton::clicked, this,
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
}

// --- Fields ---

void TQMAddTermDlg::LoadTerm(const TTerm& term) {
    SetEditText(TermEdit, term.Name);
    SetEditText(ReadingEdit, term.Reading);
    SetEditText(SpellEdit, term.Spell);
    RelatedListBox->SetItems(ReadLines(term.Related));
    ExplanationMemo->setPlainText(ToMemoText(term.Explanation));
    AdjustListExtent(*RelatedListBox);
    name_.Bytes = term.Name;
    reading_.Bytes = term.Reading;
    spell_.Bytes = term.Spell;
    explanation_.Bytes = term.Explanation;
    related_ = term.Related;
    RememberShown();
}

// Read back from the widgets, not taken from what was put in: a widget may
// show a text a little differently from how it was given.
void TQMAddTermDlg::RememberShown() {
    name_.Shown = TermEdit->text();
    reading_.Shown = ReadingEdit->text();
    spell_.Shown = SpellEdit->text();
    explanation_.Shown = ExplanationMemo->toPlainText();
    relatedRows_ = RelatedListBox->Items();
}

std::string TQMAddTermDlg::FieldBytes(const QString& now, const Loaded& loaded,
                                      const QString& field) const {
    if (now == loaded.Shown)
        return loaded.Bytes;
    try {
        return FromQString(now);
    } catch (const ConversionError& e) {
        const QString message = QStringLiteral("「") + field + QStringLiteral("」の") +
                                QString::fromUtf8(e.what()) + QStringLiteral("。");
        throw FieldError(message.toStdString());
    }
}

std::string TQMAddTermDlg::ExplanationBytes() const {
    QString text = ExplanationMemo->toPlainText();
    if (text == explanation_.Shown)
        return explanation_.Bytes;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return FieldBytes(text, {}, QStringLiteral("説明"));
}

std::string TQMAddTermDlg::RelatedBytes() const {
    const TStringList& rows = RelatedListBox->Items();
    return rows == relatedRows_ ? related_ : WriteLines(rows);
}

void TQMAddTermDlg::StoreTerm(TTerm& term) const {
    std::string name = FieldBytes(TermEdit->text(), name_, QStringLiteral("用語"));
    std::string reading = FieldBytes(ReadingEdit->text(), reading_, QStringLiteral("読み"));
    std::string spell = FieldBytes(SpellEdit->text(), spell_, QStringLiteral("スペル"));
    std::string explanation = ExplanationBytes();
    term.Name = std::move(name);
    term.Reading = std::move(reading);
    term.Spell = std::move(spell);
    term.Explanation = std::move(explanation);
    term.Related = RelatedBytes();
}

void TQMAddTermDlg::ClearFields() {
    TermEdit->clear();
    ReadingEdit->clear();
    SpellEdit->clear();
    ExplanationMemo->clear();
    RelatedListBox->Clear();
    AdjustListExtent(*RelatedListBox);
    name_ = reading_ = spell_ = explanation_ = Loaded();
    related_.clear();
    RememberShown();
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
    chooser.SetDstItems(RelatedListBox->Items());
    TStringList names;
    if (Glossary)
        Glossary->GetAllNames(names);
    chooser.SetSrcItems(std::move(names));
    if (ExecDualList(chooser) == QDialog::Accepted) {
        RelatedListBox->SetItems(chooser.DstItems());
        AdjustListExtent(*RelatedListBox);
    }
}

// --- Closing ---

bool TQMAddTermDlg::FormCloseQuery() {
    const auto refuse = [](const QString& text) {
        ShowMessageBox(text, kWarning, MB_OK);
        return false;
    };
    if (TermEdit->text().isEmpty())
        return refuse(QStringLiteral("用語を入力してください。"));
    TTerm probe;
    try {
        StoreTerm(probe);
    } catch (const FieldError& e) {
        return refuse(QString::fromStdString(e.what()));
    }
    if (IsLeadByte(probe.Name.front())) {
        if (probe.Reading.empty())
            return refuse(QStringLiteral("読みを入力してください。"));
        if (!IsLeadByte(probe.Reading.front()))
            return refuse(QStringLiteral("読みは全角ひらがなor全角カタカナで入力してください。"));
    }
    // Told here, the user can still mend the reading; the glossary would
    // refuse the term only after the dialog has gone with everything typed.
    if (probe.IndexCategory() == NoCategory)
        return refuse(NoCategoryMessage());
    return true;
}

void TQMAddTermDlg::done(int result) {
    if (result == QDialog::Accepted) {
        bool canClose = false;
        RunCommand([&] { canClose = FormCloseQuery(); });
        if (!canClose)
            return;
    }
    QDialog::done(result);
}

// --- Modal use ---

Seam<TermEditorCall, int>& TermEditorSeam() {
    static Seam<TermEditorCall, int> seam(RealExec);
    return seam;
}

int ExecTermEditor(TQMAddTermDlg& dialog) {
    return TermEditorSeam()({&dialog});
}

} // namespace qm
