// The span operations of the compositor: plain code, and SIMD code (SSE2, AVX2) giving the same pixels.
//
// Arithmetic: a channel c in 0..255 is lifted to 8.8 fixed point (c << 8); factors are 0.16 fixed
// point (65535 stands for 1); mulhi(a, b) = a * b >> 16 keeps 8.8. A result is rounded to the
// nearest whole value by adding 128 before dropping the fraction. Every step of the SIMD code is
// the same integer step as in the plain code, so all of them give identical frames.
//
// The SIMD kernels are written once, over a small set of vector operations (Sse2, Avx2) of 4 or 8
// pixels; the AVX2 ones are compiled for that instruction set alone and chosen when the processor
// has it.

// Tests run unoptimised builds and spend most of their time drawing, so this file is optimised in
// every build.
#if !defined(__OPTIMIZE__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O2")
#endif

#include "engine/canvas.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif
#define PLINX_SSE2 1
#else
#define PLINX_SSE2 0
#endif
// The AVX2 kernels rely on GCC inlining them whole into their AVX2 entry points (see AVX2_ENTRY).
#if PLINX_SSE2 && defined(__OPTIMIZE__) && defined(__GNUC__) && !defined(__clang__)
#define PLINX_AVX2 1
#else
#define PLINX_AVX2 0
#endif

namespace {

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

std::uint32_t fillTerm(const Paint& paint, int c) { return mulhi(255u << 8, paint.sourceWeight[c]); }

// The filtered alpha (8.8 of 0..255) as a 0.16 factor. Within a hair of 1 it is 1: the inside of an
// opaque sprite covers the frame fully, whatever the rounding of the filter steps before.
constexpr std::uint32_t NEARLY_OPAQUE = 65520;
inline std::uint32_t alphaFactor(std::uint32_t alpha88) {
    std::uint32_t alpha = alpha88 + (alpha88 >> 8);
    return alpha >= NEARLY_OPAQUE ? 65535u : alpha;
}

// ---- the filter's steps ---------------------------------------------------------------------------
// WebAssembly has a 16-bit dot product but no 16-bit high multiply (emulating one takes several
// instructions), so the browser's build mixes neighbouring pixels with 14-bit weights and filtered rows with
// 15-bit weights that each sum to exactly 1, one dot product a mix, and keeps filtered rows in 8.7 fixed
// point, as the dot product's signed lanes take them. The desktop's builds take a high multiply per side
// and keep 8.8. Either way a filtered channel is a few 256ths of a step from the exact mix, well inside
// the final rounding; within one build every instruction set gives the same pixels.
#if defined(__wasm__)
// Column weights as ColumnSamples keeps them: the left one in the low half, the right one in the high half.
inline std::uint32_t columnWeights(std::uint32_t rightWeight) {
    const std::uint32_t right = rightWeight >> 2;
    return (16384 - right) | (right << 16);
}
inline std::uint32_t mixColumnChannel(std::uint32_t left, std::uint32_t right, std::uint32_t weights) {
    return (left * (weights & 0xFFFFu) + right * (weights >> 16)) >> 6;
}
// A filtered row's lane: the mixed channel (8.8) under the paint's factor.
inline std::uint32_t filteredLane(std::uint32_t mixed, std::uint32_t factor) { return (mixed * factor) >> 17; }
// Row weights as the dot product takes them: the upper one in the low half, the lower one in the high half.
inline std::uint32_t rowWeights(std::uint32_t lowerWeight) {
    const std::uint32_t lower = lowerWeight >> 1;
    return (32768 - lower) | (lower << 16);
}
// Two filtered rows mixed back to 8.8.
inline std::uint32_t mixRowChannel(std::uint32_t upper, std::uint32_t lower, std::uint32_t lowerWeight) {
    const std::uint32_t weights = rowWeights(lowerWeight);
    if ((weights >> 16) == 0) return upper << 1;
    return (upper * (weights & 0xFFFFu) + lower * (weights >> 16)) >> 14;
}
#else
inline std::uint32_t columnWeights(std::uint32_t rightWeight) { return (65535u - rightWeight) | (rightWeight << 16); }
inline std::uint32_t mixColumnChannel(std::uint32_t left, std::uint32_t right, std::uint32_t weights) {
    return mulhi(left << 8, weights & 0xFFFFu) + mulhi(right << 8, weights >> 16);
}
inline std::uint32_t filteredLane(std::uint32_t mixed, std::uint32_t factor) { return mulhi(mixed, factor); }
inline std::uint32_t mixRowChannel(std::uint32_t upper, std::uint32_t lower, std::uint32_t lowerWeight) {
    return mulhi(upper, 65535u - lowerWeight) + mulhi(lower, lowerWeight);
}
#endif

// ---- plain code ------------------------------------------------------------------------------

void copySpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) {
        if (isOpaque(src[i])) dst[i] = src[i] & RGB_MASK;
    }
}

void paintSpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    for (int i = 0; i < n; ++i) {
        if (!isOpaque(src[i])) continue;
        std::uint32_t terms[3];
        for (int c = 0; c < 3; ++c) terms[c] = mulhi(channel(src[i], c) << 8, paint.sourceWeight[c]);
        dst[i] = blendPixel(terms, dst[i], paint.keep, paint.light);
    }
}

void darkenSpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    const std::uint32_t none[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        if (isOpaque(src[i])) dst[i] = blendPixel(none, dst[i], paint.keep, false);
    }
}

void fillSpanPlain(std::uint32_t* dst, int n, const Paint& paint) {
    const std::uint32_t terms[3] = {fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2)};
    for (int i = 0; i < n; ++i) dst[i] = blendPixel(terms, dst[i], paint.keep, paint.light);
}

void fillGlyphRowPlain(std::uint32_t* dst, const std::uint8_t* cells, int count, const Paint& paint) {
    const std::uint32_t terms[3] = {fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2)};
    for (int k = 0; k < count; ++k, dst += 8) {
        for (int x = 0; x < 8; ++x) {
            if (cells[k] & (0x80 >> x)) dst[x] = blendPixel(terms, dst[x], paint.keep, paint.light);
        }
    }
}

void filterAcrossPlain(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, int from,
                       const Paint& paint) {
    for (int k = from; k < columns.size(); ++k) {
        const std::uint32_t* pair = row + columns.index[k];
        for (int c = 0; c < 4; ++c) {
            std::uint32_t mixed = mixColumnChannel(channel(pair[0], c), channel(pair[1], c), columns.weights[k]);
            std::uint32_t factor = c < 3 ? paint.colour[c] : paint.alpha;
            out[4 * k + c] = std::uint16_t(filteredLane(mixed, factor));
        }
    }
}

void blendFilteredPlain(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                        std::uint16_t lowerWeight, int n, bool light) {
    for (int k = 0; k < n; ++k) {
        auto mixed = [&](int c) { return mixRowChannel(upper[4 * k + c], lower[4 * k + c], lowerWeight); };
        std::uint32_t alpha = alphaFactor(mixed(3));
        std::uint32_t terms[3];
        for (int c = 0; c < 3; ++c) terms[c] = mulhi(mixed(c), alpha);
        dst[k] = blendPixel(terms, dst[k], 65535u - alpha, light);
    }
}

void replaceFilteredPlain(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                          std::uint16_t lowerWeight, int n) {
    for (int k = 0; k < n; ++k) {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t mixed = mixRowChannel(upper[4 * k + c], lower[4 * k + c], lowerWeight);
            out |= roundedOpaque(mixed) << (8 * c);
        }
        dst[k] = out;
    }
}

// The kernels of one instruction set, behind plain function pointers.
struct Kernels {
    void (*copySpans)(const SourceSpan*, int);
    void (*paintSpans)(const SourceSpan*, int, const Paint&);
    void (*paintSpansReplacing)(const SourceSpan*, int, const Paint&);
    void (*darkenSpans)(const SourceSpan*, int, const Paint&);
    void (*fillSpan)(std::uint32_t*, int, const Paint&);
    void (*fillGlyphRow)(std::uint32_t*, const std::uint8_t*, int, const Paint&);
    void (*filterAcross)(std::uint16_t*, const std::uint32_t*, const ColumnSamples&, const Paint&);
    void (*blendFiltered)(std::uint32_t*, const std::uint16_t*, const std::uint16_t*, std::uint16_t, int, bool);
    void (*darkenFiltered)(std::uint32_t*, const std::uint16_t*, const std::uint16_t*, std::uint16_t, int);
    void (*replaceFiltered)(std::uint32_t*, const std::uint16_t*, const std::uint16_t*, std::uint16_t, int);
};

#if PLINX_SSE2
// ---- vector operations ---------------------------------------------------------------------------
// A register holds PIXELS pixels as bytes, or half of them "lifted" to four 8.8 lanes each.
// Lifting the low and high halves of a register of pixels and packing them back keeps their
// order; filtered rows are loaded in pixel order, so they are packed with packInOrder and the
// frame below them is lifted with liftInOrder.

// Kernel steps are inlined even in unoptimised builds, where the tests spend most of their time drawing.
#define ALWAYS_INLINE inline __attribute__((always_inline))

struct Sse2 {
    using V = __m128i;
    static constexpr int PIXELS = 4;
    ALWAYS_INLINE static V load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
    ALWAYS_INLINE static void store(void* p, V v) { _mm_storeu_si128(static_cast<V*>(p), v); }
    ALWAYS_INLINE static V splat16(std::uint32_t x) { return _mm_set1_epi16(short(x)); }
    ALWAYS_INLINE static V splat32(std::uint32_t x) { return _mm_set1_epi32(int(x)); }
    ALWAYS_INLINE static V lanes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
        return _mm_set_epi16(short(a), short(r), short(g), short(b), short(a), short(r), short(g), short(b));
    }
    ALWAYS_INLINE static V zero() { return _mm_setzero_si128(); }
    ALWAYS_INLINE static V liftLow(V bytes) { return _mm_unpacklo_epi8(zero(), bytes); }
    ALWAYS_INLINE static V liftHigh(V bytes) { return _mm_unpackhi_epi8(zero(), bytes); }
    ALWAYS_INLINE static V pack(V low, V high) { return _mm_packus_epi16(low, high); }
    ALWAYS_INLINE static V liftLowInOrder(V bytes) { return liftLow(bytes); }
    ALWAYS_INLINE static V liftHighInOrder(V bytes) { return liftHigh(bytes); }
    ALWAYS_INLINE static V packInOrder(V low, V high) { return pack(low, high); }
    ALWAYS_INLINE static V mulhi(V a, V b) { return _mm_mulhi_epu16(a, b); }
    // mulhi of a lifted channel (c << 8) by a 0.16 factor.
