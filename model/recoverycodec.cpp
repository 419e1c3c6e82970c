/*
 * Turns a change of the undo layer into the payload of a journal record and back, and rebuilds a
 * glossary with its undo stack from a list of such records. The payload has no field tags, so the
 * encoding and decoding halves must name the same fields in the same order. The mirror counts
 * which changes the journal itself can undo or redo, and so decides whether a step needs one kind
 * byte or the whole change. Replay feeds the mirror the same events, so that journaling can go on
 * from the state it returns.
 */
#include "model/recoverycodec.h"

#include "model/properties.h"
#include "model/recovery.h"
#include "model/sjis.h"
#include "model/termlist.h"

#include <stdexcept>

namespace qm {
namespace {

// The casts keep the bits, so a negative value survives: -1 goes out as 0xFFFFFFFF and GetPlace
// turns it back into -1. Neither side checks the range.
void PutPlace(TRecordWriter& w, const TTermPlace& place) {
    w.U32(static_cast<uint32_t>(place.Category));
    w.U32(static_cast<uint32_t>(place.Position));
}

TTermPlace GetPlace(TRecordReader& r) {
    TTermPlace place;
    place.Category = static_cast<int>(r.U32());
    place.Position = static_cast<int>(r.U32());
    return place;
}

// All five are length-prefixed texts, so a swapped pair here or in GetTexts would decode without
// an error, into the wrong fields.
void PutTexts(TRecordWriter& w, const TTermTexts& t) {
    w.Text(t.Name);
    w.Text(t.Reading);
    w.Text(t.Spell);
    w.Text(t.Explanation);
    w.Text(t.Related);
}

TTermTexts GetTexts(TRecordReader& r) {
    TTermTexts t;
    t.Name = r.Text();
    t.Reading = r.Text();
    t.Spell = r.Text();
    t.Explanation = r.Text();
    t.Related = r.Text();
    return t;
}

// The nine in the table's order, which is the journal's: a switch is a byte.
void PutProperties(TRecordWriter& w, const std::optional<TGlossaryProperties>& p) {
    w.U8(p ? 1 : 0);
    if (!p)
        return;
    const TGlossaryProperties& values = *p;
    for (const GlossaryProperty& property : kGlossaryProperties) {
        if (property.flag)
            w.U8(values.*property.flag ? 1 : 0);
        else
            w.Text(values.*property.text);
    }
}

std::optional<TGlossaryProperties> GetProperties(TRecordReader& r) {
    if (r.U8() == 0)
        return std::nullopt;
    TGlossaryProperties p;
    for (const GlossaryProperty& property : kGlossaryProperties) {
        if (property.flag)
            p.*property.flag = r.U8() != 0;
        else
            p.*property.text = r.Text();
    }
    return p;
}

// The journal holds a label as UTF-8 (bytes CP932 cannot decode as private-use
// characters, which come back as the same bytes). A character CP932 cannot
// hold, which no journal of ours writes, becomes '?': a hint is no reason to
// refuse the changes.
std::string LabelOf(std::string_view utf8) {
    // The whole label is tried first; the walk below runs only when some character in it fails.
    try {
        return Utf8ToCp932(utf8);
    } catch (const ConversionError&) {
    }
    std::string label;
    size_t begin = 0;
    // The end counts as a boundary too, so that the last character is converted. With bytes 61 C3
    // A9, i=1 converts the first byte, i=2 is skipped, and i=3 converts the other two together, or
    // puts one '?' for them.
    for (size_t i = 1; i <= utf8.size(); ++i) {
        if (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue; // within a character
        try {
            label += Utf8ToCp932(utf8.substr(begin, i - begin));
        } catch (const ConversionError&) {
            label += '?';
        }
        begin = i;
    }
    return label;
}

// Nothing is reserved from a count: a damaged one ends in a short read.
size_t GetCount(TRecordReader& r) {
    return r.U32();
}

TGlossaryChange DecodeRecord(const TJournalRecord& record) {
    try {
        return DecodeChange(record.Payload);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("変更の記録が読めません（") + e.what() + "）");
    }
}

} // namespace

std::string EncodeChange(const TGlossaryChange& change) {
    TRecordWriter w;
    w.Text(Cp932ToUtf8(change.Label));
    w.U32(static_cast<uint32_t>(change.Removed.size()));
    for (const TPlacedTerm& t : change.Removed) {
        PutPlace(w, t.Place);
        PutTexts(w, t.Texts);
    }
    w.U32(static_cast<uint32_t>(change.Added.size()));
    for (const TPlacedTerm& t : change.Added) {
        PutPlace(w, t.Place);
        PutTexts(w, t.Texts);
    }
    w.U32(static_cast<uint32_t>(change.Rewritten.size()));
    for (const TRewrittenTerm& t : change.Rewritten) {
        PutPlace(w, t.Place);
        PutTexts(w, t.Before);
        // Only Explanation and Related differ after a rewrite.
        w.Text(t.After.Explanation);
        w.Text(t.After.Related);
    }
    PutProperties(w, change.PropertiesBefore);
    PutProperties(w, change.PropertiesAfter);
    // Bytes() gives a reference to the writer's member, so without the move the whole payload
    // would be copied.
    return std::move(w.Bytes());
}

TGlossaryChange DecodeChange(std::string_view bytes) {
    TRecordReader r(bytes);
    TGlossaryChange change;
    change.Label = LabelOf(r.Text());
    // An entry takes at least 28 bytes (two numbers and five text lengths), so a count far too
    // large throws once the payload runs out.
    for (size_t n = GetCount(r); n > 0; --n) {
        TPlacedTerm t;
        t.Place = GetPlace(r);
        t.Texts = GetTexts(r);
        change.Removed.push_back(std::move(t));
    }
    for (size_t n = GetCount(r); n > 0; --n) {
        TPlacedTerm t;
        t.Place = GetPlace(r);
        t.Texts = GetTexts(r);
        change.Added.push_back(std::move(t));
    }
    for (size_t n = GetCount(r); n > 0; --n) {
        TRewrittenTerm t;
        t.Place = GetPlace(r);
        t.Before = GetTexts(r);
        // Name, Reading and Spell of After come from this copy, as the payload holds them once.
        t.After = t.Before;
        t.After.Explanation = r.Text();
        t.After.Related = r.Text();
        change.Rewritten.push_back(std::move(t));
    }
    change.PropertiesBefore = GetProperties(r);
    change.PropertiesAfter = GetProperties(r);
    if (!r.AtEnd())
        throw std::runtime_error("変更の後に余分なバイトがあります");
    return change;
}

char TJournalMirror::Follow(TUndoEvent event) {
    switch (event) {
    case TUndoEvent::Pushed:
        // A push drops what could be redone: with 5 held and 3 applied, both become 4.
        size_ = ++applied_;
        // At the limit the oldest change gives way, so both counts stay at Limit.
        if (size_ > TUndoStack::Limit) {
            --size_;
            --applied_;
        }
        return 'C';
    case TUndoEvent::Undone:
        if (applied_ > 0) {
            --applied_;
            return 'U';
        }
        // Changes still held for redo are forgotten as well: with 2 held and none applied, this
        // undo gives 'B', and the redos after it are written out as 'F'.
        size_ = 0;
        return 'B';
    case TUndoEvent::Redone:
        if (applied_ < size_) {
            ++applied_;
            return 'R';
        }
        size_ = applied_ = 0;
        return 'F';
    // No record is written, but the counts restart, so undoing an earlier change afterwards gives
    // 'B' with its full contents.
    case TUndoEvent::Cleared:
    case TUndoEvent::MarkedClean:
        size_ = applied_ = 0;
        return 0;
    }
    return 0;
}

TJournalMirror ReplayJournal(const std::vector<TJournalRecord>& records, TTermList& glossary,
                             TUndoStack& undo, const TTermReplaced& replaced) {
    TJournalMirror mirror;
    for (const TJournalRecord& record : records) {
        // Runtime errors pass through unchanged and logic errors become the same type, so a caller
        // has one type to catch.
        try {
            switch (record.Kind) {
            case 'C': {
                TGlossaryChange change = DecodeRecord(record);
                // Must come before the push, which moves the change away.
                Reapply(change, glossary, replaced);
                undo.Push(std::move(change));
                mirror.Follow(TUndoEvent::Pushed);
                break;
            }
            case 'U':
                if (!undo.CanUndo())
                    throw std::runtime_error("元に戻す変更がありません");
                undo.Undo(glossary, replaced);
                mirror.Follow(TUndoEvent::Undone);
                break;
            case 'R':
                if (!undo.CanRedo())
                    throw std::runtime_error("やり直す変更がありません");
                undo.Redo(glossary, replaced);
                mirror.Follow(TUndoEvent::Redone);
                break;
            case 'B':
            case 'F': {
                const TGlossaryChange change = DecodeRecord(record);
                if (record.Kind == 'B')
                    Revert(change, glossary, replaced);
                else
                    Reapply(change, glossary, replaced);
                // Dropping the stack and resetting the mirror go together, matching the zero
                // counts Follow leaves after 'B' or 'F'.
                undo.ClearUnsaved();
                mirror = TJournalMirror{};
                break;
            }
            default:
                throw std::runtime_error("知らない種類の記録があります");
            }
        } catch (const std::logic_error& e) {
            // The undo layer's: the record does not fit the glossary.
            throw std::runtime_error(std::string("記録が用語集に合いません（") + e.what() + "）");
        }
    }
    glossary.Modified = !undo.IsClean();
    return mirror;
}

} // namespace qm
