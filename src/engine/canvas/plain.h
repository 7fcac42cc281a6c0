// The compositor's plain model: the fixed-point rules of a channel and a pixel, the scaled-image filter's
// arithmetic, and every span operation worked out pixel by pixel.
//
// Arithmetic: a channel c in 0..255 is lifted to 8.8 fixed point (c << 8); factors are 0.16 fixed
// point (65535 stands for 1); mulhi(a, b) = a * b >> 16 keeps 8.8. A result is rounded to the
// nearest whole value by adding 128 before dropping the fraction. Every step of the vector kernels is
// the same integer step as here, so every level gives identical frames; they finish their spans here.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/canvas.h"
#include "engine/canvas/instruction_sets.h"

namespace compositor {

constexpr std::uint32_t RGB_MASK = 0x00FFFFFFu;

inline bool isOpaque(std::uint32_t pixel) { return (pixel >> 24) != 0; }
inline std::uint32_t mulhi(std::uint32_t a, std::uint32_t b) { return (a * b) >> 16; }
inline std::uint32_t channel(std::uint32_t pixel, int c) { return (pixel >> (8 * c)) & 255u; }
inline std::uint32_t roundedChannel(std::uint32_t fixed88) { return (fixed88 + 128) >> 8; }
// roundedChannel(mulhi(x, 65535)): a channel under alpha 1, as alpha blending rounds it.
inline std::uint32_t roundedOpaque(std::uint32_t fixed88) { return (fixed88 + 127) >> 8; }

// Alpha blending of one channel: source term (8.8, already weighted) plus the kept destination.
inline std::uint32_t blendOver(std::uint32_t sourceTerm, std::uint32_t dst, std::uint32_t keep) {
    return roundedChannel(sourceTerm + mulhi(dst << 8, keep));
}
// Light blending of one channel: destination plus the weighted source, saturating.
inline std::uint32_t blendLight(std::uint32_t sourceTerm, std::uint32_t dst) {
    return std::min<std::uint32_t>(255, dst + roundedChannel(sourceTerm));
}

// One pixel: the source terms of its three channels laid over the destination pixel.
inline std::uint32_t blendPixel(const std::uint32_t* terms, std::uint32_t dst, std::uint32_t keep, bool light) {
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        std::uint32_t d = channel(dst, c);
        out |= (light ? blendLight(terms[c], d) : blendOver(terms[c], d, keep)) << (8 * c);
    }
    return out;
}

inline std::uint32_t fillTerm(const Paint& paint, int c) { return mulhi(255u << 8, paint.sourceWeight[c]); }

// The filtered alpha (8.8 of 0..255) as a 0.16 factor. Within a hair of 1 it is 1: the inside of an
// opaque sprite covers the frame fully, whatever the rounding of the filter steps before.
constexpr std::uint32_t NEARLY_OPAQUE = 65520;
inline std::uint32_t alphaFactor(std::uint32_t alpha88) {
    std::uint32_t alpha = alpha88 + (alpha88 >> 8);
    return alpha >= NEARLY_OPAQUE ? 65535u : alpha;
}

// ---- the filter's arithmetic ----------------------------------------------------------------------
// A filter mixes two neighbouring pixels of an image row into a filtered row's lanes, then two filtered
// rows. There are two ways to do it, one channel at a time here; each build's frames follow the one its
// vector type does fastest, and its plain code the same one. Either way a filtered channel is a few 256ths
// of a step from the exact mix, well inside the final rounding.

// With a 16-bit high multiply (SSE2, AVX2): one per side of a mix, weights in 0.16, filtered rows in 8.8.
struct HighMultiplyFilter {
    // Column weights as ColumnSamples keeps them: the left one in the low half, the right one in the high half.
    static std::uint32_t columnWeights(std::uint32_t rightWeight) { return (65535u - rightWeight) | (rightWeight << 16); }
    // Two neighbouring channels (0..255) mixed to 8.8.
    static std::uint32_t mixColumnChannel(std::uint32_t left, std::uint32_t right, std::uint32_t weights) {
        return mulhi(left << 8, weights & 0xFFFFu) + mulhi(right << 8, weights >> 16);
    }
    // A filtered row's lane: the mixed channel under the paint's factor.
    static std::uint32_t filteredLane(std::uint32_t mixed, std::uint32_t factor) { return mulhi(mixed, factor); }
    // Two filtered rows mixed back to 8.8.
    static std::uint32_t mixRowChannel(std::uint32_t upper, std::uint32_t lower, std::uint32_t lowerWeight) {
        return mulhi(upper, 65535u - lowerWeight) + mulhi(lower, lowerWeight);
    }
};