#if defined(__wasm_simd128__)
    // WebAssembly SIMD has no 16-bit mulhi: emscripten's _mm_mulhi_epu16 widens to 32-bit lanes and
    // narrows back, several times the work. With f = 256 * fHigh + fLow, (c << 8) * f >> 16 is exactly
    // c * fHigh + (c * fLow >> 8), whose products and sum all fit 16 bits (c, fHigh, fLow <= 255).
    ALWAYS_INLINE static V mulhiLifted(V lifted, V factor) {
        const V channel = wasm_u16x8_shr(lifted, 8);
        const V factorHigh = wasm_u16x8_shr(factor, 8);
        const V factorLow = wasm_v128_and(factor, wasm_i16x8_splat(0xFF));
        return wasm_i16x8_add(wasm_i16x8_mul(channel, factorHigh), wasm_u16x8_shr(wasm_i16x8_mul(channel, factorLow), 8));
    }
#else
    ALWAYS_INLINE static V mulhiLifted(V lifted, V factor) { return mulhi(lifted, factor); }
#endif
    ALWAYS_INLINE static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    ALWAYS_INLINE static V subtractSaturated16(V a, V b) { return _mm_subs_epu16(a, b); }
    ALWAYS_INLINE static V shiftRight16(V a, int bits) { return _mm_srli_epi16(a, bits); }
    ALWAYS_INLINE static V addSaturated8(V a, V b) { return _mm_adds_epu8(a, b); }
    ALWAYS_INLINE static V bitAnd(V a, V b) { return _mm_and_si128(a, b); }
    ALWAYS_INLINE static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
    ALWAYS_INLINE static V bitAndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    ALWAYS_INLINE static V bitXor(V a, V b) { return _mm_xor_si128(a, b); }
    ALWAYS_INLINE static V opaqueMask(V pixels) { return _mm_srai_epi32(pixels, 24); }
    ALWAYS_INLINE static V equal16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    ALWAYS_INLINE static V equal32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    ALWAYS_INLINE static V greater16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    ALWAYS_INLINE static bool allSet(V mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    ALWAYS_INLINE static V spreadLane3(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
    ALWAYS_INLINE static V lowQuads(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    ALWAYS_INLINE static V highQuads(V a, V b) { return _mm_unpackhi_epi64(a, b); }
    // Source pixels i and i + 1 for PIXELS / 2 output pixels, each pair in its own 64-bit quarter.
    ALWAYS_INLINE static V loadPairs(const std::uint32_t* row, const std::uint32_t* index) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const V*>(row + index[0])),
                                  _mm_loadl_epi64(reinterpret_cast<const V*>(row + index[1])));
    }
    // Both weights of a column spread over the lanes of its two pixels: four of each.
    ALWAYS_INLINE static V spreadWeights(V weightPairs) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(weightPairs, 0x00), 0x55);
    }
    // The weights matching liftLow(loadPairs(...)) and liftHigh(loadPairs(...)).
    ALWAYS_INLINE static V evenWeights(const std::uint32_t* weights) {
        return spreadWeights(_mm_set1_epi32(int(weights[0])));
    }
    ALWAYS_INLINE static V oddWeights(const std::uint32_t* weights) {
        return spreadWeights(_mm_set1_epi32(int(weights[1])));
    }
};

