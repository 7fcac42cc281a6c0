// The x86 vector type of 4 pixels a register (SSE2), and the filter's mixes by high multiplies that it
// shares with the 8-pixel one (vector_avx2.h).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "engine/canvas.h"
#include "engine/canvas/instruction_sets.h"

namespace compositor {

// The filter's mixes as HighMultiplyFilter works them out, lane by lane, over a vector type S that has a
// 16-bit high multiply and can load the pixel pairs of PIXELS / 2 filtered pixels (loadPairs) with their
// column weights spread to match (evenWeights, oddWeights).
template <class S>
struct HighMultiplyMixes {
    // The factors of a filtered pixel's lanes: the paint's colour and alpha.
    ALWAYS_INLINE static auto filterFactors(const Paint& paint) {
        return S::lanes(paint.colour[0], paint.colour[1], paint.colour[2], paint.alpha);
    }
    // PIXELS / 2 filtered pixels: pixel pairs index[k], index[k] + 1 of the row mixed by weights[k], in pixel order.
    template <class V>
    ALWAYS_INLINE static V filterColumns(const std::uint32_t* row, const std::uint32_t* index, const std::uint32_t* weights,
                                         V factors) {
        V pairs = S::loadPairs(row, index);
        V evenTerms = S::mulhiLifted(S::liftLow(pairs), S::evenWeights(weights));
        V oddTerms = S::mulhiLifted(S::liftHigh(pairs), S::oddWeights(weights));
        V mixed = S::add16(S::lowQuads(evenTerms, oddTerms), S::highQuads(evenTerms, oddTerms));
        return S::mulhi(mixed, factors);
    }
    // The weights of a vertical mix of two filtered rows.
    struct RowWeights {
        std::uint16_t upper, lower;
        explicit RowWeights(std::uint16_t lowerWeight) : upper(std::uint16_t(65535u - lowerWeight)), lower(lowerWeight) {}
    };
    // PIXELS / 2 pixels of the vertical mix of two filtered rows, in pixel order.
    ALWAYS_INLINE static auto mixRows(const std::uint16_t* upper, const std::uint16_t* lower, const RowWeights& weights) {
        return S::add16(S::mulhi(S::load(upper), S::splat16(weights.upper)),
                        S::mulhi(S::load(lower), S::splat16(weights.lower)));
    }
};

struct Sse2 : HighMultiplyMixes<Sse2> {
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
    ALWAYS_INLINE static V mulhiLifted(V lifted, V factor) { return mulhi(lifted, factor); }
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

}  // namespace compositor
