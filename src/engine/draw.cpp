// The drawing state and the game's drawing operations: images, filled rectangles and text.
//
// Which pixels a draw covers: those whose centre lies inside the drawn rectangle (on its left or
// top edge counts, on its right or bottom edge does not). An unscaled image is therefore placed at
// the nearest whole pixel (halves round down) and copied pixel for pixel; a scaled image samples
// its frame bilinearly at each covered pixel's centre, clamped at the frame's edges.

// Tests run unoptimised builds and spend most of their time drawing, so this file is optimised in
// every build.
#if !defined(__OPTIMIZE__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O2")
#endif

#include "engine/draw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/backend.h"
#include "engine/font.h"

namespace {

DrawState current;
Canvas frameBeingDrawn;
std::vector<DrawCall>* drawLog = nullptr;
bool drawingSkipped = false;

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

// The paint of the drawing state. Screens switch between a few states (tint, shadow, white) over
// and over, so the last few paints are kept.
Paint currentPaint() {
    struct Kept {
        int red = -1, green = 0, blue = 0, blend = 0;
        double alpha = 0;
        Paint paint{};
    };
    static std::array<Kept, 4> kept;
    static std::size_t oldest = 0;
    for (const Kept& k : kept) {
        if (k.red == current.red && k.green == current.green && k.blue == current.blue && k.alpha == current.alpha &&
            k.blend == current.blend) {
            return k.paint;
        }
    }
    Kept& fresh = kept[oldest];
    oldest = (oldest + 1) % kept.size();
    fresh = {current.red, current.green, current.blue, current.blend, current.alpha,
             makePaint(current.red, current.green, current.blue, current.alpha, current.blend == BLEND_LIGHT)};
    return fresh.paint;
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

// A clipped row's span: from its first opaque pixel to its last on screen (the span operations skip
// the see-through ones), widened to whole groups of 8 where the frame and the screen allow.
PixelRange clippedRowSpan(const ImageFrame::RowCover& cover, int left, int frameWidth) {
    PixelRange inFrame{std::max(cover.begin, -left), std::min(cover.end, SCREEN_WIDTH - left)};
    if (inFrame.empty()) return inFrame;
    PixelRange allowed{std::max(0, -left), std::min(frameWidth, SCREEN_WIDTH - left)};
    int missing = (8 - inFrame.size() % 8) % 8;
    int extraAfter = std::min(missing, allowed.end - inFrame.end);
    int extraBefore = std::min(missing - extraAfter, inFrame.begin - allowed.begin);
    return {inFrame.begin - extraBefore, inFrame.end + extraAfter};
}

void drawFrameUnscaled(const ImageFrame& frame, double x, double y, const Paint& paint) {
    int left = firstCovered(x);
    int top = firstCovered(y);
    PixelRange rows{std::max(top, 0), std::min(top + frame.height, SCREEN_HEIGHT)};
    const bool clipped = left < 0 || left + frame.width > SCREEN_WIDTH;
    static std::array<SourceSpan, SCREEN_HEIGHT> spans;
    int count = 0;
    for (int screenY = rows.begin; screenY < rows.end; ++screenY) {
        int imageY = screenY - top;
        const ImageFrame::RowCover& cover = frame.rowCover[imageY];
        PixelRange span = clipped ? clippedRowSpan(cover, left, frame.width) : PixelRange{cover.drawBegin, cover.drawEnd};
        if (span.empty()) continue;
        spans[count++] = {frameBeingDrawn.row(screenY) + left + span.begin,
                          &frame.pixels[std::size_t(imageY) * frame.width + span.begin], span.size()};
    }
    layOver(spans.data(), count, paint);
}

// The filtered rows of one frame under one paint and one set of column samples. Rows are kept in
// slots by source row; a frame too big to keep whole reuses its slots as a draw moves down it
// (rows are asked for in rising order, two at a time).
class FilteredRows {
public:
    bool holds(const ImageFrame& frame, const Paint& paint, const SampleStepper& columns, int count) const {
        return frame.serial != 0 && frame.serial == serial_ && samePaint(paint, paint_) && columns == columnsFrom_ &&
               count == samples_.size();
    }

    void reset(const ImageFrame& frame, const Paint& paint, const SampleStepper& columns, int count) {
        frame_ = &frame;
        serial_ = frame.serial;
        paint_ = paint;
        columnsFrom_ = columns;
        samples_.assign(columns, count);
        slots_ = std::clamp(MOST_LANES / (4 * count), 2, std::max(frame.height, 2));
        lanes_.resize(std::size_t(slots_) * 4 * count);
        slotRow_.assign(slots_, -1);
    }

    const std::uint16_t* row(int sourceRow) {
        int slot = sourceRow < slots_ ? sourceRow : sourceRow % slots_;  // most frames fit whole
        std::uint16_t* lanes = &lanes_[std::size_t(slot) * 4 * samples_.size()];
        if (slotRow_[slot] != sourceRow) {
            filterAcross(lanes, sourcePixels(sourceRow), samples_, paint_);
            slotRow_[slot] = sourceRow;
        }
        return lanes;
    }

    std::uint64_t lastUse = 0;

private:
    static constexpr int MOST_LANES = 1 << 18;

    static bool samePaint(const Paint& a, const Paint& b) {
        return std::equal(a.colour, a.colour + 3, b.colour) && a.alpha == b.alpha && a.light == b.light;
    }

    // Filtering reads pixel i + 1 beside pixel i: a frame one pixel wide gets its pixel twice.
    const std::uint32_t* sourcePixels(int sourceRow) {
        const std::uint32_t* pixels = &frame_->pixels[std::size_t(sourceRow) * frame_->width];
        if (frame_->width >= 2) return pixels;
        narrowRow_ = {pixels[0], pixels[0]};
        return narrowRow_.data();
    }

    const ImageFrame* frame_ = nullptr;
    std::uint64_t serial_ = 0;
    Paint paint_{};
    SampleStepper columnsFrom_{0, 0, 0};
    ColumnSamples samples_;
    int slots_ = 2;
    std::vector<std::uint16_t> lanes_;
    std::vector<int> slotRow_;
    std::array<std::uint32_t, 2> narrowRow_{};
};

// The filtered rows of the last few scaled draws. A draw of the same frame with the same paint and
// the same column samples as one of them (the title floor's tiles along a row, drawn a column at a
// time) finds its rows filtered already.
FilteredRows& filteredRowsFor(const ImageFrame& frame, const Paint& paint, const SampleStepper& columns, int count) {
    static std::array<FilteredRows, 12> kept;
    static std::uint64_t uses = 0;
    FilteredRows* found = nullptr;
    for (FilteredRows& rows : kept) {
        if (rows.holds(frame, paint, columns, count)) found = &rows;
    }
    if (found == nullptr) {
        found = &*std::min_element(kept.begin(), kept.end(),
                                   [](const FilteredRows& a, const FilteredRows& b) { return a.lastUse < b.lastUse; });
        found->reset(frame, paint, columns, count);
    }
    found->lastUse = ++uses;
    return *found;
}

void drawFrameScaled(const ImageFrame& frame, double x, double y, double scaleX, double scaleY, const Paint& paint) {
    if (scaleX <= 0 || scaleY <= 0) return;
    PixelRange columns = covered(x, x + frame.width * scaleX, SCREEN_WIDTH);
    PixelRange rows = covered(y, y + frame.height * scaleY, SCREEN_HEIGHT);
    if (columns.empty() || rows.empty()) return;

    FilteredRows& filtered = filteredRowsFor(
        frame, paint, SampleStepper((columns.begin + 0.5 - x) / scaleX - 0.5, 1.0 / scaleX, frame.width), columns.size());
    SampleStepper sourceRows((rows.begin + 0.5 - y) / scaleY - 0.5, 1.0 / scaleY, frame.height);
    const bool coversFully = !paint.light && paint.alpha == 65535;  // opaque pixels replace the frame
    for (int screenY = rows.begin; screenY < rows.end; ++screenY, sourceRows.next()) {
        int upperRow = int(sourceRows.index());
        int lowerRow = std::min(upperRow + 1, frame.height - 1);
        const std::uint16_t* upper = filtered.row(upperRow);
        const std::uint16_t* lower = filtered.row(lowerRow);
        std::uint32_t* dst = frameBeingDrawn.row(screenY) + columns.begin;
        if (coversFully && frame.rowCover[upperRow].solid && frame.rowCover[lowerRow].solid) {
            replaceFiltered(dst, upper, lower, sourceRows.nextWeight(), columns.size());
        } else if (paint.isShadow()) {
            darkenFiltered(dst, upper, lower, sourceRows.nextWeight(), columns.size());
        } else {
            blendFiltered(dst, upper, lower, sourceRows.nextWeight(), columns.size(), paint.light);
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
    const int firstEdge = firstCovered(x);
    for (std::size_t m = 0; m < columnEdges.size(); ++m) {
        columnEdges[m] = current.scaleX == 1.0 ? firstEdge + int(m) : firstCovered(x + double(m) * current.scaleX);
    }

    // At scale 1 across, a line of text wholly on screen is drawn a row of glyph cells at a time.
    const bool cellsSideBySide = current.scaleX == 1.0 && columnEdges.front() >= 0 && columnEdges.back() <= SCREEN_WIDTH;
    static std::vector<std::uint8_t> cellRow;
    cellRow.resize(glyphs.size());

    for (int glyphRow = 0; glyphRow < GLYPH_HEIGHT; ++glyphRow) {
        PixelRange rows = covered(y + glyphRow * current.scaleY, y + (glyphRow + 1) * current.scaleY, SCREEN_HEIGHT);
        if (rows.empty()) continue;
        for (std::size_t k = 0; k < glyphs.size(); ++k) cellRow[k] = glyphs[k][glyphRow];
        for (int screenY = rows.begin; screenY < rows.end; ++screenY) {
            std::uint32_t* dst = frameBeingDrawn.row(screenY);
            if (cellsSideBySide) {
                fillGlyphRow(dst + columnEdges.front(), cellRow.data(), int(cellRow.size()), paint);
                continue;
            }
            for (std::size_t k = 0; k < glyphs.size(); ++k) {
                drawGlyphRowInk(dst, cellRow[k], &columnEdges[k * GLYPH_WIDTH], paint);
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
void setAlpha(double alpha) { current.alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0); }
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
    if (drawingSkipped) return;
    x += current.originX;
    y += current.originY;
    record(DrawCall::IMAGE, image.name, frame, x, y, image.frameWidth * current.scaleX,
           image.frameHeight * current.scaleY);
    if (frame < 0 || frame >= image.frameCount()) return;
    const Paint paint = currentPaint();
    if (paint.alpha == 0) return;  // nothing shows, whatever the blend
    const ImageFrame& pixels = image.frames[frame];
    // Only frames cut by imageFromPixels or loadImage carry what the compositor needs.
    if (pixels.width == 0 || pixels.height == 0 || int(pixels.rowCover.size()) != pixels.height) return;
    if (current.scaleX == 1.0 && current.scaleY == 1.0) {
        drawFrameUnscaled(pixels, x, y, paint);
    } else {
        drawFrameScaled(pixels, x, y, current.scaleX, current.scaleY, paint);
    }
}

void drawRect(double x, double y, double width, double height) {
    if (drawingSkipped) return;
    x += current.originX;
    y += current.originY;
    record(DrawCall::RECT, "", 0, x, y, width * current.scaleX, height * current.scaleY);
    const Paint paint = currentPaint();
    if (paint.alpha == 0) return;
    PixelRange columns = covered(x, x + width * current.scaleX, SCREEN_WIDTH);
    PixelRange rows = covered(y, y + height * current.scaleY, SCREEN_HEIGHT);
    if (columns.empty()) return;
    for (int screenY = rows.begin; screenY < rows.end; ++screenY) {
        fillSpan(frameBeingDrawn.row(screenY) + columns.begin, columns.size(), paint);
    }
}

void drawText(double x, double y, const std::string& text) {
    if (drawingSkipped) return;
    x += current.originX;
    y += current.originY;
    record(DrawCall::TEXT, text, 0, x, y, textWidth(text) * current.scaleX, GLYPH_HEIGHT * current.scaleY);
    const Paint paint = currentPaint();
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
    if (!drawingSkipped) frameBeingDrawn.clear();
}

void skipDrawing(bool skip) { drawingSkipped = skip; }
bool drawingIsSkipped() { return drawingSkipped; }

void recordDraws(std::vector<DrawCall>* log) { drawLog = log; }
