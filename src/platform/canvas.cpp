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
#define PLINX_SSE2 1
#else
#define PLINX_SSE2 0
#endif

namespace {

bool simdOn = PLINX_SSE2 != 0;

constexpr std::uint32_t RGB_MASK = 0x00FFFFFFu;

inline std::uint32_t mulhi(std::uint32_t a, std::uint32_t b) { return (a * b) >> 16; }
inline std::uint32_t channel(std::uint32_t pixel, int c) { return (pixel >> (8 * c)) & 255u; }
inline std::uint32_t roundedChannel(std::uint32_t fixed88) { return (fixed88 + 128) >> 8; }

// Alpha blending of one channel: source term (8.8, already weighted) plus the kept destination.
inline std::uint32_t blendOver(std::uint32_t sourceTerm, std::uint32_t dst, std::uint32_t keep) {
    return roundedChannel(sourceTerm + mulhi(dst << 8, keep));
}
// Light blending of one channel: destination plus the weighted source, saturating.
inline std::uint32_t blendLight(std::uint32_t sourceTerm, std::uint32_t dst) {
    return std::min<std::uint32_t>(255, dst + roundedChannel(sourceTerm));
}

// ---- plain code ------------------------------------------------------------------------------

void paintSpanPlain(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t term = mulhi(channel(src[i], c) << 8, paint.sourceWeight[c]);
            std::uint32_t d = channel(dst[i], c);
            out |= (paint.light ? blendLight(term, d) : blendOver(term, d, paint.keep)) << (8 * c);
        }
        dst[i] = out;
    }
}

void darkenSpanPlain(std::uint32_t* dst, int n, std::uint16_t keep) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) out |= blendOver(0, channel(dst[i], c), keep) << (8 * c);
        dst[i] = out;
    }
}

std::uint32_t fillTerm(const Paint& paint, int c) { return mulhi(255u << 8, paint.sourceWeight[c]); }

void fillSpanPlain(std::uint32_t* dst, int n, const Paint& paint) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t d = channel(dst[i], c);
            out |= (paint.light ? blendLight(fillTerm(paint, c), d) : blendOver(fillTerm(paint, c), d, paint.keep))
                   << (8 * c);
        }
        dst[i] = out;
    }
}

void filterAcrossPlain(std::uint16_t* out, const std::uint32_t* row, const std::uint32_t* positions, int n,
                       const Paint& paint) {
    for (int k = 0; k < n; ++k) {
        std::uint32_t index = positions[k] >> 16;
        std::uint32_t weight1 = positions[k] & 0xFFFFu;
        std::uint32_t weight0 = 65535u - weight1;
        for (int c = 0; c < 4; ++c) {
            std::uint32_t mixed =
                mulhi(channel(row[index], c) << 8, weight0) + mulhi(channel(row[index + 1], c) << 8, weight1);
            std::uint32_t factor = c < 3 ? paint.colour[c] : paint.alpha;
            out[4 * k + c] = std::uint16_t(mulhi(mixed, factor));
        }
    }
}

// The filtered alpha (8.8 of 0..255) as a 0.16 factor.
inline std::uint32_t alphaFactor(std::uint32_t alpha88) { return alpha88 + (alpha88 >> 8); }

void blendFilteredPlain(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                        std::uint16_t lowerWeight, int n, bool light) {
    std::uint32_t upperWeight = 65535u - lowerWeight;
    auto mixed = [&](int k, int c) { return mulhi(upper[4 * k + c], upperWeight) + mulhi(lower[4 * k + c], lowerWeight); };
    for (int k = 0; k < n; ++k) {
        std::uint32_t alpha = alphaFactor(mixed(k, 3));
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t term = mulhi(mixed(k, c), alpha);
            std::uint32_t d = channel(dst[k], c);
            out |= (light ? blendLight(term, d) : blendOver(term, d, 65535u - alpha)) << (8 * c);
        }
        dst[k] = out;
    }
}

// ---- SSE2 ------------------------------------------------------------------------------------
#if PLINX_SSE2

