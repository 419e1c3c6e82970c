/*
 * Converts text between CP932 and UTF-8 and folds letter case in CP932 text. The conversions share
 * one table object, built from iconv on first use, which holds two decodings of every code and a
 * cache of encodings that fills as characters are met. Codes that would not survive a round trip
 * travel through UTF-8 as private use code points, and the way back accepts just those. Decoding
 * never throws for bad bytes, whereas encoding reports malformed UTF-8 and characters without a
 * code as ConversionError, which the more lenient converters here catch.
 */
#include "model/sjis.h"

#include "model/kanafold.h"
#include "model/utf8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace qm {

namespace {

// The code is added to this base, so 0x80 travels as U+F0080 and 0x8790 as U+F8790. Codes fit in
// 16 bits, which bounds the range at U+FFFFF.
constexpr char32_t kEscapeBase = 0xF0000; // plane 15 private use area
// Shares its value with the failure result of NextUtf8, so a ConversionError carrying it means
// malformed input; ConvertAround depends on that.
constexpr char32_t kNoChar = kNotUtf8;

// Takes whole character codes, so the 0x41 inside 0x8341 is never mistaken for a letter. A result
// keeps the byte count of its input and lies outside the capital ranges, hence folding twice
// equals folding once.
unsigned FoldChar(unsigned code) {
    if (code >= 'A' && code <= 'Z')
        return code + 0x20;
    if (code >= 0x8260 && code <= 0x8279)
        return code + 0x21; // Ａ–Ｚ
    if (code >= 0x839F && code <= 0x83B6)
        return code + 0x20; // Α–Ω
    if (code >= 0x8440 && code <= 0x844E)
        return code + 0x30; // А–Н
    // The offset grows by one here to step over 0x7F as a second byte: 0x844E goes to 0x847E,
    // 0x844F to 0x8480.
    if (code >= 0x844F && code <= 0x8460)
        return code + 0x31; // О–Я; 0x847F is no character
    return code;
}

// glibc's CP932 converter, asked once per code and remembered.
class Cp932Tables {
public:
    Cp932Tables(const Cp932Tables&) = delete;
    Cp932Tables& operator=(const Cp932Tables&) = delete;
    static const Cp932Tables& Get() {
        // Initialisation of a local static is thread-safe, and if the constructor throws, the next
        // call tries again.
        static const Cp932Tables tables;
        return tables;
    }

    // The code point a byte or two-byte code shows as; kNoChar when the code
    // must be escaped (undecodable, or not surviving a round trip).
    char32_t Decode(unsigned code) const { return decode_[code]; }
    // What iconv decodes the code to, round trip or not; kNoChar for none.
    char32_t Shown(unsigned code) const { return shown_[code]; }

    // The CP932 code of a code point, or -1. Variants that CP932 maps onto a
    // code already taken (U+301C → 0x8160) are asked of iconv on first use;
    // what is known is read without a lock, so threads convert side by side.
    int Encode(char32_t cp) const {
        // Code points beyond this plane have no cache entry, so each such call takes the lock and
        // asks iconv.
        if (cp < kBmp) {
            // The entry is all that is shared, so no ordering is needed.
            const uint16_t known = bmp_[cp].load(std::memory_order_relaxed);
            if (known != kUnknown)
                return known == kNone ? -1 : known;
        }
        // The lock guards the iconv descriptor, which carries state, rather than the table. Two
        // threads may both miss the same entry; they then store the same answer.
        std::lock_guard lock(mutex_);
        const int code = IconvEncode(cp);
        if (cp < kBmp)
            bmp_[cp].store(Entry(code), std::memory_order_relaxed);
        return code;
    }

private:
    // Codes of the Basic Multilingual Plane in 16 bits, to keep the table in
    // the cache: no CP932 code begins with 0xFF.
    static constexpr char32_t kBmp = 0x10000;
    static constexpr uint16_t kUnknown = 0xFFFF;
    static constexpr uint16_t kNone = 0xFFFE;
    static uint16_t Entry(int code) { return code < 0 ? kNone : static_cast<uint16_t>(code); }

