// The drawing state and the game's drawing operations: images, filled rectangles and text.
//
// Which pixels a draw covers: those whose centre lies inside the drawn rectangle (on its left or
// top edge counts, on its right or bottom edge does not). An unscaled image is therefore placed at
// the nearest whole pixel (halves round down) and copied pixel for pixel; a scaled image samples
// its frame bilinearly at each covered pixel's centre, clamped at the frame's edges.
#include "platform/draw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/backend.h"
#include "platform/font.h"

namespace {

DrawState current;
Canvas frameBeingDrawn;
std::vector<DrawCall>* drawLog = nullptr;

// A range of pixel columns or rows, [begin, end).
struct PixelRange {
    int begin, end;
    int size() const { return end - begin; }
    bool empty() const { return end <= begin; }
};

// The first pixel whose centre is at or past the edge.
int firstCovered(double edge) { return int(std::ceil(std::clamp(edge, -1e6, 1e6) - 0.5)); }

PixelRange covered(double from, double to, int limit) {
    return {std::max(firstCovered(from), 0), std::min(firstCovered(to), limit)};
}

Paint currentPaint() {
    return makePaint(current.red, current.green, current.blue, current.alpha, current.blend == BLEND_LIGHT);
}

void record(DrawCall::Kind kind, const std::string& what, int frame, double x, double y, double width,
            double height) {
    if (drawLog != nullptr) drawLog->push_back({kind, what, frame, x, y, width, height, current});
}

// ---- images ----------------------------------------------------------------------------------

void layOver(const SourceSpan* spans, int count, const Paint& paint) {
    if (paint.isPlainCopy()) {
        copySpans(spans, count);
    } else if (paint.isShadow()) {
        darkenSpans(spans, count, paint);
    } else {
        paintSpans(spans, count, paint);
    }
}

// Each row's span runs from its first opaque pixel to its last (the span operations skip the
// see-through ones), widened to whole groups of four where the frame and the screen allow.
PixelRange rowSpan(const ImageFrame::RowCover& cover, int left, int frameWidth) {
    PixelRange inFrame{std::max(cover.begin, -left), std::min(cover.end, SCREEN_WIDTH - left)};
    if (inFrame.empty()) return inFrame;
    PixelRange allowed{std::max(0, -left), std::min(frameWidth, SCREEN_WIDTH - left)};
    int missing = (4 - inFrame.size() % 4) % 4;
    int extraAfter = std::min(missing, allowed.end - inFrame.end);
    int extraBefore = std::min(missing - extraAfter, inFrame.begin - allowed.begin);
    return {inFrame.begin - extraBefore, inFrame.end + extraAfter};
}

void drawFrameUnscaled(const ImageFrame& frame, double x, double y, const Paint& paint) {
    int left = firstCovered(x);
    int top = firstCovered(y);
    PixelRange rows{std::max(top, 0), std::min(top + frame.height, SCREEN_HEIGHT)};
    static std::array<SourceSpan, SCREEN_HEIGHT> spans;
    int count = 0;
    for (int screenY = rows.begin; screenY < rows.end; ++screenY) {
        int imageY = screenY - top;
        PixelRange span = rowSpan(frame.rowCover[imageY], left, frame.width);
        if (span.empty()) continue;
        spans[count++] = {frameBeingDrawn.row(screenY) + left + span.begin,
                          &frame.pixels[std::size_t(imageY) * frame.width + span.begin], span.size()};
    }
    layOver(spans.data(), count, paint);
}

// Where the centres of `count` covered pixels fall in a frame `size` pixels long, as 16.16 fixed
// point: the source pixel i in the high half and the weight of pixel i + 1 in the low half. Clamped
// to the frame, so its outermost pixels are never mixed with anything outside it. Stepping is done
// in 32.32 fixed point, so a whole row drifts by far less than 1/65536 of a pixel.
void samplePositions(double firstCentre, double step, int size, int count, std::uint32_t* out) {
    if (size < 2) {
        std::fill(out, out + count, 0u);
        return;
    }
    constexpr double ONE = 4294967296.0;
    const std::int64_t last = std::int64_t(size - 1) << 32;
    std::int64_t position = std::int64_t(std::clamp(firstCentre, -1e9, 1e9) * ONE);
    const std::int64_t delta = std::int64_t(std::min(step, 65536.0) * ONE);
    for (int k = 0; k < count; ++k, position += delta) {
        std::int64_t clamped = std::clamp<std::int64_t>(position, 0, last);
        std::uint32_t index = std::uint32_t(clamped >> 32);
        std::uint32_t nextWeight = std::uint32_t(clamped >> 16) & 0xFFFFu;
        if (clamped == last) {
            index = std::uint32_t(size - 2);
            nextWeight = 0xFFFFu;
        }
        out[k] = (index << 16) | nextWeight;
    }
}

// The filtered rows of the draw under way; rows are asked for in rising order, two at a time.
class FilteredRows {
public:
    FilteredRows(const ImageFrame& frame, const ColumnSamples& columns, const Paint& paint)
        : frame_(frame), columns_(columns), paint_(paint) {}

