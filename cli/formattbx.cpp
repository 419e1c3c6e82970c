// The glossary as TBX-Basic, written and read with libxml2: its writer
// escapes what XML needs (a CR too, which a parser would otherwise turn into
// LF), and its parser reads what translation tools write, entities and
// network access left off.
//
// <tbx type="TBX-Basic"> ... <conceptEntry id="cN">
//   <ref type="crossReference" target="cM">related name</ref>      (each, in order)
//   <langSec xml:lang="ja"><descrip type="definition">explanation</descrip>
//     <termSec><term>name</term><termNote type="pronunciation">reading</termNote></termSec>
//   </langSec>
//   <langSec xml:lang="en"><termSec><term>spelling</term></termSec></langSec>
// </conceptEntry>
// An empty field is left out; a cross-reference has a target when a term
// bears its name.
#include "cli/formats.h"
#include "model/bulkfiler.h"
#include "model/properties.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace qm::cli {

namespace {

// Written on the root element only. The reader does not ask for it, since Named compares names
// without their namespace.
constexpr const char* kTbxNamespace = "urn:iso:std:iso:30042:ed-2";

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}
// The pointer belongs to text, so it is valid only as long as that string; a temporary lasts until
// the end of the full expression.
const xmlChar* X(const std::string& text) {
    return X(text.c_str());
}

// XML 1.0 holds no control character but tab, LF and CR, not even as a reference.
void CheckXmlText(const std::string& utf8, const TTerm& term) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        // Where char is signed, the bytes of a multibyte UTF-8 character are negative and would
        // pass for control characters without this cast.
        const auto b = static_cast<unsigned char>(c);
        // The two hex digits come from the upper and lower half of the byte: 0x0B gives 0 and B,
        // shown as U+000B.
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
            throw std::runtime_error("用語「" + Utf8Field(term.Name) +
                                     "」に XML で表せない制御文字 U+00" + kHex[b >> 4] +
                                     kHex[b & 15] + " があるため、TBX には書き出せません");
    }
}

// Owns the memory buffer and the libxml2 writer that fills it. An object serves for one Write,
// which frees the writer; each Start needs its End, except for those the end of the document
// closes.
class TbxWriter {
public:
    TbxWriter() : buffer_(xmlBufferCreate()), writer_(xmlNewTextWriterMemory(buffer_, 0)) {
        if (!buffer_ || !writer_)
            throw std::bad_alloc();
        xmlTextWriterSetIndent(writer_, 1);
        xmlTextWriterSetIndentString(writer_, X(" "));
    }
    // The writer goes first because it refers to the buffer. It is already null after a completed
    // Write.
    ~TbxWriter() {
        if (writer_)
            xmlFreeTextWriter(writer_);
        xmlBufferFree(buffer_);
    }
    TbxWriter(const TbxWriter&) = delete;
    TbxWriter& operator=(const TbxWriter&) = delete;

    std::string Write(const TTermList& glossary) {
        // Ids are given out in a pass of their own, since a cross-reference may point to a term
        // further on. emplace keeps the first of several terms with one name, but n still rises
        // for each, so the numbers match those of the second pass.
        std::unordered_map<std::string, std::string> ids;
        int n = 0;
        for (int c = 0; c < glossary.BinCount(); ++c)
            for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
                ids.emplace(t->Name, "c" + std::to_string(++n));
        xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr);
        Start("tbx");
        Attribute("type", "TBX-Basic");
        Attribute("style", "dca");
        Attribute("xml:lang", "ja");
        Attribute("xmlns", kTbxNamespace);
        Start("tbxHeader");
        Start("fileDesc");
        Start("titleStmt");
        Element("title", Utf8Field(glossary.Title));
        End();
        Start("sourceDesc");
        Element("p", "Quillmere");
        // These three close sourceDesc, fileDesc and tbxHeader.
        End();
        End();
        End();
        Start("text");
        Start("body");
        // Counts again from 1 over the same walk, so each entry gets the number the first pass
        // gave it.
        n = 0;
        for (int c = 0; c < glossary.BinCount(); ++c)
            for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
                Entry(*t, "c" + std::to_string(++n), ids);
        // Closes body, text and tbx, which are still open here.
        xmlTextWriterEndDocument(writer_);
        // Freeing the writer flushes what it still holds, so it has to happen before the buffer is
        // read. The null keeps the destructor from freeing it again.
        xmlFreeTextWriter(writer_);
        writer_ = nullptr;
        // The string copies the bytes, which the destructor is about to free.
        return {reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                static_cast<size_t>(xmlBufferLength(buffer_))};
    }