#if PLINX_AVX2
#define AVX2_ONLY __attribute__((target("avx2")))
// Entry points compiled for AVX2 with every kernel step inlined into them.
#define AVX2_ENTRY __attribute__((target("avx2"), flatten))
struct Avx2 {
    using V = __m256i;
    static constexpr int PIXELS = 8;
    AVX2_ONLY static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    AVX2_ONLY static void store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
    AVX2_ONLY static V splat16(std::uint32_t x) { return _mm256_set1_epi16(short(x)); }
    AVX2_ONLY static V splat32(std::uint32_t x) { return _mm256_set1_epi32(int(x)); }
    AVX2_ONLY static V lanes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
        return _mm256_set_epi16(short(a), short(r), short(g), short(b), short(a), short(r), short(g), short(b),
                                short(a), short(r), short(g), short(b), short(a), short(r), short(g), short(b));
    }
    AVX2_ONLY static V zero() { return _mm256_setzero_si256(); }
    AVX2_ONLY static V liftLow(V bytes) { return _mm256_unpacklo_epi8(zero(), bytes); }
    AVX2_ONLY static V liftHigh(V bytes) { return _mm256_unpackhi_epi8(zero(), bytes); }
    AVX2_ONLY static V pack(V low, V high) { return _mm256_packus_epi16(low, high); }
    // The 128-bit halves work apart: reorder the 64-bit quarters around lifting and packing.
    AVX2_ONLY static V quartersInOrder(V v) { return _mm256_permute4x64_epi64(v, 0xD8); }
    AVX2_ONLY static V liftLowInOrder(V bytes) { return liftLow(quartersInOrder(bytes)); }
    AVX2_ONLY static V liftHighInOrder(V bytes) { return liftHigh(quartersInOrder(bytes)); }
    AVX2_ONLY static V packInOrder(V low, V high) { return quartersInOrder(pack(low, high)); }
    AVX2_ONLY static V mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    AVX2_ONLY static V mulhiLifted(V lifted, V factor) { return mulhi(lifted, factor); }
    AVX2_ONLY static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    AVX2_ONLY static V subtractSaturated16(V a, V b) { return _mm256_subs_epu16(a, b); }
    AVX2_ONLY static V shiftRight16(V a, int bits) { return _mm256_srli_epi16(a, bits); }
    AVX2_ONLY static V addSaturated8(V a, V b) { return _mm256_adds_epu8(a, b); }
    AVX2_ONLY static V bitAnd(V a, V b) { return _mm256_and_si256(a, b); }
    AVX2_ONLY static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
    AVX2_ONLY static V bitAndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    AVX2_ONLY static V bitXor(V a, V b) { return _mm256_xor_si256(a, b); }
    AVX2_ONLY static V opaqueMask(V pixels) { return _mm256_srai_epi32(pixels, 24); }
    AVX2_ONLY static V equal16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    AVX2_ONLY static V equal32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    AVX2_ONLY static V greater16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    AVX2_ONLY static bool allSet(V mask) { return _mm256_movemask_epi8(mask) == -1; }
    AVX2_ONLY static V spreadLane3(V v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
    AVX2_ONLY static V lowQuads(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    AVX2_ONLY static V highQuads(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    // Pairs for output pixels k, k + 1 in the low half and k + 2, k + 3 in the high half.
    AVX2_ONLY static V loadPairs(const std::uint32_t* row, const std::uint32_t* index) {
        return _mm256_set_m128i(Sse2::loadPairs(row, index + 2), Sse2::loadPairs(row, index));
    }
    AVX2_ONLY static V spreadWeights(const std::uint32_t* weights, int first, int second) {
        V pairs = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(Sse2::load(weights)),
                                              _mm256_setr_epi32(first, first, first, first, second, second, second, second));
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pairs, 0x00), 0x55);
    }
    AVX2_ONLY static V evenWeights(const std::uint32_t* weights) { return spreadWeights(weights, 0, 2); }
    AVX2_ONLY static V oddWeights(const std::uint32_t* weights) { return spreadWeights(weights, 1, 3); }
};
#endif

// ---- SIMD kernels --------------------------------------------------------------------------------
// Inlined whole into each entry point, so that the AVX2 ones run on AVX2 code alone.

template <class S>
ALWAYS_INLINE typename S::V rounded(typename S::V fixed88) {
    return S::shiftRight16(S::add16(fixed88, S::splat16(128)), 8);
}

// mulhi(x, 65535), by the factor that stands for 1: x - 1, and 0 stays 0.
template <class S>
ALWAYS_INLINE typename S::V mulhiByOne(typename S::V x) {
    return S::subtractSaturated16(x, S::splat16(1));
}

template <class S>
ALWAYS_INLINE typename S::V packRounded(typename S::V low, typename S::V high) {
    return S::pack(rounded<S>(low), rounded<S>(high));
}

template <class S>
ALWAYS_INLINE typename S::V select(typename S::V mask, typename S::V chosen, typename S::V otherwise) {
    return S::bitOr(S::bitAnd(mask, chosen), S::bitAndNot(mask, otherwise));
}

// Blends PIXELS pixels given their source terms (8.8, lifted halves) over dst.
template <class S>
ALWAYS_INLINE typename S::V blendOverFrame(typename S::V termLow, typename S::V termHigh, typename S::V dst, typename S::V keepLow,
                             typename S::V keepHigh, bool light) {
    if (light) return S::addSaturated8(dst, packRounded<S>(termLow, termHigh));
    return packRounded<S>(S::add16(termLow, S::mulhiLifted(S::liftLow(dst), keepLow)),
                          S::add16(termHigh, S::mulhiLifted(S::liftHigh(dst), keepHigh)));
}

template <class S>
ALWAYS_INLINE void copySpansSimd(const SourceSpan* spans, int count) {
    using V = typename S::V;
    const V rgb = S::splat32(RGB_MASK);
    for (const SourceSpan* span = spans; span != spans + count; ++span) {
        int i = 0;
        for (; i + S::PIXELS <= span->n; i += S::PIXELS) {
            V s = S::load(span->src + i);
            S::store(span->dst + i, select<S>(S::opaqueMask(s), S::bitAnd(s, rgb), S::load(span->dst + i)));
        }
        copySpanPlain(span->dst + i, span->src + i, span->n - i);
    }
}

