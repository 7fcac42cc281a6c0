// Typed text is decoded strictly: well-formed characters count, malformed bytes type nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/utf8.h"

namespace {
// One decoding case: a label shown on failure, the raw bytes, and the code points expected in
// order.
struct Case {
    const char* what;
    std::string text;
    std::vector<int> codePoints;
};

// Every malformed case ends with a plain letter that must still be decoded. This shows decoding
// resumes right after the rejected bytes. For example, the truncated E2 82 before 'c' yields only
// 'c'.
const Case cases[] = {
    {"plain letters", "Ab 1", {'A', 'b', ' ', '1'}},
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\xA6\x86", {0xE9, 0x20AC, 0x1F986}},
    {"the edges of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}},
    {"a stray continuation byte", "a\x80" "b", {'a', 'b'}},
    {"a sequence cut short by another character", "\xE2\x82" "c", {'c'}},
    {"a sequence cut short by the end", "d\xF0\x9F\xA6", {'d'}},
    {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xF0\x80\x80\xAF" "e", {'e'}},
    {"surrogates", "\xED\xA0\x80\xED\xBF\xBF" "f", {'f'}},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80" "g", {'g'}},
    {"bytes that never begin a character", "\xF8\xFE\xFF" "h", {'h'}},
};

TEST(Utf8, WellFormedCharactersCountAndMalformedBytesAreSkipped) {
    // The vectors are compared whole, so both the count and the order of code points matter.
    for (const Case& c : cases) EXPECT_EQ(codePointsOfUtf8(c.text), c.codePoints) << c.what;
}

// A key's name is one character or none: a name that only begins with one is no character.
TEST(Utf8, ASingleCharacterIsExactlyOneWellFormedSequence) {
    struct Single {
        const char* text;
        int codePoint;
    };
    // A code point of 0 marks text that is not exactly one well-formed sequence. That covers empty
    // text, two characters, truncated, overlong or surrogate forms, and a good character with
    // anything after it.
    const Single singles[] = {
        {"w", 'w'}, {"\xE2\x82\xAC", 0x20AC}, {"", 0}, {"ab", 0}, {"\xE2\x82", 0},
        {"\xC0\xAF", 0}, {"\xED\xA0\x80", 0}, {"a\x80", 0}, {"\xE2\x82\xAC!", 0},
    };
    for (const Single& c : singles) EXPECT_EQ(singleCodePointOfUtf8(c.text), c.codePoint) << c.text;
}
}  // namespace
