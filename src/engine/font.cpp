// The built-in 8 x 16 font, read from the grid of '#' and '.' in the built-in file font.txt.
#include "engine/font.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "engine/embedded.h"

namespace {

// Code c is stored at table index c - 32.
constexpr int FIRST_CODE = 32;
constexpr int GLYPH_COUNT = 96;
constexpr int GLYPHS_PER_BAND = 8;

using GlyphTable = std::array<std::array<std::uint8_t, GLYPH_HEIGHT>, GLYPH_COUNT>;

// Reads the built-in list directly, so the font works even when font.txt was never registered or
// the table was cleared.
const EmbeddedFile* fontFile() {
    for (const EmbeddedFile& file : builtInFiles()) {
        if (std::strcmp(file.name, "font.txt") == 0) return &file;
    }
    return nullptr;
}

// Cell x sets bit 7 - x, so "#..#" gives 0x80 | 0x10 = 0x90; cells past the eighth are ignored.
std::uint8_t rowBits(const std::string& cells) {
    std::uint8_t bits = 0;
    for (int x = 0; x < GLYPH_WIDTH && x < int(cells.size()); ++x) {
        if (cells[x] == '#') bits |= std::uint8_t(0x80 >> x);
    }
    return bits;
}

// The file holds bands of 8 glyphs side by side: a line "@ first-code", then 16 lines of glyph rows.
// ';' starts a comment line; blank lines are ignored.
GlyphTable parseFont(const std::string& text) {
    GlyphTable glyphs{};
    std::istringstream lines(text);
    std::string line;
    // Stays -1 until the first '@' line, so glyph rows before any header are dropped.
    int bandCode = -1;
    int row = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '@') {
            // atoi skips the space, so "@ 40" gives 40.
            bandCode = std::atoi(line.c_str() + 1);
            row = 0;
            continue;
        }
        // Rows beyond the sixteenth of a band are ignored.
        if (bandCode < 0 || row >= GLYPH_HEIGHT) continue;
        std::istringstream cells(line);
        std::string glyphRow;
        for (int k = 0; k < GLYPHS_PER_BAND && cells >> glyphRow; ++k) {
            // With band 40, the fourth row string (k = 3) belongs to code 43, index 11.
            int index = bandCode + k - FIRST_CODE;
            if (index >= 0 && index < GLYPH_COUNT) glyphs[index][row] = rowBits(glyphRow);
        }
        ++row;
    }
    return glyphs;
}

const GlyphTable& glyphTable() {
    // Parsed once, on first use; without font.txt every glyph is blank.
    static const GlyphTable glyphs = [] {
        const EmbeddedFile* file = fontFile();
        if (file == nullptr) return GlyphTable{};
        return parseFont(std::string(reinterpret_cast<const char*>(file->bytes), file->size));
    }();
    return glyphs;
}

}  // namespace

const std::uint8_t* glyphRows(int code) {
    if (code < FIRST_CODE || code >= FIRST_CODE + GLYPH_COUNT) return nullptr;
    return glyphTable()[code - FIRST_CODE].data();
}
