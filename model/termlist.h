// TTermList: the glossary document. 37 index bins holding every term, the
// changed flag, the version words of the file and the nine properties that
// describe the published site.
#pragma once

#include "model/indexcategory.h"
#include "model/nameindex.h"
#include "model/progress.h"
#include "model/properties.h"
#include "model/stringlist.h"
#include "model/termlistbin.h"
#include "model/tuning.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;
class BinaryReader;
class BinaryWriter;

// The nine properties (Title, HtmlFile ... ReturnURL) are members of its base.
class TTermList : public TGlossaryProperties {
public:
    bool Modified = false;
    std::array<int32_t, 3> HeaderWords{1, 1, 0};

    TTermList();
    ~TTermList();
    TTermList(const TTermList&) = delete;
    TTermList& operator=(const TTermList&) = delete;

    static const std::string& DefaultTitle();
    static const std::string& DefaultSummary();

    int BinCount() const { return static_cast<int>(bins_.size()); }
    TTermListBin& Bin(int category) { return *bins_.at(static_cast<size_t>(category)); }
    const TTermListBin& Bin(int category) const { return *bins_.at(static_cast<size_t>(category)); }
    int Count() const;

    // Files the term into the bin of its category and takes it (term becomes
    // empty); a term of no category is refused and stays with the caller.
    bool Add(std::unique_ptr<TTerm>& term);
    // Removes and destroys a term this glossary holds; false for any other.
    bool Remove(TTerm* term);
    bool Holds(const TTerm* term) const;
    void Clear();
    void FreeBins();

    // The term named exactly so: in the bin the name classifies into, or for
    // a name of no Latin or digit category, in the kana bins 27..36.
    TTerm* FindByName(std::string_view name) const;
    // The first term so named over bins 0..36, each in list order.
    TTerm* FindAnywhere(std::string_view name) const;
    void GetAllNames(TStringList& names) const;
    void NamesReferring(std::string_view name, TStringList& names) const;
    // Makes every related list mutual (model/relateall.cpp). progress counts
    // the terms whose names have been given, of Count().
    void RelateAll(const ThreadTuning& tuning = {}, const Progress& progress = {});

    // The glossary file (model/termliststream.cpp). Loading builds a new
    // glossary and takes it over only when the whole stream was read, so a
    // corrupt file changes nothing here. A stream with bytes after its last
    // declared record is corrupt too: a writer truncates what it replaces, so
    // they can only be damage (a lowered term count, say), and a later save
    // would lose them. Records that fit no category are dropped; their names
    // go to *dropped. progress counts the records written or read.
    void SaveToStream(BinaryWriter& out, const ThreadTuning& tuning = {},
                      const Progress& progress = {});
    // The bytes SaveToStream writes, version 1.1.0, changing nothing here: a
    // save that can still fail writes these and notes itself saved
    // (NoteSaved) only once the file is in place.
    void WriteTo(BinaryWriter& out, const ThreadTuning& tuning = {},
                 const Progress& progress = {}) const;
    // What a save leaves: version 1.1.0, Modified cleared.
    void NoteSaved();
    void LoadFromStream(BinaryReader& in, TStringList* dropped = nullptr,
                        const ThreadTuning& tuning = {}, const Progress& progress = {});

    void Swap(TTermList& other) noexcept;

private:
    friend class TTermListBin;
    friend class TBulkFiler;
    void NoteFiled(TTerm* term) { names_.Insert(term); }
    void NoteRemoving(const TTerm* term) { names_.Erase(term); }
    void ReadContent(BinaryReader& in, TStringList* dropped, const ThreadTuning& tuning,
                     const Progress& progress);
    void WriteRecords(BinaryWriter& out, const ThreadTuning& tuning,
                      const Progress& progress) const;
    template <typename Pred> TTerm* FirstNamed(std::string_view name, Pred inBin) const;

    std::vector<std::unique_ptr<TTermListBin>> bins_;
    NameIndex names_;
};

} // namespace qm
