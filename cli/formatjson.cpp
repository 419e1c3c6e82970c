// The glossary as one JSON object. Reading uses nlohmann::json (see the
// README): the file is read whole, and its typed access says what is wrong
// with a member without a hand-written parser.
#include "cli/formats.h"
#include "cli/json.h"
#include "model/bulkfiler.h"
#include "model/properties.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

namespace qm::cli {

namespace {

// The position of a key is its CSV column: ReadTerm uses the index found here as the index into
// the fields, so the order must not change.
constexpr std::array<std::string_view, kCsvColumnCount> kTermKeys{"name", "reading", "spell",
                                                                  "explanation", "related"};

// Each property is reached through a member pointer: with a flag pointer it is written as true or
// false, otherwise as a string. A property added to the table appears here and in ReadProperties
// without further code.
std::string PropertiesJson(const TTermList& glossary) {
    const auto values = TGlossaryProperties::Of(glossary);
    JsonObject properties;
    for (const auto& property : kGlossaryProperties) {
        if (property.flag)
            properties.Bool(property.Key(), values.*property.flag);
        else
            properties.String(property.Key(), Utf8Field(values.*property.text));
    }
    return properties.Text();
}

std::string TermJson(const TTerm& term) {
    return JsonObject()
        .String("name", Utf8Field(term.Name))
        .String("reading", Utf8Field(term.Reading))
        .String("spell", Utf8Field(term.Spell))
        .String("explanation", Utf8Field(term.Explanation))
        .Json("related", JsonArray(RelatedNames(term)))
        .Text();
}

int LineAt(std::string_view text, size_t byte) {
    byte = std::min(byte, text.size());
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(byte), '\n'));
}

// Reads a JSON glossary, telling every problem; the properties and terms go
// into fresh, which the caller keeps only when there were none.
class JsonImporter {
public:
    JsonImporter(const ImportProblemSink& onProblem, const CsvTextOptions& text)
        : onProblem_(onProblem), text_(text) {}

    // Stops early only where nothing further can be read; other problems are counted and the
    // reading goes on, so one run tells as many as it can.
    size_t Run(std::string_view json, TTermList& fresh) {
        nlohmann::json root;
        try {
            root = nlohmann::json::parse(json);
        } catch (const nlohmann::json::parse_error& e) {
            // The parser counts bytes from 1 and LineAt takes an offset from 0, so byte 5 becomes
            // offset 4. A byte of 0 is kept, since subtracting would wrap round to a huge number.
            Problem(LineAt(json, e.byte == 0 ? 0 : e.byte - 1), "JSON として読めません（" +
                                                                    std::to_string(e.byte) +
                                                                    " バイト目）: " + e.what());
            return problems_;
        } catch (const nlohmann::json::exception& e) { // a number too large for a double
            Problem(0, std::string("JSON として読めません: ") + e.what());
            return problems_;
        }
        if (!root.is_object()) {
            Problem(0, "全体が JSON のオブジェクト {…} ではありません");
            return problems_;
        }
        for (const auto& [key, value] : root.items())
            if (key != "properties" && key != "terms")
                Problem(0,
                        "知らないメンバー \"" + key + "\" があります（properties と terms です）");
        if (root.contains("properties"))
            ReadProperties(root["properties"], fresh);
        // contains has to come first: on a value that is not const, operator[] would add the
        // missing key with null.
        if (!root.contains("terms") || !root["terms"].is_array()) {
            Problem(0, "用語の配列 \"terms\": […] がありません");
            return problems_;
        }
        TBulkFiler filer(fresh);
        size_t index = 0;
        for (const auto& item : root["terms"])
            ReadTerm(item, ++index, filer);
        // Finish is left out after a problem, because ImportJson then throws fresh away.
        if (problems_ == 0)
            filer.Finish();
        return problems_;
    }

private:
    // problems_ is the result of Run and also the switch that stops terms from being filed.
    void Problem(int line, std::string message) {
        ++problems_;
        onProblem_({line, std::move(message)});
    }

    // Converted as `set` converts its options; a property left out keeps its default.
    void ReadProperties(const nlohmann::json& properties, TTermList& fresh) {
        if (!properties.is_object()) {
            Problem(0, "\"properties\" がオブジェクト {…} ではありません");
            return;
        }
        auto values = TGlossaryProperties::Of(fresh);
        for (const auto& [key, value] : properties.items()) {
            const std::string& name = key; // a lambda cannot take a binding in clang 14
            const auto* property = std::ranges::find_if(
                kGlossaryProperties, [&](const GlossaryProperty& p) { return p.Key() == name; });
            const std::string where = "properties の \"" + key + "\": ";
            // This test comes first because the branches after it dereference property.
            if (property == kGlossaryProperties.end()) {
                Problem(0, where + "知らないプロパティです");
            } else if (property->flag) {
                if (value.is_boolean())
                    values.*property->flag = value.get<bool>();
                else
                    Problem(0, where + "true か false です");
            } else if (!value.is_string()) {
                Problem(0, where + "文字列ではありません");
            } else {
                try {
                    // When the conversion throws, the assignment is not reached and the property
                    // keeps the value it had in fresh.
                    std::string text = Utf8ToCp932(value.get<std::string>());
                    values.*property->text =
                        property->kind == GlossaryProperty::Kind::Lines ? CrLfLines(text) : text;
                } catch (const ConversionError& e) {
                    Problem(0, where + e.what());
                }
            }
        }
        // Runs even when a property was refused; fresh then never reaches the caller's glossary.
        values.ApplyTo(fresh);
    }

