// The kernels of one vector instruction set behind plain function pointers, and the tables this build has.
#pragma once

#include <cstdint>

#include "engine/canvas.h"
#include "engine/canvas/instruction_sets.h"

namespace compositor {

// Each does what the span operation of the same name in canvas.h does; paintSpansReplacing is paintSpans
// under alpha 1 and alpha blending, where the frame below does not count.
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
extern const Kernels SSE2_KERNELS;
#endif
#if PLINX_AVX2
extern const Kernels AVX2_KERNELS;
#endif
#if PLINX_WASM128
extern const Kernels WASM128_KERNELS;
#endif

}  // namespace compositor
