// Notes over the finished frame: text drawn straight onto a frame with the game's glyphs, and dimming.
#include "engine/overlay.h"

#include <algorithm>

#include "engine/font.h"

namespace {
constexpr int NOTE_SCALE = 2;
constexpr int NOTE_TOP = 8;
constexpr int NOTE_PADDING = 8;
constexpr double NOTE_BOX_ALPHA = 0.85;
constexpr double PAUSE_DIMMING = 0.6;  // the share of the frame's light the pause takes away
constexpr int PAUSED_SCALE = 4;
constexpr int PAUSED_TOP = 176;
constexpr int HOW_TO_GO_ON_TOP = 272;
constexpr int SHADOW_OFFSET = 6;  // as the game's own shadows

Paint shadowPaint() { return makePaint(0, 0, 0, 0.5, false); }
Paint white() { return makePaint(255, 255, 255, 1.0, false); }
Paint yellow() { return makePaint(255, 255, 0, 1.0, false); }

// Text is 8 pixels per character that has a glyph, times the scale.
int widthOf(const std::string& text, int scale) {
    int width = 0;
    for (unsigned char c : text) width += glyphRows(c) ? GLYPH_WIDTH * scale : 0;
    return width;
}

// A rectangle, cut to the frame.
void fill(Canvas& frame, int x, int y, int width, int height, const Paint& paint) {
    int left = std::max(x, 0), right = std::min(x + width, SCREEN_WIDTH);
    if (left >= right) return;
    for (int row = std::max(y, 0); row < std::min(y + height, SCREEN_HEIGHT); ++row) {
        fillSpan(frame.row(row) + left, right - left, paint);
    }
}

// Each lit glyph pixel becomes a scale x scale square, as the game draws scaled text.
void drawText(Canvas& frame, int x, int y, int scale, const std::string& text, const Paint& paint) {
    for (unsigned char c : text) {
        const std::uint8_t* rows = glyphRows(c);
        if (!rows) continue;
        for (int row = 0; row < GLYPH_HEIGHT; ++row) {
            for (int column = 0; column < GLYPH_WIDTH; ++column) {
                if (rows[row] & (0x80 >> column)) fill(frame, x + column * scale, y + row * scale, scale, scale, paint);
            }
        }
        x += GLYPH_WIDTH * scale;
    }
}

void drawCentredWithShadow(Canvas& frame, int y, int scale, const std::string& text, const Paint& paint) {
    int x = (SCREEN_WIDTH - widthOf(text, scale)) / 2;
    drawText(frame, x + SHADOW_OFFSET, y + SHADOW_OFFSET, scale, text, shadowPaint());
    drawText(frame, x, y, scale, text, paint);
}
}  // namespace

void drawNote(Canvas& frame, const std::string& text) {
    int width = widthOf(text, NOTE_SCALE);
    int x = (SCREEN_WIDTH - width) / 2;
    fill(frame, x - NOTE_PADDING, NOTE_TOP, width + 2 * NOTE_PADDING, GLYPH_HEIGHT * NOTE_SCALE + 2 * NOTE_PADDING,
         makePaint(0, 0, 0, NOTE_BOX_ALPHA, false));
    drawText(frame, x, NOTE_TOP + NOTE_PADDING, NOTE_SCALE, text, white());
}

void drawPauseScreen(Canvas& frame, const std::string& howToGoOn) {
    fill(frame, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, makePaint(0, 0, 0, PAUSE_DIMMING, false));
    drawCentredWithShadow(frame, PAUSED_TOP, PAUSED_SCALE, "PAUSED", yellow());
    drawCentredWithShadow(frame, HOW_TO_GO_ON_TOP, NOTE_SCALE, howToGoOn, white());
}
