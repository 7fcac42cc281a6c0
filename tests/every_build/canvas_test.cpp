// Pixel tests of the compositor: drawing rules checked against values worked out by hand and
// against a double-precision model of the same rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/draw.h"
#include "engine/font.h"
#include "platform/headless/headless_backend.h"
#include "engine/image.h"

namespace {

// Compares pixels as text so a failure prints their channels.
std::string rgbText(std::uint32_t pixel) {
    return "(" + std::to_string(redOf(pixel)) + ", " + std::to_string(greenOf(pixel)) + ", " +
           std::to_string(blueOf(pixel)) + ")";
}

// Every level, the plain code first.
const Simd SIMD_LEVELS[] = {Simd::PLAIN, Simd::SSE2, Simd::AVX2, Simd::WASM128};

// "?" covers any value outside the four named levels.
const char* simdName(Simd level) {
    switch (level) {
    case Simd::PLAIN: return "plain";
    case Simd::SSE2: return "SSE2";
    case Simd::AVX2: return "AVX2";
    case Simd::WASM128: return "WASM128";
    }
    return "?";
}

void fillScreen(std::uint32_t rgb) { std::fill(screen().pixels.begin(), screen().pixels.end(), rgb); }

// Width times height is computed in std::size_t before sizing the pixel vector.
Image solidImage(int width, int height, std::uint32_t rgb) {
    return imageFromPixels("solid", width, height, std::vector<std::uint32_t>(std::size_t(width) * height, rgb));
}

// Every test starts from the default drawing state and a cleared screen. TearDown also stops
// recording draws and goes back to the SIMD level that was in use when the fixture was built.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetDrawState();
        screen().clear();
    }
    void TearDown() override {
        recordDraws(nullptr);
        resetDrawState();
        screen().clear();
        useSimd(bestSimd);
    }
    // Initialised when the fixture is constructed, before SetUp or the test can change the level.
    const Simd bestSimd = simdInUse();
};

// ---- colour, alpha and blending ----------------------------------------------------------------

struct BlendCase {
    const char* name;
    int red, green, blue;
    double alpha;
    int blend;
    std::uint32_t source, background, expected;
};

const BlendCase BLEND_CASES[] = {
    {"white copies", 255, 255, 255, 1.0, BLEND_ALPHA, packRgb(200, 100, 50), packRgb(10, 20, 30), packRgb(200, 100, 50)},
    {"colour multiplies", 128, 255, 0, 1.0, BLEND_ALPHA, packRgb(200, 100, 50), packRgb(10, 20, 30), packRgb(100, 100, 0)},
    {"alpha mixes", 255, 255, 255, 0.5, BLEND_ALPHA, packRgb(200, 100, 50), packRgb(100, 100, 100), packRgb(150, 100, 75)},
    {"black shadow halves", 0, 0, 0, 0.5, BLEND_ALPHA, packRgb(200, 100, 50), packRgb(100, 60, 200), packRgb(50, 30, 100)},
    {"colour and alpha", 255, 128, 0, 0.5, BLEND_ALPHA, packRgb(100, 200, 50), packRgb(100, 100, 100), packRgb(100, 100, 50)},
    {"light adds", 255, 255, 255, 1.0, BLEND_LIGHT, packRgb(100, 50, 20), packRgb(100, 100, 100), packRgb(200, 150, 120)},
    {"light saturates", 255, 255, 255, 1.0, BLEND_LIGHT, packRgb(200, 100, 50), packRgb(100, 100, 250), packRgb(255, 200, 255)},
    {"light with alpha", 255, 255, 255, 0.5, BLEND_LIGHT, packRgb(200, 100, 50), packRgb(100, 100, 100), packRgb(200, 150, 125)},
    {"colour clamped", 300, -20, 128, 1.0, BLEND_ALPHA, packRgb(200, 100, 50), packRgb(10, 20, 30), packRgb(200, 0, 25)},
    {"alpha above 1 is 1", 255, 255, 255, 2.0, BLEND_ALPHA, packRgb(200, 100, 50), packRgb(10, 20, 30), packRgb(200, 100, 50)},
    {"alpha below 0 is 0", 255, 255, 255, -1.0, BLEND_ALPHA, packRgb(200, 100, 50), packRgb(10, 20, 30), packRgb(10, 20, 30)},
    {"light at alpha 0 adds nothing", 255, 255, 255, 0.0, BLEND_LIGHT, packRgb(200, 100, 50), packRgb(10, 20, 30), packRgb(10, 20, 30)},
};

