// The one walk over CP932 text, against the plain rule written out here.
#include "model/sjis.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qm {
namespace {

// Random bytes of every kind the walk tells apart: ASCII, lead bytes (so
// pairs and a lone lead at the end), trail-only bytes and half-width kana.
std::string RandomCp932Bytes(std::mt19937& random, size_t size) {
    // Neighbours on both sides of the lead ranges 0x81 to 0x9F and 0xE0 to 0xFC are in the table,
    // so a wrong bound changes the result.
    static constexpr unsigned char kBytes[] = {'A', 'z', ' ', 0x00, 0x40, 0x7F, 0x80, 0x81,
                                               0x9F, 0xA0, 0xB1, 0xDF, 0xE0, 0xFC, 0xFD, 0xFF};
    std::uniform_int_distribution<size_t> pick(0, std::size(kBytes) - 1);
    std::uniform_int_distribution<unsigned> any(0, 255);
    std::string text(size, '\0');
    // One draw in sixteen takes any byte value in place of one from the table.
    for (char& c : text)
        c = static_cast<char>(pick(random) == 0 ? any(random) : kBytes[pick(random)]);
    return text;
}

TEST(CharWalk, StepsAsThePlainRuleOnRandomBytesOfManySizes) {
    std::mt19937 random(7);
    for (size_t size : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 64, 255, 1000}) {
        for (int round = 0; round < 60; ++round) {
            const std::string text = RandomCp932Bytes(random, size);
            std::vector<std::pair<unsigned, size_t>> expected;
            for (size_t i = 0; i < text.size();) {
                const auto b = static_cast<unsigned char>(text[i]);
                const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
                // The second byte is taken whatever its value; FD after E0 gives the code 0xE0FD.
                // A lead byte at the very end stands alone.
                if (lead && i + 1 < text.size()) {
                    expected.emplace_back(b << 8 | static_cast<unsigned char>(text[i + 1]), i);
                    i += 2;
                } else {
                    expected.emplace_back(b, i);
                    i += 1;
                }
            }
            std::vector<std::pair<unsigned, size_t>> walked;
            // Codes are recorded with their offsets, so a walk that loses its place fails even
            // where the codes happen to agree.
            ForEachCharCode(text, [&](unsigned code, size_t at) { walked.emplace_back(code, at); });
            ASSERT_EQ(walked, expected) << testing::PrintToString(text);
            std::vector<std::pair<unsigned, size_t>> stepped;
            // Stepping by CharLength has to visit the same offsets as the callback walk.
            // DoubleByteCode is asked only for a length of 2, when both bytes are there.
            for (size_t i = 0; i < text.size(); i += CharLength(text, i))
                stepped.emplace_back(CharLength(text, i) == 2 ? DoubleByteCode(text, i)
                                                              : static_cast<unsigned char>(text[i]),
                                     i);
            ASSERT_EQ(stepped, expected) << testing::PrintToString(text);
        }
    }
}

} // namespace
} // namespace qm
