// The 640 x 480 frame the game draws into, one 0x00RRGGBB word per pixel, and the span operations
// that lay pixels over it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(SCREEN_WIDTH * SCREEN_HEIGHT, 0);

    std::uint32_t at(int x, int y) const { return pixels[y * SCREEN_WIDTH + x]; }
    std::uint32_t* row(int y) { return &pixels[y * SCREEN_WIDTH]; }
    void clear() { std::fill(pixels.begin(), pixels.end(), 0u); }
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
    bool isPlainCopy() const;       // white, alpha 1, alpha blending: the source replaces the frame
    bool isShadow() const;          // black under alpha blending: the frame only darkens
};
Paint makePaint(int red, int green, int blue, double alpha, bool light);

// Span operations on n pixels of one frame row. Source pixels are 0xAARRGGBB.
// Opaque source pixels under white, alpha 1 and alpha blending.
void copySpan(std::uint32_t* dst, const std::uint32_t* src, int n);
// Opaque source pixels under any paint.
void paintSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint);
// The frame darkened to keep/65535 of its brightness (a black shadow).
void darkenSpan(std::uint32_t* dst, int n, std::uint16_t keep);
// The paint's own colour (rectangles and text).
void fillSpan(std::uint32_t* dst, int n, const Paint& paint);

// Bilinear filtering, in two steps. A filtered row holds four 8.8 fixed-point lanes per pixel
// (blue, green, red, alpha) with the paint's colour and alpha already applied.
// Step across: each output pixel mixes source pixels i and i + 1 of one image row, with
// i = positions[k] >> 16 and the weight of i + 1 in the low 16 bits; row[i + 1] must be readable.
void filterAcross(std::uint16_t* out, const std::uint32_t* row, const std::uint32_t* positions, int n,
                  const Paint& paint);
// Step down: mixes two filtered rows (lowerWeight/65535 of the lower one) and blends the result
// over n frame pixels, each with its own filtered alpha.
void blendFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                   std::uint16_t lowerWeight, int n, bool light);

// The span operations use SIMD where the processor has it, and plain code elsewhere; both give the
// same pixels. Tests switch SIMD off to check that.
bool simdAvailable();
void useSimd(bool on);
