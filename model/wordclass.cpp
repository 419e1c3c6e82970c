#include "model/wordclass.h"

#include "model/sjis.h"

namespace qm {

namespace {

bool IsWord(WordClass c) {
    return c == WordClass::Alnum || c == WordClass::Katakana || c == WordClass::Hiragana;
}

// The class of character c, a ー taking that of the character before it
// (looking no further back than `floor`).
WordClass Resolved(std::span<const WordClass> classes, size_t c, size_t floor) {
    while (classes[c] == WordClass::LongVowel) {
        if (c == floor)
            return WordClass::Other;
        --c;
    }
    return classes[c];
}

} // namespace

WordClass WordClassAt(std::string_view text, size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
        const bool alnum =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        return alnum ? WordClass::Alnum : WordClass::Other;
    }
    if (b >= 0xA1 && b <= 0xDF) {
        if (b == 0xB0)
            return WordClass::LongVowel;
        return b >= 0xA6 ? WordClass::Katakana : WordClass::Other;
    }
    if (!IsLeadByte(b) || at + 1 >= text.size())
        return WordClass::Other;
    const unsigned code = DoubleByteCode(text, at);
    if ((code >= 0x824F && code <= 0x8258) || (code >= 0x8260 && code <= 0x8279) ||
        (code >= 0x8281 && code <= 0x829A))
        return WordClass::Alnum;
    if ((code >= 0x829F && code <= 0x82F1) || code == 0x8154 || code == 0x8155)
        return WordClass::Hiragana;
    if ((code >= 0x8340 && code <= 0x8396) || code == 0x8152 || code == 0x8153)
        return WordClass::Katakana;
    if (code == 0x815B)
        return WordClass::LongVowel;
    return WordClass::Other;
}

bool MayBeginWord(std::span<const WordClass> classes, size_t first) {
    const WordClass head = classes[first];
    return first == 0 || !IsWord(head) || Resolved(classes, first - 1, 0) != head;
}

bool IsWholeWord(std::span<const WordClass> classes, size_t first, size_t end) {
    if (first >= end || end > classes.size() || !MayBeginWord(classes, first))
        return false;
    const WordClass tail = Resolved(classes, end - 1, first);
    size_t next = end;
    if (tail == WordClass::Katakana || tail == WordClass::Hiragana)
        while (next < classes.size() && classes[next] == WordClass::LongVowel)
            ++next;
    return !(next < classes.size() && IsWord(tail) && classes[next] == tail);
}

} // namespace qm