private:
    void Start(const char* name) { xmlTextWriterStartElement(writer_, X(name)); }
    void End() { xmlTextWriterEndElement(writer_); }
    void Attribute(const char* name, const std::string& value) {
        xmlTextWriterWriteAttribute(writer_, X(name), X(value));
    }
    void Element(const char* name, const std::string& text) {
        Start(name);
        xmlTextWriterWriteString(writer_, X(text));
        End();
    }

    // Text that XML cannot hold makes CheckXmlText throw, which ends the whole export and not just
    // this entry.
    void Entry(const TTerm& term, const std::string& id,
               const std::unordered_map<std::string, std::string>& ids) {
        const std::string name = Utf8Field(term.Name), reading = Utf8Field(term.Reading),
                          spell = Utf8Field(term.Spell), explanation = Utf8Field(term.Explanation);
        for (const auto* text : {&name, &reading, &spell, &explanation})
            CheckXmlText(*text, term);
        Start("conceptEntry");
        Attribute("id", id);
        // The lookup uses the stored CP932 name, as ids is keyed by it; only the text written is
        // converted. A name no term bears is still written, without a target.
        ForEachLine(term.Related, [&](std::string_view related) {
            Start("ref");
            Attribute("type", "crossReference");
            if (auto it = ids.find(std::string(related)); it != ids.end())
                Attribute("target", it->second);
            const std::string text = Cp932ToUtf8(related);
            CheckXmlText(text, term);
            xmlTextWriterWriteString(writer_, X(text));
            End();
        });
        Start("langSec");
        Attribute("xml:lang", "ja");
        if (!explanation.empty()) {
            Start("descrip");
            Attribute("type", "definition");
            xmlTextWriterWriteString(writer_, X(explanation));
            End();
        }
        Start("termSec");
        Element("term", name);
        if (!reading.empty()) {
            Start("termNote");
            Attribute("type", "pronunciation");
            xmlTextWriterWriteString(writer_, X(reading));
            End();
        }
        End();
        End();
        // The spelling gets a language section of its own, as Walk tells it from the name by
        // language alone.
        if (!spell.empty()) {
            Start("langSec");
            Attribute("xml:lang", "en");
            Start("termSec");
            Element("term", spell);
            End();
            End();
        }
        End();
    }

    // Must stay declared before writer_: members are initialized in the order of declaration, and
    // the writer is made from the buffer.
    xmlBufferPtr buffer_;
    xmlTextWriterPtr writer_;
};

// Lets unique_ptr free the parsed tree on each way out of Run. The nodes belong to the tree, so no
// node pointer may outlive it.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Text and comments are nodes too, hence the test of the type. libxml2 keeps a prefix apart from
// the name, so an element with a prefix matches as well.
bool Named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, X(name));
}

