// The span operations of the compositor: plain code and an SSE2 version that gives the same pixels.
//
// Arithmetic: a channel c in 0..255 is lifted to 8.8 fixed point (c << 8); factors are 0.16 fixed
// point (65535 stands for 1); mulhi(a, b) = a * b >> 16 keeps 8.8. A result is rounded to the
// nearest whole value by adding 128 before dropping the fraction. Every step of the SIMD code is
// the same integer step as in the plain code, so both give identical frames.
#include "platform/canvas.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
// The SSE2 code below is compiled only when the compiler targets SSE2; on other targets every
// operation falls back to the plain loops.
#define PLINX_SSE2 1
#else
#define PLINX_SSE2 0
#endif

namespace {

// Starts on wherever the SSE2 code is compiled in; useSimd can turn it off, so both paths can be
// compared on the same input.
bool simdOn = PLINX_SSE2 != 0;

// Clears the source's alpha byte, so a copied pixel is stored with alpha 0 like the rest of the
// frame.
constexpr std::uint32_t RGB_MASK = 0x00FFFFFFu;

// Any nonzero alpha byte counts here: a source pixel is either laid over the frame in full or
// skipped, never partly mixed.
inline bool isOpaque(std::uint32_t pixel) { return (pixel >> 24) != 0; }
// A channel in 8.8 is at most 255 << 8 = 65280 and a factor at most 65535, so the product stays
// below 2^32. Example: mulhi(200 << 8, 32768) = 25600, which is 100.0.
inline std::uint32_t mulhi(std::uint32_t a, std::uint32_t b) { return (a * b) >> 16; }
inline std::uint32_t channel(std::uint32_t pixel, int c) { return (pixel >> (8 * c)) & 255u; }
// Example: 0x7F80 (127.5) gives (32640 + 128) >> 8 = 128, so halves round up.
inline std::uint32_t roundedChannel(std::uint32_t fixed88) { return (fixed88 + 128) >> 8; }

// Alpha blending of one channel: source term (8.8, already weighted) plus the kept destination.
inline std::uint32_t blendOver(std::uint32_t sourceTerm, std::uint32_t dst, std::uint32_t keep) {
    // Example: red 255 at alpha 0.5 gives term 32640 and keep 32767; over a black pixel that is
    // (32640 + 0 + 128) >> 8 = 128.
    return roundedChannel(sourceTerm + mulhi(dst << 8, keep));
}
// Light blending of one channel: destination plus the weighted source, saturating.
inline std::uint32_t blendLight(std::uint32_t sourceTerm, std::uint32_t dst) {
    // Rounds the source term before adding it, which is also what the SSE2 path does with a
    // saturating byte add.
    return std::min<std::uint32_t>(255, dst + roundedChannel(sourceTerm));
}

// One pixel: the source terms of its three channels laid over the destination pixel.
inline std::uint32_t blendPixel(const std::uint32_t* terms, std::uint32_t dst, std::uint32_t keep, bool light) {
    // Only the three colour channels are set, so the alpha byte of the result is 0.
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        std::uint32_t d = channel(dst, c);
        out |= (light ? blendLight(terms[c], d) : blendOver(terms[c], d, keep)) << (8 * c);
    }
    return out;
}

// The source is taken as full white, so the term is 255 scaled by the paint's colour times alpha.
std::uint32_t fillTerm(const Paint& paint, int c) { return mulhi(255u << 8, paint.sourceWeight[c]); }

// The filtered alpha (8.8 of 0..255) as a 0.16 factor. Within a hair of 1 it is 1: the inside of an
// opaque sprite covers the frame fully, whatever the rounding of the filter steps before.
constexpr std::uint32_t NEARLY_OPAQUE = 65520;
inline std::uint32_t alphaFactor(std::uint32_t alpha88) {
    // Maps 8.8 alpha from 0..65280 onto 0..65535: 65280 + 255 = 65535, and 128.0 (32768) becomes
    // 32896.
    std::uint32_t alpha = alpha88 + (alpha88 >> 8);
    return alpha >= NEARLY_OPAQUE ? 65535u : alpha;
}

