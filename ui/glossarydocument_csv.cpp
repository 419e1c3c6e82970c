// The document's side of the CSV import into the open glossary: one undoable
// change.
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/undo.h"
#include "ui/glossarydocument.h"

#include <utility>

namespace qm {

size_t GlossaryDocument::AddImported(const TTermList& imported, bool relate,
                                     const WorkRunner& run) {
    Change changing(*this);
    TChangeRecorder change(*TermList, Sjis("CSVからの読み込み"), TermNotifier());
    size_t added = 0;
    const Work work = [&](const Progress& progress) {
        // Relating rewrites related lists of the terms there before: each is
        // kept as it was, for undo, before the first term comes in.
        if (relate)
            for (int c = 0; c < TermList->BinCount(); ++c)
                for (TTerm* t = TermList->Bin(c).Head(); t; t = t->Next())
                    change.Touch(t);
        for (int c = 0; c < imported.BinCount(); ++c) {
            for (const TTerm* t = imported.Bin(c).Head(); t; t = t->Next()) {
                std::unique_ptr<TTerm> copy = TTermTexts::Of(*t).MakeTerm();
                if (change.Add(copy))
                    ++added;
            }
        }
        if (relate)
            TermList->RelateAll({}, progress);
    };
    if (run)
        run(work);
    else
        work({});
    if (added > 0)
        TermList->Modified = true;
    PushChange(change.Finish());
    return added;
}

} // namespace qm
