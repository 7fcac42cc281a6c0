// The x86 vector type of 8 pixels a register (AVX2), with the mixes it shares with SSE2, and the entry
// points of its kernels. All of it is compiled for AVX2 alone, and run only where the processor has it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "engine/canvas/vector_sse2.h"

namespace compositor {

#define AVX2_ONLY __attribute__((target("avx2")))

// Each kernel behind an entry point compiled for AVX2 with every step inlined into it, so that the kernel
// runs on AVX2 code alone and the rest of the program on code any x86-64 processor runs.
template <auto kernel>
struct OnAvx2;

template <class... Args, void (*kernel)(Args...)>
struct OnAvx2<kernel> {
    __attribute__((target("avx2"), flatten)) static void run(Args... args) { kernel(args...); }
};

struct Avx2 : HighMultiplyMixes<Avx2> {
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

}  // namespace compositor