// Four 16-bit lanes per pixel, in memory order blue, green, red, alpha.
inline __m128i lanes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
    return _mm_set_epi16(short(a), short(r), short(g), short(b), short(a), short(r), short(g), short(b));
}
inline __m128i lowPixelsLifted(__m128i bytes) { return _mm_unpacklo_epi8(_mm_setzero_si128(), bytes); }
inline __m128i highPixelsLifted(__m128i bytes) { return _mm_unpackhi_epi8(_mm_setzero_si128(), bytes); }
inline __m128i rounded(__m128i fixed88) { return _mm_srli_epi16(_mm_add_epi16(fixed88, _mm_set1_epi16(128)), 8); }
inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Blends 4 pixels given their source terms (8.8, two pixels per register) over dst.
inline __m128i blendFour(__m128i termLow, __m128i termHigh, __m128i dst, __m128i keepLow, __m128i keepHigh,
                         bool light) {
    if (light) return _mm_adds_epu8(dst, _mm_packus_epi16(rounded(termLow), rounded(termHigh)));
    __m128i low = _mm_add_epi16(termLow, _mm_mulhi_epu16(lowPixelsLifted(dst), keepLow));
    __m128i high = _mm_add_epi16(termHigh, _mm_mulhi_epu16(highPixelsLifted(dst), keepHigh));
    return _mm_packus_epi16(rounded(low), rounded(high));
}

void copySpanSse2(std::uint32_t* dst, const std::uint32_t* src, int n) {
    const __m128i mask = _mm_set1_epi32(int(RGB_MASK));
    int i = 0;
    for (; i + 4 <= n; i += 4) store(dst + i, _mm_and_si128(load(src + i), mask));
    for (; i < n; ++i) dst[i] = src[i] & RGB_MASK;
}

void paintSpanSse2(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
    const __m128i weight = lanes(paint.sourceWeight[0], paint.sourceWeight[1], paint.sourceWeight[2], 0);
    const __m128i keep = _mm_set1_epi16(short(paint.keep));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = load(src + i);
        __m128i termLow = _mm_mulhi_epu16(lowPixelsLifted(s), weight);
        __m128i termHigh = _mm_mulhi_epu16(highPixelsLifted(s), weight);
        store(dst + i, blendFour(termLow, termHigh, load(dst + i), keep, keep, paint.light));
    }
    paintSpanPlain(dst + i, src + i, n - i, paint);
}

void darkenSpanSse2(std::uint32_t* dst, int n, std::uint16_t keep) {
    const __m128i factor = _mm_set1_epi16(short(keep));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) store(dst + i, blendFour(zero, zero, load(dst + i), factor, factor, false));
    darkenSpanPlain(dst + i, n - i, keep);
}

void fillSpanSse2(std::uint32_t* dst, int n, const Paint& paint) {
    const __m128i term = lanes(fillTerm(paint, 0), fillTerm(paint, 1), fillTerm(paint, 2), 0);
    const __m128i keep = _mm_set1_epi16(short(paint.keep));
    int i = 0;
    for (; i + 4 <= n; i += 4) store(dst + i, blendFour(term, term, load(dst + i), keep, keep, paint.light));
    fillSpanPlain(dst + i, n - i, paint);
}

// Weights of source pixels i and i + 1 for one output pixel: four lanes each.
inline __m128i pairWeights(std::uint32_t position) {
    std::uint32_t weight1 = position & 0xFFFFu;
    __m128i pair = _mm_cvtsi32_si128(int((65535u - weight1) | (weight1 << 16)));
    pair = _mm_unpacklo_epi16(pair, pair);
    return _mm_unpacklo_epi32(pair, pair);
}

void filterAcrossSse2(std::uint16_t* out, const std::uint32_t* row, const std::uint32_t* positions, int n,
                      const Paint& paint) {
    const __m128i factor = lanes(paint.colour[0], paint.colour[1], paint.colour[2], paint.alpha);
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (positions[k] >> 16)));
        __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (positions[k + 1] >> 16)));
        __m128i both = _mm_unpacklo_epi64(first, second);
        __m128i firstTerms = _mm_mulhi_epu16(lowPixelsLifted(both), pairWeights(positions[k]));
        __m128i secondTerms = _mm_mulhi_epu16(highPixelsLifted(both), pairWeights(positions[k + 1]));
        __m128i mixed = _mm_add_epi16(_mm_unpacklo_epi64(firstTerms, secondTerms),
                                      _mm_unpackhi_epi64(firstTerms, secondTerms));
        store(out + 4 * k, _mm_mulhi_epu16(mixed, factor));
    }
    filterAcrossPlain(out + 4 * k, row, positions + k, n - k, paint);
}

// Each pixel's alpha lane spread over its four lanes, as a 0.16 factor.
inline __m128i spreadAlpha(__m128i mixed) {
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mixed, 0xFF), 0xFF);
    return _mm_add_epi16(alpha, _mm_srli_epi16(alpha, 8));
}

