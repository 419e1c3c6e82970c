// The JSON and TBX readers: whatever the bytes, a refusal with its problems
// or a glossary; and a glossary read is written and read back the same.
//
// The first byte picks the reader (even: JSON, odd: TBX); the rest is the file.
#include "cli/formats.h"
#include "model/binaryio.h"
#include "model/properties.h"
#include "model/termlist.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

std::string FileBytes(qm::TTermList& glossary) {
    qm::StringSink sink;
    qm::BinaryWriter writer(sink);
    glossary.SaveToStream(writer);
    return sink.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool json = (data[0] & 1) == 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto read = [&](std::string_view from, qm::TTermList& into) {
        size_t told = 0;
        const qm::cli::ImportProblemSink sink = [&](const qm::cli::ImportProblem& p) {
            if (p.message.empty())
                std::abort(); // a problem says what it is
            ++told;
        };
        const size_t problems =
            json ? qm::cli::ImportJson(from, into, sink) : qm::cli::ImportTbx(from, into, sink);
        if (problems != told)
            std::abort();
        return problems;
    };
    qm::TTermList glossary;
    if (read(text, glossary) != 0)
        return 0;
    std::string written;
    try {
        written = json ? qm::cli::ExportJson(glossary) : qm::cli::ExportTbx(glossary);
    } catch (const std::runtime_error&) {
        return 0; // a control character TBX cannot hold
    }
    qm::TTermList again;
    if (read(written, again) != 0)
        std::abort();
    if (!json) { // of the properties TBX holds the title only
        if (again.Title != glossary.Title)
            std::abort();
        qm::TGlossaryProperties::Of(glossary).ApplyTo(again);
    }
    if (FileBytes(again) != FileBytes(glossary))
        std::abort();
    return 0;
}
