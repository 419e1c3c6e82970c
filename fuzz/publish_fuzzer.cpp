// Publishing what the glossary reader accepts.
//
// After a successful load the body page is written into memory, with
// spellings as anchors and without, in runs of a few terms. A page that never
// ends (a look-up that loops) is caught by libFuzzer's timeout; a link that
// differs from what RelatedLinks, by FindByName, gives aborts.
#include "html/bodypage.h"
#include "html/pagewriter.h"
#include "model/binaryio.h"
#include "model/term.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "publish_fuzzer: %s\n", what);
    std::abort();
}

std::string BodyPage(const qm::TTermList& glossary, const qm::TEnvOpt& opt) {
    // One writer for the whole run, as a fresh one's buffer costs more than the page.
    static qm::StringSink sink;
    static qm::PageWriter out(sink, 64 * 1024);
    sink.bytes.clear();
    qm::WriteBodyPage(out, glossary, opt, "<HEAD></HEAD>\r\n", qm::PageTuning{1, 3});
    out.Flush();
    return sink.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    qm::TTermList glossary;
    try {
        qm::MemorySource source(input);
        qm::BinaryReader reader(source, input.size());
        glossary.LoadFromStream(reader);
    } catch (const qm::FormatError&) {
        return 0;
    }
    for (bool spellNameLabel : {false, true}) {
        qm::TEnvOpt opt;
        opt.SpellNameLabel = spellNameLabel;
        const std::string page = BodyPage(glossary, opt);
        for (int c = 0; c < glossary.BinCount(); ++c)
            for (const qm::TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
                if (page.find(qm::RelatedLinks(*t, glossary, opt)) == std::string::npos)
                    Fail("a related line differs from the one FindByName gives");
    }
    return 0;
}