void blendFilteredSse2(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                       std::uint16_t lowerWeight, int n, bool light) {
    const __m128i upperWeight = _mm_set1_epi16(short(65535u - lowerWeight));
    const __m128i lowerWeights = _mm_set1_epi16(short(lowerWeight));
    const __m128i colourLanes = lanes(0xFFFF, 0xFFFF, 0xFFFF, 0);
    const __m128i ones = _mm_set1_epi16(-1);
    const __m128i zero = _mm_setzero_si128();
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i low = _mm_add_epi16(_mm_mulhi_epu16(load(upper + 4 * k), upperWeight),
                                    _mm_mulhi_epu16(load(lower + 4 * k), lowerWeights));
        __m128i high = _mm_add_epi16(_mm_mulhi_epu16(load(upper + 4 * k + 8), upperWeight),
                                     _mm_mulhi_epu16(load(lower + 4 * k + 8), lowerWeights));
        __m128i alphaLow = spreadAlpha(low);
        __m128i alphaHigh = spreadAlpha(high);
        // Fully see-through pixels leave the frame as it is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(alphaLow, alphaHigh), zero)) == 0xFFFF) continue;
        __m128i termLow = _mm_mulhi_epu16(_mm_and_si128(low, colourLanes), alphaLow);
        __m128i termHigh = _mm_mulhi_epu16(_mm_and_si128(high, colourLanes), alphaHigh);
        __m128i keepLow = _mm_xor_si128(alphaLow, ones);
        __m128i keepHigh = _mm_xor_si128(alphaHigh, ones);
        store(dst + k, blendFour(termLow, termHigh, load(dst + k), keepLow, keepHigh, light));
    }
    blendFilteredPlain(dst + k, upper + 4 * k, lower + 4 * k, lowerWeight, n - k, light);
}

#endif

}  // namespace

bool Paint::isPlainCopy() const { return !light && keep == 0 && colour[0] == 65535 && colour[1] == 65535 && colour[2] == 65535; }
bool Paint::isShadow() const { return !light && colour[0] == 0 && colour[1] == 0 && colour[2] == 0; }

Paint makePaint(int red, int green, int blue, double alpha, bool light) {
    Paint paint{};
    const int rgb[3] = {blue, green, red};
    alpha = std::clamp(alpha, 0.0, 1.0);
    paint.alpha = std::uint16_t(std::lround(alpha * 65535.0));
    paint.keep = std::uint16_t(65535 - paint.alpha);
    for (int c = 0; c < 3; ++c) {
        int value = std::clamp(rgb[c], 0, 255);
        paint.colour[c] = std::uint16_t(value * 257);
        paint.sourceWeight[c] = std::uint16_t(std::lround(value / 255.0 * alpha * 65535.0));
    }
    paint.light = light;
    return paint;
}

void copySpan(std::uint32_t* dst, const std::uint32_t* src, int n) {
#if PLINX_SSE2
    if (simdOn) return copySpanSse2(dst, src, n);
#endif
    for (int i = 0; i < n; ++i) dst[i] = src[i] & RGB_MASK;
}

void paintSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const Paint& paint) {
#if PLINX_SSE2
    if (simdOn) return paintSpanSse2(dst, src, n, paint);
#endif
    paintSpanPlain(dst, src, n, paint);
}

void darkenSpan(std::uint32_t* dst, int n, std::uint16_t keep) {
#if PLINX_SSE2
    if (simdOn) return darkenSpanSse2(dst, n, keep);
#endif
    darkenSpanPlain(dst, n, keep);
}

void fillSpan(std::uint32_t* dst, int n, const Paint& paint) {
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

void filterAcross(std::uint16_t* out, const std::uint32_t* row, const std::uint32_t* positions, int n,
                  const Paint& paint) {
#if PLINX_SSE2
    if (simdOn) return filterAcrossSse2(out, row, positions, n, paint);
#endif
    filterAcrossPlain(out, row, positions, n, paint);
}

void blendFiltered(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                   std::uint16_t lowerWeight, int n, bool light) {
#if PLINX_SSE2
    if (simdOn) return blendFilteredSse2(dst, upper, lower, lowerWeight, n, light);
#endif
    blendFilteredPlain(dst, upper, lower, lowerWeight, n, light);
}

bool simdAvailable() { return PLINX_SSE2 != 0; }
void useSimd(bool on) { simdOn = on && PLINX_SSE2 != 0; }