// A solid image gives the same colour unscaled and filtered, so each case holds for both paths.
TEST_F(CanvasTest, ImageColourAlphaAndBlendFollowTheDrawingState) {
    // At scale 2 the 4 × 4 image covers 10..17, and at scale 1 it covers 10..13. Pixel (12, 12) is
    // inside both and (9, 9) is outside both.
    for (const BlendCase& c : BLEND_CASES) {
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            resetDrawState();
            fillScreen(c.background);
            setColor(c.red, c.green, c.blue);
            setAlpha(c.alpha);
            setBlend(c.blend);
            setScale(scale, scale);
            drawImage(solidImage(4, 4, c.source), 10, 10);
            EXPECT_EQ(rgbText(screen().at(12, 12)), rgbText(c.expected));
            EXPECT_EQ(rgbText(screen().at(9, 9)), rgbText(c.background));
        }
    }
}

// Only the exact value 0 is see-through: a blue of 1 is drawn as it is.
TEST_F(CanvasTest, PureBlackIsSeeThroughAndNearBlackIsDrawn) {
    fillScreen(packRgb(90, 90, 90));
    Image picture = imageFromPixels("key", 2, 1, {packRgb(0, 0, 0), packRgb(0, 0, 1)});
    drawImage(picture, 10, 10);
    EXPECT_EQ(rgbText(screen().at(10, 10)), rgbText(packRgb(90, 90, 90)));
    EXPECT_EQ(rgbText(screen().at(11, 10)), rgbText(packRgb(0, 0, 1)));
}

// A 10 × 10 rectangle at 0 covers pixels 0..9. Black at half alpha over 100 gives 50. Light adds
// 200, 100 and 0 to 100, giving 300 → 255, 200 and 100.
TEST_F(CanvasTest, RectanglesTakeColourAlphaBlendOriginAndScale) {
    fillScreen(packRgb(100, 100, 100));
    setColor(30, 30, 80);
    drawRect(0, 0, 10, 10);
    EXPECT_EQ(rgbText(screen().at(9, 9)), rgbText(packRgb(30, 30, 80)));
    EXPECT_EQ(rgbText(screen().at(10, 9)), rgbText(packRgb(100, 100, 100)));

    setColor(0, 0, 0);
    setAlpha(0.5);
    drawRect(20, 0, 10, 10);
    EXPECT_EQ(rgbText(screen().at(25, 5)), rgbText(packRgb(50, 50, 50)));

    setColor(200, 100, 0);
    setAlpha(1);
    setBlend(BLEND_LIGHT);
    drawRect(40, 0, 10, 10);
    EXPECT_EQ(rgbText(screen().at(45, 5)), rgbText(packRgb(255, 200, 100)));

    // Scaled about the drawing position, which the origin moves.
    screen().clear();
    setBlend(BLEND_ALPHA);
    setColor(255, 255, 255);
    // The origin moves the position 10, 10 to 110, 60. The size 5 × 5 at scale 2 × 3 gives 10 × 15
    // = 150 lit pixels, with corners at 110, 60 and 119, 74.
    setOrigin(100, 50);
    setScale(2, 3);
    drawRect(10, 10, 5, 5);
    int lit = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) lit += screen().at(x, y) != 0;
    }
    EXPECT_EQ(lit, 10 * 15);
    EXPECT_NE(screen().at(110, 60), 0u);
    EXPECT_NE(screen().at(119, 74), 0u);
}