// xmlGetProp returns a copy, which has to be freed here. A missing attribute and an empty one both
// give "".
std::string Attr(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, X(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// xmlNodeGetLang also looks at the elements around the node, so a termSec gets the language of its
// langSec.
std::string Lang(const xmlNode* node) {
    xmlChar* value = xmlNodeGetLang(node);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Takes the code itself or the code followed by a hyphen: "ja" and "ja-JP" match "ja", "jav" does
// not.
bool IsLang(const std::string& lang, std::string_view code) {
    return lang == code ||
           (lang.starts_with(code) && lang.size() > code.size() && lang[code.size()] == '-');
}

// Collects the text of nested elements too, so markup inside a term costs none of its words.
std::string Text(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// A null node gives nullptr, so calls can be chained and a missing step anywhere on the path ends
// in nullptr.
const xmlNode* Child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (Named(c, name))
            return c;
    return nullptr;
}

class TbxReader {
public:
    TbxReader(const ImportProblemSink& onProblem, const CsvTextOptions& text)
        : onProblem_(onProblem), text_(text) {}

    size_t Run(std::string_view tbx, TTermList& fresh) {
        // libxml2 remembers the last error; clearing it keeps one from earlier work out of the
        // message below.
        xmlResetLastError();
        // The NOERROR and NOWARNING options keep libxml2 from printing its own messages; the error
        // is fetched and told through Problem instead.
        std::unique_ptr<xmlDoc, DocFree> doc(
            xmlReadMemory(tbx.data(), static_cast<int>(tbx.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        if (!doc) {
            const xmlError* e = xmlGetLastError();
            std::string message = e && e->message ? e->message : "";
            // Messages from libxml2 end with a line feed, which would break the line of the
            // problem.
            while (!message.empty() && message.back() == '\n')
                message.pop_back();
            Problem(e ? e->line : 0, "XML として読めません: " + message);
            return problems_;
        }
        const xmlNode* root = xmlDocGetRootElement(doc.get());
        if (!root || !Named(root, "tbx")) {
            Problem(root ? static_cast<int>(xmlGetLineNo(root)) : 0,
                    "TBX ではありません（最上位の要素が tbx ではありません）");
            return problems_;
        }
        // The title is optional: if any element on the path is missing, fresh keeps the title it
        // has.
        if (const xmlNode* title =
                Child(Child(Child(Child(root, "tbxHeader"), "fileDesc"), "titleStmt"), "title"))
            ReadTitle(title, fresh);
        TBulkFiler filer(fresh);
        size_t index = 0;
        if (const xmlNode* body = Child(Child(root, "text"), "body"))
            for (const xmlNode* c = body->children; c; c = c->next)
                if (Named(c, "conceptEntry"))
                    ReadEntry(c, ++index, filer);
        if (problems_ == 0)
            filer.Finish();
        return problems_;
    }

private:
    void Problem(int line, std::string message) {
        ++problems_;
        onProblem_({line, std::move(message)});
    }

    // A title that cannot be converted counts as a problem, but the entries are still read and
    // their problems told.
    void ReadTitle(const xmlNode* title, TTermList& fresh) {
        try {
            fresh.Title = Utf8ToCp932(Text(title));
        } catch (const ConversionError& e) {
            Problem(static_cast<int>(xmlGetLineNo(title)), std::string("title: ") + e.what());
        }
    }

    // Messages carry the line where the entry begins, whichever field they concern.
    void ReadEntry(const xmlNode* entry, size_t index, TBulkFiler& filer) {
        const int line = static_cast<int>(xmlGetLineNo(entry));
        std::array<std::string, kCsvColumnCount> fields;
        bool hasName = false;
        // The fields are in the order of the CSV columns: 0 name, 1 reading, 2 spelling, 3
        // explanation, 4 related names.
        Walk(entry, fields, hasName);
        std::string where = "conceptEntry " + std::to_string(index);
        if (hasName)
            where += "（「" + fields[0] + "」）";
        where += ": ";
        if (!hasName) {
            Problem(line, where + "日本語（xml:lang=\"ja\"）の term がありません");
            return;
        }
        std::vector<std::string> problems;
        auto term = TermFromUtf8Fields(fields, text_, problems);
        for (auto& message : problems)
            Problem(line, where + message);
        // Once there is a problem, later entries are converted only to find their own problems.
        if (term && problems_ == 0) {
            const int category = term->IndexCategory();
            filer.AddKeyed(std::move(term), category);
        }
    }

    // Every cross-reference in the entry, in order; the first Japanese term
    // with its reading, the first definition, and the first English term.
    static void Walk(const xmlNode* node, std::array<std::string, kCsvColumnCount>& fields,
                     bool& hasName) {
        // Goes down through unknown elements, so groups that other tools put around these parts do
        // no harm to the result; the insides of ref, definition, term and termNote are taken as
        // text instead.
        for (const xmlNode* c = node->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            if (Named(c, "ref") && Attr(c, "type") == "crossReference") {
                // Added to what is there, one name per line, where the other fields take a single
                // value.
                fields[4] += Text(c);
                fields[4] += '\n';
            } else if (Named(c, "descrip") && Attr(c, "type") == "definition") {
                // An empty definition does not count as the first; a later one may still fill the
                // field.
                if (fields[3].empty())
                    fields[3] = Text(c);
            } else if (Named(c, "termSec")) {
                const std::string lang = Lang(c);
                const xmlNode* term = Child(c, "term");
                // hasName, not the text, marks the first Japanese term, so even an empty one keeps
                // later ones out. The reading is looked for only beside that term and so cannot
                // come from another.
                if (IsLang(lang, "ja") && term && !hasName) {
                    hasName = true;
                    fields[0] = Text(term);
                    for (const xmlNode* n = c->children; n; n = n->next)
                        if (Named(n, "termNote") && Attr(n, "type") == "pronunciation") {
                            fields[1] = Text(n);
                            break;
                        }
                } else if (IsLang(lang, "en") && term && fields[2].empty()) {
                    fields[2] = Text(term);
                }
                Walk(c, fields, hasName); // its own cross-references
            } else if (!Named(c, "term") && !Named(c, "termNote")) {
                Walk(c, fields, hasName);
            }
        }
    }

    // Both references must outlive the reader, which ImportTbx uses only within one expression.
    const ImportProblemSink& onProblem_;
    const CsvTextOptions& text_;
    size_t problems_ = 0;
};

} // namespace

std::string ExportTbx(const TTermList& glossary) {
    return TbxWriter().Write(glossary);
}

// The entries go into a separate list that is swapped in only when there were no problems; until
// then the caller's glossary keeps its terms and properties.
size_t ImportTbx(std::string_view tbx, TTermList& glossary, const ImportProblemSink& onProblem,
                 const CsvTextOptions& text) {
    TTermList fresh;
    const size_t problems = TbxReader(onProblem, text).Run(tbx, fresh);
    if (problems == 0)
        glossary.Swap(fresh);
    return problems;
}

} // namespace qm::cli