// Under alpha 1 and alpha blending the frame below does not count: only the source terms.
template <class S, bool REPLACES>
ALWAYS_INLINE void paintSpansSimd(const SourceSpan* spans, int count, const Paint& paint) {
    using V = typename S::V;
    const V weight = S::lanes(paint.sourceWeight[0], paint.sourceWeight[1], paint.sourceWeight[2], 0);
    const V keep = S::splat16(paint.keep);
    for (const SourceSpan* span = spans; span != spans + count; ++span) {
        int i = 0;
        for (; i + S::PIXELS <= span->n; i += S::PIXELS) {
            V s = S::load(span->src + i);
            V d = S::load(span->dst + i);
            V termLow = S::mulhiLifted(S::liftLow(s), weight);
            V termHigh = S::mulhiLifted(S::liftHigh(s), weight);
            V blended = REPLACES ? packRounded<S>(termLow, termHigh)
                                 : blendOverFrame<S>(termLow, termHigh, d, keep, keep, paint.light);
            S::store(span->dst + i, select<S>(S::opaqueMask(s), blended, d));
        }
        paintSpanPlain(span->dst + i, span->src + i, span->n - i, paint);
    }
}

template <class S>
ALWAYS_INLINE void darkenSpansSimd(const SourceSpan* spans, int count, const Paint& paint) {
    using V = typename S::V;
    const V keep = S::splat16(paint.keep);
    const V zero = S::zero();
    for (const SourceSpan* span = spans; span != spans + count; ++span) {
        int i = 0;
        for (; i + S::PIXELS <= span->n; i += S::PIXELS) {
            V d = S::load(span->dst + i);
            V darker = blendOverFrame<S>(zero, zero, d, keep, keep, false);
            S::store(span->dst + i, select<S>(S::opaqueMask(S::load(span->src + i)), darker, d));
        }
        darkenSpanPlain(span->dst + i, span->src + i, span->n - i, paint);
    }
}

template <class S>
ALWAYS_INLINE void fillSpanSimd(std::uint32_t* dst, int n, const Paint& paint) {
    using V = typename S::V;
    const V term = S::lanes(fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2), 0);
    const V keep = S::splat16(paint.keep);
    int i = 0;
    for (; i + S::PIXELS <= n; i += S::PIXELS) {
        S::store(dst + i, blendOverFrame<S>(term, term, S::load(dst + i), keep, keep, paint.light));
    }
    fillSpanPlain(dst + i, n - i, paint);
}

// The bit of each of a glyph cell's 8 pixels, left to right.
alignas(32) const std::uint32_t GLYPH_BITS[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

template <class S>
ALWAYS_INLINE void fillGlyphRowSimd(std::uint32_t* dst, const std::uint8_t* cells, int count, const Paint& paint) {
    using V = typename S::V;
    const V term = S::lanes(fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2), 0);
    const V keep = S::splat16(paint.keep);
    for (int k = 0; k < count; ++k, dst += 8) {
        if (cells[k] == 0) continue;
        const V bits = S::splat32(cells[k]);
        for (int x = 0; x < 8; x += S::PIXELS) {
            const V pixelBits = S::load(GLYPH_BITS + x);
            V ink = S::equal32(S::bitAnd(bits, pixelBits), pixelBits);
            V d = S::load(dst + x);
            S::store(dst + x, select<S>(ink, blendOverFrame<S>(term, term, d, keep, keep, paint.light), d));
        }
    }
}

#if defined(__wasm_simd128__)
// One output pixel of the browser's filter across (see filteredLane), as 32-bit lanes: the pixel pair's
// channels side by side, one dot product with the column's weights, then the paint's factor.
ALWAYS_INLINE v128_t filterPixelByDotProduct(const std::uint32_t* pair, std::uint32_t weights, v128_t factor) {
    const v128_t pixels = wasm_v128_load64_zero(pair);
    const v128_t sideBySide = wasm_i8x16_shuffle(pixels, wasm_i64x2_const(0, 0), 0, 16, 4, 16, 1, 16, 5, 16, 2, 16, 6, 16,
                                                 3, 16, 7, 16);
    const v128_t mixed = wasm_u32x4_shr(wasm_i32x4_dot_i16x8(sideBySide, wasm_i32x4_splat(int(weights))), 6);
    return wasm_u32x4_shr(wasm_i32x4_mul(mixed, factor), 17);
}

template <class S>
ALWAYS_INLINE void filterAcrossSimd(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, const Paint& paint) {
    const v128_t factor = wasm_i32x4_make(paint.colour[0], paint.colour[1], paint.colour[2], paint.alpha);
    const std::uint32_t* index = columns.index.data();
    const std::uint32_t* weights = columns.weights.data();
    const int n = columns.size();
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        const v128_t first = filterPixelByDotProduct(row + index[k], weights[k], factor);
        const v128_t second = filterPixelByDotProduct(row + index[k + 1], weights[k + 1], factor);
        wasm_v128_store(out + 4 * k, wasm_u16x8_narrow_i32x4(first, second));
    }
    filterAcrossPlain(out, row, columns, k, paint);
}
#else
template <class S>
ALWAYS_INLINE void filterAcrossSimd(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, const Paint& paint) {
    using V = typename S::V;
    constexpr int STEP = S::PIXELS / 2;
    const V factor = S::lanes(paint.colour[0], paint.colour[1], paint.colour[2], paint.alpha);
    const std::uint32_t* index = columns.index.data();
    const std::uint32_t* weights = columns.weights.data();
    const int n = columns.size();
    int k = 0;
    for (; k + STEP <= n; k += STEP) {
        V pairs = S::loadPairs(row, index + k);
        V evenTerms = S::mulhiLifted(S::liftLow(pairs), S::evenWeights(weights + k));
        V oddTerms = S::mulhiLifted(S::liftHigh(pairs), S::oddWeights(weights + k));
        V mixed = S::add16(S::lowQuads(evenTerms, oddTerms), S::highQuads(evenTerms, oddTerms));
        S::store(out + 4 * k, S::mulhi(mixed, factor));
    }
    filterAcrossPlain(out, row, columns, k, paint);
}
#endif