// With origin 100, 50 the image at 5, 6 lands at 105, 56, and the rectangle at 1, 2 of size 3 × 4
// covers 101..103 and 52..55. The log holds these landing positions, and the text's y of 8 becomes
// 58.
TEST_F(CanvasTest, OriginMovesImagesAndDrawsAreRecordedWhereTheyLand) {
    std::vector<DrawCall> log;
    recordDraws(&log);
    setOrigin(100, 50);
    setColor(10, 20, 30);
    drawImage(solidImage(2, 2, packRgb(255, 255, 255)), 5, 6);
    drawRect(1, 2, 3, 4);
    drawText(7, 8, "HI");
    recordDraws(nullptr);
    // Recording is off, so this draw must not add a fourth log entry.
    drawRect(0, 0, 1, 1);

    EXPECT_EQ(rgbText(screen().at(105, 56)), rgbText(packRgb(10, 20, 30)));
    EXPECT_EQ(screen().at(104, 56), 0u);
    EXPECT_EQ(rgbText(screen().at(103, 55)), rgbText(packRgb(10, 20, 30)));
    EXPECT_EQ(screen().at(104, 55), 0u);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, DrawCall::IMAGE);
    EXPECT_EQ(log[0].what, "solid");
    EXPECT_DOUBLE_EQ(log[0].x, 105);
    EXPECT_DOUBLE_EQ(log[0].y, 56);
    EXPECT_EQ(log[0].state.green, 20);
    EXPECT_EQ(log[1].kind, DrawCall::RECT);
    EXPECT_DOUBLE_EQ(log[1].x, 101);
    EXPECT_EQ(log[2].kind, DrawCall::TEXT);
    EXPECT_EQ(log[2].what, "HI");
    EXPECT_DOUBLE_EQ(log[2].y, 58);
}

// ---- filtering -----------------------------------------------------------------------------------

// A red pixel between two see-through ones, stretched 4 times across over green: its edges fade
// from red to green through the partial alpha, never through a darker colour.
TEST_F(CanvasTest, ScaledSpriteEdgesFadeWithoutADarkFringe) {
    // At scale 4 a pixel centre x + 0.5 maps to source (x + 0.5) / 4 − 0.5. At x = 2 that is
    // 0.125, one eighth of the way into the red pixel, giving 200 / 8 = 25 red over 175 green.
    // Pixels 0 and 1 clamp to the see-through edge pixel.
    fillScreen(packRgb(0, 200, 0));
    Image picture = imageFromPixels("dot", 3, 1, {0, packRgb(200, 0, 0), 0});
    setScale(4, 1);
    drawImage(picture, 0, 0);
    const std::uint32_t expected[12] = {
        packRgb(0, 200, 0),  packRgb(0, 200, 0),  packRgb(25, 175, 0),  packRgb(75, 125, 0),
        packRgb(125, 75, 0), packRgb(175, 25, 0), packRgb(175, 25, 0),  packRgb(125, 75, 0),
        packRgb(75, 125, 0), packRgb(25, 175, 0), packRgb(0, 200, 0),   packRgb(0, 200, 0),
    };
    for (int x = 0; x < 12; ++x) EXPECT_EQ(rgbText(screen().at(x, 0)), rgbText(expected[x])) << "x = " << x;
    EXPECT_EQ(rgbText(screen().at(5, 1)), rgbText(packRgb(0, 200, 0)));
}

TEST_F(CanvasTest, ScaledImagesMixNeighbouringColoursBothWays) {
    const std::vector<std::uint32_t> blueThenRed = {packRgb(0, 0, 200), packRgb(200, 0, 0)};
    // Pixel 1 maps to source 0.25, giving 150 blue and 50 red. Pixel 2 maps to 0.75, giving the
    // reverse.
    const std::uint32_t expected[4] = {packRgb(0, 0, 200), packRgb(50, 0, 150), packRgb(150, 0, 50), packRgb(200, 0, 0)};

    setScale(2, 1);
    drawImage(imageFromPixels("across", 2, 1, blueThenRed), 0, 0);
    setScale(1, 2);
    drawImage(imageFromPixels("down", 1, 2, blueThenRed), 0, 10);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(rgbText(screen().at(k, 0)), rgbText(expected[k])) << "across " << k;
        EXPECT_EQ(rgbText(screen().at(0, 10 + k)), rgbText(expected[k])) << "down " << k;
    }
}

// ---- text ----------------------------------------------------------------------------------------