// ---- plain code ------------------------------------------------------------------------------

void copySpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) {
        // See-through source pixels leave the frame pixel unchanged.
        if (isOpaque(src[i])) dst[i] = src[i] & RGB_MASK;
    }
}

void paintSpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    for (int i = 0; i < n; ++i) {
        if (!isOpaque(src[i])) continue;
        std::uint32_t terms[3];
        // Each channel is lifted to 8.8 and weighted by colour times alpha in a single multiply.
        for (int c = 0; c < 3; ++c) terms[c] = mulhi(channel(src[i], c) << 8, paint.sourceWeight[c]);
        dst[i] = blendPixel(terms, dst[i], paint.keep, paint.light);
    }
}

void darkenSpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    // With zero source terms each channel becomes the destination scaled by keep and then rounded,
    // so the frame only darkens.
    const std::uint32_t none[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        if (isOpaque(src[i])) dst[i] = blendPixel(none, dst[i], paint.keep, false);
    }
}

void fillSpanPlain(std::uint32_t* dst, int n, const Paint& paint) {
    // The three terms are the same for every pixel of the span, so they are computed once.
    const std::uint32_t terms[3] = {fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2)};
    for (int i = 0; i < n; ++i) dst[i] = blendPixel(terms, dst[i], paint.keep, paint.light);
}

void filterAcrossPlain(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, int from,
                       const Paint& paint) {
    // Starting at from lets the SSE2 version hand over the columns it did not process in pairs.
    for (int k = from; k < columns.size(); ++k) {
        const std::uint32_t* pair = row + columns.index[k];
        // Each column has eight weights: lanes 0 to 3 hold the weight of pixel i, lanes 4 to 7
        // that of pixel i + 1, matching the SSE2 layout.
        const std::uint16_t* weights = &columns.weights[8 * k];
        for (int c = 0; c < 4; ++c) {
            std::uint32_t mixed = mulhi(channel(pair[0], c) << 8, weights[0]) + mulhi(channel(pair[1], c) << 8, weights[4]);
            // Lane 3 is scaled by the paint's alpha and the colour lanes by its colour; since
            // colour is value * 257, white scales by 65535.
            std::uint32_t factor = c < 3 ? paint.colour[c] : paint.alpha;
            out[4 * k + c] = std::uint16_t(mulhi(mixed, factor));
        }
    }
}

void blendFilteredPlain(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                        std::uint16_t lowerWeight, int n, bool light) {
    // The two row weights add up to 65535, so the mixed value never exceeds the larger of the two
    // inputs.
    std::uint32_t upperWeight = 65535u - lowerWeight;
    for (int k = 0; k < n; ++k) {
        auto mixed = [&](int c) { return mulhi(upper[4 * k + c], upperWeight) + mulhi(lower[4 * k + c], lowerWeight); };
        // The pixel's own filtered alpha, which already includes the paint's alpha from
        // filterAcross, becomes the factor for this pixel.
        std::uint32_t alpha = alphaFactor(mixed(3));
        std::uint32_t terms[3];
        // The colour lanes are weighted by alpha only here, after the vertical mix, in the same
        // order as the SSE2 code.
        for (int c = 0; c < 3; ++c) terms[c] = mulhi(mixed(c), alpha);
        // Every pixel has its own keep, which is 1 minus its alpha.
        dst[k] = blendPixel(terms, dst[k], 65535u - alpha, light);
    }
}

void replaceFilteredPlain(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                          std::uint16_t lowerWeight, int n) {
    std::uint32_t upperWeight = 65535u - lowerWeight;
    for (int k = 0; k < n; ++k) {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t mixed = mulhi(upper[4 * k + c], upperWeight) + mulhi(lower[4 * k + c], lowerWeight);
            // The multiply by 65535 repeats the SSE2 lane product step for step. Example: 65280
            // becomes 65279, and (65279 + 128) >> 8 = 255.
            out |= roundedChannel(mulhi(mixed, 65535u)) << (8 * c);
        }
        dst[k] = out;
    }
}

// ---- SSE2 ------------------------------------------------------------------------------------
#if PLINX_SSE2

