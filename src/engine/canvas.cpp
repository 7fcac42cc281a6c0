// The compositor's span operations, each run by the kernels of the instruction set in use or by the plain
// code, and what they take: paints and column tables. The plain model is canvas/plain.h, the kernels
// canvas/kernels.h, the vector types they run on canvas/vector_*.h.

// Tests run unoptimised builds and spend most of their time drawing, so this file is optimised in
// every build.
#if !defined(__OPTIMIZE__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O2")
#endif

#include "engine/canvas.h"

#include "engine/canvas/instruction_sets.h"
#include "engine/canvas/kernels.h"
#include "engine/canvas/plain.h"
#if PLINX_SSE2
#include "engine/canvas/vector_sse2.h"
#endif
#if PLINX_AVX2
#include "engine/canvas/vector_avx2.h"
#endif
#if PLINX_WASM128
#include "engine/canvas/vector_wasm128.h"
#endif

using namespace compositor;

namespace {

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
    if (PLINX_SSE2) return Simd::SSE2;
    return PLINX_WASM128 ? Simd::WASM128 : Simd::PLAIN;
}

// The level in use; made on first use, so that it is right even for other files' static objects.
Simd& simdLevel() {
    static Simd level = bestSimd();
    return level;
}

// The tables are seen here whole, so that a build with one of them (the browser's) calls its kernels
// directly.
#if PLINX_SSE2
constexpr Kernels SSE2_KERNELS = kernelsOver<Sse2>();
#endif
#if PLINX_AVX2
constexpr Kernels AVX2_KERNELS = kernelsOver<Avx2, OnAvx2>();
#endif
#if PLINX_WASM128
constexpr Kernels WASM128_KERNELS = kernelsOver<Wasm128>();
#endif

// The kernels of the level in use; nullptr for the plain code.
const Kernels* kernels() {
#if PLINX_AVX2
    if (simdLevel() == Simd::AVX2) return &AVX2_KERNELS;
#endif
#if PLINX_SSE2
    if (simdLevel() == Simd::SSE2) return &SSE2_KERNELS;
#endif
#if PLINX_WASM128
    if (simdLevel() == Simd::WASM128) return &WASM128_KERNELS;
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
        weights[k] = FrameFilter::columnWeights(std::uint16_t(position >> 16));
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
    case Simd::WASM128: return PLINX_WASM128 != 0;
    }
    return false;
}

void useSimd(Simd level) { simdLevel() = simdAvailable(level) ? level : Simd::PLAIN; }

Simd simdInUse() { return simdLevel(); }