    Cp932Tables()
        : decode_(0x10000, kNoChar), shown_(0x10000, kNoChar),
          bmp_(std::make_unique<std::atomic<uint16_t>[]>(kBmp)) {
        // Zero would read as a known code 0, so the entries are marked unknown first, before Learn
        // begins to store into them.
        for (char32_t cp = 0; cp < kBmp; ++cp)
            bmp_[cp].store(kUnknown, std::memory_order_relaxed);
        toUnicode_ = OpenIconv("UTF-32LE", "CP932");
        fromUnicode_ = OpenIconv("CP932", "UTF-32LE");
        if (toUnicode_ == kNoIconv || fromUnicode_ == kNoIconv) {
            // Saved before iconv_close can overwrite errno. The descriptors are closed by hand
            // because the destructor does not run for an object whose constructor throws.
            const int error = errno;
            if (toUnicode_ != kNoIconv)
                iconv_close(toUnicode_);
            if (fromUnicode_ != kNoIconv)
                iconv_close(fromUnicode_);
            if (error == ENOMEM)
                throw std::bad_alloc();
            throw std::runtime_error("iconv に CP932 の変換がありません");
        }
        // Lead bytes are left out, so both decoding tables keep kNoChar for a lead byte standing
        // alone.
        for (unsigned b = 0; b < 0x100; ++b)
            if (!IsLeadByte(static_cast<unsigned char>(b)))
                Learn(b, 1);
        // Visits the same second bytes that IsValidTrail accepts. Every other pair keeps kNoChar,
        // which FindInvalidCp932 relies on instead of testing the second byte itself.
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F)
                    Learn((lead << 8) | trail, 2);
        }
    }
    ~Cp932Tables() {
        iconv_close(toUnicode_);
        iconv_close(fromUnicode_);
    }
    // Fills shown_ with whatever the code decodes to, but decode_ only if encoding that character
    // gives the same code back. For 0x8790 the character ≒ encodes to 0x81E0, so Shown returns ≒
    // while Decode stays kNoChar. It runs only from the constructor, before another thread can see
    // the object, and so takes no lock.
    void Learn(unsigned code, int length) {
        char in[2];
        if (length == 2) {
            in[0] = static_cast<char>(code >> 8);
            in[1] = static_cast<char>(code & 0xFF);
        } else {
            in[0] = static_cast<char>(code);
        }
        char32_t out[4];
        char* inp = in;
        size_t inLeft = static_cast<size_t>(length);
        char* outp = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        // Null arguments put the descriptor back in its initial state, so a failed code leaves
        // nothing behind for the next one.
        iconv(toUnicode_, nullptr, nullptr, nullptr, nullptr);
        // Accepts a code only if all its bytes were used and exactly one code point came out;
        // otherwise both tables keep kNoChar.
        if (iconv(toUnicode_, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) ||
            inLeft != 0 || sizeof out - outLeft != sizeof(char32_t))
            return;
        char32_t cp = out[0];
        shown_[code] = cp;
        int back = IconvEncode(cp);
        if (cp < kBmp)
            bmp_[cp].store(Entry(back), std::memory_order_relaxed);
        if (back == static_cast<int>(code))
            decode_[code] = cp;
    }

    // Callers must hold mutex_ or be inside the constructor, since the shared descriptor is reset
    // and used here.
    int IconvEncode(char32_t cp) const {
        char32_t in[1] = {cp};
        char out[8];
        char* inp = reinterpret_cast<char*>(in);
        size_t inLeft = sizeof in;
        char* outp = out;
        size_t outLeft = sizeof out;
        iconv(fromUnicode_, nullptr, nullptr, nullptr, nullptr);
        // Only the value -1 is a failure. Other results count irreversible conversions, which are
        // wanted here: that is how a variant character reaches a code already taken.
        if (iconv(fromUnicode_, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) ||
            inLeft != 0)
            return -1;
        size_t n = sizeof out - outLeft;
        if (n == 1)
            return static_cast<unsigned char>(out[0]);
        // The first output byte becomes the high half, the same layout as DoubleByteCode.
        if (n == 2)
            return (static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]);
        return -1;
    }

    static inline const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

    static iconv_t OpenIconv(const char* to, const char* from) {
        errno = 0;
        return iconv_open(to, from);
    }

    std::vector<char32_t> decode_;
    std::vector<char32_t> shown_;
    std::unique_ptr<std::atomic<uint16_t>[]> bmp_;
    mutable std::mutex mutex_;
    // Used only while the tables are being learned; afterwards fromUnicode_ alone is still called,
    // by Encode.
    iconv_t toUnicode_;
    iconv_t fromUnicode_;
};

bool IsValidTrail(unsigned char b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Control characters are given by number alone, because quoting them would put an invisible or
// disruptive character into the message.
std::string Describe(char32_t cp) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    if (cp < 0x20 || cp == 0x7F)
        return hex;
    return "「" + CodePointToUtf8(cp) + "」(" + hex + ")";
}

} // namespace

