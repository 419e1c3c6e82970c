/*
 * Gives a frame's five colours their defaults, stores them in an INI section chosen by a suffix,
 * and turns four of them into an HTML body tag. Loading and saving build the section name with the
 * same helper, so a given suffix leads both to the same place.
 */
#include "settings/htmlbody.h"

#include "settings/colorhex.h"
#include "settings/inifile.h"

namespace qm {

namespace {

constexpr int32_t kDefaultBgcolor = 0xFFFFFF;
constexpr int32_t kDefaultText = 0x000000;
// Blue sits in the high byte of the three: 0xFF0000 is pure blue here, not red as in HTML
// notation.
constexpr int32_t kDefaultLink = 0xFF0000;
constexpr int32_t kDefaultVlink = 0x800000;
constexpr int32_t kDefaultStrong = 0x0000FF;

std::string SectionOf(std::string_view suffix) {
    return "Html Frame Color" + std::string(suffix);
}

} // namespace

void THtmlBody::SetDefaults() {
    Bgcolor = kDefaultBgcolor;
    Text = kDefaultText;
    Link = kDefaultLink;
    Vlink = kDefaultVlink;
    Strong = kDefaultStrong;
}

void THtmlBody::SaveToIni(IniDocument& ini, std::string_view suffix) const {
    const std::string section = SectionOf(suffix);
    ini.WriteInteger(section, "Strong", Strong);
    ini.WriteInteger(section, "Text", Text);
    ini.WriteInteger(section, "Link", Link);
    ini.WriteInteger(section, "Vlink", Vlink);
    ini.WriteInteger(section, "Bgcolor", Bgcolor);
}

void THtmlBody::LoadFromIni(const IniDocument& ini, std::string_view suffix) {
    const std::string section = SectionOf(suffix);
    // Each colour falls back on its own, so one missing or unreadable value leaves the other four
    // as the file has them.
    Strong = ini.ReadInteger(section, "Strong", kDefaultStrong);
    Text = ini.ReadInteger(section, "Text", kDefaultText);
    Link = ini.ReadInteger(section, "Link", kDefaultLink);
    Vlink = ini.ReadInteger(section, "Vlink", kDefaultVlink);
    Bgcolor = ini.ReadInteger(section, "Bgcolor", kDefaultBgcolor);
}

std::string THtmlBody::BodyTag() const {
    return "<BODY BGCOLOR=\"#" + ColorToHtmlHex(Bgcolor) + "\" TEXT=\"#" + ColorToHtmlHex(Text) +
           "\" LINK=\"#" + ColorToHtmlHex(Link) + "\" VLINK=\"#" + ColorToHtmlHex(Vlink) + "\">";
}

} // namespace qm