// Four 16-bit lanes per pixel, in memory order blue, green, red, alpha.
inline __m128i lanes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
    // _mm_set_epi16 takes its highest lane first, so blue lands in lane 0. The four values are
    // repeated for the second pixel of the register.
    return _mm_set_epi16(short(a), short(r), short(g), short(b), short(a), short(r), short(g), short(b));
}
// Interleaving zero bytes below the source bytes puts each channel in the high byte of a 16-bit
// lane, which is c << 8. This handles pixels 0 and 1, and the next line handles pixels 2 and 3.
inline __m128i lowPixelsLifted(__m128i bytes) { return _mm_unpacklo_epi8(_mm_setzero_si128(), bytes); }
inline __m128i highPixelsLifted(__m128i bytes) { return _mm_unpackhi_epi8(_mm_setzero_si128(), bytes); }
inline __m128i rounded(__m128i fixed88) { return _mm_srli_epi16(_mm_add_epi16(fixed88, _mm_set1_epi16(128)), 8); }
inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// All ones for the opaque pixels of four source pixels.
inline __m128i opaqueMask(__m128i src) { return _mm_srai_epi32(src, 24); }
inline __m128i select(__m128i mask, __m128i chosen, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, chosen), _mm_andnot_si128(mask, otherwise));
}
// The packing saturates each lane to 0..255 and puts the four pixels back into one register.
inline __m128i packRounded(__m128i low, __m128i high) { return _mm_packus_epi16(rounded(low), rounded(high)); }

// Blends 4 pixels given their source terms (8.8, two pixels per register) over dst.
inline __m128i blendFour(__m128i termLow, __m128i termHigh, __m128i dst, __m128i keepLow, __m128i keepHigh,
                         bool light) {
    // A saturating byte add of the rounded terms gives the same result as min(255, dst + rounded)
    // in blendLight.
    if (light) return _mm_adds_epu8(dst, packRounded(termLow, termHigh));
    // The frame's alpha byte is 0 and the terms' alpha lane is 0, so the alpha lane of the result
    // stays 0.
    __m128i low = _mm_add_epi16(termLow, _mm_mulhi_epu16(lowPixelsLifted(dst), keepLow));
    __m128i high = _mm_add_epi16(termHigh, _mm_mulhi_epu16(highPixelsLifted(dst), keepHigh));
    return packRounded(low, high);
}

void copySpansSse2(const SourceSpan* spans, int count) {
    const __m128i rgb = _mm_set1_epi32(int(RGB_MASK));
    for (const SourceSpan* span = spans; span != spans + count; ++span) {
        std::uint32_t* dst = span->dst;
        const std::uint32_t* src = span->src;
        int i = 0;
        // Four pixels per step; the remaining zero to three pixels go through the plain loop
        // below.
        for (; i + 4 <= span->n; i += 4) {
            __m128i s = load(src + i);
            // Opaque source pixels take their masked colour, and the others keep the loaded frame
            // pixel.
            store(dst + i, select(opaqueMask(s), _mm_and_si128(s, rgb), load(dst + i)));
        }
        copySpanPlain(dst + i, src + i, span->n - i);
    }
}

// Under alpha 1 and alpha blending the frame below does not count: only the source terms.
template <bool REPLACES>
void paintSpansSse2(const SourceSpan* spans, int count, const Paint& paint) {
    // The alpha lane's weight is 0, so the source's alpha byte adds nothing to the result.
    const __m128i weight = lanes(paint.sourceWeight[0], paint.sourceWeight[1], paint.sourceWeight[2], 0);
    const __m128i keep = _mm_set1_epi16(short(paint.keep));
    for (const SourceSpan* span = spans; span != spans + count; ++span) {
        std::uint32_t* dst = span->dst;
        const std::uint32_t* src = span->src;
        int i = 0;
        for (; i + 4 <= span->n; i += 4) {
            __m128i s = load(src + i);
            __m128i d = load(dst + i);
            __m128i termLow = _mm_mulhi_epu16(lowPixelsLifted(s), weight);
            __m128i termHigh = _mm_mulhi_epu16(highPixelsLifted(s), weight);
            __m128i blended =
                REPLACES ? packRounded(termLow, termHigh) : blendFour(termLow, termHigh, d, keep, keep, paint.light);
            store(dst + i, select(opaqueMask(s), blended, d));
        }
        paintSpanPlain(dst + i, src + i, span->n - i, paint);
    }
}