std::string FoldCase(std::string_view text) {
    std::string out(text);
    // The walk reads text while the changes go into the copy, at the same offsets; this works
    // because a fold never changes how many bytes a character takes.
    ForEachCharCode(text, [&](unsigned code, size_t i) {
        unsigned folded = FoldChar(code);
        if (folded != code) {
            if (code > 0xFF) {
                out[i] = static_cast<char>(folded >> 8);
                out[i + 1] = static_cast<char>(folded & 0xFF);
            } else {
                out[i] = static_cast<char>(folded);
            }
        }
    });
    return out;
}

bool FoldCaseChanges(std::string_view text) {
    bool changes = false;
    // The walk cannot be stopped early, but once a change is found FoldChar is no longer called.
    ForEachCharCode(text,
                    [&](unsigned code, size_t) { changes = changes || FoldChar(code) != code; });
    return changes;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false; // folding keeps every character's length
    size_t i = 0;
    while (i < a.size()) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        // The sizes are equal, so this bound on a also covers the second byte of b.
        if (IsLeadByte(ca) && i + 1 < a.size()) {
            // A pair never equals a single byte. Comparing bytes without this would let the two
            // walks drift apart.
            if (!IsLeadByte(cb))
                return false;
            unsigned x = DoubleByteCode(a, i);
            unsigned y = DoubleByteCode(b, i);
            if (FoldChar(x) != FoldChar(y))
                return false;
            i += 2;
        } else {
            // The mirror case: b has a pair where a has a single byte. A lone lead byte at the
            // very end of both is compared as a byte below.
            if (IsLeadByte(cb) && i + 1 < b.size())
                return false;
            if (FoldChar(ca) != FoldChar(cb))
                return false;
            i += 1;
        }
    }
    return true;
}

std::string CodePointToUtf8(char32_t cp) {
    std::string out;
    AppendUtf8(out, cp);
    return out;
}

std::string Cp932ToUtf8(std::string_view sjis) {
    std::string out;
    AppendCp932AsUtf8(out, sjis);
    return out;
}

namespace {

// Cp932ToUtf8, with the NEC and IBM duplicates escaped or, when shown, as the
// character they stand for.
template <bool Shown> void AppendCp932(std::string& out, std::string_view sjis) {
    const auto& tables = Cp932Tables::Get();
    // A two-byte code commonly becomes three bytes of UTF-8, hence the extra half. It is only a
    // hint: a half-width kana grows from one byte to three.
    out.reserve(out.size() + sjis.size() + sjis.size() / 2);
    size_t i = 0;
    while (i < sjis.size()) {
        auto b = static_cast<unsigned char>(sjis[i]);
        unsigned code = b;
        size_t length = 1;
        // The second byte must be valid, a stricter test than in ForEachCharCode. In 81 20 the
        // lead byte is escaped alone as U+F0081 and the space is then read as itself.
        if (IsLeadByte(b) && i + 1 < sjis.size() &&
            IsValidTrail(static_cast<unsigned char>(sjis[i + 1]))) {
            code = DoubleByteCode(sjis, i);
            length = 2;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else {
            char32_t cp = IsLeadByte(b) && length == 1 ? kNoChar : tables.Decode(code);
            // Only pairs get this second look-up, so a single byte that does not round-trip stays
            // escaped in both forms.
            if (Shown && cp == kNoChar && length == 2)
                cp = tables.Shown(code);
            AppendUtf8(out, cp == kNoChar ? kEscapeBase + code : cp);
        }
        i += length;
    }
}

} // namespace

void AppendCp932AsUtf8(std::string& out, std::string_view sjis) {
    AppendCp932<false>(out, sjis);
}

std::string Cp932ToShownUtf8(std::string_view sjis) {
    std::string out;
    AppendCp932<true>(out, sjis);
    return out;
}

// The table is built once for all 65536 codes, so the returned reference stays valid until the
// program's statics are destroyed. The bytes have no terminating NUL; use size.
const ShownChar& ShownUtf8(unsigned code) {
    static const std::vector<ShownChar> table = [] {
        const auto& tables = Cp932Tables::Get();
        std::vector<ShownChar> t(0x10000);
        for (unsigned c = 0; c < 0x10000; ++c) {
            char32_t cp = c < 0x80 ? c : tables.Shown(c);
            // U+FFFD fills every entry without a character, so callers need no separate failure
            // case.
            if (cp == kNoChar || (c < 0x100 && IsLeadByte(static_cast<unsigned char>(c))))
                cp = 0xFFFD;
            std::string utf8;
            AppendUtf8(utf8, cp);
            ShownChar& s = t[c];
            s.size = static_cast<unsigned char>(utf8.size());
            std::memcpy(s.bytes, utf8.data(), utf8.size());
        }
        return t;
    }();
    // The mask keeps the index inside the table whatever the caller passes.
    return table[code & 0xFFFF];
}

void AppendShownUtf8(std::string& out, std::string_view sjis) {
    size_t i = 0;
    while (i < sjis.size()) {
        // ASCII runs are appended in one piece, without a table look-up for each byte.
        size_t run = i;
        while (run < sjis.size() && static_cast<unsigned char>(sjis[run]) < 0x80)
            ++run;
        out.append(sjis.data() + i, run - i);
        if (run == sjis.size())
            return;
        i = run;
        auto b = static_cast<unsigned char>(sjis[i]);
        // Starts with the entry for the byte alone, which for a lead byte is U+FFFD; it is
        // replaced below if a pair is taken.
        const ShownChar* c = &ShownUtf8(b);
        ++i;
        if (IsLeadByte(b) && i < sjis.size()) {
            auto trail = static_cast<unsigned char>(sjis[i]);
            const ShownChar& pair = ShownUtf8(DoubleByteCode(b, trail));
            // An undecodable pair with an ASCII second byte keeps that byte,
            // as browsers do: only the lead byte is lost.
            const bool lost = pair.size == 3 && std::memcmp(pair.bytes, "\xEF\xBF\xBD", 3) == 0;
            // An undecodable pair whose second byte is 0x80 or above is consumed whole and gives
            // one U+FFFD. With 81 20 only the lead is consumed, giving U+FFFD and then a space.
            if (IsValidTrail(trail) && !(lost && trail < 0x80)) {
                c = &pair;
                ++i;
            }
        }
        out.append(c->bytes, c->size);
    }
}

// Tests with Shown rather than Decode, so the NEC and IBM duplicates count as valid CP932 although
// they do not round-trip.
size_t FindInvalidCp932(std::string_view text) {
    const auto& tables = Cp932Tables::Get();
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (!IsLeadByte(b)) {
            if (tables.Shown(b) == kNoChar)
                return i;
            ++i;
            continue;
        }
        if (i + 1 >= text.size() ||
            tables.Shown((unsigned{b} << 8) | static_cast<unsigned char>(text[i + 1])) == kNoChar)
            return i;
        i += 2;
    }
    return std::string_view::npos;
}

