// The glossary file reader on arbitrary bytes.
//
// A corrupt file must end in qm::FormatError and nothing else: any other
// exception escapes and aborts, which libFuzzer reports as a crash, as it does
// a sanitizer finding or an allocation beyond -malloc_limit_mb. A file that
// loads must survive a round trip: saving it, loading the saved bytes and
// saving again gives the same bytes and the same terms.
#include "model/binaryio.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Save(qm::TTermList& glossary) {
    // One writer for the whole run: each one holds a 1 MiB buffer, whose
    // allocation would otherwise cost more than the rest of an iteration.
    static qm::StringSink sink;
    static qm::BinaryWriter writer(sink);
    sink.bytes.clear();
    glossary.SaveToStream(writer); // flushes everything into the sink
    return sink.bytes;
}

void Load(qm::TTermList& glossary, std::string_view bytes, qm::TStringList* dropped) {
    qm::MemorySource source(bytes);
    qm::BinaryReader reader(source, bytes.size());
    glossary.LoadFromStream(reader, dropped);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "glossary_fuzzer: %s\n", what);
    std::abort();
}

// Every term sits in the bin of its category, in sorted order, where the
// bin's positions and the glossary's name index find it.
void CheckBins(const qm::TTermList& glossary) {
    int total = 0;
    for (int c = 0; c < glossary.BinCount(); ++c) {
        const qm::TTermListBin& bin = glossary.Bin(c);
        int position = 0;
        std::string previousKey;
        for (const qm::TTerm* p = bin.Head(); p; p = p->Next(), ++position) {
            if (p->IndexCategory() != c)
                Fail("a term lies in the wrong bin");
            std::string key = bin.SortKey(*p);
            if (position > 0 && key < previousKey)
                Fail("a bin is out of order");
            previousKey = std::move(key);
            if (bin.At(position) != p || bin.IndexOf(p) != position)
                Fail("At and IndexOf disagree with the list");
            if (!glossary.FindAnywhere(p->Name))
                Fail("FindAnywhere misses a held term");
        }
        if (position != bin.Count())
            Fail("a bin's Count disagrees with its list");
        total += position;
    }
    if (total != glossary.Count())
        Fail("the glossary's Count disagrees with its bins");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    qm::TTermList glossary;
    qm::TStringList dropped;
    try {
        Load(glossary, input, &dropped);
    } catch (const qm::FormatError&) {
        if (glossary.Count() != 0 || glossary.Modified)
            Fail("a failed load changed the glossary");
        return 0;
    }
    if (glossary.Modified)
        Fail("Modified is set after a load");

    const std::string first = Save(glossary);
    // Every field is written as wide as it was read, dropped records vanish,
    // and a file that loads ends with its last record.
    if (first.size() > size)
        Fail("the saved file is larger than the file read");
    if (dropped.empty() && first.size() != size)
        Fail("a file that loads has bytes the save does not give back");
    CheckBins(glossary);

    qm::TTermList reloaded;
    qm::TStringList droppedAgain;
    try {
        Load(reloaded, first, &droppedAgain);
    } catch (const qm::FormatError&) {
        Fail("a saved glossary does not load");
    }
    if (!droppedAgain.empty())
        Fail("a saved glossary holds a term of no category");
    if (reloaded.Count() != glossary.Count())
        Fail("the term count changed in the round trip");
    if (Save(reloaded) != first)
        Fail("a second save gives different bytes");
    return 0;
}
