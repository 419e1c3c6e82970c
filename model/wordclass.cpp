/*
 * Tests a range's front with MayBeginWord, then compares its last character with what follows.
 */
#include "model/wordclass.h"

namespace qm {

bool IsWholeWord(std::span<const WordClass> classes, size_t first, size_t end) {
    if (first >= end || end > classes.size() || !MayBeginWord(classes, first))
        return false;
    const WordClass tail = detail::Resolved(classes, end - 1, first);
    size_t next = end;
    // For サーバ in サーバーを this steps over ー to を, whose class differs from katakana.
    if (tail == WordClass::Katakana || tail == WordClass::Hiragana)
        while (next < classes.size() && classes[next] == WordClass::LongVowel)
            ++next;
    return !(next < classes.size() && detail::IsWord(tail) && classes[next] == tail);
}

} // namespace qm