// Each pixel's alpha lane spread over its four lanes, as a 0.16 factor (see alphaFactor).
template <class S>
ALWAYS_INLINE typename S::V spreadAlpha(typename S::V mixed) {
    using V = typename S::V;
    V alpha = S::spreadLane3(mixed);
    alpha = S::add16(alpha, S::shiftRight16(alpha, 8));
    const V sign = S::splat16(0x8000);
    V opaque = S::greater16(S::bitXor(alpha, sign), S::splat16((NEARLY_OPAQUE - 1) ^ 0x8000));
    return S::bitOr(alpha, opaque);
}

#if defined(__wasm_simd128__)
// The weights of the browser's vertical mix (see mixRowChannel), as its dot product takes them.
struct RowWeights {
    v128_t pairs;
    bool upperOnly;
    explicit RowWeights(std::uint16_t lowerWeight) {
        const std::uint32_t weights = rowWeights(lowerWeight);
        pairs = wasm_i32x4_splat(int(weights));
        upperOnly = (weights >> 16) == 0;
    }
};

// PIXELS / 2 pixels of the vertical mix of two filtered rows, in pixel order and 8.8.
template <class S>
ALWAYS_INLINE v128_t mixRows(const std::uint16_t* upper, const std::uint16_t* lower, const RowWeights& weights) {
    const v128_t up = S::load(upper);
    if (weights.upperOnly) return wasm_i16x8_shl(up, 1);
    const v128_t down = S::load(lower);
    const v128_t low = wasm_i32x4_dot_i16x8(wasm_i16x8_shuffle(up, down, 0, 8, 1, 9, 2, 10, 3, 11), weights.pairs);
    const v128_t high = wasm_i32x4_dot_i16x8(wasm_i16x8_shuffle(up, down, 4, 12, 5, 13, 6, 14, 7, 15), weights.pairs);
    return wasm_u16x8_narrow_i32x4(wasm_u32x4_shr(low, 14), wasm_u32x4_shr(high, 14));
}
#else
// The weights of a vertical mix of two filtered rows.
struct RowWeights {
    std::uint16_t upper, lower;
    explicit RowWeights(std::uint16_t lowerWeight) : upper(std::uint16_t(65535u - lowerWeight)), lower(lowerWeight) {}
};

// PIXELS / 2 pixels of the vertical mix of two filtered rows, in pixel order.
template <class S>
ALWAYS_INLINE typename S::V mixRows(const std::uint16_t* upper, const std::uint16_t* lower, const RowWeights& weights) {
    return S::add16(S::mulhi(S::load(upper), S::splat16(weights.upper)), S::mulhi(S::load(lower), S::splat16(weights.lower)));
}
#endif

// A shadow's filtered colour is black: only its alpha counts (SHADOW), and the frame only darkens.
template <class S, bool SHADOW>
ALWAYS_INLINE void blendFilteredSimd(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                       std::uint16_t lowerWeight, int n, bool light) {
    using V = typename S::V;
    constexpr int HALF = 2 * S::PIXELS;  // lanes of half a register of pixels
    const RowWeights weights(lowerWeight);
    const V colourLanes = S::lanes(0xFFFF, 0xFFFF, 0xFFFF, 0);
    const V ones = S::splat16(0xFFFF);
    const V zero = S::zero();
    int k = 0;
    for (; k + S::PIXELS <= n; k += S::PIXELS) {
        V low = mixRows<S>(upper + 4 * k, lower + 4 * k, weights);
        V high = mixRows<S>(upper + 4 * k + HALF, lower + 4 * k + HALF, weights);
        V alphaLow = spreadAlpha<S>(low);
        V alphaHigh = spreadAlpha<S>(high);
        // Fully see-through pixels leave the frame as it is; opaque ones replace it.
        if (S::allSet(S::equal16(S::bitOr(alphaLow, alphaHigh), zero))) continue;
        const bool opaque = S::allSet(S::equal16(S::bitAnd(alphaLow, alphaHigh), ones));
        V termLow = zero, termHigh = zero;
        if (!SHADOW) {
            termLow = S::bitAnd(low, colourLanes);
            termHigh = S::bitAnd(high, colourLanes);
            termLow = opaque ? mulhiByOne<S>(termLow) : S::mulhi(termLow, alphaLow);
            termHigh = opaque ? mulhiByOne<S>(termHigh) : S::mulhi(termHigh, alphaHigh);
        }
        if (!light && opaque) {
            S::store(dst + k, S::packInOrder(rounded<S>(termLow), rounded<S>(termHigh)));
            continue;
        }
        V d = S::load(dst + k);
        V out;
        if (light) {
            out = S::addSaturated8(d, S::packInOrder(rounded<S>(termLow), rounded<S>(termHigh)));
        } else {
            V keptLow = S::mulhiLifted(S::liftLowInOrder(d), S::bitXor(alphaLow, ones));
            V keptHigh = S::mulhiLifted(S::liftHighInOrder(d), S::bitXor(alphaHigh, ones));
            out = S::packInOrder(rounded<S>(S::add16(termLow, keptLow)), rounded<S>(S::add16(termHigh, keptHigh)));
        }
        S::store(dst + k, out);
    }
    blendFilteredPlain(dst + k, upper + 4 * k, lower + 4 * k, lowerWeight, n - k, light);
}

