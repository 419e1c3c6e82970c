// The recovery journal of the main window: every step of the undo stack goes
// to a journal file as it is made (model/recovery.h, model/recoverycodec.h); a
// save, New, Open and a clean exit remove it; a journal left by a run that did
// not end cleanly is offered at the next start, or when its glossary is opened.
#include "model/recovery.h"
#include "model/recoverycodec.h"
#include "model/termlist.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "ui/qmmain.h"

#include <stdexcept>

namespace qm {

struct TQMMainForm::RecoveryState {
    std::unique_ptr<TRecoveryJournal> Journal;
    TJournalMirror Mirror;
    // The file the next journal starts from; none when it could not be read.
    std::optional<TBaseIdentity> Base = TBaseIdentity{};
    std::string BaseError; // why Base is none
    bool Replaying = false;
    bool Offering = false;
    bool Started = false; // start-up is over: an opening offers its journals
    bool Warned = false;  // a failure told once until the next base
    // A record could not be written: the journal keeps (and holds) what it
    // has, which a restore would still give back, and takes no more.
    bool Stopped = false;
};

namespace {

const QString kWarning = QStringLiteral("警告");
const QString kKept = QStringLiteral("\r\n復元用の記録 %1 は削除せずに残します。");

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString BaseName(const TBaseIdentity& base) {
    return base.Untitled() ? QStringLiteral("無題の用語集")
                           : QStringLiteral("用語集 ") + PathToQString(base.Path);
}

} // namespace

TQMMainForm::RecoveryState& TQMMainForm::Recovery() {
    if (!recovery_) {
        recovery_ = std::make_shared<RecoveryState>();
        Undo.SetObserver(
            [this](TUndoEvent event, const TGlossaryChange* change) { FollowUndo(event, change); });
    }
    return *recovery_;
}

void TQMMainForm::FollowUndo(TUndoEvent event, const TGlossaryChange* change) {
    RecoveryState& r = Recovery();
    if (r.Replaying)
        return;
    if (event == TUndoEvent::Cleared || event == TUndoEvent::MarkedClean) {
        if (r.Journal)
            r.Journal->Remove();
        r.Journal.reset();
        r.Mirror = {};
        r.Warned = false;
        r.Stopped = false;
        r.Base = TBaseIdentity{}; // New; Open names its file after (RecoveryOpened)
        if (event == TUndoEvent::MarkedClean && !FileName.empty()) {
            try {
                r.Base = TBaseIdentity::OfFile(FileName);
            } catch (const std::runtime_error& e) {
                r.Base.reset();
                r.BaseError = e.what();
            }
        }
        return;
    }
    if (r.Stopped)
        return;
    const auto fail = [&](const std::string& reason) {
        r.Stopped = r.Journal != nullptr;
        if (std::exchange(r.Warned, true))
            return;
        // Told once the command is over: it may be in the middle of a change.
        const QString text = QStringLiteral("保存されていない変更を復元用の記録に書けません（") +
                             Utf8(reason) +
                             QStringLiteral("）。\r\n異常終了に備えて、早めに保存してください。");
        QMetaObject::invokeMethod(
            this, [text] { ShowMessageBox(text, kWarning, MB_OK); }, Qt::QueuedConnection);
    };
    try {
        if (!r.Journal) {
            if (!r.Base) {
                fail(r.BaseError);
                return;
            }
            if (r.Warned)
                return; // journalling stays off until the next save, New or Open
            r.Journal = TRecoveryJournal::Create(RecoveryFolder(), *r.Base);
            r.Mirror = {};
        }
        const char kind = r.Mirror.Follow(event);
        const bool whole = kind == 'C' || kind == 'B' || kind == 'F';
        r.Journal->Append(kind, whole ? EncodeChange(*change) : std::string());
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
}

void TQMMainForm::StartRecovery(bool offerAny) {
    Recovery().Started = true;
    if (offerAny) {
        OfferRecovery(std::nullopt);
        return;
    }
    // The glossary named at start, once the window is set up.
    if (!FileName.empty() && OfferRecovery(TBaseIdentity::KeyOf(FileName)))
        return;
    for (const auto& orphan : TOrphanJournal::Find(RecoveryFolder())) {
        if (!orphan->Base())
            ShowMessageBox(QStringLiteral("復元用の記録 %1 を読めません（%2）。")
                                   .arg(PathToQString(orphan->File()), Utf8(orphan->Error())) +
                               QStringLiteral("\r\n記録は削除せずに残します。"),
                           kWarning, MB_OK);
    }
}

void TQMMainForm::RecoveryOpened(const std::filesystem::path& path) {
    RecoveryState& r = Recovery();
    try {
        r.Base = TBaseIdentity::OfFile(path);
    } catch (const std::runtime_error& e) {
        r.Base.reset();
        r.BaseError = e.what();
    }
    if (r.Started && !r.Offering)
        OfferRecovery(TBaseIdentity::KeyOf(path));
}

// Each journal in turn: told or passed over when it cannot be offered, else
// offered; the first one restored ends the offer.
bool TQMMainForm::OfferRecovery(const std::optional<std::string>& key) {
    for (auto& orphan : TOrphanJournal::Find(RecoveryFolder())) {
        if (RecoveryToOffer(*orphan, key) && RestoreRecovery(orphan, !key))
            return true;
    }
    return false;
}

// key: the glossary being opened (none: any, at start). A journal that cannot
// be read is told at start only; one with no records is discarded, for nothing
// was changed; an untitled glossary's is offered at start only.
bool TQMMainForm::RecoveryToOffer(TOrphanJournal& orphan, const std::optional<std::string>& key) {
    if (!orphan.Base()) {
        if (!key)
            ShowMessageBox(QStringLiteral("復元用の記録 %1 を読めません（%2）。")
                                   .arg(PathToQString(orphan.File()), Utf8(orphan.Error())) +
                               QStringLiteral("\r\n記録は削除せずに残します。"),
                           kWarning, MB_OK);
        return false;
    }
    const TBaseIdentity& base = *orphan.Base();
    if (key && base.Path != *key)
        return false;
    if (orphan.Records().empty()) {
        orphan.Discard();
        return false;
    }
    if (key && base.Untitled())
        return false;
    if (base.Untitled())
        return true;
    const std::string reason = RecoveryMismatch(base, !key);
    if (reason.empty())
        return true;
    ShowMessageBox(QStringLiteral("%1 の保存されていない変更を復元できません（%2）。")
                           .arg(BaseName(base), Utf8(reason)) +
                       kKept.arg(PathToQString(orphan.File())),
                   kWarning, MB_OK);
    return false;
}

// The journal's changes fit only the bytes they started from: at start the
// file is read now, else as it was opened. Empty when they fit.
std::string TQMMainForm::RecoveryMismatch(const TBaseIdentity& base, bool atStart) {
    RecoveryState& r = Recovery();
    std::optional<TBaseIdentity> now = atStart ? std::nullopt : r.Base;
    std::string reason;
    if (atStart) {
        try {
            now = TBaseIdentity::OfFile(base.Path);
        } catch (const std::runtime_error& e) {
            reason = e.what();
        }
    } else if (!now) {
        reason = r.BaseError;
    }
    if (now && *now != base)
        reason = "変更が記録されたあとに、ファイルが書き換えられています";
    return reason;
}

// Asks; a no discards the journal. At start a titled glossary is opened first.
// True when the journal's changes are in force again and it journals on.
bool TQMMainForm::RestoreRecovery(std::unique_ptr<TOrphanJournal>& orphan, bool atStart) {
    RecoveryState& r = Recovery();
    const TBaseIdentity base = *orphan->Base();
    if (ShowMessageBox(QStringLiteral("Quillmereは前回、正しく終了しませんでした。\r\n") +
                           BaseName(base) +
                           QStringLiteral(" の保存されていない変更を復元しますか？\r\n"
                                          "（「いいえ」を選ぶと、その変更は破棄されます）"),
                       QStringLiteral("確認"), MB_YESNO | MB_DEFBUTTON1) != IDYES) {
        orphan->Discard();
        return false;
    }
    if (atStart && !base.Untitled())
        OpenForRecovery(base);
    if (const std::string failure = ReplayRecovery(*orphan); !failure.empty()) {
        RevertRecovery(base);
        ShowMessageBox(QStringLiteral("復元用の記録 %1 を読めません（%2）。")
                               .arg(PathToQString(orphan->File()), Utf8(failure)) +
                           QStringLiteral("\r\n記録は削除せずに残します。"),
                       kWarning, MB_OK);
        return false;
    }
    r.Base = base;
    r.Warned = false;
    r.Journal = TRecoveryJournal::Adopt(std::move(orphan));
    // The term of the last change in force is shown, as after a redo of it.
    const TGlossaryChange* last = Undo.NextUndo();
    ShowChangedGlossary(last ? last->FocusAfterRedo() : std::nullopt);
    return true;
}

// Opens the journal's glossary without offering its journals again.
void TQMMainForm::OpenForRecovery(const TBaseIdentity& base) {
    RecoveryState& r = Recovery();
    r.Offering = true;
    try {
        OpenGlossary(base.Path);
    } catch (...) {
        r.Offering = false;
        throw;
    }
    r.Offering = false;
}

// Partly replayed: the glossary goes back to its file, or to none.
void TQMMainForm::RevertRecovery(const TBaseIdentity& base) {
    RecoveryState& r = Recovery();
    TermList->Modified = false;
    r.Offering = true;
    if (base.Untitled()) {
        Undo.Clear();
        NewGlossary();
    } else {
        OpenGlossary(base.Path);
    }
    r.Offering = false;
}

// The journal's records replayed onto the glossary and its undo stack, none
// of them journalled again; why they could not all be (empty: they were).
std::string TQMMainForm::ReplayRecovery(const TOrphanJournal& orphan) {
    RecoveryState& r = Recovery();
    std::string failure;
    GlossaryChange changing(*this);
    r.Replaying = true;
    try {
        r.Mirror = ReplayJournal(orphan.Records(), *TermList, Undo, TermNotifier());
    } catch (const std::runtime_error& e) {
        failure = e.what();
    }
    r.Replaying = false;
    return failure;
}

void TQMMainForm::EndRecovery() {
    if (recovery_ && recovery_->Journal) {
        recovery_->Journal->Remove();
        recovery_->Journal.reset();
    }
}

std::filesystem::path TQMMainForm::SyncRecovery() {
    if (!recovery_ || !recovery_->Journal)
        return {};
    recovery_->Journal->Sync();
    return recovery_->Journal->File();
}

} // namespace qm