void darkenSpansSse2(const SourceSpan* spans, int count, const Paint& paint) {
    const __m128i keep = _mm_set1_epi16(short(paint.keep));
    const __m128i zero = _mm_setzero_si128();
    for (const SourceSpan* span = spans; span != spans + count; ++span) {
        std::uint32_t* dst = span->dst;
        const std::uint32_t* src = span->src;
        int i = 0;
        for (; i + 4 <= span->n; i += 4) {
            __m128i d = load(dst + i);
            // Zero terms darken the frame exactly as darkenSpanPlain does.
            store(dst + i, select(opaqueMask(load(src + i)), blendFour(zero, zero, d, keep, keep, false), d));
        }
        darkenSpanPlain(dst + i, src + i, span->n - i, paint);
    }
}

void fillSpanSse2(std::uint32_t* dst, int n, const Paint& paint) {
    const __m128i term = lanes(fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2), 0);
    const __m128i keep = _mm_set1_epi16(short(paint.keep));
    int i = 0;
    // Every pixel gets the same term, so both halves of the register use it.
    for (; i + 4 <= n; i += 4) store(dst + i, blendFour(term, term, load(dst + i), keep, keep, paint.light));
    fillSpanPlain(dst + i, n - i, paint);
}

void filterAcrossSse2(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, const Paint& paint) {
    const __m128i factor = lanes(paint.colour[0], paint.colour[1], paint.colour[2], paint.alpha);
    const std::uint32_t* index = columns.index.data();
    const std::uint16_t* weights = columns.weights.data();
    const int n = columns.size();
    int k = 0;
    // Two output pixels per step. Each 8-byte load reads source pixels i and i + 1, so row[index +
    // 1] must be readable.
    for (; k + 2 <= n; k += 2) {
        __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + index[k]));
        __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + index[k + 1]));
        __m128i both = _mm_unpacklo_epi64(first, second);
        // Pixel i is multiplied by its own weight and pixel i + 1 by its neighbour's weight; the
        // upper half of the register does the same for the second column.
        __m128i firstTerms = _mm_mulhi_epu16(lowPixelsLifted(both), load(weights + 8 * k));
        __m128i secondTerms = _mm_mulhi_epu16(highPixelsLifted(both), load(weights + 8 * k + 8));
        // The low halves hold the weighted pixels i and the high halves the weighted pixels i + 1,
        // so adding them gives out[k] and out[k + 1].
        __m128i mixed = _mm_add_epi16(_mm_unpacklo_epi64(firstTerms, secondTerms),
                                      _mm_unpackhi_epi64(firstTerms, secondTerms));
        store(out + 4 * k, _mm_mulhi_epu16(mixed, factor));
    }
    // The plain loop finishes the last column when the count is odd.
    filterAcrossPlain(out, row, columns, k, paint);
}

// Each pixel's alpha lane spread over its four lanes, as a 0.16 factor (see alphaFactor).
inline __m128i spreadAlpha(__m128i mixed) {
    // The shuffles copy lane 3 into lanes 0 to 3 and lane 7 into lanes 4 to 7.
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mixed, 0xFF), 0xFF);
    alpha = _mm_add_epi16(alpha, _mm_srli_epi16(alpha, 8));
    const __m128i sign = _mm_set1_epi16(short(0x8000));
    // SSE2 compares only signed 16-bit values; flipping the sign bit keeps the unsigned order, so
    // a lane is all ones exactly where alpha is at least NEARLY_OPAQUE.
    __m128i opaque = _mm_cmpgt_epi16(_mm_xor_si128(alpha, sign), _mm_set1_epi16(short((NEARLY_OPAQUE - 1) ^ 0x8000)));
    // Setting all bits turns those lanes into 65535, as alphaFactor does.
    return _mm_or_si128(alpha, opaque);
}

