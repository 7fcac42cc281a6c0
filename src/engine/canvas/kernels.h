// The compositor's vector kernels, written once over a vector type S (Sse2, Avx2, Wasm128) of S::PIXELS
// pixels a register; each span's last few pixels go to the plain code.
//
// A vector type supplies the operations below on its register type S::V. A register holds PIXELS pixels
// as bytes, or half of them "lifted" to four 8.8 lanes each (liftLow, liftHigh; pack rounds them back
// to bytes). Filtered rows are loaded in pixel order, so they are packed with packInOrder and the frame
// below them is lifted with liftLowInOrder and liftHighInOrder. Each type also supplies the filter's mixes
// of its own arithmetic (see FrameFilter): filterFactors, filterColumns, RowWeights and mixRows.
#pragma once

#include <cstdint>

#include "engine/canvas.h"
#include "engine/canvas/instruction_sets.h"
#include "engine/canvas/plain.h"

namespace compositor {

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
ALWAYS_INLINE typename S::V blendOverFrame(typename S::V termLow, typename S::V termHigh, typename S::V dst,
                                           typename S::V keepLow, typename S::V keepHigh, bool light) {
    if (light) return S::addSaturated8(dst, packRounded<S>(termLow, termHigh));
    return packRounded<S>(S::add16(termLow, S::mulhiLifted(S::liftLow(dst), keepLow)),
                          S::add16(termHigh, S::mulhiLifted(S::liftHigh(dst), keepHigh)));
}

// ---- unscaled draws, rectangles and text -----------------------------------------------------------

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
alignas(32) inline constexpr std::uint32_t GLYPH_BITS[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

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

// ---- scaled draws: the filter's two steps ----------------------------------------------------------

template <class S>
ALWAYS_INLINE void filterAcrossSimd(std::uint16_t* out, const std::uint32_t* row, const ColumnSamples& columns,
                                    const Paint& paint) {
    constexpr int STEP = S::PIXELS / 2;  // a register holds the four lanes of half as many filtered pixels
    const auto factors = S::filterFactors(paint);
    const std::uint32_t* index = columns.index.data();
    const std::uint32_t* weights = columns.weights.data();
    const int n = columns.size();
    int k = 0;
    for (; k + STEP <= n; k += STEP) S::store(out + 4 * k, S::filterColumns(row, index + k, weights + k, factors));
    filterAcrossPlain(out, row, columns, k, paint);
}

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

// A shadow's filtered colour is black: only its alpha counts (SHADOW), and the frame only darkens.
template <class S, bool SHADOW>
ALWAYS_INLINE void blendFilteredSimd(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                                     std::uint16_t lowerWeight, int n, bool light) {
    using V = typename S::V;
    constexpr int HALF = 2 * S::PIXELS;  // lanes of half a register of pixels
    const typename S::RowWeights weights(lowerWeight);
    const V colourLanes = S::lanes(0xFFFF, 0xFFFF, 0xFFFF, 0);
    const V ones = S::splat16(0xFFFF);
    const V zero = S::zero();
    int k = 0;
    for (; k + S::PIXELS <= n; k += S::PIXELS) {
        V low = S::mixRows(upper + 4 * k, lower + 4 * k, weights);
        V high = S::mixRows(upper + 4 * k + HALF, lower + 4 * k + HALF, weights);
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
ALWAYS_INLINE void darkenFilteredSimd(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                                      std::uint16_t lowerWeight, int n) {
    blendFilteredSimd<S, true>(dst, upper, lower, lowerWeight, n, false);
}

template <class S>
ALWAYS_INLINE void replaceFilteredSimd(std::uint32_t* dst, const std::uint16_t* upper, const std::uint16_t* lower,
                                       std::uint16_t lowerWeight, int n) {
    using V = typename S::V;
    constexpr int HALF = 2 * S::PIXELS;
    const typename S::RowWeights weights(lowerWeight);
    const V colourLanes = S::lanes(0xFFFF, 0xFFFF, 0xFFFF, 0);
    const V almostHalf = S::splat16(127);
    auto roundedOpaque = [&](V fixed88) { return S::shiftRight16(S::add16(S::bitAnd(fixed88, colourLanes), almostHalf), 8); };
    int k = 0;
    for (; k + S::PIXELS <= n; k += S::PIXELS) {
        V low = S::mixRows(upper + 4 * k, lower + 4 * k, weights);
        V high = S::mixRows(upper + 4 * k + HALF, lower + 4 * k + HALF, weights);
        S::store(dst + k, S::packInOrder(roundedOpaque(low), roundedOpaque(high)));
    }
    replaceFilteredPlain(dst + k, upper + 4 * k, lower + 4 * k, lowerWeight, n - k);
}

// ---- the table -------------------------------------------------------------------------------------

// The kernels of one vector type behind plain function pointers. Each does what the span operation of the
// same name in canvas.h does; paintSpansReplacing is paintSpans under alpha 1 and alpha blending.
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

// Each kernel called as it is.
template <auto kernel>
struct Direct {
    static constexpr auto run = kernel;
};

// The kernels over vector type S as a table, each called through Entry<kernel>::run.
template <class S, template <auto> class Entry = Direct>
constexpr Kernels kernelsOver() {
    return {Entry<copySpansSimd<S>>::run,      Entry<paintSpansSimd<S, false>>::run,
            Entry<paintSpansSimd<S, true>>::run, Entry<darkenSpansSimd<S>>::run,
            Entry<fillSpanSimd<S>>::run,        Entry<fillGlyphRowSimd<S>>::run,
            Entry<filterAcrossSimd<S>>::run,    Entry<blendFilteredSimd<S, false>>::run,
            Entry<darkenFilteredSimd<S>>::run,  Entry<replaceFilteredSimd<S>>::run};
}

}  // namespace compositor