// With a 16-bit dot product and no high multiply (WebAssembly, where emulating one takes several
// instructions): one dot product a mix, neighbouring pixels with 14-bit weights and filtered rows with
// 15-bit weights that each sum to exactly 1, filtered rows in 8.7, as the dot product's signed lanes take them.
struct DotProductFilter {
    static std::uint32_t columnWeights(std::uint32_t rightWeight) {
        const std::uint32_t right = rightWeight >> 2;
        return (16384 - right) | (right << 16);
    }
    static std::uint32_t mixColumnChannel(std::uint32_t left, std::uint32_t right, std::uint32_t weights) {
        return (left * (weights & 0xFFFFu) + right * (weights >> 16)) >> 6;
    }
    static std::uint32_t filteredLane(std::uint32_t mixed, std::uint32_t factor) { return (mixed * factor) >> 17; }
    // Row weights as the dot product takes them: the upper one in the low half, the lower one in the high half.
    static std::uint32_t rowWeights(std::uint32_t lowerWeight) {
        const std::uint32_t lower = lowerWeight >> 1;
        return (32768 - lower) | (lower << 16);
    }
    static std::uint32_t mixRowChannel(std::uint32_t upper, std::uint32_t lower, std::uint32_t lowerWeight) {
        const std::uint32_t weights = rowWeights(lowerWeight);
        return (upper * (weights & 0xFFFFu) + lower * (weights >> 16)) >> 14;
    }
};

// The arithmetic of this build's frames.
#if PLINX_WASM128
using FrameFilter = DotProductFilter;
#else
using FrameFilter = HighMultiplyFilter;
#endif

// ---- span operations ------------------------------------------------------------------------------

inline void copySpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) {
        if (isOpaque(src[i])) dst[i] = src[i] & RGB_MASK;
    }
}

inline void paintSpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    for (int i = 0; i < n; ++i) {
        if (!isOpaque(src[i])) continue;
        std::uint32_t terms[3];
        for (int c = 0; c < 3; ++c) terms[c] = mulhi(channel(src[i], c) << 8, paint.sourceWeight[c]);
        dst[i] = blendPixel(terms, dst[i], paint.keep, paint.light);
    }
}

inline void darkenSpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    const std::uint32_t none[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        if (isOpaque(src[i])) dst[i] = blendPixel(none, dst[i], paint.keep, false);
    }
}

inline void fillSpanPlain(std::uint32_t* dst, int n, const Paint& paint) {
    const std::uint32_t terms[3] = {fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2)};
    for (int i = 0; i < n; ++i) dst[i] = blendPixel(terms, dst[i], paint.keep, paint.light);
}

inline void fillGlyphRowPlain(std::uint32_t* dst, const std::uint8_t* cells, int count, const Paint& paint) {
    const std::uint32_t terms[3] = {fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2)};
    for (int k = 0; k < count; ++k, dst += 8) {
        for (int x = 0; x < 8; ++x) {
            if (cells[k] & (0x80 >> x)) dst[x] = blendPixel(terms, dst[x], paint.keep, paint.light);
        }
    }
}

// Output pixels from `from` on.
inline void filterAcrossPlain(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, int from,
                              const Paint& paint) {
    for (int k = from; k < columns.size(); ++k) {
        const std::uint32_t* pair = row + columns.index[k];
        for (int c = 0; c < 4; ++c) {
            std::uint32_t mixed = FrameFilter::mixColumnChannel(channel(pair[0], c), channel(pair[1], c), columns.weights[k]);
            std::uint32_t factor = c < 3 ? paint.colour[c] : paint.alpha;
            out[4 * k + c] = std::uint16_t(FrameFilter::filteredLane(mixed, factor));
        }
    }
}

inline void blendFilteredPlain(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                               std::uint16_t lowerWeight, int n, bool light) {
    for (int k = 0; k < n; ++k) {
        auto mixed = [&](int c) { return FrameFilter::mixRowChannel(upper[4 * k + c], lower[4 * k + c], lowerWeight); };
        std::uint32_t alpha = alphaFactor(mixed(3));
        std::uint32_t terms[3];
        for (int c = 0; c < 3; ++c) terms[c] = mulhi(mixed(c), alpha);
        dst[k] = blendPixel(terms, dst[k], 65535u - alpha, light);
    }
}

inline void replaceFilteredPlain(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                                 std::uint16_t lowerWeight, int n) {
    for (int k = 0; k < n; ++k) {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t mixed = FrameFilter::mixRowChannel(upper[4 * k + c], lower[4 * k + c], lowerWeight);
            out |= roundedOpaque(mixed) << (8 * c);
        }
        dst[k] = out;
    }
}

}  // namespace compositor
