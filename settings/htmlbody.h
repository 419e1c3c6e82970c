// THtmlBody: the colours of one frame of the published site, as Windows
// colour values 0x00BBGGRR (red in the low byte).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

class IniDocument;

class THtmlBody {
public:
    int32_t Bgcolor;
    int32_t Text;
    int32_t Link;
    int32_t Vlink;
    int32_t Strong; // the glossary title on the header page, term names on the body page

    THtmlBody() { SetDefaults(); }

    // White background, black text, blue links, navy visited links, red emphasis.
    void SetDefaults();

    // The five keys of the section "Html Frame Color" + suffix: Strong, Text,
    // Link, Vlink, Bgcolor, in that order.
    void SaveToIni(IniDocument& ini, std::string_view suffix) const;
    void LoadFromIni(const IniDocument& ini, std::string_view suffix);

    // <BODY BGCOLOR="#…" TEXT="#…" LINK="#…" VLINK="#…">; Strong takes no part.
    std::string BodyTag() const;

    bool operator==(const THtmlBody&) const = default;
};

} // namespace qm
