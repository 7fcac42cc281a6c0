// The browser's vector type: WebAssembly SIMD, 4 pixels a register. It has no 16-bit high multiply, so it
// brings its own: a cheaper exact one for lifted channels, and the filter's mixes as dot products
// (DotProductFilter).
#pragma once

#include <wasm_simd128.h>

#include <cstdint>

#include "engine/canvas.h"
#include "engine/canvas/instruction_sets.h"
#include "engine/canvas/plain.h"

namespace compositor {

struct Wasm128 {
    using V = v128_t;
    static constexpr int PIXELS = 4;
    ALWAYS_INLINE static V load(const void* p) { return wasm_v128_load(p); }
    ALWAYS_INLINE static void store(void* p, V v) { wasm_v128_store(p, v); }
    ALWAYS_INLINE static V splat16(std::uint32_t x) { return wasm_i16x8_splat(std::int16_t(x)); }
    ALWAYS_INLINE static V splat32(std::uint32_t x) { return wasm_i32x4_splat(std::int32_t(x)); }
    ALWAYS_INLINE static V lanes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
        return wasm_i16x8_make(std::int16_t(b), std::int16_t(g), std::int16_t(r), std::int16_t(a), std::int16_t(b),
                               std::int16_t(g), std::int16_t(r), std::int16_t(a));
    }
    ALWAYS_INLINE static V zero() { return wasm_i64x2_const(0, 0); }
    // Each byte of a half becomes the high byte of a 16-bit lane.
    ALWAYS_INLINE static V liftLow(V bytes) {
        return wasm_i8x16_shuffle(zero(), bytes, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    }
    ALWAYS_INLINE static V liftHigh(V bytes) {
        return wasm_i8x16_shuffle(zero(), bytes, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    }
    ALWAYS_INLINE static V pack(V low, V high) { return wasm_u8x16_narrow_i16x8(low, high); }
    ALWAYS_INLINE static V liftLowInOrder(V bytes) { return liftLow(bytes); }
    ALWAYS_INLINE static V liftHighInOrder(V bytes) { return liftHigh(bytes); }
    ALWAYS_INLINE static V packInOrder(V low, V high) { return pack(low, high); }
    // The high halves of the 32-bit products.
    ALWAYS_INLINE static V mulhi(V a, V b) {
        return wasm_i16x8_shuffle(wasm_u32x4_extmul_low_u16x8(a, b), wasm_u32x4_extmul_high_u16x8(a, b), 1, 3, 5, 7, 9,
                                  11, 13, 15);
    }
    // mulhi of a lifted channel (c << 8) by a 0.16 factor, without widening: with f = 256 * fHigh + fLow,
    // (c << 8) * f >> 16 is exactly c * fHigh + (c * fLow >> 8), whose products and sum all fit 16 bits.
    ALWAYS_INLINE static V mulhiLifted(V lifted, V factor) {
        const V channel = wasm_u16x8_shr(lifted, 8);
        const V factorHigh = wasm_u16x8_shr(factor, 8);
        const V factorLow = wasm_v128_and(factor, wasm_i16x8_splat(0xFF));
        return wasm_i16x8_add(wasm_i16x8_mul(channel, factorHigh), wasm_u16x8_shr(wasm_i16x8_mul(channel, factorLow), 8));
    }
    ALWAYS_INLINE static V add16(V a, V b) { return wasm_i16x8_add(a, b); }
    ALWAYS_INLINE static V subtractSaturated16(V a, V b) { return wasm_u16x8_sub_sat(a, b); }
    ALWAYS_INLINE static V shiftRight16(V a, int bits) { return wasm_u16x8_shr(a, bits); }
    ALWAYS_INLINE static V addSaturated8(V a, V b) { return wasm_u8x16_add_sat(a, b); }
    ALWAYS_INLINE static V bitAnd(V a, V b) { return wasm_v128_and(a, b); }
    ALWAYS_INLINE static V bitOr(V a, V b) { return wasm_v128_or(a, b); }
    // b without the bits of a.
    ALWAYS_INLINE static V bitAndNot(V a, V b) { return wasm_v128_andnot(b, a); }
    ALWAYS_INLINE static V bitXor(V a, V b) { return wasm_v128_xor(a, b); }
    ALWAYS_INLINE static V opaqueMask(V pixels) { return wasm_i32x4_shr(pixels, 24); }
    ALWAYS_INLINE static V equal16(V a, V b) { return wasm_i16x8_eq(a, b); }
    ALWAYS_INLINE static V equal32(V a, V b) { return wasm_i32x4_eq(a, b); }
    ALWAYS_INLINE static V greater16(V a, V b) { return wasm_i16x8_gt(a, b); }
    ALWAYS_INLINE static bool allSet(V mask) { return wasm_i8x16_bitmask(mask) == 0xFFFF; }
    ALWAYS_INLINE static V spreadLane3(V v) { return wasm_i16x8_shuffle(v, v, 3, 3, 3, 3, 7, 7, 7, 7); }

    // ---- the filter's mixes, as DotProductFilter works them out ----

    // The factors of a filtered pixel's lanes, 32 bits each: the paint's colour and alpha.
    ALWAYS_INLINE static V filterFactors(const Paint& paint) {
        return wasm_i32x4_make(paint.colour[0], paint.colour[1], paint.colour[2], paint.alpha);
    }
    // PIXELS / 2 filtered pixels: pixel pairs index[k], index[k] + 1 of the row mixed by weights[k], in pixel order.
    ALWAYS_INLINE static V filterColumns(const std::uint32_t* row, const std::uint32_t* index, const std::uint32_t* weights,
                                         V factors) {
        return wasm_u16x8_narrow_i32x4(filterPixel(row + index[0], weights[0], factors),
                                       filterPixel(row + index[1], weights[1], factors));
    }
    // The weights of a vertical mix of two filtered rows, as the dot product takes them. A lower weight of 0
    // leaves the upper one at 32768, beyond the signed lanes: the upper row alone is taken then.
    struct RowWeights {
        V pairs;
        bool upperOnly;
        explicit RowWeights(std::uint16_t lowerWeight) {
            const std::uint32_t weights = DotProductFilter::rowWeights(lowerWeight);
            pairs = wasm_i32x4_splat(std::int32_t(weights));
            upperOnly = (weights >> 16) == 0;
        }
    };
    // PIXELS / 2 pixels of the vertical mix of two filtered rows, in pixel order and 8.8.
    ALWAYS_INLINE static V mixRows(const std::uint16_t* upper, const std::uint16_t* lower, const RowWeights& weights) {
        const V up = load(upper);
        if (weights.upperOnly) return wasm_i16x8_shl(up, 1);
        const V down = load(lower);
        const V low = wasm_i32x4_dot_i16x8(wasm_i16x8_shuffle(up, down, 0, 8, 1, 9, 2, 10, 3, 11), weights.pairs);
        const V high = wasm_i32x4_dot_i16x8(wasm_i16x8_shuffle(up, down, 4, 12, 5, 13, 6, 14, 7, 15), weights.pairs);
        return wasm_u16x8_narrow_i32x4(wasm_u32x4_shr(low, 14), wasm_u32x4_shr(high, 14));
    }

private:
    // One filtered pixel as 32-bit lanes: the pixel pair's channels side by side, one dot product with the
    // column's weights, then the paint's factor.
    ALWAYS_INLINE static V filterPixel(const std::uint32_t* pair, std::uint32_t weights, V factors) {
        const V pixels = wasm_v128_load64_zero(pair);
        const V sideBySide = wasm_i8x16_shuffle(pixels, zero(), 0, 16, 4, 16, 1, 16, 5, 16, 2, 16, 6, 16, 3, 16, 7, 16);
        const V mixed = wasm_u32x4_shr(wasm_i32x4_dot_i16x8(sideBySide, wasm_i32x4_splat(std::int32_t(weights))), 6);
        return wasm_u32x4_shr(wasm_i32x4_mul(mixed, factors), 17);
    }
};

}  // namespace compositor