namespace {

// The CP932 code of the character at utf8[i], which it steps past; throws
// for bytes that are no UTF-8 and for a character CP932 cannot hold.
int EncodeNext(const Cp932Tables& tables, std::string_view utf8, size_t& i) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80)
        return static_cast<unsigned char>(utf8[i++]);
    // Kept because NextUtf8 moves i, and the message gives the position counted from 1.
    const size_t start = i;
    const char32_t cp = NextUtf8(utf8, i);
    if (cp == kNoChar) {
        throw ConversionError(cp, "UTF-8 として正しくないバイト列があります（" +
                                      std::to_string(start + 1) + " バイト目）");
    }
    int code = -1;
    // Escapes are undone by subtraction and never reach iconv.
    if (cp >= kEscapeBase && cp <= kEscapeBase + 0xFFFF) {
        // Only what Cp932ToUtf8 produces comes back: an escaped byte or code.
        const unsigned raw = static_cast<unsigned>(cp - kEscapeBase);
        const bool twoByte = raw > 0xFF;
        // Accepts only values the decoder would have escaped. U+F8790 gives 0x8790 back, but
        // U+F0041 is refused since the byte 0x41 is never escaped; otherwise an ordinary character
        // would have a second spelling in UTF-8.
        const bool escaped = twoByte
                                 ? IsLeadByte(static_cast<unsigned char>(raw >> 8)) &&
                                       IsValidTrail(static_cast<unsigned char>(raw & 0xFF)) &&
                                       tables.Decode(raw) == kNoChar
                                 : raw >= 0x80 && (IsLeadByte(static_cast<unsigned char>(raw)) ||
                                                   tables.Decode(raw) == kNoChar);
        if (escaped)
            code = static_cast<int>(raw);
    } else {
        code = tables.Encode(cp);
    }
    if (code < 0)
        throw ConversionError(cp, Describe(cp) + " は Shift_JIS (CP932) で表せない文字です");
    return code;
}

// Writes one or two bytes and returns the position after them. There is no bounds check, so the
// caller must have provided the room.
char* Put(char* out, int code) {
    if (code > 0xFF)
        *out++ = static_cast<char>(code >> 8);
    *out++ = static_cast<char>(code & 0xFF);
    return out;
}

} // namespace

