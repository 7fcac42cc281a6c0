// The built-in 8 x 16 bitmap font of character codes 32..127.
#pragma once

#include <cstdint>

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;

// Row bits of a glyph, bit 7 the leftmost pixel; nullptr for codes outside 32..127.
const std::uint8_t* glyphRows(int code);