// Two pixels of the vertical mix of two filtered rows.
inline __m128i mixRows(const std::uint16_t* upper, const std::uint16_t* lower, __m128i upperWeight, __m128i lowerWeight) {
    return _mm_add_epi16(_mm_mulhi_epu16(load(upper), upperWeight), _mm_mulhi_epu16(load(lower), lowerWeight));
}

void blendFilteredSse2(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                       std::uint16_t lowerWeight, int n, bool light) {
    const __m128i upperWeights = _mm_set1_epi16(short(65535u - lowerWeight));
    const __m128i lowerWeights = _mm_set1_epi16(short(lowerWeight));
    // Zero in the alpha lane keeps the term's alpha lane at 0.
    const __m128i colourLanes = lanes(0xFFFF, 0xFFFF, 0xFFFF, 0);
    const __m128i ones = _mm_set1_epi16(-1);
    const __m128i zero = _mm_setzero_si128();
    int k = 0;
    // Four pixels per step; each filtered pixel has four lanes, so each of the two loads covers
    // two pixels.
    for (; k + 4 <= n; k += 4) {
        __m128i low = mixRows(upper + 4 * k, lower + 4 * k, upperWeights, lowerWeights);
        __m128i high = mixRows(upper + 4 * k + 8, lower + 4 * k + 8, upperWeights, lowerWeights);
        __m128i alphaLow = spreadAlpha(low);
        __m128i alphaHigh = spreadAlpha(high);
        // Fully see-through pixels leave the frame as it is; opaque ones replace it.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(alphaLow, alphaHigh), zero)) == 0xFFFF) continue;
        __m128i termLow = _mm_mulhi_epu16(_mm_and_si128(low, colourLanes), alphaLow);
        __m128i termHigh = _mm_mulhi_epu16(_mm_and_si128(high, colourLanes), alphaHigh);
        // When every alpha is 65535 and blending is not additive, keep is 0 and the rounded terms
        // are the result.
        if (!light && _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(alphaLow, alphaHigh), ones)) == 0xFFFF) {
            store(dst + k, packRounded(termLow, termHigh));
            continue;
        }
        // XOR with all ones gives 65535 minus alpha, lane by lane.
        __m128i keepLow = _mm_xor_si128(alphaLow, ones);
        __m128i keepHigh = _mm_xor_si128(alphaHigh, ones);
        store(dst + k, blendFour(termLow, termHigh, load(dst + k), keepLow, keepHigh, light));
    }
    // The last zero to three pixels go through the plain loop.
    blendFilteredPlain(dst + k, upper + 4 * k, lower + 4 * k, lowerWeight, n - k, light);
}

void replaceFilteredSse2(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                         std::uint16_t lowerWeight, int n) {
    const __m128i upperWeights = _mm_set1_epi16(short(65535u - lowerWeight));
    const __m128i lowerWeights = _mm_set1_epi16(short(lowerWeight));
    // The alpha lane multiplies by 0, so packing leaves the frame's alpha byte at 0.
    const __m128i colourOnes = lanes(0xFFFF, 0xFFFF, 0xFFFF, 0);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i low = mixRows(upper + 4 * k, lower + 4 * k, upperWeights, lowerWeights);
        __m128i high = mixRows(upper + 4 * k + 8, lower + 4 * k + 8, upperWeights, lowerWeights);
        store(dst + k, packRounded(_mm_mulhi_epu16(low, colourOnes), _mm_mulhi_epu16(high, colourOnes)));
    }
    replaceFilteredPlain(dst + k, upper + 4 * k, lower + 4 * k, lowerWeight, n - k);
}

#endif

}  // namespace