TEST_F(CanvasTest, TextAtScale3IsBlockyInTheCurrentColour) {
    // Each glyph row is a byte with its top bit leftmost. At scale 3 every font pixel becomes a 3
    // × 3 block, and each block must be either yellow or untouched.
    const std::uint8_t* glyph = glyphRows('A');
    ASSERT_NE(glyph, nullptr);
    setColor(255, 255, 0);
    setScale(3, 3);
    drawText(10, 20, "A");
    int ink = 0;
    for (int y = 0; y < GLYPH_HEIGHT * 3; ++y) {
        for (int x = 0; x < GLYPH_WIDTH * 3; ++x) {
            bool set = (glyph[y / 3] & (0x80 >> (x / 3))) != 0;
            ink += set;
            ASSERT_EQ(rgbText(screen().at(10 + x, 20 + y)), rgbText(set ? packRgb(255, 255, 0) : 0))
                << "at " << x << ", " << y;
        }
    }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(screen().at(9, 30), 0u);
    EXPECT_EQ(screen().at(10 + 24, 20 + 20), 0u);
}

// Codes without a glyph draw nothing and take no room. A is at 0 and B at 16, the 8-pixel cell
// doubled. textWidth gives 8 per drawable character even though scale 2 across is still set.
TEST_F(CanvasTest, TextAdvancesByTheScaledCellAndSkipsCodesOutsideTheFont) {
    setScale(2, 1);
    drawText(0, 0, "A\x01" "B\x80");
    Canvas twoGlyphs = screen();
    screen().clear();
    drawText(0, 0, "A");
    drawText(16, 0, "B");
    EXPECT_TRUE(twoGlyphs.pixels == screen().pixels);
    EXPECT_EQ(textWidth("A\x01" "B\x80"), 16);
    EXPECT_EQ(textWidth("HELLO"), 40);
}

// ---- clipping ------------------------------------------------------------------------------------