    // The filtered source row, never evicting the row `keep` that the caller also holds.
    const std::uint16_t* row(int sourceRow, int keep) {
        for (Entry& entry : entries_) {
            if (entry.sourceRow == sourceRow) return entry.lanes.data();
        }
        Entry& victim = entries_[0].sourceRow == keep ? entries_[1] : entries_[0];
        victim.sourceRow = sourceRow;
        filterAcross(victim.lanes.data(), sourcePixels(sourceRow), columns_, paint_);
        return victim.lanes.data();
    }

private:
    struct Entry {
        int sourceRow = -1;
        std::array<std::uint16_t, 4 * SCREEN_WIDTH> lanes;
    };

    // Filtering reads pixel i + 1 beside pixel i: a frame one pixel wide gets its pixel twice.
    const std::uint32_t* sourcePixels(int sourceRow) {
        const std::uint32_t* pixels = &frame_.pixels[std::size_t(sourceRow) * frame_.width];
        if (frame_.width >= 2) return pixels;
        narrowRow_ = {pixels[0], pixels[0]};
        return narrowRow_.data();
    }

    const ImageFrame& frame_;
    const ColumnSamples& columns_;
    const Paint& paint_;
    std::array<std::uint32_t, 2> narrowRow_{};
    std::array<Entry, 2> entries_;
};

void drawFrameScaled(const ImageFrame& frame, double x, double y, double scaleX, double scaleY, const Paint& paint) {
    if (scaleX <= 0 || scaleY <= 0) return;
    PixelRange columns = covered(x, x + frame.width * scaleX, SCREEN_WIDTH);
    PixelRange rows = covered(y, y + frame.height * scaleY, SCREEN_HEIGHT);
    if (columns.empty() || rows.empty()) return;

    static std::vector<std::uint32_t> columnPositions, rowPositions;
    static ColumnSamples columnSamples;
    columnPositions.resize(columns.size());
    rowPositions.resize(rows.size());
    samplePositions((columns.begin + 0.5 - x) / scaleX - 0.5, 1.0 / scaleX, frame.width, columns.size(),
                    columnPositions.data());
    samplePositions((rows.begin + 0.5 - y) / scaleY - 0.5, 1.0 / scaleY, frame.height, rows.size(),
                    rowPositions.data());
    columnSamples.assign(columnPositions.data(), columns.size());

    FilteredRows filtered(frame, columnSamples, paint);
    const bool coversFully = !paint.light && paint.alpha == 65535;  // opaque pixels replace the frame
    for (int screenY = rows.begin; screenY < rows.end; ++screenY) {
        std::uint32_t position = rowPositions[screenY - rows.begin];
        int upperRow = int(position >> 16);
        int lowerRow = std::min(upperRow + 1, frame.height - 1);
        const std::uint16_t* upper = filtered.row(upperRow, lowerRow);
        const std::uint16_t* lower = filtered.row(lowerRow, upperRow);
        std::uint32_t* dst = frameBeingDrawn.row(screenY) + columns.begin;
        std::uint16_t lowerWeight = std::uint16_t(position & 0xFFFFu);
        if (coversFully && frame.rowCover[upperRow].solid && frame.rowCover[lowerRow].solid) {
            replaceFiltered(dst, upper, lower, lowerWeight, columns.size());
        } else {
            blendFiltered(dst, upper, lower, lowerWeight, columns.size(), paint.light);
        }
    }
}

// ---- text ------------------------------------------------------------------------------------

void drawGlyphRowInk(std::uint32_t* dst, std::uint8_t bits, const int* columnEdges, const Paint& paint) {
    int column = 0;
    while (bits != 0) {
        while ((bits & 0x80) == 0) {
            bits = std::uint8_t(bits << 1);
            ++column;
        }
        int runStart = column;
        while ((bits & 0x80) != 0) {
            bits = std::uint8_t(bits << 1);
            ++column;
        }
        int from = std::max(columnEdges[runStart], 0);
        int to = std::min(columnEdges[column], SCREEN_WIDTH);
        if (to > from) fillSpan(dst + from, to - from, paint);
    }
}

void drawTextGlyphs(double x, double y, const std::string& text, const Paint& paint) {
    if (current.scaleX <= 0 || current.scaleY <= 0) return;
    static std::vector<const std::uint8_t*> glyphs;
    glyphs.clear();
    for (unsigned char code : text) {
        if (const std::uint8_t* rows = glyphRows(code)) glyphs.push_back(rows);
    }
    // Edge m lies m font pixels to the right of x: glyph k's column c spans edges 8k + c and 8k + c + 1.
    static std::vector<int> columnEdges;
    columnEdges.resize(glyphs.size() * GLYPH_WIDTH + 1);
    for (std::size_t m = 0; m < columnEdges.size(); ++m) columnEdges[m] = firstCovered(x + double(m) * current.scaleX);

    for (int glyphRow = 0; glyphRow < GLYPH_HEIGHT; ++glyphRow) {
        PixelRange rows = covered(y + glyphRow * current.scaleY, y + (glyphRow + 1) * current.scaleY, SCREEN_HEIGHT);
        for (int screenY = rows.begin; screenY < rows.end; ++screenY) {
            std::uint32_t* dst = frameBeingDrawn.row(screenY);
            for (std::size_t k = 0; k < glyphs.size(); ++k) {
                drawGlyphRowInk(dst, glyphs[k][glyphRow], &columnEdges[k * GLYPH_WIDTH], paint);
            }
        }
    }
}

}  // namespace

