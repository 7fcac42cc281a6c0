// Strict UTF-8 decoding of the text the player types.
#pragma once

#include <string_view>
#include <vector>

// The code points of a UTF-8 text. A byte that does not begin a well-formed sequence (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF) stands for
// no character: it is skipped and decoding goes on at the next byte.
std::vector<int> codePointsOfUtf8(std::string_view text);

// The code point of a UTF-8 text that is exactly one well-formed character; 0 otherwise.
int singleCodePointOfUtf8(std::string_view text);