// A draw reaching over an edge shows exactly the part of the same draw made in the middle.
TEST_F(CanvasTest, DrawsAreClippedAtEveryEdge) {
    // Blue is never below 40, so no pixel is pure black and all of the ramp is drawn. The varying
    // channels make any misplaced pixel show.
    Image picture = imageFromPixels("ramp", 30, 20, [] {
        std::vector<std::uint32_t> pixels;
        for (int i = 0; i < 600; ++i) pixels.push_back(packRgb(i % 256, (i * 7) % 256, 40 + i % 13));
        return pixels;
    }());
    struct Kind {
        const char* name;
        double scale;
        void (*draw)(const Image&, double, double);
    };
    const Kind kinds[] = {
        {"image", 1, [](const Image& image, double x, double y) { drawImage(image, x, y); }},
        {"scaled image", 2.5, [](const Image& image, double x, double y) { drawImage(image, x, y); }},
        {"rectangle", 1.5, [](const Image&, double x, double y) { drawRect(x, y, 30, 20); }},
        {"text", 3, [](const Image&, double x, double y) { drawText(x, y, "W@#"); }},
    };
    const int middle = 200;
    // Places over each edge and corner, far off the screen in both directions, and on the last
    // pixel.
    const std::pair<int, int> places[] = {{-10, -7}, {620, -7}, {-10, 470}, {620, 470}, {-75, 100},
                                          {300, -45}, {-100000, 5}, {5, 1000000}, {639, 479}};
    for (const Kind& kind : kinds) {
        resetDrawState();
        setScale(kind.scale, kind.scale);
        setAlpha(0.75);
        screen().clear();
        kind.draw(picture, middle, middle);
        Canvas whole = screen();
        // Each kind is drawn once at 200, 200 as the reference, then redrawn at each place.
        for (auto [x, y] : places) {
            SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(x) + ", " + std::to_string(y));
            screen().clear();
            kind.draw(picture, x, y);
            int mismatches = 0;
            for (int sy = 0; sy < SCREEN_HEIGHT; ++sy) {
                for (int sx = 0; sx < SCREEN_WIDTH; ++sx) {
                    // Maps a screen pixel to the matching pixel of the middle draw. A draw at x =
                    // −10 puts screen column 0 over column 210 of the reference. Pixels with no
                    // counterpart on the screen must stay 0.
                    int wx = sx - x + middle, wy = sy - y + middle;
                    bool inside = wx >= 0 && wy >= 0 && wx < SCREEN_WIDTH && wy < SCREEN_HEIGHT;
                    mismatches += screen().at(sx, sy) != (inside ? whole.at(wx, wy) : 0u);
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

// ---- a double-precision model of the drawing rules -----------------------------------------------

// The covered pixels of an edge, as the compositor documents: those whose centre is inside.
int firstCoveredPixel(double edge) { return int(std::ceil(edge - 0.5)); }

// Copies a canvas and redoes one draw in double precision, rounding only once per channel in
// blend. Pixel coverage uses firstCoveredPixel: an edge at 10.3 first covers pixel 10, and an edge
// at 10.6 first covers pixel 11.
class ReferenceCanvas {
public:
    explicit ReferenceCanvas(const Canvas& start) : canvas(start) {}
    Canvas canvas;

    void image(const ImageFrame& frame, double x, double y, const DrawState& state) {
        // The check is exact, so any scale other than 1 takes the bilinear path.
        bool scaled = state.scaleX != 1.0 || state.scaleY != 1.0;
        int x0 = firstCoveredPixel(x), x1 = firstCoveredPixel(x + frame.width * state.scaleX);
        int y0 = firstCoveredPixel(y), y1 = firstCoveredPixel(y + frame.height * state.scaleY);
        for (int sy = std::max(y0, 0); sy < std::min(y1, SCREEN_HEIGHT); ++sy) {
            for (int sx = std::max(x0, 0); sx < std::min(x1, SCREEN_WIDTH); ++sx) {
                double rgba[4];
                if (scaled) {
                    // Maps the pixel centre into the source and subtracts 0.5 so that whole
                    // numbers fall on source pixel centres.
                    sampleBilinear(frame, (sx + 0.5 - x) / state.scaleX - 0.5, (sy + 0.5 - y) / state.scaleY - 0.5, rgba);
                } else {
                    // Unscaled pixels are read by their offset from the first covered pixel, not
                    // from the fractional x.
                    channels(frame.pixels[(sy - y0) * frame.width + (sx - x0)], rgba);
                }
                blend(sx, sy, rgba, state);
            }
        }
    }

    // The source is opaque white, so only the state's colour, alpha and blend decide the result.
    void rect(double x, double y, double width, double height, const DrawState& state) {
        const double white[4] = {255, 255, 255, 1};
        for (int sy = std::max(firstCoveredPixel(y), 0); sy < std::min(firstCoveredPixel(y + height * state.scaleY), SCREEN_HEIGHT); ++sy) {
            for (int sx = std::max(firstCoveredPixel(x), 0); sx < std::min(firstCoveredPixel(x + width * state.scaleX), SCREEN_WIDTH); ++sx) {
                blend(sx, sy, white, state);
            }
        }
    }

    // Each set glyph bit becomes a rectangle of one scaled font pixel. It is drawn at scale 1 so
    // the rectangle is not scaled twice. k counts only the characters that have glyphs, each
    // advancing 8 scaled pixels.
    void text(double x, double y, const std::string& text, const DrawState& state) {
        int k = 0;
        for (unsigned char code : text) {
            const std::uint8_t* glyph = glyphRows(code);
            if (glyph == nullptr) continue;
            for (int row = 0; row < GLYPH_HEIGHT; ++row) {
                for (int column = 0; column < GLYPH_WIDTH; ++column) {
                    if ((glyph[row] & (0x80 >> column)) == 0) continue;
                    DrawState unscaled = state;
                    unscaled.scaleX = unscaled.scaleY = 1;
                    rect(x + (8 * k + column) * state.scaleX, y + row * state.scaleY, state.scaleX, state.scaleY, unscaled);
                }
            }
            ++k;
        }
    }

private:
    // The alpha comes from the top byte, which imageFromPixels fills; the model reads it as 0..1.
    static void channels(std::uint32_t pixel, double* rgba) {
        rgba[0] = redOf(pixel);
        rgba[1] = greenOf(pixel);
        rgba[2] = blueOf(pixel);
        rgba[3] = (pixel >> 24) / 255.0;
    }

    // Clamping repeats the edge pixels beyond the outermost centres. i1 and j1 are kept in range
    // for a one-pixel-wide or one-pixel-tall frame.
    static void sampleBilinear(const ImageFrame& frame, double u, double v, double* rgba) {
        u = std::clamp(u, 0.0, frame.width - 1.0);
        v = std::clamp(v, 0.0, frame.height - 1.0);
        int i0 = int(u), j0 = int(v);
        int i1 = std::min(i0 + 1, frame.width - 1), j1 = std::min(j0 + 1, frame.height - 1);
        double fu = u - i0, fv = v - j0;
        double corners[4][4];
        channels(frame.pixels[j0 * frame.width + i0], corners[0]);
        channels(frame.pixels[j0 * frame.width + i1], corners[1]);
        channels(frame.pixels[j1 * frame.width + i0], corners[2]);
        channels(frame.pixels[j1 * frame.width + i1], corners[3]);
        for (int c = 0; c < 4; ++c) {
            rgba[c] = (corners[0][c] * (1 - fu) + corners[1][c] * fu) * (1 - fv) +
                      (corners[2][c] * (1 - fu) + corners[3][c] * fu) * fv;
        }
    }

    // The source channel is scaled by the state's colour / 255, and its alpha by the state's
    // alpha. Light adds source × alpha, capped at 255. Otherwise the source and the destination
    // are mixed by alpha, and the result is rounded with lround.
    void blend(int x, int y, const double* rgba, const DrawState& state) {
        const int colour[3] = {state.red, state.green, state.blue};
        double a = rgba[3] * state.alpha;
        std::uint32_t& pixel = canvas.pixels[y * SCREEN_WIDTH + x];
        const int dst[3] = {redOf(pixel), greenOf(pixel), blueOf(pixel)};
        int out[3];
        for (int c = 0; c < 3; ++c) {
            double source = rgba[c] * colour[c] / 255.0;
            double value = state.blend == BLEND_LIGHT ? std::min(255.0, dst[c] + source * a) : source * a + dst[c] * (1 - a);
            out[c] = int(std::lround(value));
        }
        pixel = packRgb(out[0], out[1], out[2]);
    }
};

struct RandomDraws {
    std::mt19937 random;
    std::vector<Image> images;

    explicit RandomDraws(unsigned seed) : random(seed) {
        for (int i = 0; i < 12; ++i) {
            int width = between(1, 24), height = between(1, 24);
            std::vector<std::uint32_t> pixels;
            for (int k = 0; k < width * height; ++k) {
                pixels.push_back(chance(0.3) ? 0u : packRgb(between(0, 255), between(0, 255), between(0, 255)));
            }
            images.push_back(imageFromPixels("random", width, height, pixels));
        }
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    double real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
    bool chance(double p) { return real(0, 1) < p; }

    // Favours the extremes 255 and 0, where clamping and multiplying are most likely to differ.
    int channelValue() { return chance(0.2) ? 255 : chance(0.2) ? 0 : between(0, 255); }

    // Sets a random drawing state and returns where to draw.
    std::pair<double, double> randomState() {
        setColor(channelValue(), channelValue(), channelValue());
        // Alpha is 1 or 0.5 in many draws, and otherwise anything in 0..1.
        setAlpha(chance(0.3) ? 1.0 : chance(0.3) ? 0.5 : real(0, 1));
        setBlend(chance(0.5) ? BLEND_ALPHA : BLEND_LIGHT);
        if (chance(0.4)) {
            setScale(1, 1);
        } else {
            setScale(real(0.3, 4), real(0.3, 4));
        }
        // Positions are either whole or fractional, from 40 before the top-left to 660 across and
        // 500 down, so many draws cross an edge.
        double x = chance(0.5) ? between(-40, 660) : real(-40, 660);
        double y = chance(0.5) ? between(-40, 500) : real(-40, 500);
        return {x, y};
    }

    // A noisy background makes every blend change the pixels it touches.
    void noise() {
        for (std::uint32_t& pixel : screen().pixels) pixel = packRgb(between(0, 255), between(0, 255), between(0, 255));
    }
};

// Rows that are byte-for-byte equal are skipped. Only red, green and blue are compared, and the
// largest difference found is returned.
int worstChannelDifference(const Canvas& a, const Canvas& b) {
    int worst = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const std::uint32_t* rowA = a.pixels.data() + y * SCREEN_WIDTH;
        const std::uint32_t* rowB = b.pixels.data() + y * SCREEN_WIDTH;
        if (std::memcmp(rowA, rowB, SCREEN_WIDTH * sizeof(std::uint32_t)) == 0) continue;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            std::uint32_t p = rowA[x], q = rowB[x];
            worst = std::max({worst, std::abs(redOf(p) - redOf(q)), std::abs(greenOf(p) - greenOf(q)),
                              std::abs(blueOf(p) - blueOf(q))});
        }
    }
    return worst;
}

// A fresh reference copies the screen before each draw, so each draw is checked against the model
// on its own and errors do not add up. Kinds 0..5 draw images, 6..7 rectangles and 8..9 text.
TEST_F(CanvasTest, RandomDrawsStayWithinOneOfTheDoublePrecisionModel) {
    RandomDraws draws(20240601);
    draws.noise();
    for (int n = 0; n < 300; ++n) {
        auto [x, y] = draws.randomState();
        ReferenceCanvas reference(screen());
        int kind = draws.between(0, 9);
        std::string what;
        if (kind < 6) {
            const Image& image = draws.images[draws.between(0, int(draws.images.size()) - 1)];
            drawImage(image, x, y);
            reference.image(image.frames[0], x, y, drawState());
            what = "image " + std::to_string(image.frameWidth) + "x" + std::to_string(image.frameHeight);
        } else if (kind < 8) {
            double width = draws.real(0, 80), height = draws.real(0, 80);
            drawRect(x, y, width, height);
            reference.rect(x, y, width, height, drawState());
            what = "rectangle";
        } else {
            drawText(x, y, "Plinx 42!");
            reference.text(x, y, "Plinx 42!", drawState());
            what = "text";
        }
        const DrawState& state = drawState();
        ASSERT_LE(worstChannelDifference(screen(), reference.canvas), 1)
            << "draw " << n << ": " << what << " at " << x << ", " << y << " scale " << state.scaleX << " x "
            << state.scaleY << " colour " << state.red << "," << state.green << "," << state.blue << " alpha "
            << state.alpha << " blend " << state.blend;
    }
}

// Filtered rows are kept between scaled draws: each draw must still show its own frame and paint,
// and a frame too tall to keep whole must still be filtered row by row.
TEST_F(CanvasTest, ScaledDrawsReusingFilteredRowsMatchTheModel) {
    // The steps repeat the same tile and scale, switch to another image of the same size, change
    // the paint, move down, draw a 300 × 400 frame, then go back to the tile.
    RandomDraws draws(5);
    auto noiseImage = [&](int width, int height) {
        std::vector<std::uint32_t> pixels;
        for (int k = 0; k < width * height; ++k) pixels.push_back(packRgb(draws.between(0, 255), draws.between(0, 255), 9));
        return imageFromPixels("noise", width, height, pixels);
    };
    const Image tile = noiseImage(16, 16);
    const Image other = noiseImage(16, 16);
    const Image tall = noiseImage(300, 400);
    struct Step {
        const Image* image;
        double x, y, scaleX, scaleY;
        int green;
    };
    const Step steps[] = {
        {&tile, 10.3, 20, 2, 2, 255},   {&tile, 110.3, 20, 2, 2, 255},  {&other, 210.3, 20, 2, 2, 255},
        {&tile, 310.3, 20, 2, 2, 100},  {&tile, 410.3, 90, 2, 2, 255},  {&tall, -5.5, 60, 2, 1.5, 255},
        {&tile, 510.3, 20, 2, 2, 255},
    };
    draws.noise();
    for (const Step& step : steps) {
        SCOPED_TRACE("draw at " + std::to_string(step.x));
        setColor(255, step.green, 255);
        setScale(step.scaleX, step.scaleY);
        ReferenceCanvas reference(screen());
        drawImage(*step.image, step.x, step.y);
        reference.image(step.image->frames[0], step.x, step.y, drawState());
        EXPECT_LE(worstChannelDifference(screen(), reference.canvas), 1);
    }
}

// The title's scaled draws: a white sprite and its half-alpha black shadow stretched 1.6 x 2 from a whole
// pixel (rows fall on 0, 1/4 and 3/4 of the way down), and an opaque tinted tile doubled from a fractional
// column. Every level, each with its own filtering (fresh images), gives the plain code's pixels, and those
// stay within one of the model.
TEST_F(CanvasTest, TheTitlesScaledDrawsMatchPlainCodeAndTheModel) {
    // Seeded with 7 on every call, so each level gets an image with identical pixels but not an
    // Image already filtered by another level.
    auto noiseImage = [](int width, int height, double seeThrough) {
        std::mt19937 random(7);
        std::vector<std::uint32_t> pixels;
        for (int k = 0; k < width * height; ++k) {
            bool hole = std::uniform_real_distribution<double>(0, 1)(random) < seeThrough;
            pixels.push_back(hole ? 0u : packRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
        }
        return imageFromPixels("noise", width, height, pixels);
    };
    struct TitleDraw {
        const char* name;
        double seeThrough;
        int red, green, blue;
        double alpha, scaleX, scaleY, x, y;
    };
    // The shadow is the sprite offset by 6, 6 in black at half alpha. The tile starts at x =
    // −17.4, so its left part is clipped.
    const TitleDraw cases[] = {
        {"white sprite", 0.3, 255, 255, 255, 1.0, 1.6, 2, 20.3, 10},
        {"its shadow", 0.3, 0, 0, 0, 0.5, 1.6, 2, 26.3, 16},
        {"tinted tile", 0.0, 60, 40, 90, 1.0, 2, 2, -17.4, 48},
    };
    // PLAIN is listed first, so the plain result is kept before any other level compares against
    // it exactly. Levels the machine lacks are skipped.
    for (const TitleDraw& draw : cases) {
        Canvas plain;
        for (Simd level : SIMD_LEVELS) {
            if (!simdAvailable(level)) continue;
            SCOPED_TRACE(std::string(draw.name) + " " + simdName(level));
            useSimd(level);
            // Each level starts from the same gradient background.
            for (int y = 0; y < SCREEN_HEIGHT; ++y) {
                for (int x = 0; x < SCREEN_WIDTH; ++x) screen().pixels[y * SCREEN_WIDTH + x] = packRgb(7 * x % 256, 13 * y % 256, (x + y) % 256);
            }
            const Image image = noiseImage(40, 12, draw.seeThrough);
            setColor(draw.red, draw.green, draw.blue);
            setAlpha(draw.alpha);
            setScale(draw.scaleX, draw.scaleY);
            ReferenceCanvas reference(screen());
            drawImage(image, draw.x, draw.y);
            if (level == Simd::PLAIN) {
                reference.image(image.frames[0], draw.x, draw.y, drawState());
                EXPECT_LE(worstChannelDifference(screen(), reference.canvas), 1);
                plain = screen();
            } else {
                EXPECT_EQ(worstChannelDifference(plain, screen()), 0);
            }
        }
    }
}

TEST_F(CanvasTest, EverySimdLevelDrawsTheSamePixelsAsPlainCode) {
    // Each level replays seed 77 from scratch, so every level gets the same 300 draws.
    auto drawRandomFrame = [](Simd level) {
        useSimd(level);
        RandomDraws draws(77);
        draws.noise();
        for (int n = 0; n < 300; ++n) {
            auto [x, y] = draws.randomState();
            int kind = draws.between(0, 9);
            if (kind < 6) {
                drawImage(draws.images[draws.between(0, int(draws.images.size()) - 1)], x, y);
            } else if (kind < 8) {
                drawRect(x, y, draws.real(0, 200), draws.real(0, 200));
            } else {
                drawText(x, y, "Plinx 42!");
            }
        }
        return screen();
    };
    const Canvas plain = drawRandomFrame(Simd::PLAIN);
    for (Simd level : SIMD_LEVELS) {
        if (level == Simd::PLAIN || !simdAvailable(level)) continue;
        SCOPED_TRACE(simdName(level));
        Canvas simd = drawRandomFrame(level);
        EXPECT_EQ(worstChannelDifference(plain, simd), 0);
        // Comparing the vectors also checks the top byte, which worstChannelDifference ignores.
        EXPECT_TRUE(plain.pixels == simd.pixels);
    }
}

// ---- showing the frame ---------------------------------------------------------------------------

TEST_F(CanvasTest, FlipShowsTheFrameThenClearsIt) {
    // flip must hand the finished frame to the backend, clear the screen afterwards, and present
    // exactly one frame.
    HeadlessBackend headless;
    useBackend(&headless);
    std::uint32_t shown = 0;
    headless.everyFrame = [&](HeadlessBackend&, const Canvas& frame) { shown = frame.at(5, 5); };
    setColor(1, 2, 3);
    drawRect(0, 0, 10, 10);
    flip();
    // Detaches the backend before headless, a local, goes out of scope.
    useBackend(nullptr);
    EXPECT_EQ(shown, packRgb(1, 2, 3));
    EXPECT_EQ(screen().at(5, 5), 0u);
    EXPECT_EQ(headless.framesPresented, 1);
}

}  // namespace