    // Adds a CR before each LF that lacks one and leaves existing pairs alone: "a\nb\r\nc" becomes
    // "a\r\nb\r\nc". Looking at single bytes works in CP932, because the second byte of a
    // character is never as low as CR or LF.
    static std::string CrLfLines(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
                out += '\r';
            out += text[i];
        }
        return out;
    }

    // Goes through all members before giving up, so the problems of several are told together.
    // index counts from 1, for the messages.
    void ReadTerm(const nlohmann::json& item, size_t index, TBulkFiler& filer) {
        std::string where = "terms の " + std::to_string(index) + " 番目";
        if (!item.is_object()) {
            Problem(0, where + ": オブジェクト {…} ではありません");
            return;
        }
        // get would throw for a name that is no string, so such a term is known by its number
        // only.
        if (auto name = item.find("name"); name != item.end() && name->is_string())
            where += "（「" + name->get<std::string>() + "」）";
        where += ": ";
        std::array<std::string, kCsvColumnCount> fields;
        bool usable = true;
        for (const auto& [key, value] : item.items()) {
            const auto* k = std::ranges::find(kTermKeys, key);
            if (k == kTermKeys.end()) {
                Problem(0, where + "知らないメンバー \"" + key + "\" があります");
                usable = false;
                continue;
            }
            const auto c = static_cast<size_t>(k - kTermKeys.begin());
            // ReadRelated stands left of && so that it runs, and tells its problems, even when
            // usable is already false.
            if (c == static_cast<size_t>(CsvColumn::Related))
                usable = ReadRelated(value, where, fields[c]) && usable;
            else if (value.is_string())
                fields[c] = value.get<std::string>();
            else {
                Problem(0, where + key + " が文字列ではありません");
                usable = false;
            }
        }
        // Only presence is tested; an empty string goes on to TermFromUtf8Fields.
        for (auto needed : {"name", "reading"})
            if (!item.contains(needed)) {
                Problem(0, where + needed + " がありません");
                usable = false;
            }
        if (!usable)
            return;
        std::vector<std::string> problems;
        auto term = TermFromUtf8Fields(fields, text_, problems);
        for (auto& message : problems)
            Problem(0, where + message);
        // After the first problem in the file no more terms are filed, but later ones are still
        // converted for the sake of their messages.
        if (term && problems_ == 0) {
            // Taken before the call: the order in which arguments are evaluated is not fixed, so
            // term might already have been moved from.
            const int category = term->IndexCategory();
            filer.AddKeyed(std::move(term), category);
        }
    }

    // An array of names, one per line as a CSV field holds them.
    bool ReadRelated(const nlohmann::json& value, const std::string& where, std::string& field) {
        // all_of holds for an empty array, so [] is accepted and leaves the field empty.
        if (!value.is_array() ||
            !std::ranges::all_of(value, [](const nlohmann::json& v) { return v.is_string(); })) {
            Problem(0, where + "related が用語名（文字列）の配列 […] ではありません");
            return false;
        }
        for (const auto& name : value) {
            const auto text = name.get<std::string>();
            // A line break separates names in the field, so a name containing one would turn into
            // two.
            if (text.find_first_of("\r\n") != std::string::npos) {
                Problem(0, where + "related の用語名に改行があります");
                return false;
            }
            // ["a", "b"] becomes "a\nb\n".
            field += text;
            field += '\n';
        }
        return true;
    }

    const ImportProblemSink& onProblem_;
    const CsvTextOptions& text_;
    size_t problems_ = 0;
};

} // namespace

// Walks the bins in order and each bin from its head. The separator is written before a term, not
// after it, so no comma follows the last one and a glossary without terms still gives a valid
// empty array.
std::string ExportJson(const TTermList& glossary) {
    std::string out = "{\"properties\":" + PropertiesJson(glossary) + ",\n\"terms\":[";
    bool first = true;
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next()) {
            out += first ? "\n" : ",\n";
            first = false;
            out += TermJson(*t);
        }
    return out + "\n]}\n";
}

// Works on a list of its own and swaps at the end, so the caller's glossary is untouched by a
// problem or an exception.
size_t ImportJson(std::string_view json, TTermList& glossary, const ImportProblemSink& onProblem,
                  const CsvTextOptions& text) {
    TTermList fresh;
    const size_t problems = JsonImporter(onProblem, text).Run(json, fresh);
    if (problems == 0)
        glossary.Swap(fresh);
    return problems;
}

} // namespace qm::cli