Paint makePaint(int red, int green, int blue, double alpha, bool light) {
    Paint paint{};
    // The colour is reordered into memory order (blue, green, red) so that channel c of a pixel
    // matches index c.
    const int rgb[3] = {blue, green, red};
    alpha = std::clamp(alpha, 0.0, 1.0);
    // Example: alpha 0.5 gives lround(32767.5) = 32768 and keep 32767.
    paint.alpha = std::uint16_t(std::lround(alpha * 65535.0));
    paint.keep = std::uint16_t(65535 - paint.alpha);
    for (int c = 0; c < 3; ++c) {
        int value = std::clamp(rgb[c], 0, 255);
        // Multiplying by 257 maps 0..255 exactly onto 0..65535.
        paint.colour[c] = std::uint16_t(value * 257);
        // Example: value 255 at alpha 0.5 gives lround(32767.5) = 32768.
        paint.sourceWeight[c] = std::uint16_t(std::lround(value / 255.0 * alpha * 65535.0));
    }
    paint.light = light;
    return paint;
}

void copySpans(const SourceSpan* spans, int count) {
#if PLINX_SSE2
    if (simdOn) return copySpansSse2(spans, count);
#endif
    for (int k = 0; k < count; ++k) copySpanPlain(spans[k].dst, spans[k].src, spans[k].n);
}

void paintSpans(const SourceSpan* spans, int count, const Paint& paint) {
#if PLINX_SSE2
    if (simdOn) {
        // keep is 0 only when alpha rounds to 65535. In that case the frame below does not affect
        // the result, and the simpler template is used.
        if (!paint.light && paint.keep == 0) return paintSpansSse2<true>(spans, count, paint);
        return paintSpansSse2<false>(spans, count, paint);
    }
#endif
    for (int k = 0; k < count; ++k) paintSpanPlain(spans[k].dst, spans[k].src, spans[k].n, paint);
}

void darkenSpans(const SourceSpan* spans, int count, const Paint& paint) {
#if PLINX_SSE2
    if (simdOn) return darkenSpansSse2(spans, count, paint);
#endif
    for (int k = 0; k < count; ++k) darkenSpanPlain(spans[k].dst, spans[k].src, spans[k].n, paint);
}

void fillSpan(std::uint32_t* dst, int n, const Paint& paint) {
    // An opaque non-additive fill gives the same value for every pixel. Example: white gives
    // mulhi(65280, 65535) = 65279, which rounds to 255.
    if (!paint.light && paint.keep == 0) {
        std::uint32_t value = 0;
        for (int c = 0; c < 3; ++c) value |= roundedChannel(fillTerm(paint, c)) << (8 * c);
        std::fill(dst, dst + n, value);
        return;
    }
#if PLINX_SSE2
    if (simdOn) return fillSpanSse2(dst, n, paint);
#endif
    fillSpanPlain(dst, n, paint);
}

void ColumnSamples::assign(const std::uint32_t* positions, int n) {
    index.resize(n);
    weights.resize(8 * std::size_t(n));
    for (int k = 0; k < n; ++k) {
        // The high half holds the source column i, and the low half holds the weight of column i +
        // 1.
        index[k] = positions[k] >> 16;
        std::uint16_t next = std::uint16_t(positions[k] & 0xFFFFu);
        // Pixel i gets the complement weight so the two weights add up to 65535. Both are repeated
        // over four lanes to line up with the pixel's channels in the SSE2 multiply.
        std::fill_n(&weights[8 * k], 4, std::uint16_t(65535u - next));
        std::fill_n(&weights[8 * k + 4], 4, next);
    }
}

void filterAcross(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns, const Paint& paint) {
#if PLINX_SSE2
    if (simdOn) return filterAcrossSse2(out, row, columns, paint);
#endif
    filterAcrossPlain(out, row, columns, 0, paint);
}

void blendFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                   std::uint16_t lowerWeight, int n, bool light) {
#if PLINX_SSE2
    if (simdOn) return blendFilteredSse2(dst, upper, lower, lowerWeight, n, light);
#endif
    blendFilteredPlain(dst, upper, lower, lowerWeight, n, light);
}

void replaceFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                     std::uint16_t lowerWeight, int n) {
#if PLINX_SSE2
    if (simdOn) return replaceFilteredSse2(dst, upper, lower, lowerWeight, n);
#endif
    replaceFilteredPlain(dst, upper, lower, lowerWeight, n);
}

bool simdAvailable() { return PLINX_SSE2 != 0; }
// On targets without SSE2, switching SIMD on has no effect.
void useSimd(bool on) { simdOn = on && PLINX_SSE2 != 0; }