template <class S>
ALWAYS_INLINE void replaceFilteredSimd(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                         std::uint16_t lowerWeight, int n) {
    using V = typename S::V;
    constexpr int HALF = 2 * S::PIXELS;
    const RowWeights weights(lowerWeight);
    const V colourLanes = S::lanes(0xFFFF, 0xFFFF, 0xFFFF, 0);
    const V almostHalf = S::splat16(127);
    auto roundedOpaque = [&](V fixed88) { return S::shiftRight16(S::add16(S::bitAnd(fixed88, colourLanes), almostHalf), 8); };
    int k = 0;
    for (; k + S::PIXELS <= n; k += S::PIXELS) {
        V low = mixRows<S>(upper + 4 * k, lower + 4 * k, weights);
        V high = mixRows<S>(upper + 4 * k + HALF, lower + 4 * k + HALF, weights);
        S::store(dst + k, S::packInOrder(roundedOpaque(low), roundedOpaque(high)));
    }
    replaceFilteredPlain(dst + k, upper + 4 * k, lower + 4 * k, lowerWeight, n - k);
}

// ---- entry points per instruction set ------------------------------------------------------------

void darkenFilteredSse2(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                        std::uint16_t lowerWeight, int n) {
    blendFilteredSimd<Sse2, true>(dst, upper, lower, lowerWeight, n, false);
}

const Kernels SSE2_KERNELS = {copySpansSimd<Sse2>,      paintSpansSimd<Sse2, false>, paintSpansSimd<Sse2, true>,
                              darkenSpansSimd<Sse2>,    fillSpanSimd<Sse2>,          fillGlyphRowSimd<Sse2>,
                              filterAcrossSimd<Sse2>,   blendFilteredSimd<Sse2, false>, darkenFilteredSse2,
                              replaceFilteredSimd<Sse2>};

#if PLINX_AVX2
AVX2_ENTRY void copySpansAvx2(const SourceSpan* spans, int count) { copySpansSimd<Avx2>(spans, count); }
AVX2_ENTRY void paintSpansAvx2(const SourceSpan* spans, int count, const Paint& paint) {
    paintSpansSimd<Avx2, false>(spans, count, paint);
}
AVX2_ENTRY void paintSpansReplacingAvx2(const SourceSpan* spans, int count, const Paint& paint) {
    paintSpansSimd<Avx2, true>(spans, count, paint);
}
AVX2_ENTRY void darkenSpansAvx2(const SourceSpan* spans, int count, const Paint& paint) {
    darkenSpansSimd<Avx2>(spans, count, paint);
}
AVX2_ENTRY void fillSpanAvx2(std::uint32_t* dst, int n, const Paint& paint) { fillSpanSimd<Avx2>(dst, n, paint); }
AVX2_ENTRY void fillGlyphRowAvx2(std::uint32_t* dst, const std::uint8_t* cells, int count, const Paint& paint) {
    fillGlyphRowSimd<Avx2>(dst, cells, count, paint);
}
AVX2_ENTRY void filterAcrossAvx2(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns,
                                 const Paint& paint) {
    filterAcrossSimd<Avx2>(out, row, columns, paint);
}
AVX2_ENTRY void blendFilteredAvx2(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                                  std::uint16_t lowerWeight, int n, bool light) {
    blendFilteredSimd<Avx2, false>(dst, upper, lower, lowerWeight, n, light);
}
AVX2_ENTRY void darkenFilteredAvx2(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                                   std::uint16_t lowerWeight, int n) {
    blendFilteredSimd<Avx2, true>(dst, upper, lower, lowerWeight, n, false);
}
AVX2_ENTRY void replaceFilteredAvx2(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                                    std::uint16_t lowerWeight, int n) {
    replaceFilteredSimd<Avx2>(dst, upper, lower, lowerWeight, n);
}

const Kernels AVX2_KERNELS = {copySpansAvx2,  paintSpansAvx2,    paintSpansReplacingAvx2, darkenSpansAvx2,
                              fillSpanAvx2,   fillGlyphRowAvx2, filterAcrossAvx2,        blendFilteredAvx2,
                              darkenFilteredAvx2, replaceFilteredAvx2};
#endif
#endif  // PLINX_SSE2

bool processorHasAvx2() {
#if PLINX_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

Simd bestSimd() {
    if (processorHasAvx2()) return Simd::AVX2;
    return PLINX_SSE2 ? Simd::SSE2 : Simd::PLAIN;
}

// The level in use; made on first use, so that it is right even for other files' static objects.
Simd& simdLevel() {
    static Simd level = bestSimd();
    return level;
}

// The kernels of the level in use; nullptr for the plain code.
const Kernels* kernels() {
#if PLINX_AVX2
    if (simdLevel() == Simd::AVX2) return &AVX2_KERNELS;
#endif
#if PLINX_SSE2
    if (simdLevel() == Simd::SSE2) return &SSE2_KERNELS;
#endif
    return nullptr;
}

}  // namespace