std::string Utf8ToCp932(std::string_view utf8) {
    const auto& tables = Cp932Tables::Get();
    // No character takes more bytes in CP932 than in UTF-8.
    std::string out(utf8.size(), '\0');
    // Writing goes through a bare pointer into the full-length buffer, which is cut to the bytes
    // used at the end.
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned b0 = p[i];
        char32_t cp;
        if (b0 < 0x80) {
            *o++ = static_cast<char>(b0);
            ++i;
            continue;
        }
        // The sequences of Japanese text, which can be neither overlong, nor
        // a surrogate, nor an escape, are decoded here; the rest as one by one.
        if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            cp = ((b0 & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            i += 2;
        } else if (((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) && i + 2 < n &&
                   (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            // The bytes E3 81 82 give 0x3000 | 0x40 | 0x02, which is U+3042.
            cp = ((b0 & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            i += 3;
        } else {
            // Takes first bytes E0 and ED, four-byte sequences, and malformed or truncated input.
            // It either moves i on or throws, so the loop cannot stall.
            o = Put(o, EncodeNext(tables, utf8, i));
            continue;
        }
        const int code = tables.Encode(cp);
        if (code < 0)
            throw ConversionError(cp, Describe(cp) + " は Shift_JIS (CP932) で表せない文字です");
        o = Put(o, code);
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string Utf8ToCp932OneByOne(std::string_view utf8) {
    const auto& tables = Cp932Tables::Get();
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const int code = EncodeNext(tables, utf8, i);
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

namespace {

// Converts as Utf8ToCp932OneByOne, handing each character CP932 cannot hold
// to unheld(out, cp) instead of throwing.
template <typename Unheld> std::string ConvertAround(std::string_view utf8, Unheld&& unheld) {
    const auto& tables = Cp932Tables::Get();
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        int code = 0;
        try {
            code = EncodeNext(tables, utf8, i); // steps past the character even when it throws
        } catch (const ConversionError& e) {
            // Malformed bytes have no character to hand over, so the original exception goes on to
            // the caller.
            if (e.CodePoint() == kNoChar)
                throw; // no UTF-8
            unheld(out, e.CodePoint());
            continue;
        }
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

} // namespace

std::vector<char32_t> CharactersNotInCp932(std::string_view utf8) {
    std::vector<char32_t> found;
    // The converted text is thrown away; only the callback matters. The linear search keeps the
    // order of first appearance.
    ConvertAround(utf8, [&](std::string&, char32_t cp) {
        if (std::find(found.begin(), found.end(), cp) == found.end())
            found.push_back(cp);
    });
    return found;
}

// For an empty list only the closing phrase comes back, so callers should have at least one
// character.
std::string NotInCp932Message(const std::vector<char32_t>& characters) {
    std::string message;
    for (char32_t cp : characters) {
        if (!message.empty())
            message += "、";
        message += Describe(cp);
    }
    return message + " は Shift_JIS (CP932) で表せない文字です";
}

std::string Utf8ToCp932WithCharRefs(std::string_view utf8) {
    return ConvertAround(utf8, [](std::string& out, char32_t cp) {
        // Ampersands already in the text pass through unchanged, so a reference written there by
        // hand looks the same as one made here.
        out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
    });
}

std::string KanaCp932Holds(std::string utf8) {
    // Each form is three bytes of UTF-8, and the forms CP932 lacks (U+3094–
    // U+3096) all begin with the same byte.
    struct Forms {
        char from[3];
        char to[3];
    };
    // Built once. Copying exactly three bytes requires every kana in the list to lie in
    // U+0800–U+FFFF.
    static const std::array<Forms, kKatakanaOnlyKana.size()> forms = [] {
        std::array<Forms, kKatakanaOnlyKana.size()> f{};
        for (size_t k = 0; k < f.size(); ++k) {
            std::memcpy(f[k].from, CodePointToUtf8(kKatakanaOnlyKana[k].hiragana).data(), 3);
            std::memcpy(f[k].to, CodePointToUtf8(kKatakanaOnlyKana[k].katakana).data(), 3);
        }
        return f;
    }();
    for (size_t i = 0; i + 2 < utf8.size(); ++i) {
        // A cheap test that skips most text. This byte begins a sequence and never continues one,
        // so in valid UTF-8 a match cannot start inside another character.
        if (utf8[i] != forms[0].from[0])
            continue;
        for (const Forms& form : forms) {
            if (std::memcmp(utf8.data() + i, form.from, 3) == 0) {
                // Both forms have the same length, so the text is overwritten in place and later
                // offsets hold.
                std::memcpy(utf8.data() + i, form.to, 3);
                // Together with the loop's own step this passes the three bytes just written.
                i += 2;
                break;
            }
        }
    }
    return utf8;
}

} // namespace qm
