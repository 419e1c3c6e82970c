/*
 * Picks the heading of a bin's section from its category, its term count and the options.
 */
#include "html/sections.h"

#include "model/indexcategory.h"
#include "model/sjis.h"

#include <array>

namespace qm {

std::optional<std::string_view> SectionHeading(const TTermListBin& bin, const TEnvOpt& opt) {
    static const std::string kLatinGroup = "[A-Z]";
    static const std::string kKanaGroup = Sjis("[あ-ん]");
    // Static, because the returned view points into these strings and must outlive the call.
    static const std::array<std::string, CategoryCount> kHeadings = [] {
        std::array<std::string, CategoryCount> headings;
        for (int c = 0; c < CategoryCount; ++c)
            headings[static_cast<size_t>(c)] = "[" + CategoryLabel(c, LabelKind::Caption) + "]";
        return headings;
    }();
    const int c = bin.Category();
    const bool kana = c >= FirstKanaCategory;
    // In a grouped range only the first bin carries the heading, and it does so even when it is
    // empty, since neither the count nor ShowNullLabel is looked at here.
    if (kana ? opt.AtoN : opt.AtoZ) {
        if (c == 0)
            return kLatinGroup;
        if (c == FirstKanaCategory)
            return kKanaGroup;
        return std::nullopt;
    }
    if (bin.Count() > 0 || opt.ShowNullLabel)
        return kHeadings.at(static_cast<size_t>(c));
    return std::nullopt;
}

} // namespace qm
