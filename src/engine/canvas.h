// The 640 x 480 frame the game draws into, one 0x00RRGGBB word per pixel, and the span operations
// that lay pixels over it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(SCREEN_WIDTH * SCREEN_HEIGHT, 0);

    std::uint32_t at(int x, int y) const { return pixels[y * SCREEN_WIDTH + x]; }
    std::uint32_t* row(int y) { return &pixels[y * SCREEN_WIDTH]; }
    void clear() { std::memset(pixels.data(), 0, pixels.size() * sizeof(std::uint32_t)); }
};

constexpr std::uint32_t packRgb(int r, int g, int b) {
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
constexpr int redOf(std::uint32_t pixel) { return int(pixel >> 16) & 255; }
constexpr int greenOf(std::uint32_t pixel) { return int(pixel >> 8) & 255; }
constexpr int blueOf(std::uint32_t pixel) { return int(pixel) & 255; }

// How one draw lays its pixels over the frame, in 16-bit fixed point where 65535 stands for 1.
// Channels are in memory order: blue, green, red.
struct Paint {
    std::uint16_t colour[3];        // the drawing colour as a factor of each source channel
    std::uint16_t sourceWeight[3];  // colour times alpha: what an opaque source pixel contributes
    std::uint16_t alpha;
    std::uint16_t keep;             // what the frame keeps under alpha blending: 1 - alpha
    bool light;                     // additive blending: the frame keeps everything, saturating at 255
    // White, alpha 1, alpha blending: the source replaces the frame.
    bool isPlainCopy() const {
        return !light && keep == 0 && colour[0] == 65535 && colour[1] == 65535 && colour[2] == 65535;
    }
    // Black under alpha blending: the frame only darkens.
    bool isShadow() const { return !light && colour[0] == 0 && colour[1] == 0 && colour[2] == 0; }
};
Paint makePaint(int red, int green, int blue, double alpha, bool light);

// An unscaled draw is laid over the frame as a batch of spans, one per frame row: n source pixels
// (0xAARRGGBB) from src onto dst. See-through source pixels leave the frame as it is.
struct SourceSpan {
    std::uint32_t* dst;
    const std::uint32_t* src;
    int n;
};
// White, alpha 1, alpha blending: the source replaces the frame.
void copySpans(const SourceSpan* spans, int count);
// Any paint.
void paintSpans(const SourceSpan* spans, int count, const Paint& paint);
// A black shadow: the frame under the source darkened to paint.keep/65535 of its brightness.
void darkenSpans(const SourceSpan* spans, int count, const Paint& paint);
// The paint's own colour on every pixel (rectangles and text).
void fillSpan(std::uint32_t* dst, int n, const Paint& paint);
// The paint's colour on the ink of `count` glyph cells side by side from dst: one row of 8 pixels
// each, ink where a bit is set, bit 7 leftmost (text at scale 1 across).
void fillGlyphRow(std::uint32_t* dst, const std::uint8_t* cells, int count, const Paint& paint);

// Bilinear filtering, in two steps. A filtered row holds four 8.8 fixed-point lanes per pixel
// (blue, green, red, alpha) with the paint's colour and alpha already applied.

// Where the centres of a scaled draw's covered pixels fall along one image line `size` pixels long:
// the k-th at first + k * step, clamped to the line so that its end pixels are never mixed with
// anything beyond them. Each sample is source pixel i, mixed with pixel i + 1 by nextWeight/65535.
// Stepping is in 32.32 fixed point, so even 640 steps drift by far less than 1/65536 of a pixel.
class SampleStepper {
public:
    SampleStepper(double first, double step, int size)
        : position_(std::int64_t(std::clamp(first, -1e9, 1e9) * ONE)),
          delta_(std::int64_t(std::clamp(step, 0.0, 65536.0) * ONE)),
          // Just short of the last pixel: pixel size - 2 mixed wholly (65535) with the last one.
          limit_(size >= 2 ? (std::int64_t(size - 1) << 32) - 1 : 0) {}
    std::uint32_t index() const { return std::uint32_t(clamped() >> 32); }
    std::uint16_t nextWeight() const { return std::uint16_t(clamped() >> 16); }
    void next() { position_ += delta_; }
    bool operator==(const SampleStepper&) const = default;
    // The next n samples at once, as ColumnSamples holds them; the stepper itself does not move.
    void fillTable(std::uint32_t* index, std::uint32_t* weights, int n) const;

private:
    static constexpr double ONE = 4294967296.0;
    std::int64_t clamped() const { return std::clamp<std::int64_t>(position_, 0, limit_); }
    std::int64_t position_;
    std::int64_t delta_, limit_;
};

// The source columns of a scaled draw, prepared once per draw: output pixel k mixes pixels
// index[k] and index[k] + 1, weighted by the low and the high half of weights[k].
struct ColumnSamples {
    std::vector<std::uint32_t> index;
    std::vector<std::uint32_t> weights;
    void assign(SampleStepper columns, int n);
    int size() const { return int(index.size()); }
};
// Step across: one image row filtered at the sampled columns; row[index + 1] must be readable.
void filterAcross(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, const Paint& paint);
// Step down: mixes two filtered rows (lowerWeight/65535 of the lower one) and blends the result
// over n frame pixels, each with its own filtered alpha.
void blendFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                   std::uint16_t lowerWeight, int n, bool light);
// The same for a shadow (rows filtered under black paint): the frame only darkens, by the filtered
// alpha (the very pixels blendFiltered gives there).
void darkenFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                    std::uint16_t lowerWeight, int n);
// The same where both rows come from wholly opaque image rows under alpha 1 and alpha blending:
// the filtered colour replaces the frame (the very pixels blendFiltered gives there).
void replaceFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                     std::uint16_t lowerWeight, int n);

// The instruction sets the span operations can use: SSE2 and AVX2 on x86, WebAssembly SIMD (WASM128) in
// the browser. The best the processor has is used from the start; every level gives the same pixels,
// which tests check by switching between them.
enum class Simd { PLAIN, SSE2, AVX2, WASM128 };
bool simdAvailable(Simd level);
void useSimd(Simd level);
Simd simdInUse();