// ---- drawing state ---------------------------------------------------------------------------

void setColor(int red, int green, int blue) {
    current.red = std::clamp(red, 0, 255);
    current.green = std::clamp(green, 0, 255);
    current.blue = std::clamp(blue, 0, 255);
}
void setAlpha(double alpha) { current.alpha = std::clamp(alpha, 0.0, 1.0); }
void setScale(double scaleX, double scaleY) {
    current.scaleX = scaleX;
    current.scaleY = scaleY;
}
void setBlend(int mode) { current.blend = mode; }
void setOrigin(double x, double y) {
    current.originX = x;
    current.originY = y;
}
const DrawState& drawState() { return current; }
void resetDrawState() { current = DrawState{}; }

// ---- drawing ---------------------------------------------------------------------------------

void drawImage(const Image& image, double x, double y, int frame) {
    x += current.originX;
    y += current.originY;
    record(DrawCall::IMAGE, image.name, frame, x, y, image.frameWidth * current.scaleX,
           image.frameHeight * current.scaleY);
    if (frame < 0 || frame >= image.frameCount()) return;
    Paint paint = currentPaint();
    if (paint.alpha == 0) return;  // nothing shows, whatever the blend
    const ImageFrame& pixels = image.frames[frame];
    if (pixels.width == 0 || pixels.height == 0) return;
    if (current.scaleX == 1.0 && current.scaleY == 1.0) {
        drawFrameUnscaled(pixels, x, y, paint);
    } else {
        drawFrameScaled(pixels, x, y, current.scaleX, current.scaleY, paint);
    }
}

void drawRect(double x, double y, double width, double height) {
    x += current.originX;
    y += current.originY;
    record(DrawCall::RECT, "", 0, x, y, width * current.scaleX, height * current.scaleY);
    Paint paint = currentPaint();
    if (paint.alpha == 0) return;
    PixelRange columns = covered(x, x + width * current.scaleX, SCREEN_WIDTH);
    PixelRange rows = covered(y, y + height * current.scaleY, SCREEN_HEIGHT);
    if (columns.empty()) return;
    for (int screenY = rows.begin; screenY < rows.end; ++screenY) {
        fillSpan(frameBeingDrawn.row(screenY) + columns.begin, columns.size(), paint);
    }
}

void drawText(double x, double y, const std::string& text) {
    x += current.originX;
    y += current.originY;
    record(DrawCall::TEXT, text, 0, x, y, textWidth(text) * current.scaleX, GLYPH_HEIGHT * current.scaleY);
    Paint paint = currentPaint();
    if (paint.alpha == 0) return;
    drawTextGlyphs(x, y, text, paint);
}

int textWidth(const std::string& text) {
    int width = 0;
    for (unsigned char code : text) {
        if (glyphRows(code) != nullptr) width += GLYPH_WIDTH;
    }
    return width;
}

Canvas& screen() { return frameBeingDrawn; }

void flip() {
    backend().present(frameBeingDrawn);
    frameBeingDrawn.clear();
}

void recordDraws(std::vector<DrawCall>* log) { drawLog = log; }