Paint makePaint(int red, int green, int blue, double alpha, bool light) {
    Paint paint{};
    const int rgb[3] = {blue, green, red};
    alpha = std::clamp(alpha, 0.0, 1.0);
    paint.alpha = std::uint16_t(alpha * 65535.0 + 0.5);
    paint.keep = std::uint16_t(65535 - paint.alpha);
    for (int c = 0; c < 3; ++c) {
        int value = std::clamp(rgb[c], 0, 255);
        paint.colour[c] = std::uint16_t(value * 257);
        paint.sourceWeight[c] = std::uint16_t(value / 255.0 * alpha * 65535.0 + 0.5);
    }
    paint.light = light;
    return paint;
}

// The title makes a fresh table for each of its 72 logo strips every frame, 600 columns each, so the
// clamping at the ends of the line is kept out of the stepping loops.
void SampleStepper::fillTable(std::uint32_t* index, std::uint32_t* weights, int n) const {
    auto put = [&](int k, std::int64_t position) {
        index[k] = std::uint32_t(position >> 32);
        weights[k] = columnWeights(std::uint16_t(position >> 16));
    };
    std::int64_t position = position_;
    int k = 0;
    for (; k < n && position < 0; ++k, position += delta_) put(k, 0);
    int alongEnd = k;
    if (position <= limit_) {
        std::int64_t steps = delta_ > 0 ? (limit_ - position) / delta_ + 1 : std::int64_t(n);
        alongEnd = int(std::min<std::int64_t>(n, k + steps));
    }
    for (; k < alongEnd; ++k, position += delta_) put(k, position);
    for (; k < n; ++k) put(k, limit_);
}

void ColumnSamples::assign(SampleStepper columns, int n) {
    index.resize(n);
    weights.resize(n);
    columns.fillTable(index.data(), weights.data(), n);
}

void copySpans(const SourceSpan* spans, int count) {
    if (auto simd = kernels()) return simd->copySpans(spans, count);
    for (int k = 0; k < count; ++k) copySpanPlain(spans[k].dst, spans[k].src, spans[k].n);
}

void paintSpans(const SourceSpan* spans, int count, const Paint& paint) {
    if (auto simd = kernels()) {
        bool replaces = !paint.light && paint.keep == 0;
        return (replaces ? simd->paintSpansReplacing : simd->paintSpans)(spans, count, paint);
    }
    for (int k = 0; k < count; ++k) paintSpanPlain(spans[k].dst, spans[k].src, spans[k].n, paint);
}

void darkenSpans(const SourceSpan* spans, int count, const Paint& paint) {
    if (auto simd = kernels()) return simd->darkenSpans(spans, count, paint);
    for (int k = 0; k < count; ++k) darkenSpanPlain(spans[k].dst, spans[k].src, spans[k].n, paint);
}

void fillSpan(std::uint32_t* dst, int n, const Paint& paint) {
    if (!paint.light && paint.keep == 0) {
        std::uint32_t value = 0;
        for (int c = 0; c < 3; ++c) value |= roundedChannel(fillTerm(paint, c)) << (8 * c);
        std::fill(dst, dst + n, value);
        return;
    }
    if (auto simd = kernels()) return simd->fillSpan(dst, n, paint);
    fillSpanPlain(dst, n, paint);
}

void fillGlyphRow(std::uint32_t* dst, const std::uint8_t* cells, int count, const Paint& paint) {
    if (auto simd = kernels()) return simd->fillGlyphRow(dst, cells, count, paint);
    fillGlyphRowPlain(dst, cells, count, paint);
}

void filterAcross(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, const Paint& paint) {
    if (auto simd = kernels()) return simd->filterAcross(out, row, columns, paint);
    filterAcrossPlain(out, row, columns, 0, paint);
}

void blendFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                   std::uint16_t lowerWeight, int n, bool light) {
    if (auto simd = kernels()) return simd->blendFiltered(dst, upper, lower, lowerWeight, n, light);
    blendFilteredPlain(dst, upper, lower, lowerWeight, n, light);
}

void darkenFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                    std::uint16_t lowerWeight, int n) {
    if (auto simd = kernels()) return simd->darkenFiltered(dst, upper, lower, lowerWeight, n);
    blendFilteredPlain(dst, upper, lower, lowerWeight, n, false);
}

void replaceFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                     std::uint16_t lowerWeight, int n) {
    if (auto simd = kernels()) return simd->replaceFiltered(dst, upper, lower, lowerWeight, n);
    replaceFilteredPlain(dst, upper, lower, lowerWeight, n);
}

bool simdAvailable(Simd level) {
    switch (level) {
    case Simd::PLAIN: return true;
    case Simd::SSE2: return PLINX_SSE2 != 0;
    case Simd::AVX2: return processorHasAvx2();
    }
    return false;
}

void useSimd(Simd level) { simdLevel() = simdAvailable(level) ? level : Simd::PLAIN; }

Simd simdInUse() { return simdLevel(); }
